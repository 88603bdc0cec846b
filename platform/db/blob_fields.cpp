// Blob and memo fields.
#include "platform/db/blob_fields.h"

#include <cstring>

#include "platform/db/value_text.h"

namespace tabulon::db {

QString TBlobField::GetText(bool) const {
  const QString word = QString::fromLatin1(ClassDesc());
  // Only the letter case tells a blank value from a present one; the contents are not read for the
  // text.
  return u'(' + (IsNull() ? word.toLower() : word) + u')';
}

QString TBlobField::AsString() const { return DecodeAnsi(ReadBlob(), StringCodePage()); }

void TBlobField::SetAsString(const QString& value) { WriteBlob(EncodeAnsi(value, StringCodePage())); }

QString TWideMemoField::AsString() const {
  const QByteArray bytes = ReadBlob();
  // Halving drops an odd last byte: 7 bytes give 3 characters. The text can start uninitialized
  // because the copy fills all of it.
  QString text(bytes.size() / 2, Qt::Uninitialized);
  std::memcpy(text.data(), bytes.constData(), static_cast<size_t>(text.size()) * 2);
  return text;
}

void TWideMemoField::SetAsString(const QString& value) {
  WriteBlob(QByteArray(reinterpret_cast<const char*>(value.utf16()), value.size() * 2));
}

}  // namespace tabulon::db
