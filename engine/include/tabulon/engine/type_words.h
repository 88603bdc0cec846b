// Type words (the 32-bit description of a packet column or parameter),
// their classes and column attributes, the engine field types and their
// sub-types. Constants and pure inline functions.
#pragma once

#include <cstdint>

namespace tabulon::engine {

// Type word bits.
inline constexpr uint32_t kTypeWidthMask = 0x0000FFFF;
inline constexpr uint32_t kTypeClassMask = 0x003F0000;
inline constexpr int kTypeClassShift = 16;
inline constexpr uint32_t kTypeVarying = 0x00400000;
inline constexpr uint32_t kTypeArray = 0x00800000;
inline constexpr uint32_t kTypeComposite = 0x01000000;  // ADT, array, reference, nested dataset
inline constexpr uint32_t kTypeArrayColumn = 0x02000000;
inline constexpr uint32_t kTypeNestedDataset = 0x04000000;
inline constexpr uint32_t kTypeRoundTrip = 0x80000000;

// Type word classes (bits 16-21).
enum TypeClass : uint32_t {
  kClassNone = 0,
  kClassInt = 1,
  kClassUInt = 2,
  kClassBool = 3,
  kClassFloat = 4,
  kClassBcd = 5,
  kClassDate = 6,
  kClassTime = 7,
  kClassDateTime = 8,
  kClassAnsiString = 9,
  kClassUtf16String = 10,
  kClassBytes = 11,
  kClassAdt = 12,
  kClassArray = 13,
  kClassNestedDataset = 14,
  kClassReference = 15,
  kClassBytesAlt = 16,
  kClassSqlTimeStamp = 17,
  kClassFmtBcd = 18,
  kClassSingle = 27,
  kClassSqlTimeStampOffset = 36,
};
inline constexpr uint32_t kMaxWritableClass = 36;
// Classes from this one on need packet version 2.
inline constexpr uint32_t kFirstVersion2Class = 12;

[[nodiscard]] inline constexpr uint32_t TypeWidth(uint32_t type_word) { return type_word & kTypeWidthMask; }
[[nodiscard]] inline constexpr uint32_t TypeClassOf(uint32_t type_word) {
  return (type_word & kTypeClassMask) >> kTypeClassShift;
}
inline constexpr bool IsVarying(uint32_t type_word) { return (type_word & kTypeVarying) != 0; }
inline constexpr bool IsArrayValue(uint32_t type_word) { return (type_word & kTypeArray) != 0; }
// BCD values carry their precision: their type's width counts digits.
inline constexpr bool IsBcdClass(uint32_t type_word) {
  return TypeClassOf(type_word) == kClassBcd || TypeClassOf(type_word) == kClassFmtBcd;
}

// Column attributes (16 bits).
inline constexpr uint16_t kAttrHidden = 0x01;
inline constexpr uint16_t kAttrReadOnly = 0x02;
inline constexpr uint16_t kAttrRequired = 0x04;
inline constexpr uint16_t kAttrLinkField = 0x08;
inline constexpr uint16_t kAttrXmlAttribute = 0x10;  // set by the XML reader

// Engine field types.
enum FieldType : int32_t {
  kFldUnknown = 0,
  kFldZString = 1,
  kFldDate = 2,
  kFldBlob = 3,
  kFldBool = 4,
  kFldInt16 = 5,
  kFldInt32 = 6,
  kFldFloat = 7,
  kFldBcd = 8,
  kFldBytes = 9,
  kFldTime = 10,
  kFldTimeStamp = 11,
  kFldUInt16 = 12,
  kFldUInt32 = 13,
  kFldFloatIeee = 14,
  kFldVarBytes = 15,
  kFldInt64 = 18,
  kFldUInt64 = 19,
  kFldAdt = 20,
  kFldArray = 21,
  kFldRef = 22,
  kFldTable = 23,
  kFldDateTime = 24,  // SQL time stamp
  kFldFmtBcd = 25,
  kFldSingle = 27,
  kFldInt8 = 28,
  kFldUInt8 = 29,
  kFldDateTimeOffset = 36,
  kFldBool8 = 4099,
  kFldBool32 = 4100,
  kFldWideString = 4103,
};

// Field sub-types (iFldSubType).
enum FieldSubType : int32_t {
  kSubTypeNone = 0,
  kSubTypeMoney = 21,      // float: currency
  kSubTypeText = 22,       // blob: memo text
  kSubTypeFormatted = 24,  // blob: formatted memo
  kSubTypeGraphics = 26,   // blob: graphic
  kSubTypeAutoInc = 29,    // int32: auto-increment
  kSubTypeFixedChar = 31,  // string: fixed width
  kSubTypeWideText = 32,   // blob: UTF-16 memo
  kSubTypeReference = 70,  // nested dataset: a reference, no detail link
  kSubTypeGuid = 38,       // string: GUID text
  kSubTypeUnknown = 255,   // a sub-type name the engine does not know
};

}  // namespace tabulon::engine
