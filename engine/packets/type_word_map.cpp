// The two mapping tables between engine field types and type words.
#include "engine/packets/type_word_map.h"

#include <cstring>

#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

// Translates column descriptions between the engine's DSFLDDesc and the packet's PacketColumnDesc.
// A type word keeps its class and flags in the upper half and a number in the lower half: a byte
// width, a child count, or the size of the length prefix for varying types. FieldDescToColumnDesc
// builds the word with FieldTypeToTypeWord, and PacketToFieldDesc takes it apart through
// TypeWordToFieldType. The trip is not lossless, since a varying column's own width never enters
// the word. A field type without a case gives 0.
uint32_t FieldTypeToTypeWord(int32_t field_type, int32_t slot_width, int32_t child_count) {
  // Varying strings and bytes use a 1-byte length prefix up to 254 bytes.
  const uint32_t e = slot_width <= 254 ? 1 : 2;
  const auto width = static_cast<uint32_t>(slot_width);
  const auto children = static_cast<uint32_t>(child_count);
  switch (field_type) {
    case kFldUnknown: return width;
    // Only the prefix size is added: a slot width of 20 gives 0x490001, one of 300 gives 0x490002.
    case kFldZString: return 0x490000 + e;
    case kFldDate: return 0x60004;
    case kFldBlob: return 0x4B0004;
    case kFldBool: return 0x30002;
    case kFldInt16: return 0x10002;
    case kFldInt32: return 0x10004;
    case kFldFloat: return 0x40008;
    // The width is ORed into the lower half, so it must fit in 16 bits or it would alter the class
    // and flags; a width of 8 gives 0x50008.
    case kFldBcd: return 0x50000 | width;
    case kFldBytes: return 0xB0000 | width;
    case kFldTime: return 0x70004;
    case kFldTimeStamp: return 0x80008;
    case kFldUInt16: return 0x20002;
    case kFldUInt32: return 0x20004;
    case kFldFloatIeee: return 0x4000A;
    case kFldVarBytes: return 0x4B0000 + e;
    case kFldInt64: return 0x10008;
    case kFldUInt64: return 0x20008;
    case kFldAdt: return 0x10C0000 | children;
    case kFldArray: return 0x30D0000 | children;
    case kFldRef: return 0x10F0000 | children;
    case kFldTable: return 0x50E0000 | children;
    case kFldDateTime: return 0x110010;
    case kFldFmtBcd: return 0x120000 | width;
    case kFldSingle: return 0x1B0004;
    case kFldInt8: return 0x10001;
    case kFldUInt8: return 0x20001;
    case kFldDateTimeOffset: return 0x240014;
    case kFldBool8: return 0x30001;
    case kFldBool32: return 0x30004;
    case kFldWideString: return 0x4A0000 + e;
    default: return 0;
  }
}

namespace {

// A width without its own type, such as 3, gives kFldUnknown; callers pass kFldUnknown for a width
// their class lacks, as Bool does for 8.
int32_t ByWidth(uint32_t width, int32_t w1, int32_t w2, int32_t w4, int32_t w8) {
  switch (width) {
    case 1: return w1;
    case 2: return w2;
    case 4: return w4;
    case 8: return w8;
    default: return kFldUnknown;
  }
}

int32_t FieldTypeOf(uint32_t type_word) {
  const uint32_t width = TypeWidth(type_word);
  switch (TypeClassOf(type_word)) {
    case kClassInt: return ByWidth(width, kFldInt8, kFldInt16, kFldInt32, kFldInt64);
    case kClassUInt: return ByWidth(width, kFldUInt8, kFldUInt16, kFldUInt32, kFldUInt64);
    case kClassBool: return ByWidth(width, kFldBool8, kFldBool, kFldBool32, kFldUnknown);
    case kClassFloat:
      return width == 8 ? kFldFloat : width == 10 ? kFldFloatIeee : width == 4 ? kFldSingle : kFldUnknown;
    case kClassSingle: return width == 4 ? kFldSingle : kFldUnknown;
    case kClassBcd: return kFldBcd;
    case kClassDate: return kFldDate;
    case kClassTime: return kFldTime;
    case kClassDateTime: return kFldTimeStamp;
    case kClassAnsiString: return kFldZString;
    case kClassUtf16String: return kFldWideString;
    case kClassBytes:
    case kClassBytesAlt:
      if (!IsVarying(type_word)) return kFldBytes;
      // Blobs and varying bytes share a class, so the prefix size tells them apart: 4 is a blob, 1
      // or 2 is varying bytes.
      return width == 4 ? kFldBlob : kFldVarBytes;
    case kClassAdt: return kFldAdt;
    case kClassArray: return kFldArray;
    case kClassNestedDataset: return kFldTable;
    case kClassSqlTimeStamp: return kFldDateTime;
    case kClassFmtBcd: return kFldFmtBcd;
    case kClassSqlTimeStampOffset: return kFldDateTimeOffset;
    default: return kFldUnknown;
  }
}

}  // namespace

// Array values are refused before `out` is touched. An unmapped class still returns kOk with
// kFldUnknown, so callers must look at the type as well as the result.
uint32_t TypeWordToFieldType(uint32_t type_word, FieldTypeAndWidth* out) {
  if (IsArrayValue(type_word)) return kInvalidFieldType;
  out->field_type = FieldTypeOf(type_word);
  out->width = IsVarying(type_word) ? 0 : static_cast<int32_t>(TypeWidth(type_word));
  return kOk;
}

uint32_t PacketToFieldDesc(const PacketColumnDesc& column, DSFLDDesc* field) {
  std::memset(field, 0, sizeof *field);
  // The copy takes the destination's size, as does the one in FieldDescToColumnDesc, so both
  // szName arrays must be equally long. The name is in place even when the type is then refused.
  std::memcpy(field->szName, column.szName, sizeof field->szName);
  field->szName[sizeof field->szName - 1] = '\0';
  FieldTypeAndWidth mapped{};
  const uint32_t rc = TypeWordToFieldType(column.iType, &mapped);
  if (rc != kOk) return rc;
  field->iFldType = mapped.field_type;
  switch (mapped.field_type) {
    case kFldAdt:
    case kFldArray:
      // For these types the mapped number counts children, not bytes, so it goes to iUnits1.
      field->iUnits1 = mapped.width;
      field->iFldLen = 0;
      break;
    case kFldTable:
      field->iUnits1 = mapped.width;
      field->iFldLen = 4;
      break;
    // Varying types arrive here with width 0, which leaves iFldLen 0.
    default: field->iFldLen = mapped.width; break;
  }
  if (column.iAttr != 0) field->iFldAttr = column.iAttr;
  return kOk;
}

// No error is reported: an unmapped field type shows only as iType 0. Attribute bits above the low
// 16 are dropped.
void FieldDescToColumnDesc(const DSFLDDesc& field, PacketColumnDesc* column) {
  std::memset(column, 0, sizeof *column);
  std::memcpy(column->szName, field.szName, sizeof column->szName);
  column->szName[sizeof column->szName - 1] = '\0';
  column->iType = FieldTypeToTypeWord(field.iFldType, field.iFldLen, field.iUnits1);
  column->iAttr = static_cast<uint16_t>(field.iFldAttr & 0xFFFF);
}

}  // namespace tabulon::engine
