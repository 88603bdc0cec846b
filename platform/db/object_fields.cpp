// Composite-field placeholders.
#include "platform/db/object_fields.h"

namespace tabulon::db {

// Puts the class word given to the constructor in parentheses, lowered when blank.
QString TObjectField::AsString() const {
  const QString word = QString::fromLatin1(class_desc_);
  return u'(' + (IsNull() ? word.toLower() : word) + u')';
}

}  // namespace tabulon::db
