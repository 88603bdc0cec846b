// Integer fields: the slot is read and written by the bound engine type.
#include "platform/db/integer_fields.h"

#include <cmath>
#include <limits>

#include "tabulon/engine/type_words.h"
#include "platform/db/value_text.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

// Carries every engine integer width through int64_t, choosing the width by the bound descriptor's
// iFldType. The setters all end in SetAsLargeInt, which checks the inclusive limits of a Range
// before it narrows the value. An unsigned 64-bit value travels as its bits, so
// 18446744073709551615 is held as -1, and the methods that interpret such a value ask IsUnsigned64
// first.
struct Range {
  int64_t low;
  int64_t high;
};

Range RangeOf(int32_t engine_type) {
  switch (engine_type) {
    case e::kFldInt8: return {-128, 127};
    case e::kFldUInt8: return {0, 255};
    case e::kFldInt16: return {-32768, 32767};
    case e::kFldUInt16: return {0, 65535};
    case e::kFldInt32: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case e::kFldUInt32: return {0, std::numeric_limits<uint32_t>::max()};
    // Writes arrive as int64_t, which cannot express the upper half of the unsigned range, so the
    // limit is the signed maximum.
    case e::kFldUInt64: return {0, std::numeric_limits<int64_t>::max()};
    default: return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  }
}

int64_t ReadSlot(int32_t engine_type, const uint8_t* slot) {
  switch (engine_type) {
    case e::kFldInt8: return LoadValue<int8_t>(slot);
    case e::kFldUInt8: return LoadValue<uint8_t>(slot);
    case e::kFldInt16: return LoadValue<int16_t>(slot);
    case e::kFldUInt16: return LoadValue<uint16_t>(slot);
    case e::kFldInt32: return LoadValue<int32_t>(slot);
    case e::kFldUInt32: return LoadValue<uint32_t>(slot);
    default: return LoadValue<int64_t>(slot);  // i64, u64 (as its bits)
  }
}

}  // namespace

bool TIntegerField::IsUnsigned64() const { return Desc().iFldType == e::kFldUInt64; }

QString TIntegerField::AsString() const {
  const uint8_t* slot = ValueSlot();
  // A blank field gives an empty text here, whereas AsLargeInt reads it as 0.
  if (slot == nullptr) return {};
  const int64_t v = ReadSlot(Desc().iFldType, slot);
  return IsUnsigned64() ? FormatUnsigned(static_cast<uint64_t>(v)) : FormatInteger(v);
}

void TIntegerField::SetAsString(const QString& value) {
  if (value.trimmed().isEmpty()) {
    Clear();
    return;
  }
  const auto v = ParseInteger(value);
  if (!v) ConversionError(value, "integer");
  SetAsLargeInt(*v);
}

int32_t TIntegerField::AsInteger() const {
  const int64_t v = AsLargeInt();
  // In an unsigned 64-bit field a negative v stands for 2^63 or more; without the first test the
  // largest value would pass as -1.
  if ((IsUnsigned64() && v < 0) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    AccessError("Integer");
  }
  return static_cast<int32_t>(v);
}

int64_t TIntegerField::AsLargeInt() const {
  const uint8_t* slot = ValueSlot();
  return slot == nullptr ? 0 : ReadSlot(Desc().iFldType, slot);
}

void TIntegerField::SetAsLargeInt(int64_t value) {
  const Range r = RangeOf(Desc().iFldType);
  // This has to come before the narrowing casts below: 300 cast to uint8_t would be stored as 44.
  if (value < r.low || value > r.high) RangeError(value, r.low, r.high);
  uint8_t buffer[8] = {};
  switch (Desc().iFldType) {
    case e::kFldInt8:
    // Both signs of a width share a case because the cast keeps the low bits: -2 is stored as
    // 0xFE, which ReadSlot loads as -2 from a signed type.
    case e::kFldUInt8: StoreValue(buffer, static_cast<uint8_t>(value)); break;
    case e::kFldInt16:
    case e::kFldUInt16: StoreValue(buffer, static_cast<uint16_t>(value)); break;
    case e::kFldInt32:
    case e::kFldUInt32: StoreValue(buffer, static_cast<uint32_t>(value)); break;
    default: StoreValue(buffer, value); break;
  }
  WriteValue(buffer);
}

double TIntegerField::AsFloat() const {
  const int64_t v = AsLargeInt();
  return IsUnsigned64() ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v);
}

void TIntegerField::SetAsFloat(double value) {
  const double rounded = std::nearbyint(value);
  if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18) ConversionError(FormatFloat(value), "integer");
  SetAsLargeInt(static_cast<int64_t>(rounded));
}

}  // namespace tabulon::db
