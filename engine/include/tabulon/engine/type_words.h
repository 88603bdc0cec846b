// Type words (the 32-bit description of a packet column or parameter),
// their classes and column attributes, the engine field types, and the
// mappings between field types, type words and descriptors used when a
// dataset is saved to or loaded from a packet. Pure functions.
#pragma once

#include <cstdint>

#include "tabulon/engine/ds_types.h"

namespace tabulon::engine {

// Type word bits.
inline constexpr uint32_t kTypeWidthMask = 0x0000FFFF;
inline constexpr uint32_t kTypeClassMask = 0x003F0000;
inline constexpr int kTypeClassShift = 16;
inline constexpr uint32_t kTypeVarying = 0x00400000;
inline constexpr uint32_t kTypeArray = 0x00800000;
inline constexpr uint32_t kTypeComposite = 0x01000000;        // ADT, array, reference, nested dataset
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

inline constexpr uint32_t TypeWidth(uint32_t type_word) { return type_word & kTypeWidthMask; }
inline constexpr uint32_t TypeClassOf(uint32_t type_word) {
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

// The type word of an engine field type: `slot_width` is iFldLen,
// `child_count` iUnits1. 0 for a type without a packet form.
uint32_t FieldTypeToTypeWord(int32_t field_type, int32_t slot_width, int32_t child_count);

struct FieldTypeAndWidth {
  int32_t field_type;  // engine field type, 0 when the type word has none
  int32_t width;       // the type word's width for fixed values, 0 for varying
};

// The engine field type of a type word; 10000 (invalid field type) for an
// array-flagged type word, 0 otherwise.
uint32_t TypeWordToFieldType(uint32_t type_word, FieldTypeAndWidth* out);

// The field descriptor for a packet column (used when a packet is loaded);
// the result code of TypeWordToFieldType.
uint32_t PacketToFieldDesc(const PacketColumnDesc& column, DSFLDDesc* field);

// The packet column for a field descriptor (used when a dataset is saved).
void FieldDescToColumnDesc(const DSFLDDesc& field, PacketColumnDesc* column);

}  // namespace tabulon::engine
