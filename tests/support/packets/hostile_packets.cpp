// Hostile packets and their plain same-size counterpart. The metadata comes
// from the engine's writer through packet scripts; bulk parts (millions of
// rows or parameters) are written as bytes in the writer's binary layout,
// because a script holds one call object per value and would take seconds
// and hundreds of megabytes to make and play for millions of them.
#include "tests/support/packets/hostile_packets.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/packets/packet_format.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {
namespace {

constexpr uint32_t kInt32 = 0x10004;
constexpr uint32_t kBlob = 0x4B0004;
constexpr uint32_t kFixedBytes = 0xB0000;
constexpr uint32_t kNested = 0x50E0000;
constexpr uint32_t kU32Array = 0x820004;
constexpr uint16_t kMaxFixedWidth = 65531;
constexpr uint8_t kOlderVersion = 0x01;
constexpr uint8_t kInserted = 0x04;
constexpr uint8_t kModified = 0x08;
constexpr uint32_t kInsertKind = 4;
constexpr uint32_t kModifyKind = 8;

// The packet of a script; a refused call is a fault of this file.
std::vector<uint8_t> Written(const PacketScript& script) {
  WriteResult result = WriteScript(script);
  if (result.code != 0)
    throw std::logic_error("hostile packet: the writer refused call " + std::to_string(result.failed_call) +
                           " with code " + std::to_string(result.code));
  return std::move(result.packet);
}

void PutU16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutName(std::vector<uint8_t>* out, std::string_view name) {
  out->push_back(static_cast<uint8_t>(name.size()));
  out->insert(out->end(), name.begin(), name.end());
}

void SetRowCount(std::vector<uint8_t>* packet, uint32_t rows) {
  engine::StoreU32(packet->data() + engine::kHeaderRowCount, rows);
}

// A packet of one 4-byte column with no rows yet: it ends where its rows
// begin, so rows are appended to it.
std::vector<uint8_t> OneColumnMetadata(uint32_t type_word, const PacketScript* dataset_params = nullptr) {
  PacketScript s;
  s.Column(type_word == kBlob ? "B" : "I", type_word);
  if (dataset_params != nullptr)
    s.calls.insert(s.calls.end(), dataset_params->calls.begin(), dataset_params->calls.end());
  s.CloseLevel();
  return Written(s);
}

// Appends `rows` rows of the one-column packet: a status byte, a byte of
// blank and unchanged bits (none set), and the 4 bytes `value(r)` for row
// r (1-based); then counts them in the header.
template <class Value>
std::vector<uint8_t> WithFourByteRows(std::vector<uint8_t> packet, uint32_t rows, uint8_t status, const Value& value) {
  const size_t start = packet.size();
  packet.resize(start + static_cast<size_t>(rows) * 6);
  uint8_t* p = packet.data() + start;
  for (uint32_t r = 1; r <= rows; ++r, p += 6) {
    p[0] = status;
    p[1] = 0;
    engine::StoreU32(p + 2, value(r));
  }
  SetRowCount(&packet, rows);
  return packet;
}

void NestedLevelColumns(PacketScript* s, int level, int depth) {
  const std::string n = std::to_string(level);
  s->Column("I" + n, kInt32);
  if (level == depth) return;
  // The nested column's width counts every column below it.
  s->Column("N" + n, kNested | static_cast<uint32_t>(2 * (depth - level) - 1));
  NestedLevelColumns(s, level + 1, depth);
}

void NestedLevelRows(PacketScript* s, int level, int depth) {
  s->Row().Value(Bytes<int32_t>(level * 10 + 1));
  if (level < depth) {
    s->NestedCount(2, 2);
    NestedLevelRows(s, level + 1, depth);
  }
  s->Row().Value(Bytes<int32_t>(level * 10 + 2));
  if (level < depth) s->NestedCount(0, 0);
}

}  // namespace

std::vector<uint8_t> AmplifyingPacket(uint32_t rows_written, uint32_t claimed_rows) {
  constexpr int kColumns = 16;
  PacketScript s;
  for (int c = 1; c <= kColumns; ++c) s.Column("F" + std::to_string(c), kFixedBytes | kMaxFixedWidth);
  s.CloseLevel();
  std::vector<uint8_t> packet = Written(s);
  // A blank row: its status byte, then two bits a field with the blank bit
  // of every field set.
  constexpr size_t kRowBytes = 1 + kColumns / 4;
  packet.reserve(packet.size() + static_cast<size_t>(rows_written) * kRowBytes);
  for (uint32_t r = 0; r < rows_written; ++r) {
    packet.push_back(0);
    packet.insert(packet.end(), kColumns / 4, 0x55);
  }
  SetRowCount(&packet, claimed_rows);
  return packet;
}

std::vector<uint8_t> DeepNestedPacket(int depth) {
  PacketScript s;
  NestedLevelColumns(&s, 0, depth);
  for (int level = 0; level <= depth; ++level) s.CloseLevel();
  NestedLevelRows(&s, 0, depth);
  return Written(s);
}

std::vector<uint8_t> ParameterFloodPacket(uint32_t columns, uint32_t params_per_column) {
  // Per column: its descriptor (name, type word, attributes), its parameter
  // count, then each parameter (name, type word, value); after the last
  // column the count of dataset parameters, here none.
  std::vector<uint8_t> packet(engine::kPacketHeaderSize);
  packet.reserve(engine::kPacketHeaderSize + static_cast<size_t>(columns) * (12 + params_per_column * 15));
  char digits[16];
  for (uint32_t c = 1; c <= columns; ++c) {
    PutName(&packet, "C" + std::to_string(c));
    PutU32(&packet, kInt32);
    PutU16(&packet, 0);
    PutU16(&packet, static_cast<uint16_t>(params_per_column));
    for (uint32_t n = 0; n < params_per_column; ++n) {
      digits[0] = 'P';
      const auto end = std::to_chars(digits + 1, digits + sizeof digits, n).ptr;
      PutName(&packet, std::string_view(digits, static_cast<size_t>(end - digits)));
      PutU32(&packet, kInt32);
      PutU32(&packet, n);
    }
  }
  PutU16(&packet, 0);
  engine::PacketHeader header;
  header.column_count = static_cast<uint16_t>(columns);
  header.flags = engine::kPacketHasMetadata;
  if (packet.size() <= 0xFFFF) {
    header.flags |= engine::kPacketRowOffsetValid;
    header.row_offset = static_cast<uint16_t>(packet.size());
  }
  header.Store(packet.data());
  return packet;
}

std::vector<uint8_t> BlobFloodPacket(uint32_t rows) {
  // An empty blob is its 4-byte length, 0.
  return WithFourByteRows(OneColumnMetadata(kBlob), rows, 0, [](uint32_t) { return 0u; });
}

std::vector<uint8_t> ChangeLogFloodPacket(uint32_t entries) {
  std::vector<uint8_t> log;
  log.reserve(4 + static_cast<size_t>(entries) * 12);
  PutU32(&log, 3 * entries);
  for (uint32_t r = 1; r <= entries; ++r) {
    PutU32(&log, r);
    PutU32(&log, 0);
    PutU32(&log, kInsertKind);
  }
  PacketScript params;
  params.DatasetParam("CHANGE_LOG", kU32Array, std::move(log));
  return WithFourByteRows(OneColumnMetadata(kInt32, &params), entries, kInserted, [](uint32_t r) { return r; });
}

std::vector<uint8_t> ModifiedRowsFloodPacket(uint32_t modified) {
  std::vector<uint8_t> log;
  log.reserve(4 + static_cast<size_t>(modified) * 12);
  PutU32(&log, 3 * modified);
  for (uint32_t r = 1; r <= modified; ++r) {
    PutU32(&log, modified + r);
    PutU32(&log, r);
    PutU32(&log, kModifyKind);
  }
  PacketScript s;
  s.Column("I", kInt32).Column("B", kBlob);
  s.DatasetParam("CHANGE_LOG", kU32Array, std::move(log));
  s.CloseLevel();
  std::vector<uint8_t> packet = Written(s);
  // An older version: its status, no blank or unchanged bits, the integer
  // and an empty blob (its length, 0). A newer one: its status, the
  // unchanged bit of the blob (the second field's), the integer.
  packet.reserve(packet.size() + static_cast<size_t>(modified) * 16);
  for (uint32_t r = 1; r <= modified; ++r) {
    packet.push_back(kOlderVersion);
    packet.push_back(0);
    PutU32(&packet, r);
    PutU32(&packet, 0);
  }
  for (uint32_t r = 1; r <= modified; ++r) {
    packet.push_back(kModified);
    packet.push_back(0x08);
    PutU32(&packet, modified + r);
  }
  SetRowCount(&packet, 2 * modified);
  return packet;
}

std::vector<uint8_t> PlainPacketOfSize(size_t bytes) {
  std::vector<uint8_t> packet = OneColumnMetadata(kInt32);
  const size_t rows = bytes > packet.size() ? (bytes - packet.size()) / 6 : 0;
  return WithFourByteRows(std::move(packet), static_cast<uint32_t>(rows), 0, [](uint32_t r) { return r; });
}

}  // namespace tabulon::testing
