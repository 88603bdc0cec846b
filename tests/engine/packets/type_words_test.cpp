// Type words: both mapping tables and the descriptor conversions.
#include "engine/packets/type_word_map.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// Checks the two directions between engine field types and packet type words, first as plain
// numbers and then as whole descriptors. A type word has its class in the high bits and a width in
// the low 16, which for nested types is the child count and for varying ones the size of the
// length prefix. The directions are not inverses: a reference gets a type word but comes back as
// unknown, and two words lead to the single type.
TEST(TypeWords, FieldTypeToTypeWord) {
  struct Case {
    int32_t type;
    int32_t width;
    int32_t children;
    uint32_t expected;
  };
  // Strings of width 254 get a one-byte length prefix and those of 255 a two-byte one. The 8-bit
  // types come in with width 2 and still give a width of 1, so the given width is not copied for
  // them. An unknown type passes its width through, 7 giving 7, while numbers without a mapping
  // give 0.
  const Case cases[] = {
      {kFldUnknown, 7, 0, 7},
      {kFldZString, 254, 0, 0x490001},
      {kFldZString, 255, 0, 0x490002},
      {kFldDate, 4, 0, 0x60004},
      {kFldBlob, 4, 0, 0x4B0004},
      {kFldBool, 2, 0, 0x30002},
      {kFldInt16, 2, 0, 0x10002},
      {kFldInt32, 4, 0, 0x10004},
      {kFldFloat, 8, 0, 0x40008},
      {kFldBcd, 10, 0, 0x5000A},
      {kFldBytes, 16, 0, 0xB0010},
      {kFldTime, 4, 0, 0x70004},
      {kFldTimeStamp, 8, 0, 0x80008},
      {kFldUInt16, 2, 0, 0x20002},
      {kFldUInt32, 4, 0, 0x20004},
      {kFldFloatIeee, 10, 0, 0x4000A},
      {kFldVarBytes, 102, 0, 0x4B0001},
      {kFldVarBytes, 302, 0, 0x4B0002},
      {kFldInt64, 8, 0, 0x10008},
      {kFldUInt64, 8, 0, 0x20008},
      {kFldAdt, 0, 3, 0x10C0003},
      {kFldArray, 40, 5, 0x30D0005},
      {kFldRef, 4, 1, 0x10F0001},
      {kFldTable, 4, 6, 0x50E0006},
      {kFldDateTime, 16, 0, 0x110010},
      {kFldFmtBcd, 18, 0, 0x120012},
      {kFldSingle, 4, 0, 0x1B0004},
      {kFldInt8, 2, 0, 0x10001},
      {kFldUInt8, 2, 0, 0x20001},
      {kFldDateTimeOffset, 20, 0, 0x240014},
      {kFldBool8, 2, 0, 0x30001},
      {kFldBool32, 4, 0, 0x30004},
      {kFldWideString, 42, 0, 0x4A0001},
      {kFldWideString, 402, 0, 0x4A0002},
      {16, 4, 0, 0},
      {17, 4, 0, 0},
      {26, 4, 0, 0},
      {9999, 4, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FieldTypeToTypeWord(c.type, c.width, c.children), c.expected) << "type " << c.type;
}

TEST(TypeWords, TypeWordToFieldType) {
  struct Case {
    uint32_t type_word;
    int32_t type;
    int32_t width;
  };
  // A varying type comes back with width 0, because its length travels with the value, while the
  // fixed string 0x90014 keeps its 20. A class or width without an engine type is no error: the
  // call returns kOk with kFldUnknown and still reports the low 16 bits as the width.
  const Case cases[] = {
      {0x10001, kFldInt8, 1},
      {0x10002, kFldInt16, 2},
      {0x10004, kFldInt32, 4},
      {0x10008, kFldInt64, 8},
      {0x10003, kFldUnknown, 3},
      {0x20001, kFldUInt8, 1},
      {0x20002, kFldUInt16, 2},
      {0x20004, kFldUInt32, 4},
      {0x20008, kFldUInt64, 8},
      {0x30001, kFldBool8, 1},
      {0x30002, kFldBool, 2},
      {0x30004, kFldBool32, 4},
      {0x30008, kFldUnknown, 8},
      {0x40008, kFldFloat, 8},
      {0x4000A, kFldFloatIeee, 10},
      {0x40004, kFldSingle, 4},
      {0x1B0004, kFldSingle, 4},
      {0x1B0008, kFldUnknown, 8},
      {0x50012, kFldBcd, 18},
      {0x60004, kFldDate, 4},
      {0x70004, kFldTime, 4},
      {0x80008, kFldTimeStamp, 8},
      {0x490001, kFldZString, 0},
      {0x90014, kFldZString, 20},
      {0x4A0002, kFldWideString, 0},
      {0x4B0004, kFldBlob, 0},
      {0x4B0002, kFldVarBytes, 0},
      {0xB0010, kFldBytes, 16},
      {0x500004 | kTypeVarying, kFldBlob, 0},
      {0x100008, kFldBytes, 8},
      {0x10C0003, kFldAdt, 3},
      {0x30D0005, kFldArray, 5},
      {0x50E0006, kFldTable, 6},
      {0x10F0001, kFldUnknown, 1},  // a reference has no engine type
      {0x110010, kFldDateTime, 16},
      {0x120012, kFldFmtBcd, 18},
      {0x240014, kFldDateTimeOffset, 20},
      {0x0, kFldUnknown, 0},
      {0x130004, kFldUnknown, 4},
      {0x250004, kFldUnknown, 4},
      {0x80000000 | 0x10004, kFldInt32, 4},  // the round-trip bit is not part of the type
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that both members are written, also where the answer is kFldUnknown
    // or 0.
    FieldTypeAndWidth out{-1, -1};
    EXPECT_EQ(TypeWordToFieldType(c.type_word, &out), static_cast<uint32_t>(kOk)) << std::hex << c.type_word;
    EXPECT_EQ(out.field_type, c.type) << std::hex << c.type_word;
    EXPECT_EQ(out.width, c.width) << std::hex << c.type_word;
  }
  FieldTypeAndWidth out{};
  // An array of values is the one kind here that is refused outright instead of becoming unknown.
  EXPECT_EQ(TypeWordToFieldType(0x820002, &out), static_cast<uint32_t>(kInvalidFieldType));
}

TEST(TypeWords, ColumnToFieldDescriptor) {
  struct Case {
    uint32_t type_word;
    uint16_t attr;
    int32_t type, units1, len, attributes;
  };
  // For nested types the low half of the type word goes to iUnits1, and iFldLen is 0 except for a
  // table, which has 4. Other types leave iUnits1 at 0 and take the width as their length, so a
  // varying string has length 0.
  const Case cases[] = {
      {0x10C0002, 0, kFldAdt, 2, 0, 0},
      {0x30D0004, 0, kFldArray, 4, 0, 0},
      {0x50E0003, kAttrHidden, kFldTable, 3, 4, kAttrHidden},
      {0x490001, kAttrRequired | kAttrReadOnly, kFldZString, 0, 0, kAttrRequired | kAttrReadOnly},
      {0x10004, 0, kFldInt32, 0, 4, 0},
  };
  for (const Case& c : cases) {
    PacketColumnDesc column{};
    std::strcpy(column.szName, "COL");
    column.iType = c.type_word;
    column.iAttr = c.attr;
    DSFLDDesc field;
    // The fill pattern makes a member that the conversion forgets to set show up in the
    // comparisons below.
    std::memset(&field, 0x5A, sizeof field);
    ASSERT_EQ(PacketToFieldDesc(column, &field), static_cast<uint32_t>(kOk));
    EXPECT_STREQ(field.szName, "COL");
    EXPECT_EQ(field.iFldType, c.type);
    EXPECT_EQ(field.iUnits1, c.units1);
    EXPECT_EQ(field.iFldLen, c.len);
    EXPECT_EQ(field.iFldAttr, c.attributes);
    EXPECT_EQ(field.iUnits2, 0);
    EXPECT_EQ(field.iFldOffsInRec, 0);
  }
  PacketColumnDesc array_value{};
  array_value.iType = 0x820002;
  DSFLDDesc field{};
  EXPECT_EQ(PacketToFieldDesc(array_value, &field), static_cast<uint32_t>(kInvalidFieldType));
}

TEST(TypeWords, FieldDescriptorToColumn) {
  DSFLDDesc field{};
  std::strcpy(field.szName, "NAME");
  field.iFldType = kFldZString;
  // 300 characters need a two-byte length prefix, hence 0x490002 below.
  field.iUnits1 = 300;
  field.iFldLen = 301;
  field.iFldAttr = 0x10000 | kAttrRequired;  // only the low 16 bits travel
  PacketColumnDesc column;
  std::memset(&column, 0x5A, sizeof column);
  FieldDescToColumnDesc(field, &column);
  EXPECT_STREQ(column.szName, "NAME");
  EXPECT_EQ(column.iType, 0x490002u);
  EXPECT_EQ(column.iAttr, kAttrRequired);
  EXPECT_EQ(column.reserved, 0);
}

}  // namespace
}  // namespace tabulon::engine
