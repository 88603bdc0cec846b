// BCD fields: texts straight from the digits of the slot.
#include "platform/db/bcd_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tabulon/engine/type_words.h"
#include "platform/db/value_text.h"

namespace tabulon::db {
namespace {

// Money is shown with at least cents.
constexpr int kMoneyDecimals = 2;

// `text` with zeros appended up to `decimals` decimals.
QString PadDecimals(QString text, int decimals) {
  if (decimals <= 0 || text.isEmpty()) return text;
  const qsizetype separator = text.indexOf(kDecimalSeparator);
  const qsizetype present = separator < 0 ? 0 : text.size() - separator - 1;
  if (present >= decimals) return text;
  if (separator < 0) text += kDecimalSeparator;
  return text + QString(decimals - present, u'0');
}

}  // namespace

void TBCDField::InitFromDef(const TFieldDef& def) {
  TNumericField::InitFromDef(def);
  precision_ = def.Precision;
}

int TBCDField::WritePrecision() const {
  const int p = Desc().iUnits1 > 0 ? Desc().iUnits1 : precision_;
  return p > 0 ? std::min(p, 64) : 32;
}

int TBCDField::WriteScale() const {
  const int s = Desc().iUnits1 > 0 ? Desc().iUnits2 : Size();
  return std::clamp(s, 0, WritePrecision());
}

QString TBCDField::AsString() const {
  const uint8_t* slot = ValueSlot();
  return slot == nullptr ? QString() : BcdToText(slot, Desc().iFldLen, kDecimalSeparator);
}

bool TBCDField::Currency() const { return currency_ || Desc().iFldSubType == engine::kSubTypeMoney; }

int TBCDField::DisplayDecimals() const {
  const int scale = Desc().iUnits1 > 0 ? Desc().iUnits2 : Size();
  return Currency() ? std::max(scale, kMoneyDecimals) : scale;
}

int TBCDField::DefaultDisplayWidth() const {
  if (precision_ <= 0) return 10;
  // The sign, the digits, the separator, and the zeros a money value of a
  // scale below two gets.
  return 1 + precision_ + 1 + std::max(0, DisplayDecimals() - std::max(Size(), 0));
}

QString TBCDField::GetText(bool display_text) const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return {};
  // The stored digits, without dropping any, then the zeros the scale asks
  // for.
  const QString text = BcdToText(slot, Desc().iFldLen, kDecimalSeparator);
  return display_text ? PadDecimals(text, DisplayDecimals()) : text;
}

void TBCDField::SetAsString(const QString& value) {
  if (value.trimmed().isEmpty()) {
    Clear();
    return;
  }
  const auto bcd = TextToBcd(value, WritePrecision(), WriteScale());
  if (!bcd) ConversionError(value, "BCD");
  WriteValue(bcd->data());
}

double TBCDField::AsFloat() const {
  const uint8_t* slot = ValueSlot();
  return slot == nullptr ? 0 : BcdToDouble(slot, Desc().iFldLen);
}

void TBCDField::SetAsFloat(double value) {
  const auto bcd = DoubleToBcd(value, WritePrecision(), WriteScale());
  if (!bcd) ConversionError(FormatFloat(value), "BCD");
  WriteValue(bcd->data());
}

int64_t TBCDField::AsLargeInt() const {
  const double rounded = std::nearbyint(AsFloat());
  if (rounded < -9.2e18 || rounded > 9.2e18) AccessError("Largeint");
  return static_cast<int64_t>(rounded);
}

int32_t TBCDField::AsInteger() const {
  const int64_t v = AsLargeInt();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) AccessError("Integer");
  return static_cast<int32_t>(v);
}

}  // namespace tabulon::db
