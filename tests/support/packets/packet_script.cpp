// Playing packet scripts through the writer and reading packets back
// through the reader, by the engine's own interfaces.
#include "tests/support/packets/packet_script.h"

#include <cstring>
#include <sstream>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_converter.h"
#include "engine/packets/packet_reader.h"
#include "engine/packets/packet_writer.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::testing {

using engine::DSDATAPACKET;
using engine::DSEXTRACT;

// Adds a column to the level now open. Calls are only recorded here and in the other builder
// methods; errors show when WriteScript plays them.
PacketScript& PacketScript::Column(const std::string& name, uint32_t type_word, uint16_t attributes) {
  WriterCall call;
  call.kind = CallKind::kColumn;
  // strncpy fills the rest of the field with zeros, which matters because Same compares
  // descriptors byte by byte. It leaves the last byte alone, so a longer name is cut there and
  // relies on that byte being zero already.
  std::strncpy(call.column.szName, name.c_str(), sizeof call.column.szName - 1);
  call.column.iType = type_word;
  call.column.iAttr = attributes;
  calls.push_back(call);
  // Columns of nested levels count too: the writer is told the total for all levels before the
  // first column.
  ++column_count;
  return *this;
}

namespace {

// The value is kept as given, so the caller puts the length prefix of a varying type or the
// element count of an array into the bytes.
WriterCall ParamCall(CallKind kind, const std::string& name, uint32_t type_word, std::vector<uint8_t> value) {
  WriterCall call;
  call.kind = kind;
  call.name = name;
  call.type_word = type_word;
  call.bytes = std::move(value);
  return call;
}

}  // namespace

PacketScript& PacketScript::ColumnParam(const std::string& name, uint32_t type_word, std::vector<uint8_t> value) {
  calls.push_back(ParamCall(CallKind::kColumnParam, name, type_word, std::move(value)));
  return *this;
}

// The parameter goes to the level still open, so it has to come before that level's CloseLevel.
PacketScript& PacketScript::DatasetParam(const std::string& name, uint32_t type_word, std::vector<uint8_t> value) {
  calls.push_back(ParamCall(CallKind::kDatasetParam, name, type_word, std::move(value)));
  return *this;
}

// Ends the columns and dataset parameters of the current level. WriteScript plays it as a dataset
// parameter with a null name.
PacketScript& PacketScript::CloseLevel() {
  WriterCall call;
  call.kind = CallKind::kCloseLevel;
  calls.push_back(call);
  return *this;
}

PacketScript& PacketScript::Value(std::vector<uint8_t> bytes, int32_t length) {
  WriterCall call;
  call.kind = CallKind::kValue;
  // -2 stands for "as long as the bytes". Any other length is kept, such as the -1 of an unfetched
  // blob. The size has to be taken before the next line moves the bytes away.
  call.length = length == -2 ? static_cast<int32_t>(bytes.size()) : length;
  call.bytes = std::move(bytes);
  calls.push_back(std::move(call));
  return *this;
}

// For values the reader returns in another form than the writer took. The expectation is attached
// to the call Value has just appended; the writer does not see it.
PacketScript& PacketScript::ValueReadingBack(std::vector<uint8_t> bytes, std::vector<uint8_t> read_back) {
  Value(std::move(bytes));
  calls.back().read_back = std::move(read_back);
  calls.back().has_read_back = true;
  return *this;
}

// Value kind 1, played with a null pointer instead of data. It still takes the field's place in
// the row.
PacketScript& PacketScript::Blank() {
  WriterCall call;
  call.kind = CallKind::kValue;
  call.value_kind = 1;
  calls.push_back(call);
  return *this;
}

// Value kind 2, also without data.
PacketScript& PacketScript::Unchanged() {
  WriterCall call;
  call.kind = CallKind::kValue;
  call.value_kind = 2;
  calls.push_back(call);
  return *this;
}

// Writes the count of nested rows as a 4-byte value. The two arguments differ when the count is
// not known in advance: NestedCount(-1, 3) writes FF FF FF FF and expects 03 00 00 00 back. The
// rows themselves must follow in the script.
PacketScript& PacketScript::NestedCount(int32_t count, int32_t read_back_count) {
  if (count == read_back_count) return Value(Bytes(count));
  return ValueReadingBack(Bytes(count), Bytes(read_back_count));
}

// Ends nested rows whose count was given as unknown. The reader has no matching call, so
// ExpectedReadBack leaves it out.
PacketScript& PacketScript::CloseNested() {
  WriterCall call;
  call.kind = CallKind::kCloseNested;
  calls.push_back(call);
  return *this;
}

// No bytes and length -1, unlike the empty blob Value({}, 0).
PacketScript& PacketScript::UnfetchedBlob() { return Value({}, -1); }

// Just the characters, NULs included, with neither prefix nor terminator: a field's length is
// passed to the writer separately. Parameters need Prefixed instead.
std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Writes the low byte of each unit first, so U+0416 becomes 16 04. Surrogates are neither paired
// nor checked, which lets a lone one through.
std::vector<uint8_t> Utf16(std::u16string_view text) {
  std::vector<uint8_t> out;
  for (char16_t u : text) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

// Puts the length before the text, low byte first: 400 characters with a 2-byte prefix start with
// 90 01. The length must fit the prefix, since higher bytes are dropped.
std::vector<uint8_t> Prefixed(const std::string& text, int prefix_width) {
  std::vector<uint8_t> out(static_cast<size_t>(prefix_width));
  const auto length = static_cast<uint32_t>(text.size());
  for (int i = 0; i < prefix_width; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Also cuts the value when it is longer than n.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(n, 0);
  return bytes;
}

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// Six 2-byte parts and a 4-byte fraction, 16 bytes in all, joined one by one so that no structure
// padding can slip in.
std::vector<uint8_t> SqlTimeStamp(int16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                                  uint16_t second, uint32_t fraction) {
  std::vector<uint8_t> out;
  for (auto part : {Bytes(year), Bytes(month), Bytes(day), Bytes(hour), Bytes(minute), Bytes(second)})
    out.insert(out.end(), part.begin(), part.end());
  return Cat(out, Bytes(fraction));
}

// Relies on long double being the x87 80-bit format, whose value occupies the first ten bytes;
// what follows is padding.
std::vector<uint8_t> Extended(long double value) {
  std::vector<uint8_t> out(10);
  std::memcpy(out.data(), &value, 10);
  return out;
}

// The caller owns the array and has to destroy it. The copy is skipped for an empty packet, as an
// empty vector's data pointer may be null, which memcpy does not allow.
SAFEARRAY* ToArray(const std::vector<uint8_t>& bytes) {
  uint8_t* data = nullptr;
  SAFEARRAY* array = engine::MakePacketArray(static_cast<uint32_t>(bytes.size()), &data);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  engine::UnlockPacketArray(array);
  return array;
}

// Takes over the array: it is destroyed here and must not be used afterwards. The bytes are copied
// while it is locked.
std::vector<uint8_t> TakeArray(SAFEARRAY* array) {
  const uint32_t n = engine::PacketArrayLength(array);
  uint8_t* data = engine::LockPacketArray(array);
  std::vector<uint8_t> bytes(data, data + n);
  engine::UnlockPacketArray(array);
  SafeArrayDestroy(array);
  return bytes;
}

// Plays the calls in order and stops at the first refused one, leaving the packet empty. The index
// reported is that of the call in the script; a failure to set the format or begin gives 0, and a
// failure to finish gives the number of calls.
WriteResult WriteScript(const PacketScript& script, const PacketOptions& options) {
  WriteResult result;
  ComPtr<DSDATAPACKET> packet_writer = MakeObject<DSDATAPACKET>();
  // What the dataset gives a writer, then the calls of the interface.
  packet_writer->SetNamesUtf8(options.names_utf8);
  packet_writer->SetCodePage(options.code_page);
  IDSWriter* writer = packet_writer.Get();
  // Keeps the first failure. BeginPacket is still called after a refused format, and its error
  // must not replace the earlier one.
  auto fail = [&](uint32_t code, size_t index) {
    if (result.code == 0) {
      result.code = engine::ResultCodeOf(code);
      result.failed_call = index;
    }
  };
  if (const uint32_t rc = writer->SetPacketFormat(options.format); rc != 0) fail(rc, 0);
  if (const uint32_t rc = writer->BeginPacket(0, script.column_count); rc != 0) fail(rc, 0);
  for (size_t i = 0; i < script.calls.size() && result.code == 0; ++i) {
    const WriterCall& call = script.calls[i];
    uint32_t rc = 0;
    switch (call.kind) {
      case CallKind::kColumn: rc = writer->PutColumnDesc(&call.column); break;
      case CallKind::kColumnParam:
      case CallKind::kDatasetParam:
        rc = writer->PutOptParam(call.kind == CallKind::kDatasetParam ? 1 : 0, call.name.c_str(), call.type_word,
                                 static_cast<uint32_t>(call.bytes.size()), call.bytes.data());
        break;
      case CallKind::kCloseLevel: rc = writer->PutOptParam(1, nullptr, 0, 0, nullptr); break;
      case CallKind::kValue:
        // A length of -1 becomes 0xFFFFFFFF here. An empty value passes "" because the data
        // pointer of an empty vector may be null, and null is what blank and unchanged fields
        // pass.
        rc = writer->PutValue(
            call.value_kind, static_cast<uint32_t>(call.length),
            call.value_kind == 0 ? (call.bytes.empty() ? "" : static_cast<const void*>(call.bytes.data())) : nullptr);
        break;
      case CallKind::kCloseNested: rc = writer->CloseNestedRows(); break;
    }
    if (rc != 0) fail(rc, i);
  }
  if (result.code == 0) {
    SAFEARRAY* packet = nullptr;
    if (const uint32_t rc = writer->FinishPacket(&packet); rc != 0) {
      fail(rc, script.calls.size());
    } else {
      result.packet = TakeArray(packet);
    }
  }
  return result;
}

namespace {

// Reads parameters until the reader says there are none left.
uint32_t ReadParams(DSEXTRACT* reader, CallKind kind, bool xml, PacketScript* out) {
  while (true) {
    uint32_t length = 0;
    uint32_t rc = reader->PeekParamSize(&length);
    // Peeking only reports the end; NextParam is still called to step past it. Its own end code is
    // the normal outcome and is turned into 0.
    if (rc == engine::kAtEnd) {
      char name[256];
      uint32_t type = 0;
      uint32_t unused = 0;
      rc = reader->NextParam(name, &type, &unused, &unused);
      return rc == engine::kAtEnd ? 0 : rc;
    }
    if (rc != 0) return rc;
    char name[256];
    uint32_t type = 0;
    // At least one byte, so the reader gets a valid pointer even for an empty value or a length
    // that is negative when read as signed.
    std::vector<uint8_t> value(length > 0 && static_cast<int32_t>(length) > 0 ? length : 1);
    uint32_t got = static_cast<uint32_t>(value.size());
    rc = reader->NextParam(name, &type, &got, value.data());
    if (rc != 0) return rc;
    WriterCall call;
    call.kind = kind;
    call.name = name;
    call.type_word = type;
    value.resize(static_cast<int32_t>(got) > 0 ? got : 0);
    if (xml && !engine::IsArrayValue(type)) {
      // The NUL an XML reader puts after a string is not part of it.
      const uint32_t cls = engine::TypeClassOf(type);
      const size_t nul = cls == engine::kClassAnsiString ? 1 : cls == engine::kClassUtf16String ? 2 : 0;
      if (value.size() >= nul) value.resize(value.size() - nul);
      // The prefix below is made from this length, so it has to shrink with the value.
      got = static_cast<uint32_t>(value.size());
    }
    std::unique_ptr<engine::FLDConv> converter;
    // The reader gives a varying value without its prefix. Putting it back makes the call equal to
    // the one written: "Text" with a 1-byte prefix becomes 04 54 65 78 74.
    if (engine::MakePacketConverter(type, nullptr, &converter) == 0 && converter->varying()) {
      // Parameters are given to the writer with their length prefix.
      const uint32_t prefix = converter->byte_width();
      std::vector<uint8_t> prefixed(prefix);
      for (uint32_t i = 0; i < prefix; ++i) prefixed[i] = static_cast<uint8_t>(got >> (8 * i));
      prefixed.insert(prefixed.end(), value.begin(), value.end());
      value = std::move(prefixed);
    }
    call.bytes = std::move(value);
    out->calls.push_back(std::move(call));
  }
}

}  // namespace

namespace {

// True when `level` is `ancestor` or lies below it.
bool Within(const DSEXTRACT* reader, size_t level, size_t ancestor) {
  const auto& levels = reader->levels();
  // The index is signed because the walk up the parents ends when a parent is negative.
  for (int64_t l = static_cast<int64_t>(level); l >= 0; l = levels[static_cast<size_t>(l)].parent)
    if (static_cast<size_t>(l) == ancestor) return true;
  return false;
}

// Nested rows an XML reader announced as unknown: the call to patch, the
// child level, and the rows read there.
struct UnknownCount {
  // An index and not a pointer, as the list of calls grows and may move.
  size_t call;
  size_t level;
  int32_t rows;
};

}  // namespace

// Rebuilds the script from a packet, for comparison with ExpectedReadBack of the one written. The
// metadata loop gathers columns and parameters level by level, then the value loop gathers row
// statuses and fields. On an error the script holds what was read up to then.
ReadResult ReadPacket(const std::vector<uint8_t>& packet, const PacketOptions& options) {
  ReadResult result;
  // The header keeps the column count in bytes 12 and 13, hence the minimum of 14 bytes.
  if (packet.size() >= 14) result.script.column_count = engine::LoadU16(packet.data() + 12);
  SAFEARRAY* array = ToArray(packet);
  ComPtr<DSEXTRACT> held_reader = MakeObject<DSEXTRACT>();
  DSEXTRACT* reader = held_reader.Get();
  reader->SetNamesUtf8(options.names_utf8);
  reader->SetCodePage(options.code_page);
  uint32_t rc = reader->OpenPacket(array);
  const bool xml = rc == 0 && reader->ReadPacketFormat() != 0;
  // A packet without metadata is refused before its columns are asked for,
  // as the dataset does.
  if (rc == 0 && !reader->has_metadata()) rc = engine::kNoMetadata;
  // Every round of the metadata loop reads something; a round that cannot
  // is a reader fault, reported as kNoProgress.
  size_t rounds = 0;
  const size_t max_rounds = 4 * packet.size() + 16;
  while (rc == 0 && !reader->metadata_done()) {
    if (++rounds > max_rounds) {
      rc = kNoProgress;
      break;
    }
    PacketColumnDesc column{};
    rc = reader->NextColumnDesc(&column);
    if (rc == 0) {
      WriterCall call;
      call.kind = CallKind::kColumn;
      call.column = column;
      if (xml) call.column.iAttr &= static_cast<uint16_t>(~engine::kAttrXmlAttribute);
      result.script.calls.push_back(call);
      rc = ReadParams(reader, CallKind::kColumnParam, xml, &result.script);
      continue;
    }
    // The end code here means that the columns of one level are done. Its dataset parameters come
    // next, and then the level is closed.
    if (rc != engine::kAtEnd) break;
    rc = ReadParams(reader, CallKind::kDatasetParam, xml, &result.script);
    if (rc == 0) result.script.CloseLevel();
  }
  // An XML packet has text where the binary header has its count, so the number taken above is
  // replaced by the columns actually read.
  if (xml) {
    result.script.column_count = 0;
    for (const WriterCall& call : result.script.calls) result.script.column_count += call.kind == CallKind::kColumn;
  }
  // Used as a stack: nested rows open inside one another, so the innermost count is at the back
  // and is finished first.
  std::vector<UnknownCount> unknown;
  auto patch_finished = [&](size_t level) {
    // A count is final once the reader is neither on its level nor below it. Rows of deeper levels
    // therefore do not end it, and several counts may finish at once.
    while (!unknown.empty() && !Within(reader, level, unknown.back().level)) {
      result.script.calls[unknown.back().call].bytes = Bytes(unknown.back().rows);
      unknown.pop_back();
    }
  };
  rounds = 0;
  while (rc == 0) {
    if (++rounds > 4 * packet.size() + 16) {
      rc = kNoProgress;
      break;
    }
    uint32_t length = 0;
    rc = reader->PeekValueSize(&length);
    if (rc == engine::kAtEnd) {
      rc = 0;
      break;
    }
    if (rc != 0) break;
    // The field and level are taken before NextValue, which moves the reader on. A null field
    // means that a row status comes next, so a new row starts; it is counted if it belongs to the
    // innermost open count.
    const engine::FlatField* field = reader->next_field();
    const size_t level = reader->current_level();
    if (field == nullptr && !unknown.empty() && unknown.back().level == level) ++unknown.back().rows;
    std::vector<uint8_t> value(static_cast<int32_t>(length) > 0 ? length : 1);
    uint32_t got = static_cast<uint32_t>(value.size());
    uint32_t kind = 0;
    rc = reader->NextValue(&got, value.data(), &kind);
    // A blank field has a result code of its own. It is cleared so that the loop goes on, while
    // other codes end the reading.
    if (rc == engine::kFieldBlank && kind == 1) {
      result.script.Blank();
      rc = 0;
    } else if (rc != 0) {
      break;
    } else if (kind == 2) {
      result.script.Unchanged();
    } else {
      // Signed, so that the -1 of an unfetched blob survives. Such a value is also shorter than a
      // terminator and loses nothing in the next step.
      auto signed_length = static_cast<int32_t>(got);
      if (xml && field != nullptr && signed_length >= static_cast<int32_t>(field->converter->xml_terminator()))
        signed_length -= static_cast<int32_t>(field->converter->xml_terminator());
      value.resize(signed_length > 0 ? static_cast<size_t>(signed_length) : 0);
      result.script.Value(std::move(value), signed_length);
      // 0x7FFFFFFF stands for an unknown number of nested rows. It is replaced later by the rows
      // counted: after three rows the call holds 03 00 00 00, as NestedCount(-1, 3) expects.
      if (xml && field != nullptr && field->is_nested && signed_length == 4 &&
          engine::LoadU32(result.script.calls.back().bytes.data()) == 0x7FFFFFFF)
        unknown.push_back({result.script.calls.size() - 1, reader->current_level(), 0});
    }
    patch_finished(reader->current_level());
  }
  // Levels still open when the rows ended.
  while (!unknown.empty()) {
    result.script.calls[unknown.back().call].bytes = Bytes(unknown.back().rows);
    unknown.pop_back();
  }
  result.code = engine::ResultCodeOf(rc);
  held_reader.Reset();  // the reader lets go of the array first
  SafeArrayDestroy(array);
  return result;
}

// Turns a written script into the one ReadPacket should return: calls without a counterpart are
// dropped and read-back values replace the written ones. The result carries no read-back values,
// so applying this twice changes nothing more.
PacketScript ExpectedReadBack(const PacketScript& script) {
  PacketScript out;
  out.column_count = script.column_count;
  for (const WriterCall& call : script.calls) {
    if (call.kind == CallKind::kCloseNested) continue;
    WriterCall copy = call;
    if (call.kind == CallKind::kValue && call.value_kind == 0) {
      if (call.has_read_back) {
        copy.bytes = call.read_back;
        copy.length = static_cast<int32_t>(call.read_back.size());
      } else if (call.length >= 0) {
        copy.length = static_cast<int32_t>(call.bytes.size());
      }
      copy.has_read_back = false;
      copy.read_back.clear();
    }
    out.calls.push_back(std::move(copy));
  }
  return out;
}

namespace {

std::string Describe(const WriterCall& call) {
  std::ostringstream s;
  switch (call.kind) {
    case CallKind::kColumn:
      s << "column " << call.column.szName << " type " << std::hex << call.column.iType << " attr "
        << call.column.iAttr;
      break;
    case CallKind::kColumnParam: s << "column param " << call.name << " type " << std::hex << call.type_word; break;
    case CallKind::kDatasetParam: s << "dataset param " << call.name << " type " << std::hex << call.type_word; break;
    case CallKind::kCloseLevel: s << "close level"; break;
    case CallKind::kValue: s << "value kind " << call.value_kind << " length " << call.length; break;
    case CallKind::kCloseNested: s << "close nested"; break;
  }
  if (!call.bytes.empty()) {
    s << " bytes";
    // The first 24 bytes are enough to recognise a value. The cast to int makes them print as
    // numbers and not as characters.
    for (size_t i = 0; i < call.bytes.size() && i < 24; ++i) s << ' ' << std::hex << int(call.bytes[i]);
  }
  return s.str();
}

bool Same(const WriterCall& a, const WriterCall& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    // Compares the whole descriptor, including the bytes after the name's end.
    case CallKind::kColumn: return std::memcmp(&a.column, &b.column, sizeof a.column) == 0;
    case CallKind::kColumnParam:
    case CallKind::kDatasetParam: return a.name == b.name && a.type_word == b.type_word && a.bytes == b.bytes;
    case CallKind::kValue:
      // Blank and unchanged fields are equal by kind alone. Read-back values are not looked at, so
      // a written script has to go through ExpectedReadBack first.
      return a.value_kind == b.value_kind && (a.value_kind != 0 || (a.length == b.length && a.bytes == b.bytes));
    default: return true;
  }
}

}  // namespace

bool SameCalls(const PacketScript& a, const PacketScript& b, std::string* difference) {
  if (a.column_count != b.column_count) {
    *difference = "column counts differ";
    return false;
  }
  // The common part is compared before the sizes, so a missing call in the middle is reported
  // where the scripts first part and not just as a different count.
  const size_t n = std::min(a.calls.size(), b.calls.size());
  for (size_t i = 0; i < n; ++i) {
    if (!Same(a.calls[i], b.calls[i])) {
      *difference = "call " + std::to_string(i) + ": " + Describe(a.calls[i]) + " vs " + Describe(b.calls[i]);
      return false;
    }
  }
  if (a.calls.size() != b.calls.size()) {
    *difference = "call counts differ: " + std::to_string(a.calls.size()) + " vs " + std::to_string(b.calls.size());
    return false;
  }
  return true;
}

}  // namespace tabulon::testing
