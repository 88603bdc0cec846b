// Packets as scripts of writer calls, for tests, fuzz seeds and benchmarks:
// a script is played through the engine's packet writer (binary or XML),
// and a packet is read back through the packet reader into the script that
// would write it again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "platform/com/safe_array.h"

namespace tabulon::testing {

enum class CallKind { kColumn, kColumnParam, kDatasetParam, kCloseLevel, kValue, kCloseNested };

struct WriterCall {
  CallKind kind = CallKind::kValue;
  PacketColumnDesc column{};   // kColumn
  std::string name;            // parameters
  uint32_t type_word = 0;      // parameters
  uint32_t value_kind = 0;     // kValue: 0 value, 1 blank, 2 unchanged
  int32_t length = 0;          // kValue: the length passed to the writer
  std::vector<uint8_t> bytes;  // parameter value (with its prefix) or row value
  // kValue: the bytes the reader hands back when they differ from `bytes`
  // (a single's padding, a BCD's 18 bytes, a patched nested count).
  std::vector<uint8_t> read_back;
  bool has_read_back = false;
};

struct PacketScript {
  uint32_t column_count = 0;
  std::vector<WriterCall> calls;

  // Builders.
  PacketScript& Column(const std::string& name, uint32_t type_word, uint16_t attributes = 0);
  PacketScript& ColumnParam(const std::string& name, uint32_t type_word, std::vector<uint8_t> value);
  PacketScript& DatasetParam(const std::string& name, uint32_t type_word, std::vector<uint8_t> value);
  PacketScript& CloseLevel();
  PacketScript& Value(std::vector<uint8_t> bytes, int32_t length = -2);
  PacketScript& ValueReadingBack(std::vector<uint8_t> bytes, std::vector<uint8_t> read_back);
  PacketScript& Blank();
  PacketScript& Unchanged();
  PacketScript& Row(uint8_t status = 0) { return Value({status}); }
  PacketScript& NestedCount(int32_t count, int32_t read_back_count);
  PacketScript& CloseNested();
  PacketScript& UnfetchedBlob();
};

// Little-endian bytes of a value.
template <class T>
std::vector<uint8_t> Bytes(T value) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}
std::vector<uint8_t> Text(const std::string& text);
// UTF-16 code units, little-endian, without a terminator.
std::vector<uint8_t> Utf16(std::u16string_view text);
// A varying value as parameters carry it: its length prefix, then the bytes.
std::vector<uint8_t> Prefixed(const std::string& text, int prefix_width);
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b);
// The bytes, zero-filled (or cut) to `n`.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t n);
std::vector<uint8_t> Zeros(size_t n);
// An SQL time stamp value: year, month, day, hour, minute, second (16 bits
// each), then the fraction (32 bits).
std::vector<uint8_t> SqlTimeStamp(int16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                                  uint16_t second, uint32_t fraction);
// The 10 bytes of an extended float.
std::vector<uint8_t> Extended(long double value);

// How a packet is written and read: the writer's format flags (0 binary;
// 5 XML in the code page, 13 XML in UTF-8) and what a dataset gives both
// packet objects: the names-in-UTF-8 flag and the code page (0: the
// system's).
struct PacketOptions {
  uint32_t format = 0;
  bool names_utf8 = false;
  uint32_t code_page = 0;
};

struct WriteResult {
  uint32_t code = 0;       // the first nonzero engine code, 0 when all went well
  size_t failed_call = 0;  // index of the call that failed
  std::vector<uint8_t> packet;
};

// A packet array holding a copy of `bytes`; the caller destroys it.
SAFEARRAY* ToArray(const std::vector<uint8_t>& bytes);
// The bytes of a packet array, which is destroyed.
std::vector<uint8_t> TakeArray(SAFEARRAY* array);

// Plays a script through a new packet writer.
WriteResult WriteScript(const PacketScript& script, const PacketOptions& options = {});

// A code no engine operation returns: ReadPacket gives it when the reader
// stopped making progress through the packet.
inline constexpr uint32_t kNoProgress = 1;

struct ReadResult {
  uint32_t code = 0;  // 0 when the whole packet was read
  PacketScript script;
};

// Reads a whole packet through a new packet reader, in the order a dataset
// reads it. What an XML packet reads back is turned into the calls that
// would write it: strings lose the NUL the reader puts after them, a
// nested row count that the reader gives as unknown becomes the number of
// rows read, and columns lose the reader's mark of attribute form (0x10).
// Only `names_utf8` and `code_page` of the options are used.
ReadResult ReadPacket(const std::vector<uint8_t>& packet, const PacketOptions& options = {});

// The script a packet written from `script` reads back as.
PacketScript ExpectedReadBack(const PacketScript& script);

bool SameCalls(const PacketScript& a, const PacketScript& b, std::string* difference);

// A corpus of scripts covering every type with an encoding, nested rows,
// arrays, blank and unchanged fields, an unfetched blob and parameters of
// every kind.
std::vector<std::pair<std::string, PacketScript>> PacketCorpus();

// A corpus that stays within what XML packets carry exactly: the types an
// XML reader gives back as they were written, values in the forms it reads
// back (BCD of precision 32 and scale 16, booleans 0 and 1, strings
// without NUL bytes), parameters known by name with the types a reader
// gives them, and fields left out as unchanged.
std::vector<std::pair<std::string, PacketScript>> XmlPacketCorpus();

}  // namespace tabulon::testing
