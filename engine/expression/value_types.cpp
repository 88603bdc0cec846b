// Type families and value sizes of expression operands.
#include "engine/expression/value_types.h"

#include "tabulon/engine/type_words.h"

namespace tabulon::engine::expr {

// Sorts engine field types into families and gives the byte sizes of their values. IsNumeric is
// the base list: IsInteger takes BCD and floating types away from it, and IsConstantType accepts
// all of it. A type added to that list therefore also becomes an integer and a possible constant
// unless it is excluded there. ResultWidth builds on FixedValueSize and differs from it only for
// BCD.
bool IsNumeric(int32_t type) {
  switch (type) {
    case kFldInt16:
    case kFldInt32:
    case kFldFloat:
    case kFldBcd:
    case kFldUInt16:
    case kFldUInt32:
    case kFldInt64:
    case kFldUInt64:
    case kFldFmtBcd:
    case kFldSingle:
    case kFldInt8:
    case kFldUInt8: return true;
    default: return false;
  }
}

bool IsBcd(int32_t type) { return type == kFldBcd || type == kFldFmtBcd; }

// Defined by exclusion, so a new numeric type that holds fractions must be named here as well.
bool IsInteger(int32_t type) { return IsNumeric(type) && !IsBcd(type) && type != kFldFloat && type != kFldSingle; }

bool IsDateTime(int32_t type) {
  return type == kFldDate || type == kFldTime || type == kFldTimeStamp || type == kFldDateTime ||
         type == kFldDateTimeOffset;
}

bool IsString(int32_t type) { return type == kFldZString || type == kFldWideString; }

// The switch groups types by size, not by family: a boolean takes 2 bytes like an i16, and a blob
// counts as its 4-byte id.
uint32_t FixedValueSize(int32_t type) {
  switch (type) {
    case kFldDate:
    case kFldBlob:
    case kFldInt32:
    case kFldTime:
    case kFldUInt32:
    case kFldSingle: return 4;
    case kFldBool:
    case kFldInt16:
    case kFldUInt16: return 2;
    case kFldFloat:
    case kFldTimeStamp:
    case kFldInt64:
    case kFldUInt64: return 8;
    // Only the smallest slot a BCD value may have; ResultWidth gives the 34 bytes of a full one.
    case kFldBcd:
    case kFldFmtBcd: return 2;
    case kFldDateTime: return 16;
    case kFldDateTimeOffset: return 20;
    case kFldInt8:
    case kFldUInt8: return 1;
    // It has a size although IsNumeric leaves it out, and ReadNumber and WriteNumber return false
    // for it.
    case kFldFloatIeee: return 10;
    case kFldZString: return 1;
    case kFldWideString: return 2;
    default: return 0;
  }
}

bool IsConstantType(int32_t type) {
  switch (type) {
    case kFldZString:
    case kFldBool:
    case kFldBytes:
    case kFldWideString: return true;
    // Blob ids end up here and are refused, as they are neither numeric nor a date or time.
    default: return IsNumeric(type) || IsDateTime(type);
  }
}

// Intermediate BCD results get the full 34 bytes, while a record slot may be shorter; WriteNumber
// therefore takes the smaller of this and the slot's width.
uint32_t ResultWidth(int32_t type) {
  switch (type) {
    case kFldBcd:
    case kFldFmtBcd: return 34;
    default: return FixedValueSize(type);
  }
}

}  // namespace tabulon::engine::expr
