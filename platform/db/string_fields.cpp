// String and wide string fields over their engine value slots.
#include "platform/db/string_fields.h"

#include <cstring>
#include <limits>
#include <vector>

#include "platform/db/value_text.h"
#include "platform/nls/code_page.h"

namespace tabulon::db {

// Stores text in engine slots and derives the other value types from it. The number, boolean and
// date-time accessors go through the virtual AsString and SetAsString, so TWideStringField
// overrides just those two and inherits the rest. TStringField converts with StringCodePage, while
// the wide field copies UTF-16 units behind a length word.
TStringField::TStringField(TFieldType type) : TField(type, vcl::TAlignment::taLeftJustify) {}

QString TStringField::AsString() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return {};
  const auto* text = reinterpret_cast<const char*>(slot);
  // strnlen stops at iFldLen, so a value that fills the slot without a NUL is not read past its
  // end.
  return DecodeAnsi(QByteArrayView(text, static_cast<qsizetype>(strnlen(text, static_cast<size_t>(Desc().iFldLen)))),
                    StringCodePage());
}

void TStringField::SetAsString(const QString& value) {
  QByteArray bytes = EncodeAnsi(value, StringCodePage());
  // The limit is compared with encoded bytes, not characters: with a limit of 5, three 2-byte
  // characters are cut to two.
  const int limit = Desc().iUnits1 > 0 ? Desc().iUnits1 : Size();
  // A value longer than the field is cut, never inside a character.
  if (limit > 0 && bytes.size() > limit)
    bytes.truncate(static_cast<qsizetype>(
        nls::CutAtCharacter(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                            static_cast<size_t>(limit), StringCodePage())));
  WriteValue(bytes.constData());  // QByteArray data is NUL-terminated
}

int32_t TStringField::AsInteger() const {
  const int64_t v = AsLargeInt();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    ConversionError(AsString(), "integer");
  }
  return static_cast<int32_t>(v);
}

void TStringField::SetAsInteger(int32_t value) { SetAsString(FormatInteger(value)); }

int64_t TStringField::AsLargeInt() const {
  if (IsNull()) return 0;
  const QString text = AsString();
  const auto v = ParseInteger(text);
  if (!v) ConversionError(text, "integer");
  return *v;
}

void TStringField::SetAsLargeInt(int64_t value) { SetAsString(FormatInteger(value)); }

double TStringField::AsFloat() const {
  if (IsNull()) return 0;
  const QString text = AsString();
  const auto v = ParseFloat(text);
  // Only a null field reads as 0; a text that is blank but not null fails to parse and ends here.
  if (!v) ConversionError(text, "floating point");
  return *v;
}

void TStringField::SetAsFloat(double value) { SetAsString(FormatFloat(value)); }

bool TStringField::AsBoolean() const {
  const QString text = AsString();
  // The emptiness test guards text[0]. Just the first letter counts, so "yes" is true and "1" is
  // false.
  return !text.isEmpty() && QStringLiteral("TtYy").contains(text[0]);
}

void TStringField::SetAsBoolean(bool value) { SetAsString(value ? QStringLiteral("True") : QStringLiteral("False")); }

TDateTime TStringField::AsDateTime() const {
  if (IsNull()) return 0;
  const QString text = AsString();
  const auto v = ParseDateTime(text, TDateTimeText::DateAndOptionalTime);
  if (!v) ConversionError(text, "date and time");
  return CombineDateTime(v->day_number, v->ms);
}

void TStringField::SetAsDateTime(TDateTime value) {
  const EngineDayTime s = SplitDateTime(value);
  // The text form has whole seconds, so the milliseconds of the value are not kept.
  SetAsString(db::FormatDateTime(s.day_number, s.ms));
}

TWideStringField::TWideStringField() : TStringField(TFieldType::ftWideString) {}

QString TWideStringField::AsString() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return {};
  // The stored length is capped by the room after the 2-byte length word, so a wrong length cannot
  // lead the copy past the slot.
  const int bytes = std::min<int>(LoadValue<uint16_t>(slot), std::max(Desc().iFldLen - 2, 0));
  QString text(bytes / 2, Qt::Uninitialized);
  std::memcpy(text.data(), slot + 2, static_cast<size_t>(bytes / 2) * 2);
  return text;
}

void TWideStringField::SetAsString(const QString& value) {
  // iUnits1 counts bytes here and is halved to UTF-16 units, so 20 allows 10; Size is used as it
  // is.
  const int limit = Desc().iUnits1 > 0 ? Desc().iUnits1 / 2 : Size();
  const qsizetype chars = limit > 0 ? std::min<qsizetype>(value.size(), limit) : value.size();
  std::vector<uint8_t> buffer(2 + static_cast<size_t>(chars) * 2);
  StoreValue(buffer.data(), static_cast<uint16_t>(chars * 2));
  std::memcpy(buffer.data() + 2, value.utf16(), static_cast<size_t>(chars) * 2);
  WriteValue(buffer.data());
}

}  // namespace tabulon::db
