// Binary encodings of the packet value converters and the factory that
// picks a converter for a type word (the XML texts are in
// packet_converter_xml.cpp).
#include "engine/packets/packet_converter.h"

#include "engine/packets/packet_converter_classes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "engine/text/bcd.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

uint32_t FLDConv::PrepareWrite(const void*, int32_t, size_t* size) const {
  *size = byte_width_;
  return kOk;
}

uint8_t* FLDConv::Write(uint8_t* out, const void* value, int32_t) const {
  if (byte_width_ != 0) std::memcpy(out, value, byte_width_);
  return out + byte_width_;
}

uint32_t FLDConv::Measure(const PacketBytes& bytes, size_t pos, PacketValue* value) const {
  return MeasurePlainValue(bytes, pos, byte_width_, value);
}

uint8_t* FLDCSingle::Write(uint8_t* out, const void* value, int32_t) const {
  std::memcpy(out, value, 4);
  std::memset(out + 4, 0, 4);
  return out + 8;
}

namespace {

constexpr int kBcdPacketDigits = 32;  // what 18 bytes hold

// The value's digits and scale with zeros dropped until at most 32 digits
// remain: leading integer zeros first, then trailing zero decimals. False
// when that is not enough.
struct BcdDigits {
  uint8_t digit[kBcdMaxPrecision];
  int count;
  int scale;
};

bool ShortenBcd(const BcdValue& bcd, BcdDigits* out) {
  const int precision = std::min<int>(bcd.precision, kBcdMaxPrecision);
  out->count = precision;
  out->scale = std::min(bcd.scale(), precision);
  for (int i = 0; i < precision; ++i) out->digit[i] = static_cast<uint8_t>(bcd.digit(i));
  int first = 0;
  while (out->count - first > kBcdPacketDigits && out->count - first > out->scale && out->digit[first] == 0) ++first;
  if (first > 0) {
    std::memmove(out->digit, out->digit + first, static_cast<size_t>(out->count - first));
    out->count -= first;
  }
  while (out->count > kBcdPacketDigits && out->scale > 0 && out->digit[out->count - 1] == 0) {
    --out->count;
    --out->scale;
  }
  return out->count <= kBcdPacketDigits;
}

}  // namespace

BcdValue CopyBcd(const void* value, int32_t length) {
  BcdValue bcd{};
  const auto* bytes = static_cast<const uint8_t*>(value);
  std::memcpy(&bcd, bytes, length > 0 ? std::min<size_t>(2, static_cast<size_t>(length)) : 2);
  size_t own = 2 + (std::min<size_t>(bcd.precision, kBcdMaxPrecision) + 1) / 2;
  if (length > 0) own = std::min(own, static_cast<size_t>(length));
  if (own > 2) std::memcpy(bcd.digits, bytes + 2, own - 2);
  return bcd;
}

uint32_t FLDCBcd::PrepareWrite(const void* value, int32_t length, size_t* size) const {
  *size = byte_width();
  const BcdValue bcd = CopyBcd(value, length);
  if (bcd.precision <= kBcdPacketDigits || bcd.special()) return kOk;
  BcdDigits digits;
  return ShortenBcd(bcd, &digits) ? kOk : kOutOfRange;
}

uint8_t* FLDCBcd::Write(uint8_t* out, const void* value, int32_t length) const {
  std::memset(out, 0, byte_width());
  const BcdValue bcd = CopyBcd(value, length);
  if (bcd.precision <= kBcdPacketDigits) {
    // Only the value's own bytes: precision, sign and scale, its digits.
    std::memcpy(out, &bcd, 2 + (bcd.precision + 1) / 2);
  } else if (bcd.special()) {
    // Not a number: its digits mean nothing, its flags travel.
    out[0] = kBcdPacketDigits;
    out[1] = static_cast<uint8_t>((bcd.sign_scale & ~kBcdScaleMask) | std::min(bcd.scale(), kBcdPacketDigits));
  } else {
    BcdDigits digits;
    ShortenBcd(bcd, &digits);
    out[0] = static_cast<uint8_t>(digits.count);
    out[1] = static_cast<uint8_t>((bcd.sign_scale & kBcdNegative) | digits.scale);
    for (int i = 0; i < digits.count; ++i)
      out[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? digits.digit[i] << 4 : digits.digit[i]);
  }
  return out + byte_width();
}

uint32_t FLDCVarying::PrepareWrite(const void*, int32_t length, size_t* size) const {
  if (const uint32_t rc = CheckVaryingLength(byte_width(), length); rc != kOk) return rc;
  *size = byte_width() + (length > 0 ? static_cast<size_t>(length) : 0);
  return kOk;
}

uint8_t* FLDCVarying::Write(uint8_t* out, const void* value, int32_t length) const {
  return WriteVaryingValue(out, byte_width(), value, length);
}

uint32_t FLDCVarying::Measure(const PacketBytes& bytes, size_t pos, PacketValue* value) const {
  return MeasureVaryingValue(bytes, pos, byte_width(), value);
}

FLDCRepeat::FLDCRepeat(std::unique_ptr<FLDConv> element, XmlContext* xml)
    : FLDConv(4, xml, Layout::kCustom), element_(std::move(element)), count_(xml) {}

uint32_t FLDCRepeat::PrepareWrite(const void* value, int32_t length, size_t* size) const {
  // The value is its count and elements; it must hold all it announces.
  if (length < 4) return kInvalidParameter;
  uint32_t count;
  std::memcpy(&count, value, 4);
  const uint64_t needed = 4 + static_cast<uint64_t>(count) * element_->byte_width();
  if (needed > static_cast<uint64_t>(length) || needed > std::numeric_limits<int32_t>::max()) return kInvalidParameter;
  *size = static_cast<size_t>(needed);
  return kOk;
}

uint8_t* FLDCRepeat::Write(uint8_t* out, const void* value, int32_t) const {
  uint32_t count;
  std::memcpy(&count, value, 4);
  out = count_.Write(out, value, 4);
  const auto* element = static_cast<const uint8_t*>(value) + 4;
  // Each element is read within its own width (a BCD element's precision
  // byte must not lead past it).
  const auto width = static_cast<int32_t>(element_->byte_width());
  for (uint32_t i = 0; i < count; ++i, element += width) out = element_->Write(out, element, width);
  return out;
}

uint32_t FLDCRepeat::Measure(const PacketBytes& bytes, size_t pos, PacketValue* value) const {
  uint32_t count;
  if (!bytes.U32(pos, &count)) return kPacketMismatch;
  const uint64_t total = 4 + static_cast<uint64_t>(count) * element_->byte_width();
  if (total > std::numeric_limits<int32_t>::max() || !bytes.Has(pos, static_cast<size_t>(total)))
    return kPacketMismatch;
  value->length = static_cast<int32_t>(total);
  value->data_offset = pos;
  value->consumed = static_cast<size_t>(total);
  return kOk;
}

namespace {

std::unique_ptr<FLDConv> MakeInteger(uint32_t width, XmlContext* xml) {
  switch (width) {
    case 1: return std::make_unique<FLDCInt8>(xml);
    case 2: return std::make_unique<FLDCInt16>(xml);
    case 4: return std::make_unique<FLDCInt32>(xml);
    case 8: return std::make_unique<FLDCInt64>(xml);
    default: return nullptr;
  }
}

bool IsPrefixWidth(uint32_t width) { return width == 1 || width == 2 || width == 4; }

// The converter of a type word without the array bit; null when it has no
// encoding. XML packets have converters of their own for booleans, dates,
// times, date-times, UTF-16 strings, bytes and nested datasets.
std::unique_ptr<FLDConv> MakeScalar(uint32_t type_word, XmlContext* xml) {
  const uint32_t width = TypeWidth(type_word);
  const uint32_t cls = TypeClassOf(type_word);
  // The classes of fixed values have no varying encoding: a length prefix
  // on one of them is no type of ours.
  if (IsVarying(type_word)) {
    switch (cls) {
      case kClassInt:
      case kClassUInt:
      case kClassBool:
      case kClassFloat:
      case kClassBcd:
      case kClassDate:
      case kClassTime:
      case kClassDateTime:
      case kClassAdt:
      case kClassArray:
      case kClassNestedDataset:
      case kClassSqlTimeStamp:
      case kClassFmtBcd:
      case kClassSingle:
      case kClassSqlTimeStampOffset: return nullptr;
      default: break;
    }
  }
  if (xml != nullptr) {
    switch (cls) {
      case kClassBool:
        return width == 1 || width == 2 || width == 4 || width == 8 ? std::make_unique<FLDCBool>(width, xml) : nullptr;
      case kClassDate: return width == 4 ? std::make_unique<FLDCDATE>(xml) : nullptr;
      case kClassTime: return width == 4 ? std::make_unique<FLDCTIME>(xml) : nullptr;
      case kClassDateTime: return width == 8 ? std::make_unique<FLDCTIMESTAMP>(xml) : nullptr;
      case kClassUtf16String:
        if (IsVarying(type_word) && !IsPrefixWidth(width)) return nullptr;
        return std::make_unique<FLDCUnicode>(width, xml);
      case kClassBytes:
        if (IsVarying(type_word) && !IsPrefixWidth(width)) return nullptr;
        return std::make_unique<FLDCBinary>(width, xml);
      case kClassNestedDataset: return std::make_unique<FLDCNested>(xml);
      default: break;
    }
  }
  switch (cls) {
    case kClassInt:
    case kClassUInt:
    case kClassBool:
    case kClassDate:
    case kClassTime: return MakeInteger(width, xml);
    case kClassDateTime: return width == 8 ? std::make_unique<FLDCFloat>(xml) : nullptr;
    case kClassFloat:
      if (width == 8) return std::make_unique<FLDCFloat>(xml);
      if (width == 10) return std::make_unique<FLDCFloatIEEE>(xml);
      return nullptr;
    case kClassBcd:
    case kClassFmtBcd: return std::make_unique<FLDCBcd>(xml);
    case kClassAdt:
    case kClassArray: return std::make_unique<FLDCFixed>(0, xml);
    case kClassNestedDataset: return std::make_unique<FLDCInt32>(xml);
    case kClassSqlTimeStamp: return width == 16 ? std::make_unique<FLDCSQLTIMESTAMP>(xml) : nullptr;
    case kClassSingle: return width == 4 ? std::make_unique<FLDCSingle>(xml) : nullptr;
    case kClassSqlTimeStampOffset: return width == 20 ? std::make_unique<FLDCSQLTIMESTAMPOFFSET>(xml) : nullptr;
    default:
      if (!IsVarying(type_word)) return std::make_unique<FLDCFixed>(width, xml);
      switch (width) {
        case 1: return std::make_unique<FLDCVar8>(xml);
        case 2: return std::make_unique<FLDCVar16>(xml);
        case 4: return std::make_unique<FLDCVar32>(xml);
        default: return nullptr;
      }
  }
}

}  // namespace

uint32_t MakePacketConverter(uint32_t type_word, XmlContext* xml, std::unique_ptr<FLDConv>* out) {
  out->reset();
  try {
    if (IsArrayValue(type_word)) {
      if (IsVarying(type_word)) return kInvalidFieldType;
      std::unique_ptr<FLDConv> element = MakeScalar(type_word & ~kTypeArray, xml);
      // Elements without bytes of their own (ADT and array classes) make no
      // array: any count of them would take no room.
      if (!element || element->byte_width() == 0) return kInvalidFieldType;
      *out = std::make_unique<FLDCRepeat>(std::move(element), xml);
      return kOk;
    }
    *out = MakeScalar(type_word, xml);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return *out ? kOk : kInvalidFieldType;
}

bool ValueFillsType(uint32_t type_word, uint32_t length) {
  type_word &= ~kTypeRoundTrip;
  if (IsVarying(type_word) || IsArrayValue(type_word)) return true;
  std::unique_ptr<FLDConv> converter;
  // A type without an encoding is refused where the value is written.
  if (MakePacketConverter(type_word, nullptr, &converter) != kOk) return true;
  return length >= converter->byte_width();
}

std::unique_ptr<FLDConv> MakeRowStatusConverter(XmlContext* xml) { return std::make_unique<FLDCInt8>(xml); }

}  // namespace tabulon::engine
