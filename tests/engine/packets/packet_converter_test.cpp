// The converters: which converter a type word gets (or none) in binary and
// in XML packets, and the binary bytes of the values with rules of their
// own.
#include "engine/packets/packet_converter.h"
#include "engine/packets/packet_converter_classes.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "engine/packets/xml_context.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// Asks MakePacketConverter for the converter of a type word, with a null context for binary
// packets and an XmlContext for XML ones. The two tables pin the class and byte width of the
// result, or the refusal. The remaining tests take a binary converter through its calls:
// PrepareWrite checks the value and gives its encoded size, Write fills the bytes and returns
// their end, and Measure reads the value's length and the bytes consumed back from the packet.
TEST(PacketConverter, ConverterForEachTypeWord) {
  struct Case {
    uint32_t type_word;
    const std::type_info* type;  // null: no encoding
    uint32_t byte_width;
  };
  // The low 16 bits carry a width or count, the high bits the class and flags. 0x490001 is class 9
  // with the length-prefix flag 0x40 and a prefix 1 byte wide, so FLDCVar8; 0x820002 is class 2
  // with the array flag 0x80 and elements 2 bytes wide. The expected width is not simply the low
  // word: both BCD rows give 18, and an array gives the 4 bytes of its count.
  const Case cases[] = {
      {0x10001, &typeid(FLDCInt8), 1},
      {0x10002, &typeid(FLDCInt16), 2},
      {0x10004, &typeid(FLDCInt32), 4},
      {0x10008, &typeid(FLDCInt64), 8},
      {0x10003, nullptr, 0},
      {0x20008, &typeid(FLDCInt64), 8},
      {0x30001, &typeid(FLDCInt8), 1},
      {0x30002, &typeid(FLDCInt16), 2},
      {0x60004, &typeid(FLDCInt32), 4},
      {0x70004, &typeid(FLDCInt32), 4},
      {0x60003, nullptr, 0},
      {0x80008, &typeid(FLDCFloat), 8},
      {0x80004, nullptr, 0},
      {0x40008, &typeid(FLDCFloat), 8},
      {0x4000A, &typeid(FLDCFloatIEEE), 10},
      {0x40004, nullptr, 0},
      {0x1B0004, &typeid(FLDCSingle), 8},
      {0x1B0008, nullptr, 0},
      {0x50006, &typeid(FLDCBcd), 18},
      {0x120022, &typeid(FLDCBcd), 18},
      {0x110010, &typeid(FLDCSQLTIMESTAMP), 16},
      {0x110008, nullptr, 0},
      {0x240014, &typeid(FLDCSQLTIMESTAMPOFFSET), 20},
      {0x240010, nullptr, 0},
      {0x10C0003, &typeid(FLDCFixed), 0},
      {0x30D0004, &typeid(FLDCFixed), 0},
      {0x50E0002, &typeid(FLDCInt32), 4},
      {0x90010, &typeid(FLDCFixed), 16},
      {0xA0008, &typeid(FLDCFixed), 8},
      {0xB0004, &typeid(FLDCFixed), 4},
      {0x490001, &typeid(FLDCVar8), 1},
      {0x4A0002, &typeid(FLDCVar16), 2},
      {0x4B0004, &typeid(FLDCVar32), 4},
      {0x4B0003, nullptr, 0},
      {0x140004, &typeid(FLDCFixed), 4},
      {0x3F0002, &typeid(FLDCFixed), 2},
      {0x820002, &typeid(FLDCRepeat), 4},
      {0xC20002, nullptr, 0},
      {0x810003, nullptr, 0},
      // A length prefix on a fixed class is no type.
      {0x410002, nullptr, 0},
      {0x440008, nullptr, 0},
      {0x450006, nullptr, 0},
      {0x4E0004, nullptr, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<FLDConv> converter;
    const uint32_t rc = MakePacketConverter(c.type_word, nullptr, &converter);
    if (c.type == nullptr) {
      EXPECT_EQ(rc, static_cast<uint32_t>(kInvalidFieldType)) << std::hex << c.type_word;
      EXPECT_EQ(converter, nullptr);
      continue;
    }
    ASSERT_EQ(rc, 0u) << std::hex << c.type_word;
    // typeid gives the class actually made, not FLDConv, because it is applied to a reference to a
    // polymorphic object.
    const FLDConv& made = *converter;
    EXPECT_EQ(typeid(made), *c.type) << std::hex << c.type_word;
    EXPECT_EQ(converter->byte_width(), c.byte_width) << std::hex << c.type_word;
  }
}

TEST(PacketConverter, XmlConverterForEachTypeWord) {
  struct Case {
    uint32_t type_word;
    const std::type_info* type;  // null: no encoding
    uint32_t byte_width;
  };
  // The same word can get another class here than in a binary packet: 0x60004 is FLDCDATE instead
  // of FLDCInt32, and 0x50E0002 is FLDCNested of width 0 instead of a 4-byte FLDCInt32. Plain
  // integers such as 0x10004 keep their class.
  const Case cases[] = {
      {0x10004, &typeid(FLDCInt32), 4},
      {0x20008, &typeid(FLDCInt64), 8},
      {0x30001, &typeid(FLDCBool), 1},
      {0x30002, &typeid(FLDCBool), 2},
      {0x30004, &typeid(FLDCBool), 4},
      {0x30003, nullptr, 0},
      {0x60004, &typeid(FLDCDATE), 4},
      {0x60002, nullptr, 0},
      {0x70004, &typeid(FLDCTIME), 4},
      {0x80008, &typeid(FLDCTIMESTAMP), 8},
      {0x80004, nullptr, 0},
      {0x40008, &typeid(FLDCFloat), 8},
      {0x4000A, &typeid(FLDCFloatIEEE), 10},
      {0x1B0004, &typeid(FLDCSingle), 8},
      {0x50020, &typeid(FLDCBcd), 18},
      {0x110010, &typeid(FLDCSQLTIMESTAMP), 16},
      {0x240014, &typeid(FLDCSQLTIMESTAMPOFFSET), 20},
      {0x490001, &typeid(FLDCVar8), 1},
      {0x90008, &typeid(FLDCFixed), 8},
      {0x4A0001, &typeid(FLDCUnicode), 1},
      {0x4A0003, nullptr, 0},
      {0x4B0004, &typeid(FLDCBinary), 4},
      {0xB0010, &typeid(FLDCBinary), 16},
      {0x4B0003, nullptr, 0},
      {0x50E0002, &typeid(FLDCNested), 0},
      {0x10C0002, &typeid(FLDCFixed), 0},
      {0x820002, &typeid(FLDCRepeat), 4},
      {0xC20002, nullptr, 0},
      {0x430002, nullptr, 0},
      {0x460004, nullptr, 0},
  };
  // Declared outside the loop because each converter keeps a pointer to the context, which must
  // outlive it.
  XmlContext xml(5, false, 1251);
  for (const Case& c : cases) {
    std::unique_ptr<FLDConv> converter;
    const uint32_t rc = MakePacketConverter(c.type_word, &xml, &converter);
    if (c.type == nullptr) {
      EXPECT_EQ(rc, static_cast<uint32_t>(kInvalidFieldType)) << std::hex << c.type_word;
      continue;
    }
    ASSERT_EQ(rc, 0u) << std::hex << c.type_word;
    const FLDConv& made = *converter;
    EXPECT_EQ(typeid(made), *c.type) << std::hex << c.type_word;
    EXPECT_EQ(converter->byte_width(), c.byte_width) << std::hex << c.type_word;
    EXPECT_EQ(converter->xml(), &xml);
  }
}

TEST(PacketConverter, ArrayOfUnsignedShorts) {
  std::unique_ptr<FLDConv> converter;
  ASSERT_EQ(MakePacketConverter(0x820002, nullptr, &converter), 0u);
  // A 4-byte count of 3, then three 2-byte elements: 4 + 3 * 2 = 10 bytes, the same in memory as
  // in the packet.
  const uint8_t value[] = {3, 0, 0, 0, 1, 0, 2, 0, 3, 0};
  size_t size = 0;
  ASSERT_EQ(converter->PrepareWrite(value, sizeof value, &size), 0u);
  EXPECT_EQ(size, 10u);
  uint8_t out[10] = {};
  EXPECT_EQ(converter->Write(out, value, sizeof value), out + 10);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(value, value + 10));
  PacketValue measured;
  ASSERT_EQ(converter->Measure(PacketBytes(out, 10), 0, &measured), 0u);
  EXPECT_EQ(measured.length, 10);
  EXPECT_EQ(measured.consumed, 10u);
  // A count larger than the value or the packet holds.
  EXPECT_EQ(converter->PrepareWrite(value, 8, &size), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(converter->Measure(PacketBytes(out, 9), 0, &measured), static_cast<uint32_t>(kPacketMismatch));
  // A count of 0xFFFFFFFF needs 4 + 2 * 4294967295 bytes, which in 32-bit arithmetic would wrap to
  // 2 and seem to fit the 4 bytes present.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(converter->Measure(PacketBytes(huge, 4), 0, &measured), static_cast<uint32_t>(kPacketMismatch));
}

TEST(PacketConverter, UnfetchedBlobLength) {
  std::unique_ptr<FLDConv> converter;
  ASSERT_EQ(MakePacketConverter(0x4B0004, nullptr, &converter), 0u);
  size_t size = 0;
  // Length -1 marks a value whose bytes are not there, so a null pointer is accepted and only the
  // 4-byte prefix is written.
  ASSERT_EQ(converter->PrepareWrite(nullptr, -1, &size), 0u);
  uint8_t out[4] = {};
  EXPECT_EQ(converter->Write(out, nullptr, -1), out + 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  PacketValue measured;
  ASSERT_EQ(converter->Measure(PacketBytes(out, 4), 0, &measured), 0u);
  // Measure must hand -1 back as it is and consume the prefix alone; taken as unsigned, it would
  // look like a length past the end of the packet.
  EXPECT_EQ(measured.length, -1);
  EXPECT_EQ(measured.consumed, 4u);
  // A positive length beyond the packet is corruption.
  const uint8_t long_prefix[] = {5, 0, 0, 0, 'a'};
  // The prefix says 5 but one byte follows: 4 + 5 = 9 bytes needed, 5 present.
  EXPECT_EQ(converter->Measure(PacketBytes(long_prefix, 5), 0, &measured), static_cast<uint32_t>(kPacketMismatch));
}

}  // namespace
}  // namespace tabulon::engine
