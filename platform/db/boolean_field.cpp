// Boolean fields: the slot is read and written by the bound engine type.
#include "platform/db/boolean_field.h"

#include "tabulon/engine/type_words.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

const QString& TrueText() {
  static const QString text = QStringLiteral("True");
  return text;
}
const QString& FalseText() {
  static const QString text = QStringLiteral("False");
  return text;
}

}  // namespace

bool TBooleanField::AsBoolean() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return false;
  switch (Desc().iFldType) {
    // Each width is loaded whole, so a bit set in any of its bytes reads as True. The default case
    // serves the 2-byte type.
    case e::kFldBool8: return LoadValue<uint8_t>(slot) != 0;
    case e::kFldBool32: return LoadValue<uint32_t>(slot) != 0;
    default: return LoadValue<uint16_t>(slot) != 0;
  }
}

void TBooleanField::SetAsBoolean(bool value) {
  // Four bytes cover the widest slot, and the zeros above the first byte let one buffer serve all
  // three widths.
  uint8_t buffer[4] = {};
  buffer[0] = value ? 1 : 0;  // little-endian 1 in every width
  WriteValue(buffer);
}

QString TBooleanField::AsString() const {
  // Blank must be tested first: AsBoolean gives false for a missing slot, which would show as
  // "False".
  if (IsNull()) return {};
  return AsBoolean() ? TrueText() : FalseText();
}

void TBooleanField::SetAsString(const QString& value) {
  const QString text = value.trimmed();
  // Every word starts with an empty text, so without this test blank input would match "True".
  if (text.isEmpty()) {
    Clear();
  } else if (TrueText().startsWith(text, Qt::CaseInsensitive)) {
    SetAsBoolean(true);
  } else if (FalseText().startsWith(text, Qt::CaseInsensitive)) {
    SetAsBoolean(false);
  } else {
    // Texts such as "yes", "1" or "Truest" start neither word and end here.
    ConversionError(value, "boolean");
  }
}

}  // namespace tabulon::db
