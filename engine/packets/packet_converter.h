// Packet value converters: one object per value kind, chosen by type word,
// that turns a caller's value into packet bytes and packet bytes back into
// a value; in XML packets into the value's text and back. The packet
// writer and reader keep one per flattened field and make a temporary one
// per parameter.
//
// The converter classes themselves are the converter sources' own
// (packet_converter_classes.h); the packet objects reach them through
// MakePacketConverter.
//
// Ownership: MakePacketConverter hands out a converter the caller owns. A
// converter keeps a pointer to the packet's XML context (null for binary
// packets), which must outlive it. Thread rules: none; one packet object
// uses its converters from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/packets/packet_format.h"
#include "engine/text/bcd.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

class XmlContext;

// What a read reports about a value.
enum ValueKind : uint32_t { kValuePresent = 0, kValueBlank = 1, kValueUnchanged = 2 };

// A value found in packet bytes: its length as reported to callers (for a
// varying value the length its prefix gives, negative for a blob that was
// not fetched), where its bytes start and how many packet bytes it takes.
struct PacketValue {
  int32_t length = 0;
  size_t data_offset = 0;
  size_t consumed = 0;
};

// What reading a value's XML text gives: its kind (a text that cannot be
// read as the type is blank) and its length in bytes.
struct XmlValue {
  uint32_t kind = kValuePresent;
  int32_t length = 0;
};

class FLDConv {
 public:
  // How a value's binary bytes relate to the caller's: a plain copy of the
  // byte width, a length prefix and the bytes, or a rule of the converter's
  // own. The packet objects copy the first two inline on their hot paths.
  enum class Layout : uint8_t { kPlain, kVarying, kCustom };

  virtual ~FLDConv() = default;

  // For a fixed value its byte width in a binary packet; for a varying one
  // the width of its length prefix.
  [[nodiscard]] uint32_t byte_width() const { return byte_width_; }
  Layout layout() const { return layout_; }
  // True for values with a length prefix (byte_width() is its width).
  bool varying() const { return varying_; }
  XmlContext* xml() const { return xml_; }
  const std::string& column_name() const { return column_name_; }
  void set_column_name(std::string name) { column_name_ = std::move(name); }

  // Checks a value about to be written and gives the bytes it will take in
  // a binary packet; 0 or an engine code. `length` is the caller's length
  // of the value (for a varying value the byte count without a prefix).
  [[nodiscard]] virtual uint32_t PrepareWrite(const void* value, int32_t length, size_t* size) const;
  // Writes a value that PrepareWrite accepted; returns the end of what was
  // written. Never reads more of `value` than the value itself holds.
  virtual uint8_t* Write(uint8_t* out, const void* value, int32_t length) const;
  // Measures the value at `pos`; 16389 when the packet ends inside it.
  [[nodiscard]] virtual uint32_t Measure(const PacketBytes& bytes, size_t pos, PacketValue* value) const;

  // XML packets (the converter has an XML context).
  // Checks a value about to be written as text: 0, or an engine code when
  // its text could not be read back (9985 for a BCD value of more integer
  // digits than an XML reader takes).
  [[nodiscard]] virtual uint32_t PrepareXmlWrite(const void* value, int32_t length) const;
  // The most bytes WriteXml writes for the value.
  virtual size_t XmlTextBound(const void* value, int32_t length) const;
  // Writes the value's text, escaped for an attribute value, and returns
  // its end; null (nothing written) when the value has no text and is
  // written as blank. Reads no more of `value` than the value holds.
  virtual uint8_t* WriteXml(uint8_t* out, const void* value, int32_t length) const;
  // Reads a value from its raw text (references not yet decoded) into
  // `out`, which holds `capacity` bytes; with `out` null it only measures.
  // 0; 9986 when the value needs more than `capacity` (`value->length`
  // then says how much; nothing is written); 9985 for a BCD text too long.
  [[nodiscard]] virtual uint32_t ReadXml(std::string_view text, uint8_t* out, size_t capacity, XmlValue* value) const;
  // Bytes of the NUL an XML read puts after a string's text (counted in
  // its length): 1 for code-page strings, 2 for UTF-16, 0 otherwise.
  [[nodiscard]] uint32_t xml_terminator() const { return xml_terminator_; }

 protected:
  FLDConv(uint32_t byte_width, XmlContext* xml, Layout layout = Layout::kPlain)
      : byte_width_(byte_width),
        layout_(xml != nullptr ? Layout::kCustom : layout),
        varying_(layout == Layout::kVarying),
        xml_(xml) {}
  void set_xml_terminator(uint32_t bytes) { xml_terminator_ = xml_ != nullptr ? bytes : 0; }

 private:
  uint32_t byte_width_;
  Layout layout_;
  bool varying_;
  uint32_t xml_terminator_ = 0;
  XmlContext* xml_;
  std::string column_name_;
};

// The converter for a type word: 0 and the converter in *out, or 10000
// when the type word has no encoding in this mode (binary when `xml` is
// null).
[[nodiscard]] uint32_t MakePacketConverter(uint32_t type_word, XmlContext* xml, std::unique_ptr<FLDConv>* out);

// A local copy of the caller's BCD: its own bytes (as its precision says),
// but never more than the caller's length when one is given (> 0); zeros
// after them.
[[nodiscard]] BcdValue CopyBcd(const void* value, int32_t length);

// Whether a value of `length` bytes is a whole value of its type: always
// for varying and array types (their values say their own length), else
// when it holds the type's bytes. A shorter value of a fixed type cannot be
// written to a packet again.
[[nodiscard]] bool ValueFillsType(uint32_t type_word, uint32_t length);

// The converter of a row's status in an XML packet (its "ROWATTR"
// attribute, a 1-byte integer); throws bad_alloc as make_unique does.
[[nodiscard]] std::unique_ptr<FLDConv> MakeRowStatusConverter(XmlContext* xml);

// Copies a measured value's bytes (nothing for a negative length).
inline void CopyPacketValue(const PacketBytes& bytes, const PacketValue& value, void* out) {
  if (value.length > 0) CopyFixed(out, bytes.data() + value.data_offset, static_cast<size_t>(value.length));
}

// The rules of plain and varying values, shared by their converters and the
// inline copies of the packet objects' hot paths.

// A fixed value of `width` bytes at `pos`.
[[nodiscard]] inline uint32_t MeasurePlainValue(const PacketBytes& bytes, size_t pos, uint32_t width,
                                                PacketValue* value) {
  if (!bytes.Has(pos, width)) return kPacketMismatch;
  value->length = static_cast<int32_t>(width);
  value->data_offset = pos;
  value->consumed = width;
  return kOk;
}

// Whether a varying value of `length` bytes can be written with a prefix of
// `prefix` bytes: a negative length only with a 4-byte prefix (a blob not
// fetched; 9986 otherwise), and no more bytes than the prefix can count
// (9985).
[[nodiscard]] inline uint32_t CheckVaryingLength(uint32_t prefix, int32_t length) {
  if (length < 0) return prefix == 4 ? kOk : kInvalidParameter;
  const uint32_t limit = prefix == 1 ? 0xFFu : prefix == 2 ? 0xFFFFu : 0x7FFFFFFFu;
  return static_cast<uint32_t>(length) <= limit ? kOk : kOutOfRange;
}

inline uint8_t* WriteVaryingValue(uint8_t* out, uint32_t prefix, const void* value, int32_t length) {
  if (prefix == 1) {
    *out = static_cast<uint8_t>(length);
  } else if (prefix == 2) {
    StoreU16(out, static_cast<uint16_t>(length));
  } else {
    StoreU32(out, static_cast<uint32_t>(length));
  }
  out += prefix;
  if (length > 0) {
    std::memcpy(out, value, static_cast<size_t>(length));
    out += length;
  }
  return out;
}

[[nodiscard]] inline uint32_t MeasureVaryingValue(const PacketBytes& bytes, size_t pos, uint32_t prefix,
                                                  PacketValue* value) {
  if (!bytes.Has(pos, prefix)) return kPacketMismatch;
  const uint8_t* p = bytes.data() + pos;
  const int64_t length = prefix == 1 ? *p : prefix == 2 ? LoadU16(p) : static_cast<int32_t>(LoadU32(p));
  const size_t data = length > 0 ? static_cast<size_t>(length) : 0;
  if (!bytes.Has(pos + prefix, data)) return kPacketMismatch;
  value->length = static_cast<int32_t>(length);
  value->data_offset = pos + prefix;
  value->consumed = prefix + data;
  return kOk;
}

}  // namespace tabulon::engine
