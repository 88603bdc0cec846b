// The converter classes behind MakePacketConverter, one per value kind.
// Private to the converter sources (packet_converter.cpp for the binary
// forms, packet_converter_xml.cpp for the XML texts) and their white-box
// tests: the packet objects hold converters as FLDConv only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/packets/packet_converter.h"

namespace tabulon::engine {

// Integers of 1, 2, 4 and 8 bytes (in binary packets also booleans, dates
// and times, and nested row counts). Their XML text is decimal, the value
// taken as signed at its width whatever its class, so signed and unsigned
// classes share one converter per width.
template <uint32_t Width>
class FLDCInt final : public FLDConv {
 public:
  explicit FLDCInt(XmlContext* xml) : FLDConv(Width, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};
using FLDCInt8 = FLDCInt<1>;
using FLDCInt16 = FLDCInt<2>;
using FLDCInt32 = FLDCInt<4>;
using FLDCInt64 = FLDCInt<8>;
extern template class FLDCInt<1>;
extern template class FLDCInt<2>;
extern template class FLDCInt<4>;
extern template class FLDCInt<8>;

// 8-byte doubles (in binary packets also date-times) and 10-byte extended
// floats. A double's XML text is the shortest that reads back to the same
// bits; an extended float has no XML type name, its text is read as a
// double.
class FLDCFloat final : public FLDConv {
 public:
  explicit FLDCFloat(XmlContext* xml) : FLDConv(8, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};
class FLDCFloatIEEE final : public FLDConv {
 public:
  explicit FLDCFloatIEEE(XmlContext* xml) : FLDConv(10, xml) {}
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// A single float travels in 8 bytes: the value, then 4 zero bytes that
// readers ignore.
class FLDCSingle final : public FLDConv {
 public:
  explicit FLDCSingle(XmlContext* xml) : FLDConv(8, xml, Layout::kCustom) {}
  uint8_t* Write(uint8_t* out, const void* value, int32_t length) const override;
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// BCD values travel in 18 bytes: the value from its start, zeros after it.
// A value of more than 32 digits is shortened when only zeros are lost
// (leading integer digits, then trailing decimals), else refused (9985).
// XML text: the decimal number with all its decimals; a special value is
// written as blank. Read back with precision 32 and scale 16.
class FLDCBcd final : public FLDConv {
 public:
  explicit FLDCBcd(XmlContext* xml) : FLDConv(18, xml, Layout::kCustom) {}
  [[nodiscard]] uint32_t PrepareWrite(const void* value, int32_t length, size_t* size) const override;
  [[nodiscard]] uint32_t PrepareXmlWrite(const void* value, int32_t length) const override;
  uint8_t* Write(uint8_t* out, const void* value, int32_t length) const override;
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// SQL time stamps (16 bytes) and SQL time stamps with offset (20 bytes).
class FLDCSQLTIMESTAMP final : public FLDConv {
 public:
  explicit FLDCSQLTIMESTAMP(XmlContext* xml) : FLDConv(16, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};
class FLDCSQLTIMESTAMPOFFSET final : public FLDConv {
 public:
  explicit FLDCSQLTIMESTAMPOFFSET(XmlContext* xml) : FLDConv(20, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Fixed-length strings and bytes, and (with width 0) ADT and array columns.
// XML text: the bytes as code-page text; read back with a NUL after it.
class FLDCFixed final : public FLDConv {
 public:
  FLDCFixed(uint32_t width, XmlContext* xml) : FLDConv(width, xml) { set_xml_terminator(1); }
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Varying values: a length prefix of 1, 2 or 4 bytes, then the bytes. With a
// 4-byte prefix a negative length is written alone: a blob not fetched.
// XML text as FLDCFixed's.
class FLDCVarying : public FLDConv {
 public:
  [[nodiscard]] uint32_t PrepareWrite(const void* value, int32_t length, size_t* size) const override;
  uint8_t* Write(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t Measure(const PacketBytes& bytes, size_t pos, PacketValue* value) const override;
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;

 protected:
  FLDCVarying(uint32_t prefix_width, XmlContext* xml) : FLDConv(prefix_width, xml, Layout::kVarying) {
    set_xml_terminator(1);
  }
};
class FLDCVar8 final : public FLDCVarying {
 public:
  explicit FLDCVar8(XmlContext* xml) : FLDCVarying(1, xml) {}
};
class FLDCVar16 final : public FLDCVarying {
 public:
  explicit FLDCVar16(XmlContext* xml) : FLDCVarying(2, xml) {}
};
class FLDCVar32 final : public FLDCVarying {
 public:
  explicit FLDCVar32(XmlContext* xml) : FLDCVarying(4, xml) {}
};

// Array parameters: a u32 element count, then the elements through the
// element converter. The value is laid out the same way in memory. XML
// text: the elements' texts separated by one blank.
class FLDCRepeat final : public FLDConv {
 public:
  FLDCRepeat(std::unique_ptr<FLDConv> element, XmlContext* xml);
  const FLDConv& element() const { return *element_; }
  [[nodiscard]] uint32_t PrepareWrite(const void* value, int32_t length, size_t* size) const override;
  uint8_t* Write(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t Measure(const PacketBytes& bytes, size_t pos, PacketValue* value) const override;
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;

 private:
  std::unique_ptr<FLDConv> element_;
  FLDCInt32 count_;
};

// The converters of XML packets only.

// Booleans of 1, 2, 4 or 8 bytes: "TRUE" for nonzero, "FALSE" for 0; read
// back as 0 or 1.
class FLDCBool final : public FLDConv {
 public:
  FLDCBool(uint32_t width, XmlContext* xml) : FLDConv(width, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Dates (day numbers, 4 bytes) as eight digits, year, month, day.
class FLDCDATE final : public FLDConv {
 public:
  explicit FLDCDATE(XmlContext* xml) : FLDConv(4, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Times (milliseconds since midnight, 4 bytes) as hours ":" minutes ":"
// milliseconds of the minute.
class FLDCTIME final : public FLDConv {
 public:
  explicit FLDCTIME(XmlContext* xml) : FLDConv(4, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Date-times (milliseconds as an 8-byte float) as the date, or the date
// "T" the time.
class FLDCTIMESTAMP final : public FLDConv {
 public:
  explicit FLDCTIMESTAMP(XmlContext* xml) : FLDConv(8, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// UTF-16 strings: ASCII with character references for the rest; read back
// with a NUL code unit after the text.
class FLDCUnicode final : public FLDConv {
 public:
  FLDCUnicode(uint32_t width, XmlContext* xml) : FLDConv(width, xml) { set_xml_terminator(2); }
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Bytes as base64.
class FLDCBinary final : public FLDConv {
 public:
  FLDCBinary(uint32_t width, XmlContext* xml) : FLDConv(width, xml) {}
  size_t XmlTextBound(const void* value, int32_t length) const override;
  uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const override;
  [[nodiscard]] uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const override;
};

// Nested datasets: their rows are an element of the row, which the packet
// writer and reader handle themselves.
class FLDCNested final : public FLDConv {
 public:
  explicit FLDCNested(XmlContext* xml) : FLDConv(0, xml) {}
};

}  // namespace tabulon::engine
