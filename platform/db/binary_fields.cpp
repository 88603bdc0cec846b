// Byte fields: fixed or length-prefixed slots by the bound engine type.
#include "platform/db/binary_fields.h"

#include <algorithm>
#include <vector>

#include "tabulon/engine/type_words.h"
#include "platform/db/value_text.h"

namespace tabulon::db {

QByteArray TBinaryField::AsBytes() const {
  const uint8_t* slot = ValueSlot();
  if (slot == nullptr) return {};
  const auto* bytes = reinterpret_cast<const char*>(slot);
  // Every type but the length-prefixed one returns the whole slot, padding zeros included.
  if (Desc().iFldType != engine::kFldVarBytes) return QByteArray(bytes, Desc().iFldLen);
  // iFldLen counts the two-byte prefix, so the stored length is capped at the room behind it: in a
  // slot of 12 bytes a stored length of 500 still gives 10.
  const int length = std::min<int>(LoadValue<uint16_t>(slot), std::max(Desc().iFldLen - 2, 0));
  return QByteArray(bytes + 2, length);
}

void TBinaryField::SetAsBytes(const QByteArray& bytes) {
  const int width = Desc().iFldLen;
  // The zero fill is what pads a short fixed value; the minimum of two bytes leaves room for the
  // length prefix.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(width, 2)), 0);
  if (Desc().iFldType == engine::kFldVarBytes) {
    const int length = std::min<int>(static_cast<int>(bytes.size()), width - 2);
    StoreValue(buffer.data(), static_cast<uint16_t>(length));
    std::copy_n(bytes.constData(), length, reinterpret_cast<char*>(buffer.data()) + 2);
  } else {
    std::copy_n(bytes.constData(), std::min<int>(static_cast<int>(bytes.size()), width),
                reinterpret_cast<char*>(buffer.data()));
  }
  WriteValue(buffer.data());
}

QString TBinaryField::AsString() const { return IsNull() ? QString() : FormatHex(AsBytes()); }

void TBinaryField::SetAsString(const QString& value) {
  const QString text = value.trimmed();
  if (text.isEmpty()) {
    Clear();
    return;
  }
  const bool hex = std::all_of(text.begin(), text.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
  });
  // Two digits make one byte, so an odd count is refused. The digits are checked here because
  // QByteArray::fromHex skips invalid characters instead of reporting them.
  if (!hex || text.size() % 2 != 0) ConversionError(value, "hexadecimal");
  SetAsBytes(QByteArray::fromHex(text.toLatin1()));
}

}  // namespace tabulon::db
