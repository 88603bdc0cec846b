// The XML text of every value type, written and read through the value
// converters: exact texts, the readings of hand-written texts, and what
// reads as blank.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/packets/packet_converter.h"
#include "engine/packets/xml_context.h"
#include "tabulon/engine/result_codes.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::SqlTimeStamp;
using testing::Utf16;
using testing::Zeros;
using Value = std::vector<uint8_t>;

// Tables of type word, value bytes and text drive the converters in both directions. WriteText and
// ReadText each make a fresh converter for the type word, tied to an XmlContext that the rows of a
// test share and that holds the code page and the document's encoding. Writing asks for a bound,
// then fills a buffer; reading measures first, then fills. The small builders below put together
// the expected bytes. This marker stands for a null result of WriteXml, which keeps a value
// without text apart from one whose text has no characters.
const std::string kBlank = "<no text>";

// EXPECT is used because ASSERT needs a function returning void. The test therefore goes on after
// a failure, and the null check on the converter is what prevents a crash.
std::string WriteText(uint32_t type_word, const Value& value, XmlContext& xml) {
  std::unique_ptr<FLDConv> converter;
  EXPECT_EQ(MakePacketConverter(type_word, &xml, &converter), 0u) << std::hex << type_word;
  if (!converter) return {};
  const auto length = static_cast<int32_t>(value.size());
  // The extra byte keeps the vector from being empty, so out.data() is a real pointer even for a
  // bound of 0 and a null end can only mean that there is no text.
  std::vector<uint8_t> out(converter->XmlTextBound(value.data(), length) + 1);
  const uint8_t* end = converter->WriteXml(out.data(), value.data(), length);
  if (end == nullptr) return kBlank;
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(end - out.data()));
}

// After a refused read only rc is filled in; kind stays 0 and bytes stays empty.
struct Read {
  uint32_t rc = 0;
  uint32_t kind = 0;
  Value bytes;
};

// Reads the text up to three times: to measure it, with a buffer one byte short, and with the
// exact size. The kind comes from the measuring pass, the bytes from the last one, which also
// overwrites anything the short attempt left in the buffer.
Read ReadText(uint32_t type_word, std::string_view text, XmlContext& xml) {
  std::unique_ptr<FLDConv> converter;
  EXPECT_EQ(MakePacketConverter(type_word, &xml, &converter), 0u) << std::hex << type_word;
  Read read;
  if (!converter) return read;
  XmlValue measured;
  read.rc = converter->ReadXml(text, nullptr, 0, &measured);
  if (read.rc != kOk) return read;
  read.kind = measured.kind;
  read.bytes.resize(static_cast<size_t>(measured.length));
  // A length of 0 has to skip this block, since size() - 1 would wrap around to a huge buffer
  // size.
  if (measured.length > 0) {
    // One byte short is refused with the needed length; the exact size
    // takes the value.
    XmlValue short_read;
    EXPECT_EQ(converter->ReadXml(text, read.bytes.data(), read.bytes.size() - 1, &short_read),
              static_cast<uint32_t>(kInvalidParameter));
    EXPECT_EQ(short_read.length, measured.length);
    XmlValue value;
    EXPECT_EQ(converter->ReadXml(text, read.bytes.data(), read.bytes.size(), &value), 0u);
    EXPECT_EQ(value.length, measured.length);
  }
  return read;
}

// UTF-16 text as a read gives it: with its two-byte terminator.
Value Utf16Terminated(std::u16string_view text) { return Cat(Utf16(text), Zeros(2)); }

// Appends hours, then minutes, as separate signed 16-bit numbers. The minutes do not take the sign
// of the hours: -10 and 30 stand for the text "--10:30".
Value WithOffset(Value stamp, int16_t hours, int16_t minutes) {
  return Cat(Cat(std::move(stamp), Bytes(hours)), Bytes(minutes));
}

// A BCD of precision 32 and scale 16 from its 32 digits.
Value Bcd32(const std::string& digits, bool negative = false) {
  // One byte of precision, one of sign and scale, then 16 bytes with two digits each, the high
  // half first. The caller must pass 32 decimal digits, 16 on each side of the point. For 12.50
  // the digits 1 and 2 land in out[9] as 0x12 and the 5 in out[10] as 0x50.
  Value out(18, 0);
  out[0] = 32;
  out[1] = static_cast<uint8_t>((negative ? 0x80 : 0) | 16);
  for (size_t i = 0; i < 32; ++i)
    out[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? (digits[i] - '0') << 4 : digits[i] - '0');
  return out;
}

// Days are counted from 1 for 0001-01-01; the tables below use 0 for the date written as eight
// zeros.
constexpr int32_t kJan1st2024 = 738886;
// A date with time is the day number times this, plus the milliseconds of the day. Such sums are
// whole numbers far below 2^53, so a double holds them exactly and the bytes can be compared.
constexpr double kDayMs = 86400000.0;

// Time texts run seconds and milliseconds together: 49507250 ms is 13 h, 45 min, 7 s and 250 ms,
// so "13:45:07250". A time outside the day is written as midnight, while a day number outside 0 to
// 3652059 has no text. A date with time drops everything from the T on when the time is midnight,
// even if it has an offset.
TEST(XmlValueText, WrittenTexts) {
  struct Case {
    uint32_t type_word;
    Value value;
    std::string text;
  };
  Value special_bcd = {10, 0x40 | 2, 0x12, 0x34};
  // Decimal digits are packed two to a byte and keep their trailing zeros: precision 4, scale 2
  // and bytes 0x12 0x50 give "12.50". With precision 3 the fourth half-byte is padding, so 0x00
  // 0x50 at scale 1 gives 0.5. An 8-bit string ends at its zero byte, and a surrogate pair becomes
  // one reference. In the array row, a four-byte count of 3 comes before three 16-bit numbers.
  const Case cases[] = {
      {0x10001, Bytes<int8_t>(-5), "-5"},
      {0x10008, Bytes<int64_t>(-9000000000LL), "-9000000000"},
      // Unsigned values are written signed at their width.
      {0x20001, Bytes<uint8_t>(255), "-1"},
      {0x20002, Bytes<uint16_t>(65535), "-1"},
      {0x20004, Bytes<uint32_t>(4294967295u), "-1"},
      {0x30002, Bytes<uint16_t>(7), "TRUE"},
      {0x30002, Bytes<uint16_t>(0), "FALSE"},
      {0x30004, Bytes<uint32_t>(0x10000), "TRUE"},
      {0x60004, Bytes<int32_t>(kJan1st2024), "20240101"},
      {0x60004, Bytes<int32_t>(1), "00010101"},
      {0x60004, Bytes<int32_t>(0), "00000000"},
      {0x60004, Bytes<int32_t>(3652059), "99991231"},
      {0x60004, Bytes<int32_t>(3652060), kBlank},
      {0x60004, Bytes<int32_t>(-1), kBlank},
      {0x70004, Bytes<int32_t>(49507250), "13:45:07250"},
      {0x70004, Bytes<int32_t>(86400000), "00:00:00000"},
      {0x70004, Bytes<int32_t>(-1), "00:00:00000"},
      {0x80008, Bytes(kJan1st2024 * kDayMs), "20240101"},
      {0x80008, Bytes(kJan1st2024 * kDayMs + 49507250), "20240101T13:45:07250"},
      {0x80008, Bytes(0.0), "00000000"},
      {0x80008, Bytes(-1.0), kBlank},
      {0x80008, Bytes(std::numeric_limits<double>::quiet_NaN()), kBlank},
      {0x110010, SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), "20240101T13:45:07250"},
      {0x110010, SqlTimeStamp(2024, 1, 1, 0, 0, 0, 0), "20240101"},
      {0x240014, WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), -5, 0), "20240101T13:45:07250--5:00"},
      {0x240014, WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), 10, 30), "20240101T13:45:07250+10:30"},
      {0x240014, WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), -10, 30), "20240101T13:45:07250--10:30"},
      {0x240014, WithOffset(SqlTimeStamp(2024, 1, 1, 0, 0, 0, 0), 3, 0), "20240101"},
      // The shortest texts that read back to the same bits.
      {0x40008, Bytes(0.1), "0.1"},
      {0x40008, Bytes(0.30000000000000004), "0.30000000000000004"},
      {0x40008, Bytes(100.0), "100"},
      {0x40008, Bytes(1e300), "1e+300"},
      {0x40008, Bytes(-0.0), "-0"},
      {0x40008, Bytes(5e-324), "5e-324"},
      {0x40008, Bytes(std::numeric_limits<double>::infinity()), kBlank},
      {0x1B0004, Bytes(0.1f), "0.1"},
      {0x1B0004, Bytes(16777216.0f), "16777216"},
      {0x5000A, {4, 2, 0x12, 0x50}, "12.50"},
      {0x5000A, {3, 0x80 | 1, 0x00, 0x50}, "-0.5"},
      {0x5000A, {4, 2, 0x00, 0x00}, "0.00"},
      {0x5000A, {2, 0, 0x00}, "0"},
      {0x5000A, special_bcd, kBlank},
      {0x5000A, {2, 3, 0x12}, kBlank},  // a scale above the precision
      {0x490001, {'a', '"', 'b', 0, 'c'}, "a&quot;bc"},
      {0x4A0001, Utf16(u"A\u00E9\U0001F600<"), "A&#233;&#128512;&lt;"},
      {0x4B0001, {0xDE, 0xAD, 0xBE, 0xEF}, "3q2+7w=="},
      {0x4B0001, {0x01}, "AQ=="},
      {0x4B0001, {0x01, 0x02}, "AQI="},
      {0x4B0001, {}, ""},
      {0x820002, {3, 0, 0, 0, 1, 0, 2, 0, 3, 0}, "1 2 3"},
      {0x810004, {0, 0, 0, 0}, ""},
  };
  XmlContext xml(5, false, 1251);
  for (const Case& c : cases) EXPECT_EQ(WriteText(c.type_word, c.value, xml), c.text) << std::hex << c.type_word;
}

TEST(XmlValueText, CodePageTextInUtf8Documents) {
  XmlContext utf8(13, false, 1251);
  // In code page 1251 the bytes D6 and E5 are U+0426 and U+0435, two bytes each in UTF-8. Markup
  // characters are still escaped.
  EXPECT_EQ(WriteText(0x490001, {0xD6, 0xE5, '<'}, utf8), "\xD0\xA6\xD0\xB5&lt;");
  EXPECT_EQ(WriteText(0x4A0001, Utf16(u"\u0426"), utf8), "&#1062;");  // UTF-16 is always referenced
}

// Numbers may have leading spaces and are cut to the width of the type: 300 is 0x12C, and its low
// byte is 44. Unreadable text is mostly blank rather than an error, though a boolean takes "yes"
// as false. Dates are read with or without dashes and checked against the calendar: 29 February
// 2024 is 59 days after 1 January, and in 2023 it is blank.
TEST(XmlValueText, ReadTexts) {
  struct Case {
    uint32_t type_word;
    std::string text;
    Value expected;  // empty: blank
    uint32_t rc = 0;
  };
  // Blank is told by having no bytes, which works for strings because an empty one still reads as
  // its terminator.
  const Value blank;
  // A 4-byte float comes back as eight bytes, the last four zero. Decimals are always returned
  // with precision 32 and scale 16. Leading zeros do not count, but 17 significant digits before
  // the point are out of range, while a 17th digit after it is cut off without rounding. Base64
  // skips line breaks, even those written as references, and may lack its padding.
  const Case cases[] = {
      {0x10004, "  -5", Bytes<int32_t>(-5)},
      {0x10004, "4294967295", Bytes<uint32_t>(4294967295u)},
      {0x10001, "300", Bytes<uint8_t>(44)},  // the low bits
      {0x20002, "-1", Bytes<uint16_t>(65535)},
      {0x10008, "-9000000000", Bytes<int64_t>(-9000000000LL)},
      {0x10004, "abc", blank},
      {0x10004, "x5", blank},
      {0x10004, "", blank},
      {0x30002, "TRUE", Bytes<uint16_t>(1)},
      {0x30002, "false", Bytes<uint16_t>(0)},
      {0x30001, "1", Bytes<uint8_t>(1)},
      {0x30004, "7", Bytes<uint32_t>(1)},
      {0x30002, "0", Bytes<uint16_t>(0)},
      {0x30002, "yes", Bytes<uint16_t>(0)},
      {0x30002, "", blank},
      {0x60004, "20240101", Bytes<int32_t>(kJan1st2024)},
      {0x60004, "2024-01-01", Bytes<int32_t>(kJan1st2024)},
      {0x60004, "20240229", Bytes<int32_t>(kJan1st2024 + 59)},
      {0x60004, "00000000", Bytes<int32_t>(0)},
      {0x60004, "2024-13-01", blank},
      {0x60004, "20240001", blank},
      {0x60004, "20240100", blank},
      {0x60004, "20230229", blank},
      {0x60004, "202", blank},
      {0x60004, "T2024", blank},
      {0x70004, "13:45:07250", Bytes<int32_t>(49507250)},
      {0x70004, "13:45:07", Bytes<int32_t>(49507000)},
      {0x70004, "00:00:00000", Bytes<int32_t>(0)},
      {0x70004, "24:00:00000", blank},
      {0x70004, "23:60:00000", blank},
      {0x70004, "23:59:60000", blank},
      {0x80008, "20240101", Bytes(kJan1st2024 * kDayMs)},
      {0x80008, "20240101T13:45:07250", Bytes(kJan1st2024 * kDayMs + 49507250)},
      {0x80008, "20240101T25:00:00000", blank},
      {0x110010, "20240101T13:45:07250", SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250)},
      {0x110010, "20240101", SqlTimeStamp(2024, 1, 1, 0, 0, 0, 0)},
      {0x240014, "20240101T13:45:07250--5:00", WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), -5, 0)},
      {0x240014, "20240101T13:45:07250--10:30", WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), -10, 30)},
      {0x240014, "20240101T13:45:07250+10:30", WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), 10, 30)},
      {0x240014, "20240101T13:45:07250-05:30", WithOffset(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250), -5, 30)},
      {0x40008, "0.1", Bytes(0.1)},
      {0x40008, "  +1.5e3", Bytes(1500.0)},
      {0x40008, "-.25", Bytes(-0.25)},
      {0x40008, "9007199254740993", Bytes(9007199254740992.0)},  // a tie: to even
      {0x40008, "0.1000000000000000055511151231257827021181583404541015625", Bytes(0.1)},
      {0x40008, "2.2250738585072011e-308", Bytes(2.2250738585072011e-308)},
      {0x40008, "1e400", Bytes(std::numeric_limits<double>::infinity())},
      {0x40008, "-1e-400", Bytes(-0.0)},
      {0x40008, "1e", Bytes(1.0)},
      {0x40008, "nan", blank},
      {0x40008, "-", blank},
      {0x1B0004, "0.1", Cat(Bytes(0.1f), {0, 0, 0, 0})},
      {0x1B0004, "16777217", Cat(Bytes(16777216.0f), {0, 0, 0, 0})},
      {0x1B0004, "1e60", Cat(Bytes(std::numeric_limits<float>::infinity()), {0, 0, 0, 0})},
      {0x5000A, "12.50", Bcd32("00000000000000125000000000000000")},
      {0x5000A, " -0.5", Bcd32("00000000000000005000000000000000", true)},
      {0x5000A, "00000000000000000001.12345678901234567", Bcd32("00000000000000011234567890123456")},
      {0x5000A, "12345678901234567", blank, kOutOfRange},
      {0x5000A, "abc", blank},
      {0x490001, "a&amp;b&#65;&#x42;&lt;&gt;&quot;&apos;", Value{'a', '&', 'b', 'A', 'B', '<', '>', '"', '\'', 0}},
      {0x490001, "&foo; R&amb &#; &#x110000;",
       Value{'&', 'f', 'o', 'o', ';', ' ', 'R', '&', 'a', 'm', 'b', ' ', '&', '#',
             ';', ' ', '&', '#', 'x', '1', '1', '0', '0', '0', '0', ';', 0}},
      {0x490001, "&#1081;", Value{0x39, 0}},  // a reference keeps its low 8 bits
      {0x490001, "", Value{0}},
      {0x4A0001, "A&#233;&#x1F600;", Utf16Terminated(u"A\u00E9\U0001F600")},
      {0x4A0001, "\xD6", Utf16Terminated(u"\u0426")},  // the code page's character
      {0x4B0001, "3q2+7w==", Value{0xDE, 0xAD, 0xBE, 0xEF}},
      {0x4B0001, "3q2+&#013;&#010; 7w==", Value{0xDE, 0xAD, 0xBE, 0xEF}},
      {0x4B0001, "AQ", Value{0x01}},
      {0x820002, " 1 2  3 ", Value{3, 0, 0, 0, 1, 0, 2, 0, 3, 0}},
      {0x810004, "", Value{0, 0, 0, 0}},
  };
  XmlContext xml(kXmlFormatRead, false, 1251);
  for (const Case& c : cases) {
    const Read read = ReadText(c.type_word, c.text, xml);
    EXPECT_EQ(read.rc, c.rc) << std::hex << c.type_word << " " << c.text;
    // A refused read returns before kind and bytes are set, so there is nothing further to
    // compare.
    if (c.rc != 0) continue;
    EXPECT_EQ(read.kind, c.expected.empty() ? kValueBlank : kValuePresent) << std::hex << c.type_word << " " << c.text;
    // Comparing bytes rather than numbers also tells -0.0 from 0.0, which the "-1e-400" row
    // depends on.
    EXPECT_EQ(read.bytes, c.expected) << std::hex << c.type_word << " " << c.text;
  }
}

TEST(XmlValueText, ReadTextsOfUtf8Documents) {
  XmlContext xml(kXmlFormatRead, false, 1251);
  // The context is built with the same arguments as in the test above; this call alone makes the
  // bytes of the text count as UTF-8 instead of code page characters.
  xml.set_document_utf8(true);
  // D0 A6 is U+0426, which is D6 in the code page. The emoji has no character there and becomes a
  // single '?', as does the stray byte C0.
  EXPECT_EQ(ReadText(0x490001, "\xD0\xA6-\xF0\x9F\x98\x80-\xC0", xml).bytes, (Value{0xD6, '-', '?', '-', '?', 0}));
  // UTF-16 can hold the emoji, so here it survives as a surrogate pair.
  EXPECT_EQ(ReadText(0x4A0001, "\xD0\xA6\xF0\x9F\x98\x80&#x41;", xml).bytes, Utf16Terminated(u"\u0426\U0001F600A"));
}

}  // namespace
}  // namespace tabulon::engine
