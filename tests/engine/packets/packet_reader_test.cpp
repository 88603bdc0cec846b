// The packet reader: headers it accepts, what it hands out and when, the
// sizes it asks for, and packets that end early or say more than they hold.
#include "engine/packets/packet_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_writer.h"
#include "tabulon/engine/result_codes.h"
#include "tests/support/engine/engine_objects.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::HeldArray;
using testing::PacketScript;
using testing::ReadPacket;
using testing::WriteScript;
using Packet = std::vector<uint8_t>;

// Drives DSEXTRACT over packets that mostly come from the writer and are then often patched to
// make them wrong. The reader goes through fixed stages: OpenPacket checks the header,
// NextColumnDesc and NextParam walk the metadata, and NextValue hands out the rows only after
// that. OpenAtRows then continues with another packet's rows, using the column tables already
// read. The array stays locked while the reader still needs it, so the reader must finish or go
// before the array is destroyed.
Packet Written(const PacketScript& script) {
  auto result = WriteScript(script);
  // EXPECT, because ASSERT returns void and cannot be used in a function with a result.
  EXPECT_EQ(result.code, 0u);
  return result.packet;
}

// Reads the metadata of a one-level packet: every column with its
// parameters, then the dataset parameters.
void ReadMetadata(DSEXTRACT* r) {
  PacketColumnDesc column;
  char name[256];
  uint8_t value[512];
  uint32_t type = 0, length = 0;
  while (r->NextColumnDesc(&column) == 0) {
    // length is the buffer size going in and the parameter's size coming out, so it is set again
    // before each call; left at a small size, it would make the next, larger parameter fail.
    length = sizeof value;
    while (r->NextParam(name, &type, &length, value) == 0) length = sizeof value;
  }
  // With the columns used up, the same call hands out the dataset parameters, and reading them to
  // the end completes the metadata.
  length = sizeof value;
  while (r->NextParam(name, &type, &length, value) == 0) length = sizeof value;
  ASSERT_TRUE(r->metadata_done());
}

TEST(PacketReader, AcceptsHeaders) {
  Packet packet = Written(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(5)));
  struct Case {
    const char* name;
    uint32_t magic;
    uint16_t major, minor;
    uint32_t expected;
  };
  // Major and minor are each limited to 3 on their own: 1.4 is refused although it is lower than
  // 3.3. The unchecked magic skips the version test, so 9.9 passes.
  const Case cases[] = {
      {"current", kPacketMagic, 1, 0, 0},
      {"version 3.3", kPacketMagic, 3, 3, 0},
      {"major 4", kPacketMagic, 4, 0, kPacketMismatch},
      {"minor 4", kPacketMagic, 1, 4, kPacketMismatch},
      {"old magic, any version", kPacketMagicUnchecked, 9, 9, 0},
      {"other magic", 0x12345678, 1, 0, kPacketMismatch},
  };
  for (const Case& c : cases) {
    StoreU32(packet.data(), c.magic);
    StoreU16(packet.data() + kHeaderMajor, c.major);
    StoreU16(packet.data() + kHeaderMinor, c.minor);
    HeldArray array(packet);
    // Declared after the array, so it is destroyed first and drops its lock before the array goes.
    ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
    EXPECT_EQ(r->OpenPacket(array.array), c.expected) << c.name;
  }
}

TEST(PacketReader, RefusesMissingPackets) {
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  EXPECT_EQ(r->OpenPacket(nullptr), static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(r->OpenAtRows(nullptr), static_cast<uint32_t>(kInvalidParameter));
  HeldArray empty(Packet{});
  EXPECT_EQ(r->OpenPacket(empty.array), static_cast<uint32_t>(kNotApplicable));
  HeldArray xml(Packet{'<', '?', 'x', 'm', 'l'});  // read as XML, and cut short
  EXPECT_EQ(r->OpenPacket(xml.array), static_cast<uint32_t>(kPacketMismatch));
  PacketColumnDesc column;
  // After a refused packet the reader still answers: the columns are at their end, and values are
  // not available.
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kAtEnd));
  uint32_t length = 0;
  EXPECT_EQ(r->NextValue(&length, nullptr, nullptr), static_cast<uint32_t>(kNotApplicable));
}

TEST(PacketReader, LongColumnNamesAreCutTo31Characters) {
  const std::string name(40, 'N');
  Packet packet = {0x96, 0x19, 0xE0, 0xBD, 1, 0, 0, 0, 24, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  // The length byte, 40, exceeds the 31 characters kept. The reader must still pass all 40 bytes,
  // or it would take the type word from the middle of the name instead of getting 0x10004.
  packet.push_back(40);
  packet.insert(packet.end(), name.begin(), name.end());
  for (uint8_t b : {0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) packet.push_back(b);
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  PacketColumnDesc column;
  ASSERT_EQ(r->NextColumnDesc(&column), 0u);
  EXPECT_EQ(std::string(column.szName), std::string(31, 'N'));
  EXPECT_EQ(column.iType, 0x10004u);
  char param_name[256];
  uint32_t type = 0, length = 0;
  EXPECT_EQ(r->NextParam(param_name, &type, &length, nullptr), static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kAtEnd));  // the level is complete
}

TEST(PacketReader, EmptyColumnNameMeansCorruption) {
  Packet packet = Written(PacketScript().Column("A", 0x10004).CloseLevel());
  // Offset 24, right after the header, holds the length byte of the first column's name.
  packet[24] = 0;
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  PacketColumnDesc column;
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kFieldNameNull));
}

TEST(PacketReader, PacketWithoutMetadataHasNoColumns) {
  Packet packet = Written(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(5)));
  // Clears the flag that announces metadata. The row is still there, but without column tables its
  // values cannot be told apart, so NextValue refuses.
  StoreU32(packet.data() + kHeaderFlags, 0);
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  PacketColumnDesc column;
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kAtEnd));
  uint32_t length = 4;
  int32_t value = 0;
  EXPECT_EQ(r->NextValue(&length, &value, nullptr), static_cast<uint32_t>(kNotApplicable));
}

TEST(PacketReader, ColumnParametersMustBeReadBeforeTheNextColumn) {
  Packet packet = Written(PacketScript()
                              .Column("A", 0x10004)
                              .ColumnParam("P", 0x10004, Bytes<int32_t>(1))
                              .Column("B", 0x10004)
                              .CloseLevel());
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  PacketColumnDesc column;
  ASSERT_EQ(r->NextColumnDesc(&column), 0u);
  // The refusal changes nothing: P is still next and can be read below.
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kNotApplicable));

  // Asked without a value buffer, the parameter stays next.
  char name[256];
  uint32_t type = 0, length = 4;
  int32_t value = 0;
  ASSERT_EQ(r->NextParam(name, &type, &length, nullptr), 0u);
  EXPECT_STREQ(name, "P");
  EXPECT_EQ(type, 0x10004u);
  uint32_t size = 0;
  ASSERT_EQ(r->PeekParamSize(&size), 0u);
  EXPECT_EQ(size, 4u);
  // Two bytes are too few for the 4-byte parameter. The call reports the size needed in length and
  // stays on P, so the repeated call succeeds with that very length.
  length = 2;
  EXPECT_EQ(r->NextParam(name, &type, &length, &value), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(length, 4u);
  ASSERT_EQ(r->NextParam(name, &type, &length, &value), 0u);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(r->PeekParamSize(&size), static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(r->NextParam(name, &type, &length, &value), static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(r->NextColumnDesc(&column), 0u);
  EXPECT_STREQ(column.szName, "B");
}

TEST(PacketReader, ValuesSizesAndBlanks) {
  Packet packet = Written(PacketScript()
                              .Column("A", 0x10004)
                              .Column("S", 0x490001)
                              .CloseLevel()
                              .Row(4)
                              .Blank()
                              .Value(testing::Text("hello")));
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  uint32_t length = 4, kind = 9;
  uint8_t buffer[16] = {};
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kNotApplicable));  // metadata first
  ReadMetadata(r.Get());
  uint32_t size = 0;
  ASSERT_EQ(r->PeekValueSize(&size), 0u);
  // A row starts with its 1-byte status, here 4, which is handed out like a value.
  EXPECT_EQ(size, 1u);
  length = 0;
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kInvalidParameter));
  length = 1;
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);
  EXPECT_EQ(buffer[0], 4);
  ASSERT_EQ(r->PeekValueSize(&size), 0u);
  EXPECT_EQ(size, 0u);
  length = 4;
  // kFieldBlank is not zero but no failure either: the blank has been passed, and the next size
  // asked for is that of hello. A loop that stops at any nonzero code would lose the rest of the
  // row.
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kFieldBlank));
  EXPECT_EQ(kind, 1u);
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(r->PeekValueSize(&size), 0u);
  EXPECT_EQ(size, 5u);
  length = 3;
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(length, 5u);
  // Measuring (no buffer, no kind) does not move on.
  length = 0;
  EXPECT_EQ(r->NextValue(&length, nullptr, nullptr), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(length, 5u);
  // length is now the 5 set by the call before, so measuring succeeds; the text is still next and
  // is read below.
  EXPECT_EQ(r->NextValue(&length, nullptr, nullptr), 0u);
  length = sizeof buffer;
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "hello");
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kAtEnd));
}

TEST(PacketReader, RowCountZeroReleasesThePacketAfterMetadata) {
  Packet packet = Written(PacketScript().Column("A", 0x10004).CloseLevel());
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  ReadMetadata(r.Get());
  // With no rows to come the lock is dropped at the end of the metadata, while the reader is still
  // alive.
  EXPECT_EQ(array.array->cLocks, 0u);
  uint32_t length = 4;
  int32_t value;
  EXPECT_EQ(r->NextValue(&length, &value, nullptr), static_cast<uint32_t>(kAtEnd));
}

TEST(PacketReader, ReadsOnlyTheAnnouncedRows) {
  Packet packet = Written(
      PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(1)).Row().Value(Bytes<int32_t>(2)));
  struct Case {
    uint32_t announced;
    uint32_t expected_values;
    uint32_t final_code;
  };
  // Each row gives two values, its status byte and A. One announced row stops after 2 of the 4
  // present; three announced rows give all 4 and then fail. A huge count is not refused up front
  // but fails where the bytes end.
  const Case cases[] = {{1, 2, kAtEnd}, {2, 4, kAtEnd}, {3, 4, kPacketMismatch}, {0xFFFFFFFF, 4, kPacketMismatch}};
  for (const Case& c : cases) {
    StoreU32(packet.data() + kHeaderRowCount, c.announced);
    const auto read = ReadPacket(packet);
    // ReadPacket reports a regular end as 0, so kAtEnd is mapped to that.
    EXPECT_EQ(read.code, c.final_code == kAtEnd ? 0u : c.final_code) << c.announced;
    uint32_t values = 0;
    for (const auto& call : read.script.calls) values += call.kind == testing::CallKind::kValue;
    EXPECT_EQ(values, c.expected_values) << c.announced;
  }
}

TEST(PacketReader, APacketFoundCorruptIsLetGo) {
  Packet binary = Written(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(1)));
  StoreU32(binary.data() + kHeaderRowCount, 2);  // one row more than it holds
  const std::string xml_text =
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
      "<ROWDATA><ROW A=\"1\"/><ROW";
  const Packet xml(xml_text.begin(), xml_text.end());
  // The cast gives both list elements one type, as &binary alone would be a pointer to non-const.
  for (const Packet* packet : {static_cast<const Packet*>(&binary), &xml}) {
    ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();  // outlives the array
    // Destroyed before the reader, so the reader must have given up its lock by then.
    HeldArray array(*packet);
    ASSERT_EQ(r->OpenPacket(array.array), 0u);
    ReadMetadata(r.Get());
    uint8_t buffer[8];
    uint32_t length = sizeof buffer, kind = 0;
    uint32_t rc = 0;
    for (int i = 0; i < 10 && rc == 0; ++i) {
      length = sizeof buffer;
      rc = r->NextValue(&length, buffer, &kind);
    }
    EXPECT_EQ(rc, static_cast<uint32_t>(kPacketMismatch));
    EXPECT_EQ(array.array->cLocks, 0u);
    length = sizeof buffer;
    // The failure sticks: with the array let go there is nothing left to read, so later calls
    // repeat the code.
    EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kPacketMismatch));
    EXPECT_EQ(r->PeekValueSize(&length), static_cast<uint32_t>(kPacketMismatch));
  }
}

TEST(PacketReader, OpenAtRowsReadsFurtherRowsOnlyPackets) {
  const PacketColumnDesc columns[] = {{"A", 0x10004, 0, 0}};
  ComPtr<DSDATAPACKET> writer = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(writer->BeginPacket(0, 1), 0u);
  ASSERT_EQ(writer->PutColumnDesc(&columns[0]), 0u);
  SAFEARRAY* first = nullptr;
  ASSERT_EQ(writer->FinishPacket(&first), 0u);
  // Starts a packet that carries rows only and relies on the columns described in the first one.
  ASSERT_EQ(writer->RestartRows(), 0u);
  const uint8_t status = 0;
  for (int32_t v : {7, 8}) {
    ASSERT_EQ(writer->PutValue(0, 1, &status), 0u);
    ASSERT_EQ(writer->PutValue(0, 4, &v), 0u);
  }
  SAFEARRAY* rows = nullptr;
  ASSERT_EQ(writer->FinishPacket(&rows), 0u);
  ASSERT_EQ(writer->RestartRows(), 0u);
  SAFEARRAY* no_rows = nullptr;
  ASSERT_EQ(writer->FinishPacket(&no_rows), 0u);
  writer.Reset();

  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(first), 0u);
  ReadMetadata(r.Get());
  // The tables from the first packet tell the reader how to split these rows into values.
  ASSERT_EQ(r->OpenAtRows(rows), 0u);
  std::vector<int32_t> values;
  while (true) {
    uint8_t buffer[8];
    uint32_t length = sizeof buffer, kind = 0;
    const uint32_t rc = r->NextValue(&length, buffer, &kind);
    if (rc == kAtEnd) break;
    ASSERT_EQ(rc, 0u);
    // Only A is 4 bytes long; the 1-byte statuses are left out.
    if (length == 4) values.push_back(static_cast<int32_t>(LoadU32(buffer)));
  }
  EXPECT_EQ(values, (std::vector<int32_t>{7, 8}));
  ASSERT_EQ(r->OpenAtRows(no_rows), 0u);
  uint32_t length = 4;
  int32_t v;
  EXPECT_EQ(r->NextValue(&length, &v, nullptr), static_cast<uint32_t>(kAtEnd));
  // r is still in scope, so S_OK shows that it holds no lock on the three arrays.
  for (SAFEARRAY* a : {first, rows, no_rows}) EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(PacketReader, OpenAtRowsWithoutTablesIsRefused) {
  // Rows can only be read with the column tables of a packet read before:
  // a fresh reader, and one that stopped inside the metadata, refuse and
  // keep answering, never reading tables they do not have.
  const Packet packet = Written(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(7)));
  for (const bool opened_first : {false, true}) {
    SCOPED_TRACE(opened_first ? "stopped inside the metadata" : "fresh reader");
    HeldArray first(packet), rows(packet);
    ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
    if (opened_first) {
      // Opening checks the header, but no column is read, so the tables are still missing.
      ASSERT_EQ(r->OpenPacket(first.array), 0u);
    }
    EXPECT_EQ(r->OpenAtRows(rows.array), static_cast<uint32_t>(kNotApplicable));
    PacketColumnDesc column{};
    EXPECT_NE(r->NextColumnDesc(&column), 0u);
    uint32_t length = 4, kind = 0;
    int32_t value = 0;
    EXPECT_NE(r->PeekValueSize(&length), 0u);
    EXPECT_NE(r->NextValue(&length, &value, &kind), 0u);
    r.Reset();  // lets go of both arrays before they are destroyed
  }
}

TEST(PacketReader, UnannouncedNestedColumnsAreCorruption) {
  // A nested column announcing more children than the header has columns.
  Packet packet = Written(PacketScript().Column("N", 0x50E0001).Column("C", 0x10004).CloseLevel().CloseLevel());
  // N takes the one column now announced, which leaves none for its child, so the mismatch already
  // shows at N.
  StoreU16(packet.data() + kHeaderColumnCount, 1);
  HeldArray array(packet);
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(array.array), 0u);
  PacketColumnDesc column;
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kPacketMismatch));
}

TEST(PacketReader, CompositeColumnsMustBeComplete) {
  // An ADT announcing three children where the level has one more column.
  Packet packet = Written(PacketScript()
                              .Column("ADT", 0x10C0001)
                              .Column("X", 0x10004)
                              .CloseLevel()
                              .Row()
                              .Value({}, 0)
                              .Value(Bytes<int32_t>(1)));
  // The type word stands past the 24-byte header, the name's length byte and the 3 letters of ADT.
  // Its low half is the child count, which becomes 3 with only X left to follow.
  StoreU32(packet.data() + 24 + 1 + 3, 0x10C0003);
  const auto read = ReadPacket(packet);
  EXPECT_EQ(read.code, static_cast<uint32_t>(kPacketMismatch));
}

TEST(PacketReader, FieldCountsBeyondWhatADatasetHoldsAreCorruption) {
  // 65,535 elements of a two-field ADT flatten to more fields than a
  // dataset's 16-bit field ids can number.
  Packet packet = Written(PacketScript()
                              .Column("ARR", 0x30DFFFF)
                              .Column("ELEM", 0x10C0002)
                              .Column("X", 0x10001)
                              .Column("Y", 0x10001)
                              .CloseLevel());
  // 65,535 * 2 = 131,070 fields, above the 65,535 that 16 bits can count.
  EXPECT_EQ(ReadPacket(packet).code, static_cast<uint32_t>(kPacketMismatch));
  // The same kind of array with 32,767 single-field elements stays within 16 bits and is read.
  packet = Written(PacketScript().Column("ARR", 0x30D7FFF).Column("ELEM", 0x10001).CloseLevel());
  EXPECT_EQ(ReadPacket(packet).code, 0u);
}

}  // namespace
}  // namespace tabulon::engine
