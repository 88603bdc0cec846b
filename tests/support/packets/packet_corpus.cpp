// The packet corpus: scripts covering every type with a binary encoding,
// nested rows, ADT and array columns, blank and unchanged fields, an
// unfetched blob, row statuses and parameters of every kind; and the corpus
// of what XML packets carry exactly.
#include <array>
#include <cstring>
#include <string_view>

#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {
namespace {

// Thirty columns and three rows. A row's values are given strictly in column order, so a column
// added here needs a value at the same place in the loop. Row 1 leaves both decimals blank, and
// row 2 has status 8 (modified) and an unchanged VARBYTES field. The low half of a type word is a
// width: the value's own bytes for a fixed type, such as 8 in 0x90008, or the bytes of the length
// prefix for a varying one, such as 2 in 0x490002.
PacketScript EveryType() {
  PacketScript s;
  s.Column("I8", 0x10001).Column("I16", 0x10002).Column("I32", 0x10004).Column("I64", 0x10008);
  s.Column("U8", 0x20001).Column("U16", 0x20002).Column("U32", 0x20004).Column("U64", 0x20008);
  s.Column("B1", 0x30001).Column("B2", 0x30002).Column("B4", 0x30004);
  s.Column("F8", 0x40008).Column("F10", 0x4000A).Column("SINGLE", 0x1B0004);
  s.Column("BCD", 0x5000A).Column("FMTBCD", 0x120012);
  s.Column("DATE", 0x60004).Column("TIME", 0x70004).Column("DATETIME", 0x80008);
  s.Column("SHORTSTR", 0x490001).Column("LONGSTR", 0x490002).Column("FIXEDSTR", 0x90008);
  s.Column("WIDE", 0x4A0001).Column("FIXBYTES", 0xB0004).Column("VARBYTES", 0x4B0001);
  s.Column("BLOB", 0x4B0004).Column("BYTES16", 0x100004);
  s.Column("SQLTS", 0x110010).Column("SQLTSOFS", 0x240014).Column("OTHER", 0x140004);
  s.CloseLevel();
  // 300 characters do not fit a one-byte length, whose limit is 255, so this text goes into the
  // column with the two-byte prefix.
  const std::string long_text(300, 'x');
  const std::vector<uint8_t> bcd = {4, 2, 0x12, 0x50};                  // 12.50
  // The second byte holds the sign in its top bit and the scale below it. Precision 3 takes the
  // digits 0, 0, 5, and scale 1 puts the last of them after the point: -0.5.
  const std::vector<uint8_t> bcd_negative = {3, 0x80 | 1, 0x00, 0x50};  // -0.5
  // Precision 20 fills all ten digit bytes, and scale 4 makes the value 1234567890123456.7890.
  const std::vector<uint8_t> fmt_bcd = {20, 4, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90};
  for (int row = 0; row < 3; ++row) {
    s.Row(row == 2 ? 8 : 0);
    s.Value(Bytes<int8_t>(static_cast<int8_t>(-5 - row))).Value(Bytes<int16_t>(-300)).Value(Bytes<int32_t>(123456));
    s.Value(Bytes<int64_t>(-9000000000LL)).Value(Bytes<uint8_t>(255)).Value(Bytes<uint16_t>(65535));
    s.Value(Bytes<uint32_t>(4294967295u)).Value(Bytes<uint64_t>(18446744073709551615ull));
    s.Value(Bytes<uint8_t>(1)).Value(Bytes<uint16_t>(7)).Value(Bytes<uint32_t>(0));
    s.Value(Bytes(3.25 * (row + 1))).Value(Extended(1.0L / 3));
    // A single is written as 4 bytes but reads back in an 8-byte buffer: the same 4 bytes, then
    // four zeros.
    s.ValueReadingBack(Bytes(1.5f), Padded(Bytes(1.5f), 8));
    if (row == 1) {
      s.Blank().Blank();
    } else {
      // Decimals are written as short as their digits allow and read back as 18 bytes: precision,
      // sign and scale, then 16 bytes of digits with zeros at the end.
      s.ValueReadingBack(row == 0 ? bcd : bcd_negative, Padded(row == 0 ? bcd : bcd_negative, 18));
      s.ValueReadingBack(fmt_bcd, Padded(fmt_bcd, 18));
    }
    s.Value(Bytes<int32_t>(738886)).Value(Bytes<int32_t>(49507250)).Value(Bytes(63840000000000.0 + row));
    // The explicit size 8 keeps the three NUL bytes, which a plain literal would lose. FIXEDSTR is
    // 8 bytes wide, so the value must fill it.
    s.Value(Text("hello")).Value(Text(long_text)).Value(Text(std::string("fixed\0\0\0", 8)));
    s.Value(Text(std::string("A\0\xE9\0", 4)));
    s.Value({1, 2, 3, 4});
    if (row == 2) {
      s.Unchanged();
    } else {
      s.Value({9, 8, 7});
    }
    // Rows 1 and 2 write a blob of length 0, which is a value and not the same as a blank field.
    s.Value(Text(std::string(row == 0 ? 1000 : 0, 'b')));
    s.Value({0xDE, 0xAD, 0xBE, 0xEF});
    s.Value(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250));
    // The 16 bytes of the time stamp and two 2-byte offsets make the 20 bytes (0x14) that the
    // column's type word declares.
    s.Value(Cat(SqlTimeStamp(1999, 12, 31, 23, 59, 59, 999), Cat(Bytes<int16_t>(-5), Bytes<int16_t>(30))));
    s.Value({1, 2, 3, 4});
  }
  return s;
}

// DETAILS has width 2 for the two columns below it, LINE and NOTE, and the first CloseLevel ends
// that inner level. LCID comes before it and so belongs to the nested dataset. NAME comes after it
// and is a top-level column again, so its value follows a row's child rows.
PacketScript Nested() {
  PacketScript s;
  s.Column("ID", 0x10004).Column("DETAILS", 0x50E0002);
  s.Column("LINE", 0x10004).ColumnParam("WIDTH", 0x20002, Bytes<uint16_t>(4));
  s.Column("NOTE", 0x490001);
  s.DatasetParam("LCID", 0x10004, Bytes<int32_t>(1049));
  s.CloseLevel();
  s.Column("NAME", 0x490001).CloseLevel();
  // Two child rows given by count, none, an unknown count closed later, and
  // a count that says the rows were not fetched.
  s.Row().Value(Bytes<int32_t>(1)).NestedCount(2, 2);
  // The two child rows that the count of 2 announced stand between the parent's nested field and
  // its NAME. Once both are given the level ends by itself, without CloseNested.
  s.Row(4).Value(Bytes<int32_t>(10)).Value(Text("first"));
  s.Row().Value(Bytes<int32_t>(11)).Blank();
  s.Value(Text("one"));
  s.Row().Value(Bytes<int32_t>(2)).NestedCount(0, 0).Value(Text("two"));
  s.Row().Value(Bytes<int32_t>(3)).NestedCount(-1, 3);
  for (int i = 0; i < 3; ++i) s.Row().Value(Bytes<int32_t>(30 + i)).Value(Text("child"));
  s.CloseNested().Value(Text("three"));
  // No child rows and no CloseNested follow this count; the next value is already the parent's
  // NAME.
  s.Row().Value(Bytes<int32_t>(4)).NestedCount(static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000000u));
  s.Blank();
  return s;
}

PacketScript TwoNestingLevels() {
  PacketScript s;
  // A nested column's width counts every column below it, at all levels.
  s.Column("A", 0x50E0003);
  // A counts B, C and D, hence 3, while C counts D alone, hence 1. The three CloseLevel calls then
  // end the level of D, the level of B and C, and the top one, in that order.
  s.Column("B", 0x10004).Column("C", 0x50E0001);
  s.Column("D", 0x490001).CloseLevel();
  s.CloseLevel();
  s.CloseLevel();
  s.Row().NestedCount(1, 1);
  // One middle row was announced by count, but its own nested rows are open-ended: two rows, "x"
  // and "y", then CloseNested. The expected read-back is therefore a count of 2.
  s.Row().Value(Bytes<int32_t>(7)).NestedCount(-1, 2);
  s.Row().Value(Text("x")).Row().Value(Text("y")).CloseNested();
  // An open-ended count that is closed at once must read back as 0 rows.
  s.Row().NestedCount(-1, 0).CloseNested();
  return s;
}

// Unlike nested datasets, the fields of ADDR and the elements of NUMS stay in the row of their
// parent, so one CloseLevel ends all the columns. NUMS has a single element column but three
// elements, so six columns take eight values a row: ADDR, ZIP, CITY, NUMS, three elements and
// TAIL.
PacketScript AdtAndArray() {
  PacketScript s;
  s.Column("ADDR", 0x10C0002);
  s.Column("ZIP", 0x10002).Column("CITY", 0x490001);
  s.Column("NUMS", 0x30D0003).Column("NUMS[]", 0x10004);
  s.Column("TAIL", 0x10002);
  s.CloseLevel();
  for (int row = 0; row < 2; ++row) {
    s.Row();
    s.Value({}, 0);  // the ADT field itself has no bytes
    s.Value(Bytes<int16_t>(12345)).Value(Text("Moscow"));
    s.Value({}, 0);
    s.Value(Bytes<int32_t>(1)).Blank().Value(Bytes<int32_t>(3));
    s.Value(Bytes<int16_t>(static_cast<int16_t>(row)));
  }
  return s;
}

// A parameter belongs to the column added just before it, so those up to G describe F, and dataset
// parameters follow the last column. Values of varying types carry their length prefix inside the
// bytes, and its size must match the type word: 1 for 0x490001, 2 for 0x490002, 4 for 0x4B0004.
PacketScript EveryParameter() {
  PacketScript s;
  s.Column("F", 0x10004);
  s.ColumnParam("I8", 0x10001, Bytes<int8_t>(-1));
  s.ColumnParam("U16", 0x20002, Bytes<uint16_t>(65535));
  s.ColumnParam("I32", 0x10004, Bytes<int32_t>(-7));
  s.ColumnParam("I64", 0x10008, Bytes<int64_t>(1LL << 40));
  s.ColumnParam("BOOL", 0x30002, Bytes<uint16_t>(1));
  s.ColumnParam("FLOAT", 0x40008, Bytes(2.5));
  s.ColumnParam("DATE", 0x60004, Bytes<int32_t>(738886));
  s.ColumnParam("SUBTYPE", 0x490001, Prefixed("Text", 1));
  s.ColumnParam("LONG", 0x490002, Prefixed(std::string(400, 'q'), 2));
  s.ColumnParam("WIDE", 0x4A0001, Prefixed(std::string("W\0", 2), 1));
  s.ColumnParam("BIN", 0x4B0004, Prefixed("\x01\x02\x03", 4));
  s.ColumnParam("FIXED", 0xB0003, {1, 2, 3});
  s.ColumnParam("BCD", 0x50008, {4, 2, 0x12, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // An ordinary 4-byte integer type with the top bit set as well. Comparison of parameters takes
  // in the whole type word, so a lost bit shows as a difference.
  s.ColumnParam("ROUNDTRIP", 0x80010004u, Bytes<int32_t>(99));
  s.ColumnParam("", 0x10004, Bytes<int32_t>(5));
  s.Column("G", 0x490001);
  // An array value is a 4-byte element count and then the elements, here 2 bytes wide: 4 + 3 * 2 =
  // 10 bytes.
  s.DatasetParam("PRIMARY_KEY", 0x820002,
                 Cat(Bytes<uint32_t>(3), Cat(Bytes<uint16_t>(1), Cat(Bytes<uint16_t>(2), Bytes<uint16_t>(3)))));
  s.DatasetParam("EMPTY_ARRAY", 0x810004, Bytes<uint32_t>(0));
  s.DatasetParam("CHANGE_LOG", 0x810004,
                 Cat(Bytes<uint32_t>(3), Cat(Bytes<int32_t>(1), Cat(Bytes<int32_t>(0), Bytes<int32_t>(4)))));
  s.DatasetParam(std::string(200, 'N'), 0x10004, Bytes<int32_t>(1));
  s.DatasetParam("MD_SEMANTICS", 0x80010004u, Bytes<int32_t>(3));
  s.CloseLevel();
  s.Row().Value(Bytes<int32_t>(1)).Value(Text("g"));
  return s;
}

// A keeps the status as a number, so a row can be told apart after reading. Of the seven statuses
// 1 is the only odd one, so its row alone writes E; the others leave it unchanged. 12 combines the
// inserted and modified bits.
PacketScript RowStatuses() {
  PacketScript s;
  s.Column("A", 0x10004).Column("B", 0x10004).Column("C", 0x10004).Column("D", 0x10004).Column("E", 0x490001);
  s.CloseLevel();
  const std::array<uint8_t, 7> statuses = {0, 1, 2, 4, 8, 12, 0x20};
  for (uint8_t status : statuses) {
    s.Row(status);
    s.Value(Bytes<int32_t>(status)).Unchanged().Blank().Value(Bytes<int32_t>(-1));
    if (status % 2 == 0) {
      s.Unchanged();
    } else {
      s.Value(Text("e"));
    }
  }
  return s;
}

// Three states of a blob that must stay distinct: not fetched (length -1), 5000 zero bytes, and
// fetched but empty (length 0).
PacketScript UnfetchedBlobs() {
  PacketScript s;
  s.Column("ID", 0x10004).Column("PICTURE", 0x4B0004, 0x02).CloseLevel();
  s.Row().Value(Bytes<int32_t>(1)).UnfetchedBlob();
  s.Row().Value(Bytes<int32_t>(2)).Value(Zeros(5000));
  s.Row().Value(Bytes<int32_t>(3)).Value({}, 0);
  return s;
}

PacketScript LargeMetadata() {
  // Metadata longer than 65,535 bytes: the row offset is not recorded.
  PacketScript s;
  // The value alone is longer than 65,535 bytes, and its length needs the 4-byte prefix, as 70000
  // does not fit in two bytes.
  s.Column("A", 0x10004).ColumnParam("BIG", 0x4B0004, Prefixed(std::string(70000, 'm'), 4)).CloseLevel();
  s.Row().Value(Bytes<int32_t>(42));
  return s;
}

PacketScript ManyRows() {
  PacketScript s;
  s.Column("N", 0x10004).Column("S", 0x490001).CloseLevel();
  for (int i = 0; i < 3000; ++i) s.Row().Value(Bytes<int32_t>(i)).Value(Text(std::to_string(i)));
  return s;
}

// The level is still closed although no rows follow, because that call ends the column metadata.
PacketScript EmptyDataset() {
  PacketScript s;
  s.Column("A", 0x10004).CloseLevel();
  return s;
}

// BCD values as XML packets read them back: precision 32, scale 16, 18
// bytes. `digits` are the 32 digits.
std::vector<uint8_t> Bcd32(const std::string& digits, bool negative = false) {
  std::vector<uint8_t> out(18, 0);
  out[0] = 32;
  // Scale 16, with the sign in the top bit: 0x10 for a positive value, 0x90 for a negative one.
  out[1] = static_cast<uint8_t>((negative ? 0x80 : 0) | 16);
  // Two digits go into a byte, the first in the high half. In "00000000000000125000000000000000"
  // digits 14 and 15 make byte 9 equal 0x12 and digit 16 makes byte 10 equal 0x50, which is 12.5
  // at scale 16. A shorter string leaves zeros at the end; digits past 32 are ignored.
  for (size_t i = 0; i < 32 && i < digits.size(); ++i)
    out[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? (digits[i] - '0') << 4 : digits[i] - '0');
  return out;
}

std::vector<uint8_t> Offset(int16_t hours, int16_t minutes) { return Cat(Bytes(hours), Bytes(minutes)); }

// Twenty-three columns filled from a table of four rows, one table field often feeding several
// columns. Values of the row loop must keep the column order. The decimal columns are declared
// with 32 digits, the form XML packets read back, so they need no separate read-back value.
PacketScript XmlEveryType() {
  PacketScript s;
  s.Column("I1", 0x10001).Column("I2", 0x10002).Column("I4", 0x10004, 0x02).Column("I8", 0x10008);
  s.Column("U1", 0x20001).Column("U2", 0x20002).Column("U4", 0x20004);
  s.Column("B", 0x30002, 0x04).Column("R8", 0x40008).Column("R4", 0x1B0004);
  s.Column("FIX", 0x50020).Column("FMT", 0x120020);
  s.Column("D", 0x60004).Column("T", 0x70004).Column("DT", 0x80008, 0x01);
  s.Column("SQL", 0x110010).Column("SQLOFS", 0x240014);
  s.Column("S", 0x490001, 0x08).ColumnParam("WIDTH", 0x20002, Bytes<uint16_t>(40));
  s.Column("W", 0x4A0001).ColumnParam("WIDTH", 0x20002, Bytes<uint16_t>(20));
  // BIN and MEMO have the same type word; the SUBTYPE parameter is what marks MEMO as text.
  s.Column("BIN", 0x4B0001).Column("MEMO", 0x4B0001).ColumnParam("SUBTYPE", 0x490001, Prefixed("Text", 1));
  // A space and an ampersand are not allowed in XML names, so these two test how column names are
  // carried.
  s.Column("Unit price", 0x10004).Column("a&b", 0x10004);
  s.CloseLevel();
  // Markup characters, both quotes, line ends, a tab and a control character, along with text that
  // already looks like entities. That text must be escaped once more, or "&amp;" would come back
  // as "&".
  const std::string specials = "<tag a=\"1\" b='2'>\r\n\t\\ & \x01&amp; &#60; 60;";
  struct Row {
    uint8_t status;
    int64_t integer;
    double r8;
    float r4;
    std::string bcd;
    bool negative;
    int32_t date, time;
    double date_time;
    std::string text;
    std::u16string wide;
    std::vector<uint8_t> bytes;
    int16_t offset_hours, offset_minutes;
  };
  // Extremes that a text form can easily lose: the smallest subnormal double and single, negative
  // zero, a surrogate pair and a lone surrogate, and bytes above 0x7F.
  const std::vector<Row> rows = {
      {0,
       -5,
       0.1,
       1.5f,
       "00000000000000125000000000000000",
       false,
       738886,
       49507250,
       63840000000000.0,
       "hello",
       u"A\u00E9",
       {0xDE, 0xAD, 0xBE, 0xEF},
       5,
       30},
      {4,
       9000000000LL,
       -1e300,
       -0.25f,
       "12345678901234567890123456789012",
       true,
       0,
       0,
       0.0,
       specials,
       u"\U0001F600 x < y \xD800 & \u0416",
       {},
       -5,
       30},
      {8, 0, 5e-324, 3.4e38f, "00000000000000000000000000000000", true, 3652059, 86399999, 63840000000001.0,
       "\xC0\xE1\xE2 \xFF\x88 cp", u"", std::vector<uint8_t>(200, 0x5A), -10, 30},
      {2,
       -1,
       -0.0,
       1e-45f,
       "99999999999999990000000000000001",
       false,
       1,
       1000,
       -86400000.0 * 10 + 86400000.0 * 366,
       "",
       u"plain",
       {0},
       10,
       45},
  };
  for (const Row& r : rows) {
    s.Row(r.status);
    // The casts cut the integer to each column's width on purpose. 9000000000 gives 0, 6656 and
    // 410065408 in 1, 2 and 4 bytes, and -5 gives 251 in the unsigned byte.
    s.Value(Bytes(static_cast<int8_t>(r.integer))).Value(Bytes(static_cast<int16_t>(r.integer)));
    s.Value(Bytes(static_cast<int32_t>(r.integer))).Value(Bytes(r.integer));
    s.Value(Bytes(static_cast<uint8_t>(r.integer))).Value(Bytes(static_cast<uint16_t>(r.integer)));
    s.Value(Bytes(static_cast<uint32_t>(r.integer)));
    s.Value(Bytes<uint16_t>(r.integer < 0 ? 1 : 0));
    s.Value(Bytes(r.r8)).ValueReadingBack(Bytes(r.r4), Padded(Bytes(r.r4), 8));
    // FMT takes the opposite sign of FIX, so both signs are covered in each row, including a
    // negative zero in the row of zeros.
    s.Value(Bcd32(r.bcd, r.negative)).Value(Bcd32(r.bcd, !r.negative));
    s.Value(Bytes(r.date)).Value(Bytes(r.time)).Value(Bytes(r.date_time));
    s.Value(SqlTimeStamp(static_cast<int16_t>(1999 + r.status), 12, 31, 23, 59, 59, 999));
    s.Value(Cat(SqlTimeStamp(2024, 2, 29, 1, 2, 3, 4), Offset(r.offset_hours, r.offset_minutes)));
    s.Value(Text(r.text)).Value(Utf16(r.wide)).Value(r.bytes);
    if (r.status == 8) {
      s.Unchanged();
    } else {
      s.Value(Text("a memo\nwith two lines"));
    }
    s.Value(Bytes<int32_t>(r.status)).Value(Bytes<int32_t>(-r.status));
  }
  return s;
}

// LINES counts LINE, PARTS and P. The first CloseLevel ends the level of P, the next, after LCID,
// that of LINE and PARTS, and the last the top level with DATASET_DELTA.
PacketScript XmlNested() {
  PacketScript s;
  s.Column("ID", 0x10004).Column("LINES", 0x50E0003);
  s.Column("LINE", 0x10004).Column("PARTS", 0x50E0001).Column("P", 0x490001).CloseLevel();
  s.DatasetParam("LCID", 0x10002, Bytes<int16_t>(1049)).CloseLevel();
  s.Column("AFTER", 0x490001);
  s.DatasetParam("DATASET_DELTA", 0x30002, Bytes<uint16_t>(1)).CloseLevel();
  // Two child rows by count, a field after the nested rows, none, an
  // unknown count closed later, and a blank nested field.
  s.Row().Value(Bytes<int32_t>(1)).NestedCount(2, 2);
  s.Row(4).Value(Bytes<int32_t>(10)).NestedCount(1, 1).Row().Value(Text("p1"));
  s.Row().Value(Bytes<int32_t>(11)).NestedCount(0, 0);
  s.Value(Text("one"));
  s.Row().Value(Bytes<int32_t>(2)).NestedCount(0, 0).Value(Text("two"));
  s.Row().Value(Bytes<int32_t>(3)).NestedCount(-1, 3);
  for (int i = 0; i < 3; ++i) s.Row().Value(Bytes<int32_t>(30 + i)).Blank();
  s.CloseNested().Unchanged();
  // A blank nested field has no child rows, so AFTER follows at once.
  s.Row(2).Unchanged().Blank().Value(Text("gone"));
  return s;
}

PacketScript XmlParameters() {
  PacketScript s;
  s.Column("F", 0x10004);
  s.ColumnParam("DECIMALS", 0x10002, Bytes<int16_t>(2));
  s.ColumnParam("MINVALUE", 0x490001, Prefixed("-5", 1));
  s.ColumnParam("DISPLAYLABEL", 0x490001, Prefixed("Label \"quoted\" & <more>", 1));
  s.ColumnParam("I1", 0x10001, Bytes<int8_t>(-1));
  s.ColumnParam("U2", 0x20002, Bytes<uint16_t>(65535));
  s.ColumnParam("I8", 0x10008, Bytes<int64_t>(1LL << 40));
  s.ColumnParam("BOOL", 0x30002, Bytes<uint16_t>(1));
  s.ColumnParam("FLOAT", 0x40008, Bytes(2.5));
  // Parameters have no separate read-back value, so the zero-padded 8-byte form is given to the
  // writer directly.
  s.ColumnParam("SINGLE", 0x1B0004, Padded(Bytes(0.75f), 8));
  s.ColumnParam("DATE", 0x60004, Bytes<int32_t>(738886));
  s.ColumnParam("TIME", 0x70004, Bytes<int32_t>(1000));
  s.ColumnParam("STAMP", 0x80008, Bytes(63840000000000.0));
  s.ColumnParam("BCD", 0x50020, Bcd32("00000000000000125000000000000000"));
  s.ColumnParam("WIDE", 0x4A0001, Prefixed(std::string("W\0\xE9\0", 4), 1));
  s.ColumnParam("BIN", 0x4B0001, Prefixed("\x01\x02\x03", 1));
  s.ColumnParam("ROUNDTRIP", 0x80010004u, Bytes<int32_t>(99));
  s.ColumnParam("", 0x10004, Bytes<int32_t>(5));
  s.Column("G", 0x490001).ColumnParam("WIDTH", 0x20002, Bytes<uint16_t>(10));
  // Parameters known by name first: they are attributes of their element,
  // which a reader gives before the PARAM elements.
  s.DatasetParam("PRIMARY_KEY", 0x820004, Cat(Bytes<uint32_t>(2), Cat(Bytes<uint32_t>(1), Bytes<uint32_t>(2))));
  s.DatasetParam("CHANGE_LOG", 0x820004,
                 Cat(Bytes<uint32_t>(3), Cat(Bytes<uint32_t>(1), Cat(Bytes<uint32_t>(0), Bytes<uint32_t>(4)))));
  s.DatasetParam("AUTOINCVALUE", 0x10004, Bytes<int32_t>(42));
  s.DatasetParam("EMPTY_ARRAY", 0x810004, Bytes<uint32_t>(0));
  s.DatasetParam("LINKS", 0x810004, Cat(Bytes<uint32_t>(2), Cat(Bytes<int32_t>(-1), Bytes<int32_t>(7))));
  s.DatasetParam(std::string(200, 'N'), 0x10004, Bytes<int32_t>(1));
  s.CloseLevel();
  s.Row().Value(Bytes<int32_t>(1)).Value(Text("g"));
  return s;
}

// Without the blank field of RowStatuses. B is unchanged in all rows, and C has a value in the row
// of status 1 alone.
PacketScript XmlRowStatuses() {
  PacketScript s;
  s.Column("A", 0x10004).Column("B", 0x10004).Column("C", 0x490001).CloseLevel();
  const std::array<uint8_t, 7> statuses = {0, 1, 2, 4, 8, 12, 0x20};
  for (uint8_t status : statuses) {
    s.Row(status).Value(Bytes<int32_t>(status)).Unchanged();
    if (status % 2 == 0) {
      s.Unchanged();
    } else {
      s.Value(Text("e"));
    }
  }
  return s;
}

PacketScript XmlManyRows() {
  PacketScript s;
  s.Column("N", 0x10004).Column("S", 0x490001).Column("R", 0x40008).CloseLevel();
  // Most quotients by 7 have no finite decimal or binary form, so R reads back bit for bit only
  // when the XML text carries enough digits.
  for (int i = 0; i < 2000; ++i)
    s.Row().Value(Bytes<int32_t>(i)).Value(Text("row " + std::to_string(i))).Value(Bytes(i / 7.0));
  return s;
}

}  // namespace

// The scripts are built anew on each call, so a caller may change its copies freely.
std::vector<std::pair<std::string, PacketScript>> XmlPacketCorpus() {
  return {
      {"empty", EmptyDataset()},       {"every_type", XmlEveryType()},     {"nested", XmlNested()},
      {"parameters", XmlParameters()}, {"row_statuses", XmlRowStatuses()}, {"many_rows", XmlManyRows()},
  };
}

std::vector<std::pair<std::string, PacketScript>> PacketCorpus() {
  return {
      {"empty", EmptyDataset()},
      {"every_type", EveryType()},
      {"nested", Nested()},
      {"two_nesting_levels", TwoNestingLevels()},
      {"adt_and_array", AdtAndArray()},
      {"every_parameter", EveryParameter()},
      {"row_statuses", RowStatuses()},
      {"unfetched_blobs", UnfetchedBlobs()},
      {"large_metadata", LargeMetadata()},
      {"many_rows", ManyRows()},
  };
}

}  // namespace tabulon::testing
