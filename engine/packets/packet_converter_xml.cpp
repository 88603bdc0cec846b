// The XML texts of the packet value converters: writing a caller's value as
// the escaped text of an attribute value, and reading a value back from
// its raw text. Values are read from the caller's buffer only as far as the
// value itself goes; texts that cannot be read as their type are blank.

#include <cstring>
#include <limits>

#include "engine/packets/packet_converter.h"
#include "engine/packets/packet_converter_classes.h"
#include "engine/packets/xml_context.h"
#include "engine/packets/xml_escape.h"
#include "engine/packets/xml_text_forms.h"
#include "engine/packets/xml_unescape.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

uint8_t* AsBytes(char* p) { return reinterpret_cast<uint8_t*>(p); }
char* AsChars(uint8_t* p) { return reinterpret_cast<char*>(p); }

// Returns kOk, so text that does not read is no error to the caller: the kind alone tells it, and
// the output buffer is left untouched.
uint32_t Blank(XmlValue* value) {
  value->kind = kValueBlank;
  value->length = 0;
  return kOk;
}

// A value of `width` bytes made from its text.
[[nodiscard]] uint32_t Store(const void* bytes, size_t width, uint8_t* out, size_t capacity, XmlValue* value) {
  // Kind and length are set before the buffer is looked at, so a call with a null out measures,
  // and a call refused for lack of capacity still reports the length it needs.
  value->kind = kValuePresent;
  value->length = static_cast<int32_t>(width);
  if (out == nullptr) return kOk;
  if (capacity < width) return kInvalidParameter;
  std::memcpy(out, bytes, width);
  return kOk;
}

template <class T>
T Load(const void* value) {
  // Copied through memcpy because a value in the caller's buffer need not be aligned for T.
  T v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

// Sign-extends from the given width: the single byte 0xFF loads as -1, not 255. A width other than
// 1, 2 or 4 reads 8 bytes.
int64_t LoadSigned(const void* value, uint32_t width) {
  switch (width) {
    case 1: return Load<int8_t>(value);
    case 2: return Load<int16_t>(value);
    case 4: return Load<int32_t>(value);
    default: return Load<int64_t>(value);
  }
}

uint8_t* WriteInteger(uint8_t* out, const void* value, uint32_t width) {
  return AsBytes(FormatInteger(AsChars(out), LoadSigned(value, width)));
}

// Parses into 64 bits whatever the width, then lets Store take the first bytes: at width 2 a
// parsed 258 is stored as 02 01.
uint32_t ReadInteger(std::string_view text, uint32_t width, uint8_t* out, size_t capacity, XmlValue* value) {
  uint64_t v = 0;
  if (!ParseInteger(text, &v)) return Blank(value);
  // The low bytes of the number, little-endian like the platform.
  return Store(&v, width, out, capacity, value);
}

// Strings in the code page: the decoded text and a NUL. Decoded straight
// into the caller's buffer when it holds any text this long can become.
[[nodiscard]] uint32_t ReadAnsi(std::string_view text, const XmlContext& xml, uint8_t* out, size_t capacity,
                                XmlValue* value) {
  value->kind = kValuePresent;
  // The strict comparison keeps one byte free for the NUL. This path decodes once; a smaller
  // buffer may still do, but then the decoded length has to be found first.
  if (out != nullptr && capacity > text.size()) {
    const size_t n = DecodeAnsiText(text, xml, out);
    out[n] = 0;
    // The reported length includes the NUL: five decoded bytes give 6.
    value->length = static_cast<int32_t>(n + 1);
    return kOk;
  }
  // With a null output the decoder only counts, so this pass yields the exact size for a measuring
  // call and for the capacity check before the second, writing pass.
  const size_t n = DecodeAnsiText(text, xml, nullptr);
  value->length = static_cast<int32_t>(n + 1);
  if (out == nullptr) return kOk;
  if (capacity < n + 1) return kInvalidParameter;
  DecodeAnsiText(text, xml, out);
  out[n] = 0;
  return kOk;
}

// Reads the fields one by one at fixed offsets, six of 2 bytes and then the 4-byte fraction at 12,
// so padding or order inside SqlTimeStampFields does not matter.
SqlTimeStampFields LoadTimeStamp(const void* value) {
  const auto* p = static_cast<const uint8_t*>(value);
  SqlTimeStampFields v;
  std::memcpy(&v.year, p, 2);
  std::memcpy(&v.month, p + 2, 2);
  std::memcpy(&v.day, p + 4, 2);
  std::memcpy(&v.hour, p + 6, 2);
  std::memcpy(&v.minute, p + 8, 2);
  std::memcpy(&v.second, p + 10, 2);
  std::memcpy(&v.fraction, p + 12, 4);
  return v;
}

// The inverse of LoadTimeStamp, with the same offsets; the two must change together. It fills
// exactly 16 bytes, and the caller provides them.
void StoreTimeStamp(const SqlTimeStampFields& v, uint8_t* p) {
  std::memcpy(p, &v.year, 2);
  std::memcpy(p + 2, &v.month, 2);
  std::memcpy(p + 4, &v.day, 2);
  std::memcpy(p + 6, &v.hour, 2);
  std::memcpy(p + 8, &v.minute, 2);
  std::memcpy(p + 10, &v.second, 2);
  std::memcpy(p + 12, &v.fraction, 4);
}

}  // namespace

uint32_t FLDConv::PrepareXmlWrite(const void*, int32_t) const { return kOk; }
size_t FLDConv::XmlTextBound(const void*, int32_t) const { return 0; }
// Null means that this converter has no XML text. FLDCRepeat::WriteXml tests for it, so an
// override with merely empty text returns out instead.
uint8_t* FLDConv::WriteXml(uint8_t*, const void*, int32_t) const { return nullptr; }
uint32_t FLDConv::ReadXml(std::string_view, uint8_t*, size_t, XmlValue* value) const { return Blank(value); }

// Integers.
template <uint32_t Width>
size_t FLDCInt<Width>::XmlTextBound(const void*, int32_t) const {
  // A constant that looks at neither argument, which lets FLDCRepeat ask for the bound with a null
  // value.
  return kMaxValueText;
}
template <uint32_t Width>
uint8_t* FLDCInt<Width>::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return WriteInteger(out, value, Width);
}
template <uint32_t Width>
uint32_t FLDCInt<Width>::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  return ReadInteger(text, Width, out, capacity, value);
}
// These match the extern template declarations in the header: the member bodies are visible only
// in this source, so a new width needs a line in both places.
template class FLDCInt<1>;
template class FLDCInt<2>;
template class FLDCInt<4>;
template class FLDCInt<8>;

// Floats.
size_t FLDCFloat::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCFloat::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return AsBytes(FormatDouble(AsChars(out), Load<double>(value)));
}
uint32_t FLDCFloat::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  double d = 0;
  if (!ParseDouble(text, &d)) return Blank(value);
  return Store(&d, 8, out, capacity, value);
}

uint32_t FLDCFloatIEEE::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  double d = 0;
  if (!ParseDouble(text, &d)) return Blank(value);
  const long double extended = d;
  // The first 10 bytes hold the whole value where long double is the x87 extended format; what
  // follows them in memory is padding.
  return Store(&extended, 10, out, capacity, value);
}

size_t FLDCSingle::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCSingle::WriteXml(uint8_t* out, const void* value, int32_t) const {
  // Loads only the 4 bytes of the float, though the converter's width is 8, so the caller's value
  // need not carry the zero bytes.
  return AsBytes(FormatSingle(AsChars(out), Load<float>(value)));
}
uint32_t FLDCSingle::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  float f = 0;
  if (!ParseSingle(text, &f)) return Blank(value);
  // Zeroed first so that bytes 4 to 7 are stored as zeros after the float.
  uint8_t bytes[8] = {};
  std::memcpy(bytes, &f, 4);
  return Store(bytes, 8, out, capacity, value);
}

// BCD.
uint32_t FLDCBcd::PrepareXmlWrite(const void* value, int32_t length) const {
  const BcdValue bcd = CopyBcd(value, length);
  if (bcd.special() || bcd.precision > kBcdMaxPrecision) return kOk;  // written as blank
  // The min keeps the count from going negative when the scale exceeds the precision: precision 5
  // with scale 2 gives 3 integer digits, precision 2 with scale 4 gives 0.
  const int integer_digits = bcd.precision - std::min(bcd.scale(), static_cast<int>(bcd.precision));
  int first = 0;
  while (first < integer_digits && bcd.digit(first) == 0) ++first;
  // Leading zeros do not count against the limit: 20 integer digits that begin with five zeros are
  // judged as 15. Decimals are not limited here.
  return integer_digits - first > kXmlBcdIntegerDigits ? static_cast<uint32_t>(kOutOfRange) : kOk;
}
size_t FLDCBcd::XmlTextBound(const void*, int32_t) const { return kMaxBcdText; }
uint8_t* FLDCBcd::WriteXml(uint8_t* out, const void* value, int32_t length) const {
  const BcdValue bcd = CopyBcd(value, length);
  return AsBytes(FormatBcd(AsChars(out), reinterpret_cast<const uint8_t*>(&bcd)));
}
uint32_t FLDCBcd::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  uint8_t bcd[18];
  bool blank = false;
  // Unlike the other parsers this one can fail outright, and its code is passed on; blank text is
  // a separate, successful outcome.
  if (const uint32_t rc = ParseBcd(text, bcd, &blank); rc != kOk) return rc;
  if (blank) return Blank(value);
  return Store(bcd, 18, out, capacity, value);
}

// SQL time stamps.
size_t FLDCSQLTIMESTAMP::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCSQLTIMESTAMP::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return AsBytes(FormatSqlTimeStamp(AsChars(out), LoadTimeStamp(value), nullptr));
}
uint32_t FLDCSQLTIMESTAMP::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  SqlTimeStampFields v;
  if (!ParseSqlTimeStamp(text, &v, nullptr)) return Blank(value);
  uint8_t bytes[16];
  StoreTimeStamp(v, bytes);
  return Store(bytes, 16, out, capacity, value);
}

size_t FLDCSQLTIMESTAMPOFFSET::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCSQLTIMESTAMPOFFSET::WriteXml(uint8_t* out, const void* value, int32_t) const {
  int16_t offset[2];
  // The two 16-bit offset parts follow the 16 bytes that LoadTimeStamp reads, which makes up the
  // 20-byte width.
  std::memcpy(offset, static_cast<const uint8_t*>(value) + 16, 4);
  return AsBytes(FormatSqlTimeStamp(AsChars(out), LoadTimeStamp(value), offset));
}
uint32_t FLDCSQLTIMESTAMPOFFSET::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  SqlTimeStampFields v;
  int16_t offset[2];
  if (!ParseSqlTimeStamp(text, &v, offset)) return Blank(value);
  uint8_t bytes[20];
  StoreTimeStamp(v, bytes);
  std::memcpy(bytes + 16, offset, 4);
  return Store(bytes, 20, out, capacity, value);
}

// Code-page strings and bytes.
size_t FLDCFixed::XmlTextBound(const void*, int32_t) const { return EscapedTextBound(byte_width()); }
uint8_t* FLDCFixed::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return WriteAnsiText(out, static_cast<const uint8_t*>(value), byte_width(), *xml());
}
uint32_t FLDCFixed::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  return ReadAnsi(text, *xml(), out, capacity, value);
}

size_t FLDCVarying::XmlTextBound(const void*, int32_t length) const {
  // A negative length marks a blob not fetched. It counts as 0 here, since converted directly to
  // size_t it would become a huge number.
  return EscapedTextBound(length > 0 ? static_cast<size_t>(length) : 0);
}
uint8_t* FLDCVarying::WriteXml(uint8_t* out, const void* value, int32_t length) const {
  // Returns out unchanged rather than null: the text is empty, but the value does have an XML
  // form.
  if (length <= 0) return out;
  return WriteAnsiText(out, static_cast<const uint8_t*>(value), static_cast<size_t>(length), *xml());
}
uint32_t FLDCVarying::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  return ReadAnsi(text, *xml(), out, capacity, value);
}

// Arrays.
size_t FLDCRepeat::XmlTextBound(const void* value, int32_t) const {
  uint32_t count;
  std::memcpy(&count, value, 4);
  // One extra byte per element pays for the separating blank: 3 elements with a bound of 20 give
  // 63. The element's bound is asked for without a value, so it must not depend on one. Widening
  // count first keeps the product out of 32-bit arithmetic.
  return static_cast<size_t>(count) * (element_->XmlTextBound(nullptr, 0) + 1);
}
uint8_t* FLDCRepeat::WriteXml(uint8_t* out, const void* value, int32_t) const {
  uint32_t count;
  std::memcpy(&count, value, 4);
  const auto* element = static_cast<const uint8_t*>(value) + 4;
  // Elements lie packed behind the count, one byte_width apart, without padding.
  for (uint32_t i = 0; i < count; ++i, element += element_->byte_width()) {
    if (i > 0) *out++ = ' ';
    if (uint8_t* end = element_->WriteXml(out, element, static_cast<int32_t>(element_->byte_width()))) out = end;
  }
  return out;
}
uint32_t FLDCRepeat::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  // Bytes 1 to 32 separate elements; a NUL does not and stays part of the element's text.
  auto blank = [](char c) { return static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 32; };
  // The numbers, each up to the next blank or "<".
  uint64_t count = 0;
  // This pass only counts, because the total length must be known before the buffer is judged or
  // written.
  for (size_t i = 0; i < text.size() && text[i] != '<';) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    ++count;
    while (i < text.size() && !blank(text[i]) && text[i] != '<') ++i;
  }
  const uint32_t width = element_->byte_width();
  const uint64_t total = 4 + count * width;
  // The sum is made in 64 bits and must fit the signed 32-bit length. For example, "10 20 30" with
  // 4-byte elements gives 4 + 3 * 4 = 16.
  if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return kPacketMismatch;
  value->kind = kValuePresent;
  value->length = static_cast<int32_t>(total);
  if (out == nullptr) return kOk;
  if (capacity < total) return kInvalidParameter;
  const auto count32 = static_cast<uint32_t>(count);
  std::memcpy(out, &count32, 4);
  uint8_t* element = out + 4;
  // Splits the text by the same rules as the counting loop, so it stores exactly count elements
  // and needs no capacity check of its own. A change to one loop must be made in the other.
  for (size_t i = 0; i < text.size() && text[i] != '<';) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && !blank(text[i]) && text[i] != '<') ++i;
    XmlValue ignored;
    // A blank result leaves its buffer untouched, so without this the element would keep whatever
    // the caller's buffer held before.
    std::memset(element, 0, width);
    DropResult(element_->ReadXml(text.substr(start, i - start), element, width, &ignored),
               "an element whose text does not read stays zero, as a blank element does");
    element += width;
  }
  return kOk;
}

// Booleans, dates, times and date-times.
size_t FLDCBool::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCBool::WriteXml(uint8_t* out, const void* value, int32_t) const {
  // Only the column's own width is tested, and any nonzero value counts as true, -1 included.
  return AsBytes(FormatBoolean(AsChars(out), LoadSigned(value, byte_width()) != 0));
}
uint32_t FLDCBool::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  bool b = false;
  if (!ParseBoolean(text, &b)) return Blank(value);
  // Held in 64 bits so that Store can take its first 1, 2, 4 or 8 bytes and get a clean 0 or 1 at
  // each width.
  const uint64_t v = b ? 1 : 0;
  return Store(&v, byte_width(), out, capacity, value);
}

size_t FLDCDATE::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCDATE::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return AsBytes(FormatDate(AsChars(out), Load<int32_t>(value)));
}
uint32_t FLDCDATE::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  int32_t days = 0;
  if (!ParseDate(text, &days, nullptr)) return Blank(value);
  return Store(&days, 4, out, capacity, value);
}

size_t FLDCTIME::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCTIME::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return AsBytes(FormatTime(AsChars(out), Load<int32_t>(value)));
}
uint32_t FLDCTIME::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  int32_t ms = 0;
  // Text that does not read gives a blank, not 0, because 0 is itself a valid time: midnight.
  if (!ParseTime(text, &ms)) return Blank(value);
  return Store(&ms, 4, out, capacity, value);
}

size_t FLDCTIMESTAMP::XmlTextBound(const void*, int32_t) const { return kMaxValueText; }
uint8_t* FLDCTIMESTAMP::WriteXml(uint8_t* out, const void* value, int32_t) const {
  return AsBytes(FormatDateTime(AsChars(out), Load<double>(value)));
}
uint32_t FLDCTIMESTAMP::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  double ms = 0;
  if (!ParseDateTime(text, &ms)) return Blank(value);
  return Store(&ms, 8, out, capacity, value);
}

// UTF-16 strings: `length` bytes of code units.
size_t FLDCUnicode::XmlTextBound(const void*, int32_t length) const {
  // The length is in bytes and the bound in code units; an odd last byte is dropped, so 7 bytes
  // count as 3 units, here and in WriteXml.
  return Utf16TextBound(length > 0 ? static_cast<size_t>(length) / 2 : 0);
}
uint8_t* FLDCUnicode::WriteXml(uint8_t* out, const void* value, int32_t length) const {
  if (length <= 0) return out;
  return WriteUtf16Text(out, static_cast<const uint8_t*>(value), static_cast<size_t>(length) / 2);
}
uint32_t FLDCUnicode::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  value->kind = kValuePresent;
  // Allows one 2-byte unit for each byte of text plus the NUL unit: 3 bytes of text need 8 bytes
  // of buffer to be decoded in a single pass.
  if (out != nullptr && capacity >= 2 * (text.size() + 1)) {
    const size_t units = DecodeUtf16Text(text, *xml(), out);
    out[2 * units] = out[2 * units + 1] = 0;
    value->length = static_cast<int32_t>(2 * (units + 1));
    return kOk;
  }
  const size_t units = DecodeUtf16Text(text, *xml(), nullptr);
  // Length in bytes with the NUL unit counted: 3 units give 8.
  value->length = static_cast<int32_t>(2 * (units + 1));
  if (out == nullptr) return kOk;
  if (capacity < 2 * (units + 1)) return kInvalidParameter;
  DecodeUtf16Text(text, *xml(), out);
  out[2 * units] = out[2 * units + 1] = 0;
  return kOk;
}

// Bytes as base64.
size_t FLDCBinary::XmlTextBound(const void*, int32_t length) const {
  return Base64Bound(length > 0 ? static_cast<size_t>(length) : 0);
}
uint8_t* FLDCBinary::WriteXml(uint8_t* out, const void* value, int32_t length) const {
  if (length <= 0) return out;
  return WriteBase64(out, static_cast<const uint8_t*>(value), static_cast<size_t>(length));
}
uint32_t FLDCBinary::ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const {
  value->kind = kValuePresent;
  // Four characters make three bytes, and the added 3 covers an incomplete last group: 10
  // characters ask for 10 / 4 * 3 + 3 = 9 bytes. No terminator is added, so the length is that of
  // the data alone.
  if (out != nullptr && capacity >= text.size() / 4 * 3 + 3) {
    value->length = static_cast<int32_t>(DecodeBase64(text, out));
    return kOk;
  }
  // The buffer is missing or below the rough estimate, so the exact size is counted first; the
  // text is decoded a second time only if that size fits.
  const size_t n = DecodeBase64(text, nullptr);
  value->length = static_cast<int32_t>(n);
  if (out == nullptr) return kOk;
  if (capacity < n) return kInvalidParameter;
  DecodeBase64(text, out);
  return kOk;
}

}  // namespace tabulon::engine
