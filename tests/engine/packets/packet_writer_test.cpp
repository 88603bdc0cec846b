// The packet writer: exact bytes of small packets, the calling rules and
// their codes, buffer growth, and values taken only from the caller's own
// bytes.
#include "engine/packets/packet_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/packets/packet_array.h"
#include "engine/text/bcd.h"
#include "tabulon/engine/result_codes.h"
#include "tests/support/engine/engine_objects.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::PacketScript;
using testing::WriteScript;
using Packet = std::vector<uint8_t>;

// Drives the DSDATAPACKET writer through its calls and compares the resulting packets byte by
// byte. A packet is begun, takes its column descriptors, then rows made of a status byte and one
// value per field, and is finished into an array that is copied to a byte vector; some tests leave
// these calls to WriteScript. Expected packets are joined from a 24-byte header, columns,
// parameter lists and rows, so a change in the length of a metadata piece also changes the row
// offset in the header. Refused calls are checked for their code, and several tests go on with the
// same writer afterwards.
PacketColumnDesc Column(const char* name, uint32_t type_word, uint16_t attributes = 0) {
  PacketColumnDesc c{};
  std::strncpy(c.szName, name, sizeof c.szName - 1);
  c.iType = type_word;
  c.iAttr = attributes;
  return c;
}

// Ends the packet and returns a copy of its bytes. The array must arrive unlocked; it is locked
// just for the copy and destroyed here, so callers own nothing but the vector. The checks are
// EXPECT because ASSERT works only in functions that return void; a null array gives an empty
// vector.
Packet Finish(DSDATAPACKET* w) {
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(w->FinishPacket(&array), 0u);
  if (array == nullptr) return {};
  EXPECT_EQ(array->cLocks, 0u);
  const uint32_t n = PacketArrayLength(array);
  uint8_t* data = LockPacketArray(array);
  Packet out(data, data + n);
  UnlockPacketArray(array);
  SafeArrayDestroy(array);
  return out;
}

// Twelve bytes come from the initializer and 2 + 4 + 4 + 2 from the parameters, 24 in all. Bytes
// takes the width from the type of its argument, so widening a uint16_t parameter would shift the
// fields after it. The column count includes nested columns, while the row count is of top-level
// rows.
Packet Header(uint16_t columns, uint32_t rows, uint32_t flags, uint16_t row_offset, uint16_t major = 1) {
  Packet h = {0x96, 0x19, 0xE0, 0xBD, static_cast<uint8_t>(major), 0, 0, 0, 24, 0, 0, 0};
  auto put = [&h](auto v) {
    const auto b = Bytes(v);
    h.insert(h.end(), b.begin(), b.end());
  };
  put(columns);
  put(rows);
  put(flags);
  put(row_offset);
  return h;
}

// Joins the pieces in order, which lets a test write a column, a parameter list or a row as its
// own braced group of bytes.
Packet Cat(std::initializer_list<Packet> parts) {
  Packet out;
  for (const Packet& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Name length 1 and the name, type word 0x10004 with its low byte first, two attribute bytes and a
// two-byte count of column parameters. These are 10 bytes, so rows after one such column start at
// 24 + 10 + 2 = 36.
const Packet kColumnA = {0x01, 0x41, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
// A dataset parameter count of zero. Each level has a list of its own, so a packet with one nested
// column holds two of them.
const Packet kNoParams = {0x00, 0x00};

// A row is a status byte, then two bits per field filled from the low end of a byte, then the
// values. The bits are 0 for a value, 1 for a blank and 2 for an unchanged field; the last two add
// no value bytes.
TEST(PacketWriter, ExactBytesOfSmallPackets) {
  struct Case {
    const char* name;
    PacketScript script;
    Packet expected;
  };
  // Five fields need 10 status bits. In the first row A to D hold 0 to 3 and E is blank, which
  // gives 0x00, 0x01 and four 2-byte values. In the second all five are unchanged: four 2s make
  // 0xAA and the fifth gives 0x02.
  PacketScript five;
  for (const char* n : {"A", "B", "C", "D", "E"}) five.Column(n, 0x10002);
  five.CloseLevel().Row();
  for (int i = 0; i < 4; ++i) five.Value(Bytes<int16_t>(static_cast<int16_t>(i)));
  five.Blank().Row().Unchanged().Unchanged().Unchanged().Unchanged().Unchanged();
  auto five_column = [](char n) { return Packet{0x01, static_cast<uint8_t>(n), 0x02, 0x00, 0x01, 0x00, 0, 0, 0, 0}; };

  // The two CloseLevel calls end the child level, then the top one. The first outer row has no
  // child rows; the second announces 2, so the next two rows are its children, one holding 7 and
  // one blank. The header still counts 2 rows, and the row offset is 24 + 2 * 10 + 2 * 2 = 48.
  PacketScript nested;
  nested.Column("N", 0x50E0001).Column("C", 0x10001).CloseLevel().CloseLevel();
  nested.Row().Value(Bytes<int32_t>(0)).Row().Value(Bytes<int32_t>(2));
  nested.Row().Value(Bytes<int8_t>(7)).Row().Blank();
  const Packet nested_expected = Cat({Header(2, 2, 3, 48, 2),
                                      {0x01, 'N', 0x01, 0x00, 0x0E, 0x05, 0x00, 0x00, 0x00, 0x00},
                                      {0x01, 'C', 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
                                      kNoParams,
                                      kNoParams,
                                      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x07},
                                      {0x00, 0x01}});

  // Five columns put the rows at 24 + 5 * 10 + 2 = 76. A top level that the script leaves open
  // must give the same bytes as a closed one, so the zero parameter count is written before the
  // rows either way.
  const Case cases[] = {
      {"empty one-column dataset", PacketScript().Column("A", 0x10004).CloseLevel(),
       Cat({Header(1, 0, 3, 36), kColumnA, kNoParams})},
      {"one row holding 5", PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(5)),
       Cat({Header(1, 1, 3, 36), kColumnA, kNoParams, {0x00, 0x00, 0x05, 0x00, 0x00, 0x00}})},
      {"blank value", PacketScript().Column("A", 0x10004).CloseLevel().Row().Blank(),
       Cat({Header(1, 1, 3, 36), kColumnA, kNoParams, {0x00, 0x01}})},
      {"level 0 left open", PacketScript().Column("A", 0x10004).Row().Value(Bytes<int32_t>(5)),
       Cat({Header(1, 1, 3, 36), kColumnA, kNoParams, {0x00, 0x00, 0x05, 0x00, 0x00, 0x00}})},
      {"five fields need two status bytes", five,
       Cat({Header(5, 2, 3, 76),
            five_column('A'),
            five_column('B'),
            five_column('C'),
            five_column('D'),
            five_column('E'),
            kNoParams,
            {0x00, 0x00, 0x01, 0, 0, 1, 0, 2, 0, 3, 0},
            {0x00, 0xAA, 0x02}})},
      {"nested rows by count", nested, nested_expected},
      {"class 20 makes version 2", PacketScript().Column("A", 0x140002).CloseLevel(),
       Cat({Header(1, 0, 3, 36, 2), {0x01, 0x41, 0x02, 0x00, 0x14, 0x00, 0, 0, 0, 0}, kNoParams})},
  };
  for (const Case& c : cases) {
    const auto result = WriteScript(c.script);
    EXPECT_EQ(result.code, 0u) << c.name;
    EXPECT_EQ(result.packet, c.expected) << c.name;
  }
}

TEST(PacketWriter, NestedLevelLayoutAndParameters) {
  // A nested column with 2 children, the child level's dataset parameter,
  // its closing call, then the next top-level column with a parameter.
  const auto result = WriteScript(PacketScript()
                                      .Column("N", 0x50E0002)
                                      .Column("X", 0x10001)
                                      .Column("Y", 0x10001)
                                      .DatasetParam("P", 0x10001, {9})
                                      .CloseLevel()
                                      .Column("B", 0x10001)
                                      .ColumnParam("Q", 0x10002, Bytes<int16_t>(-2))
                                      .CloseLevel());
  ASSERT_EQ(result.code, 0u);
  // Offset 83 is the header of 24, three columns of 10, the child level's list of 9, column B of
  // 10, its parameter of 8 and the empty top-level list of 2. A column has its parameter count in
  // its last two bytes, while a level's list begins with its count.
  const Packet expected = Cat({Header(4, 0, 3, 83, 2),
                               {0x01, 'N', 0x02, 0x00, 0x0E, 0x05, 0x00, 0x00, 0x00, 0x00},
                               {0x01, 'X', 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x01, 'Y', 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x01, 0x00, 0x01, 'P', 0x01, 0x00, 0x01, 0x00, 0x09},
                               {0x01, 'B', 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00},
                               {0x01, 'Q', 0x02, 0x00, 0x01, 0x00, 0xFE, 0xFF},
                               kNoParams});
  EXPECT_EQ(result.packet, expected);
}

TEST(PacketWriter, UnknownNestedCountIsPatchedByClose) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 3), 0u);
  for (const auto& c : {Column("N", 0x50E0001), Column("C", 0x10001)}) ASSERT_EQ(w->PutColumnDesc(&c), 0u);
  // The call without a name ends the child level, so that B lands on the top level and not below
  // N.
  ASSERT_EQ(w->PutOptParam(1, nullptr, 0, 0, nullptr), 0u);
  const auto b = Column("B", 0x10001);
  ASSERT_EQ(w->PutColumnDesc(&b), 0u);
  const uint8_t status = 0;
  // A nested count of -1 means that the number of child rows is not known yet. CloseNestedRows
  // later fills the four bytes with the number of rows written since, here 2.
  const int32_t unknown = -1;
  const int8_t one = 1, two = 2, after = 9;
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  ASSERT_EQ(w->PutValue(0, 4, &unknown), 0u);
  // Each child row is closed too early on purpose: after its status the value of C is still due,
  // so the close must be refused and leave the row open for that value.
  for (const int8_t* v : {&one, &two}) {
    ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
    EXPECT_EQ(w->CloseNestedRows(), static_cast<uint32_t>(kNotApplicable));
    ASSERT_EQ(w->PutValue(0, 1, v), 0u);
  }
  ASSERT_EQ(w->CloseNestedRows(), 0u);
  EXPECT_EQ(w->CloseNestedRows(), static_cast<uint32_t>(kNotApplicable));  // nothing left to patch
  // The close has led back to the outer row, so this byte is taken as its field B. Without it the
  // byte would count as the status of a third child row.
  ASSERT_EQ(w->PutValue(0, 1, &after), 0u);
  const Packet packet = Finish(w.Get());
  // The outer status and field bits, the patched count 2, the child rows 0 0 1 and 0 0 2, then 9
  // for B. Comparing the tail alone keeps the metadata out of this test.
  const Packet rows = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x09};
  ASSERT_GE(packet.size(), rows.size());
  EXPECT_EQ(Packet(packet.end() - static_cast<ptrdiff_t>(rows.size()), packet.end()), rows);
  EXPECT_EQ(LoadU32(packet.data() + kHeaderRowCount), 1u);
}

// Each block takes a fresh writer, because the code a call returns depends on what the writer has
// accepted before. The order inside a block matters for the same reason.
TEST(PacketWriter, CallingRulesAndTheirCodes) {
  const auto a = Column("A", 0x10004);
  {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    // The refusal of 4 leaves the writer free to begin again. Beginning with 3 does not raise the
    // version in the header: a plain integer column still gives 1.0.
    EXPECT_EQ(w->BeginPacket(4, 1), static_cast<uint32_t>(kPacketMismatch));
    EXPECT_EQ(w->BeginPacket(3, 1), 0u);
    EXPECT_EQ(w->PutColumnDesc(&a), 0u);
    const Packet p = Finish(w.Get());
    EXPECT_EQ(LoadU16(p.data() + kHeaderMajor), 1);
    EXPECT_EQ(LoadU16(p.data() + kHeaderMinor), 0);
  }
  {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    // The header keeps the column count in two bytes, which end at 65535.
    EXPECT_EQ(w->BeginPacket(0, 65536), static_cast<uint32_t>(kNotApplicable));
    EXPECT_EQ(w->BeginPacket(0, 2), 0u);
    // The name RowState is refused in exactly this spelling. The refused column takes no place:
    // rowstate and A fill the two that were declared, and the next one is too many.
    const auto row_state = Column("RowState", 0x10004);
    const auto lower = Column("rowstate", 0x10004);
    EXPECT_EQ(w->PutColumnDesc(&row_state), static_cast<uint32_t>(kNotApplicable));
    EXPECT_EQ(w->PutColumnDesc(&lower), 0u);
    EXPECT_EQ(w->PutColumnDesc(&a), 0u);
    EXPECT_EQ(w->PutColumnDesc(&a), static_cast<uint32_t>(kNotApplicable));  // a third of two
  }
  {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    uint32_t size = 0;
    EXPECT_EQ(w->ReadPacketSize(&size), 0u);
    EXPECT_EQ(w->BeginPacket(0, 2), 0u);
    EXPECT_EQ(w->ReadPacketSize(nullptr), static_cast<uint32_t>(kInvalidParameter));
    EXPECT_EQ(w->ReadPacketSize(&size), 0u);
    EXPECT_EQ(size, 24u);
    const auto class37 = Column("X", 0x250004);
    EXPECT_EQ(w->PutColumnDesc(&class37), static_cast<uint32_t>(kNotApplicable));
    // Class 37 was refused, so there is no column yet that a parameter could belong to. Once A is
    // accepted, the same parameter is judged by its type and length.
    EXPECT_EQ(w->PutOptParam(0, "P", 0x10004, 4, "\1\0\0\0"), static_cast<uint32_t>(kNotApplicable));
    EXPECT_EQ(w->PutColumnDesc(&a), 0u);
    EXPECT_EQ(w->PutOptParam(0, "P", 0x10003, 3, "\1\0\0"), static_cast<uint32_t>(kInvalidFieldType));
    // A varying parameter value brings its own length prefix, so zero bytes are too few even for
    // an empty string.
    EXPECT_EQ(w->PutOptParam(0, "P", 0x490001, 0, ""), static_cast<uint32_t>(kInvalidParameter));
    // A fixed value shorter than its type is never read past its end.
    EXPECT_EQ(w->PutOptParam(0, "P", 0x10004, 2, "\1\0"), static_cast<uint32_t>(kInvalidParameter));
    EXPECT_EQ(w->PutOptParam(0, "P", 0x40008, 4, "\1\0\0\0"), static_cast<uint32_t>(kInvalidParameter));
    EXPECT_EQ(w->FinishPacket(nullptr), static_cast<uint32_t>(kInvalidParameter));
    EXPECT_EQ(w->RestartRows(), 0u);
  }
  {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    EXPECT_EQ(w->RestartRows(), static_cast<uint32_t>(kNotApplicable));
    EXPECT_EQ(w->BeginPacket(0, 2), 0u);
    const auto bad = Column("B", 0x10003);  // a 3-byte integer has no encoding
    EXPECT_EQ(w->PutColumnDesc(&a), 0u);
    // The descriptor itself is accepted; its type is judged when the first row begins, and the
    // code appears there.
    EXPECT_EQ(w->PutColumnDesc(&bad), 0u);
    const uint8_t status = 0;
    EXPECT_EQ(w->PutValue(0, 1, &status), static_cast<uint32_t>(kNoEntry));
  }
  {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    EXPECT_EQ(w->BeginPacket(0, 2), 0u);
    const auto n = Column("N", 0x50E0001);
    EXPECT_EQ(w->PutColumnDesc(&n), 0u);
    const uint8_t status = 0;
    // The first row may not begin inside a nested level.
    EXPECT_EQ(w->PutValue(0, 1, &status), static_cast<uint32_t>(kNoEntry));
  }
  {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    EXPECT_EQ(w->BeginPacket(0, 1), 0u);
    EXPECT_EQ(w->PutColumnDesc(&a), 0u);
    const uint8_t status = 0;
    EXPECT_EQ(w->PutValue(1, 0, nullptr), static_cast<uint32_t>(kInvalidParameter));  // blank row status
    EXPECT_EQ(w->PutValue(0, 1, &status), 0u);
    // The first row status ends the metadata, so a parameter now comes too late. The packet has no
    // nested column either, so there are no child rows to close.
    EXPECT_EQ(w->PutOptParam(1, "LATE", 0x10004, 4, "\1\0\0\0"), static_cast<uint32_t>(kNotApplicable));
    EXPECT_EQ(w->CloseNestedRows(), static_cast<uint32_t>(kNotApplicable));
  }
}

TEST(PacketWriter, SixtyFourthLevelIsRefused) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 200), 0u);
  // Each nested column opens a level below the last one.
  int opened = 0;
  uint32_t rc = 0;
  while (rc == 0 && opened < 70) {
    // The low half of the type word is the child count. It falls from 199 by one per level and so
    // stays within the 200 columns begun, which leaves depth as the reason to refuse; the bound of
    // 70 ends the loop if nothing does.
    const auto n = Column("N", 0x50E0000 | static_cast<uint32_t>(199 - opened));
    rc = w->PutColumnDesc(&n);
    if (rc == 0) ++opened;
  }
  EXPECT_EQ(rc, static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(opened, 62);  // 63 levels; the next would be the 64th
}

TEST(PacketWriter, FinishWithoutRowsRecordsTheRowOffset) {
  const auto result = WriteScript(PacketScript().Column("A", 0x10004).DatasetParam("P", 0x10001, {1}));
  ASSERT_EQ(result.code, 0u);
  // Flags 3 stand for metadata together with a recorded row offset. With no rows, that offset
  // points just past the last metadata byte, which is the size of the packet.
  EXPECT_EQ(LoadU32(result.packet.data() + kHeaderFlags), 3u);
  EXPECT_EQ(LoadU16(result.packet.data() + kHeaderRowOffset), result.packet.size());
}

TEST(PacketWriter, BufferGrowsByItsSizeThenBy32K) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 1), 0u);
  const auto a = Column("A", 0x10004);
  ASSERT_EQ(w->PutColumnDesc(&a), 0u);
  EXPECT_EQ(w->capacity(), 32768u);
  std::vector<size_t> capacities = {w->capacity()};
  const uint8_t status = 0;
  // A row takes 6 bytes: status, field bits and the integer. With 36 bytes before the rows, 16000
  // of them make 96036, which passes 32768 and 65536 but not 98304, so two steps are seen: a
  // doubling, then 32768 more.
  for (int32_t i = 0; i < 16000; ++i) {
    ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
    ASSERT_EQ(w->PutValue(0, 4, &i), 0u);
    if (w->capacity() != capacities.back()) capacities.push_back(w->capacity());
  }
  EXPECT_EQ(capacities, (std::vector<size_t>{32768, 65536, 98304}));
  EXPECT_EQ(Finish(w.Get()).size(), 36u + 16000 * 6);
}

TEST(PacketWriter, LargePacketsGrowGeometrically) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 1), 0u);
  const auto blob = Column("B", 0x4B0004);
  ASSERT_EQ(w->PutColumnDesc(&blob), 0u);
  const std::vector<uint8_t> chunk(100000, 0x5A);
  const uint8_t status = 0;
  int resizes = 0;
  size_t last = w->capacity();
  for (int i = 0; i < 400; ++i) {  // about 40 MB
    ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
    ASSERT_EQ(w->PutValue(0, static_cast<uint32_t>(chunk.size()), chunk.data()), 0u);
    if (w->capacity() != last) {
      ++resizes;
      // Below 1 MiB any step will do; from there on a resize must add at least half of the old
      // capacity.
      EXPECT_TRUE(last < (1u << 20) || w->capacity() >= last + last / 2) << last << " -> " << w->capacity();
      last = w->capacity();
    }
  }
  // A row adds 100006 bytes, so steps of 32768 would resize on nearly every one of the 400 rows.
  EXPECT_LT(resizes, 25);
  const Packet packet = Finish(w.Get());
  EXPECT_EQ(packet.size(), 36u + 400 * (2 + 4 + chunk.size()));
}

TEST(PacketWriter, ValuesAreTakenOnlyFromTheirOwnBytes) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 3), 0u);
  for (const auto& c : {Column("S", 0x1B0004), Column("D", 0x50006), Column("W", 0x50040)})
    ASSERT_EQ(w->PutColumnDesc(&c), 0u);
  const uint8_t status = 0;
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  // Exactly sized heap copies: the sanitizers catch any read past them.
  auto single = std::make_unique<float>(1.5f);
  ASSERT_EQ(w->PutValue(0, 4, single.get()), 0u);
  auto bcd = std::make_unique<uint8_t[]>(4);
  const uint8_t bcd_bytes[] = {4, 2, 0x12, 0x50};
  std::memcpy(bcd.get(), bcd_bytes, 4);
  ASSERT_EQ(w->PutValue(0, 4, bcd.get()), 0u);
  // A 40-digit value whose leading and trailing digits are zeros fits.
  BcdValue wide{};
  // Digits are packed two to a byte, the first in the high half, so byte 19 holds digits 38 and
  // 39. With scale 10 the first 30 digits are the integer part, all zeros here, which leaves
  // enough of them to drop.
  wide.precision = 40;
  wide.sign_scale = kBcdNegative | 10;
  wide.digits[19] = 0x12;  // digits 38 and 39: ...1, 2
  wide.digits[15] = 0x30;  // digit 30: 3
  ASSERT_EQ(w->PutValue(0, sizeof wide, &wide), 0u);
  const Packet packet = Finish(w.Get());
  // The single takes 8 bytes, 1.5 as 00 00 C0 3F and four zeros. The BCD value takes 18 although
  // its column says 6: precision, sign with scale and 16 digit bytes, filled up with zeros after
  // the 4 bytes handed in.
  const Packet row = Cat({{0x00, 0x00},
                          {0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0},
                          {4, 2, 0x12, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  ASSERT_GT(packet.size(), row.size() + 18);
  EXPECT_EQ(Packet(packet.end() - 18 - static_cast<ptrdiff_t>(row.size()), packet.end() - 18), row);
  // 40 digits, 10 decimals: 8 leading zero integer digits go, 32 remain.
  Packet expected_wide(18, 0);
  // Dropping 8 digits moves the rest four bytes forward, from byte 15 to 11 and from 19 to 15.
  // Sign and scale stay, because no decimals were dropped.
  expected_wide[0] = 32;
  expected_wide[1] = kBcdNegative | 10;
  expected_wide[2 + 11] = 0x30;  // digit 30 - 8 = 22
  expected_wide[2 + 15] = 0x12;  // digits 30 and 31
  EXPECT_EQ(Packet(packet.end() - 18, packet.end()), expected_wide);
}

TEST(PacketWriter, WideBcdThatCannotBeShortenedIsRefused) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 1), 0u);
  const auto d = Column("D", 0x50040);
  ASSERT_EQ(w->PutColumnDesc(&d), 0u);
  const uint8_t status = 0;
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  BcdValue wide{};
  wide.precision = 40;
  wide.sign_scale = 2;
  // Eight of the 40 digits would have to go to reach 32, but behind the leading 1 only the two
  // zero decimals can, which leaves 38.
  wide.digits[0] = 0x10;  // a nonzero first digit: 38 integer digits
  EXPECT_EQ(w->PutValue(0, sizeof wide, &wide), static_cast<uint32_t>(kOutOfRange));
  wide.digits[0] = 0;
  wide.digits[19] = 0x01;  // ... 0.01: trailing decimals are not zero
  // Now 38 digits are decimals and the last one is 1, so just the two zero integer digits can go,
  // and 38 remain again. The first refusal left the same field due, which is why the value can be
  // tried once more.
  wide.sign_scale = 38;
  EXPECT_EQ(w->PutValue(0, sizeof wide, &wide), static_cast<uint32_t>(kOutOfRange));
}

TEST(PacketWriter, VaryingLengthsMustFitTheirPrefix) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 2), 0u);
  for (const auto& c : {Column("S", 0x490001), Column("T", 0x490002)}) ASSERT_EQ(w->PutColumnDesc(&c), 0u);
  const uint8_t status = 0;
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  // The low half of the type word is the size of the length prefix: one byte for S, so 255 is its
  // longest text, and two for T, which takes all 300. The refused calls do not move on to T; the
  // 255 bytes still go into S.
  const std::vector<uint8_t> text(300, 'a');
  EXPECT_EQ(w->PutValue(0, 300, text.data()), static_cast<uint32_t>(kOutOfRange));
  EXPECT_EQ(w->PutValue(0, static_cast<uint32_t>(-1), text.data()), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(w->PutValue(0, 255, text.data()), 0u);
  EXPECT_EQ(w->PutValue(0, 300, text.data()), 0u);
}

TEST(PacketWriter, UnfinishedPacketsAreFreed) {
  // Run under the leak checker: a begun packet is freed at the next begin
  // and with the writer.
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  ASSERT_EQ(w->BeginPacket(0, 1), 0u);
  ASSERT_EQ(w->BeginPacket(0, 1), 0u);
  const auto a = Column("A", 0x10004);
  ASSERT_EQ(w->PutColumnDesc(&a), 0u);
}

TEST(PacketWriter, RestartRowsWritesRowsOnlyPackets) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  const PacketColumnDesc columns[] = {Column("A", 0x10004), Column("S", 0x490001)};
  // The writer is given its columns but does not put them in the packet, so the rows start right
  // after the header: flags 2 and offset 24. With no metadata written, a parameter has no place.
  ASSERT_EQ(w->BeginRowsOnly(0, 2, columns), 0u);
  const uint8_t status = 0;
  const int32_t value = 7;
  EXPECT_EQ(w->PutOptParam(1, "P", 0x10004, 4, &value), static_cast<uint32_t>(kNotApplicable));
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  ASSERT_EQ(w->PutValue(0, 4, &value), 0u);
  // For a row value the writer adds the length prefix itself, here 2, whereas a parameter value
  // brings its own.
  ASSERT_EQ(w->PutValue(0, 2, "hi"), 0u);
  const Packet first = Finish(w.Get());
  EXPECT_EQ(first, Cat({Header(2, 1, 2, 24), {0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 'h', 'i'}}));
  uint32_t count = 0;
  EXPECT_EQ(w->CountColumns(&count), 0u);
  EXPECT_EQ(count, 2u);
  PacketColumnDesc back[2];
  EXPECT_EQ(w->ReadColumnDescs(back), 0u);
  // Comparing whole descriptors works because Column zeroes them before filling them, so the bytes
  // after the names agree too.
  EXPECT_EQ(std::memcmp(back, columns, sizeof columns), 0);
  // The columns outlive the finished packet and serve the next one, while the row count starts
  // again at zero. In the new row A is blank and adds no bytes, and the empty S is present as a
  // lone zero prefix.
  ASSERT_EQ(w->RestartRows(), 0u);
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  ASSERT_EQ(w->PutValue(1, 0, nullptr), 0u);
  ASSERT_EQ(w->PutValue(0, 0, ""), 0u);
  EXPECT_EQ(Finish(w.Get()), Cat({Header(2, 1, 2, 24), {0x00, 0x01, 0x00}}));
}

TEST(PacketWriter, RowOffsetOnlyWhenMetadataFitsSixteenBits) {
  const auto result = WriteScript(PacketScript()
                                      .Column("A", 0x10004)
                                      .ColumnParam("BIG", 0x4B0004, testing::Prefixed(std::string(70000, 'm'), 4))
                                      .CloseLevel()
                                      .Row()
                                      .Value(Bytes<int32_t>(42)));
  ASSERT_EQ(result.code, 0u);
  // The 70000-byte parameter pushes the rows past 65535, the most the two-byte offset can hold.
  // The offset then stays 0 and its flag is left out, so a reader has to walk through the metadata
  // to find the rows.
  EXPECT_EQ(LoadU32(result.packet.data() + kHeaderFlags), kPacketHasMetadata);
  EXPECT_EQ(LoadU16(result.packet.data() + kHeaderRowOffset), 0);
}

}  // namespace
}  // namespace tabulon::engine
