// Float fields: the slot is read and written by the bound engine type.
#include "platform/db/float_fields.h"

#include <cmath>
#include <limits>

#include "tabulon/engine/type_words.h"
#include "platform/db/value_text.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

}  // namespace

// Converts between the engine's float formats and double, going by the bound descriptor's iFldType
// and not by the field class. AsFloat and SetAsFloat alone touch the slot format; the text and
// integer accessors build on them. A blank field reads as 0, so AsString tests IsNull to give an
// empty text instead.
double TFloatField::AsFloat() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return 0;
  switch (Desc().iFldType) {
    case e::kFldFloatIeee: return LoadExtended(slot);
    case e::kFldSingle: return LoadValue<float>(slot);
    default: return LoadValue<double>(slot);
  }
}

void TFloatField::SetAsFloat(double value) {
  uint8_t buffer[16] = {};
  switch (Desc().iFldType) {
    case e::kFldFloatIeee: StoreExtended(buffer, value); break;
    case e::kFldSingle: StoreValue(buffer, static_cast<float>(value)); break;
    default: StoreValue(buffer, value); break;
  }
  WriteValue(buffer);
}

QString TFloatField::AsString() const { return IsNull() ? QString() : FormatFloat(AsFloat(), SignificantDigits()); }

void TFloatField::SetAsString(const QString& value) {
  if (value.trimmed().isEmpty()) {
    Clear();
    return;
  }
  const auto v = ParseFloat(value);
  if (!v) ConversionError(value, "floating point");
  SetAsFloat(*v);
}

QString TFloatField::GetText(bool) const { return AsString(); }

// With 15 digits and a 3-digit exponent this is 1+1+1+14+2+3 = 22; TSingleField gets 1+1+1+6+2+2 =
// 13.
int TFloatField::DefaultDisplayWidth() const {
  // "-", the first digit, ",", the other digits, "E-" and the exponent.
  return 1 + 1 + 1 + (SignificantDigits() - 1) + 2 + ExponentDigits();
}

int64_t TFloatField::AsLargeInt() const {
  const double rounded = std::nearbyint(AsFloat());
  // The bounds lie just inside the int64_t limits, because casting a double outside them, or a
  // NaN, is undefined.
  if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18) AccessError("Largeint");
  return static_cast<int64_t>(rounded);
}

int32_t TFloatField::AsInteger() const {
  const int64_t v = AsLargeInt();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) AccessError("Integer");
  return static_cast<int32_t>(v);
}

QString TCurrencyField::GetText(bool display_text) const {
  // Only the display text is fixed to two decimals; the other text keeps the value's significant
  // digits.
  if (!display_text || IsNull()) return TFloatField::GetText(display_text);
  return FormatFixed(AsFloat(), 2);
}

}  // namespace tabulon::db
