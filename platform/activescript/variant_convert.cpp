// QString ⇄ BSTR and QVariant ⇄ VARIANT.
#include "platform/activescript/variant_convert.h"

#include <limits>

namespace tabulon::com {

// Converts texts and values between Qt and COM automation by copying, so neither side keeps a
// pointer into the other's storage. The two value conversions switch on the source's type and use
// the string helpers for text. QVariantToVariant writes over an existing VARIANT, which must
// therefore be initialised before the call.
QString BstrToQString(BSTR text) {
  if (text == nullptr) return {};
  return QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text)));
}

BSTR QStringToBstr(const QString& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

std::u16string QStringToOleText(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QVariant VariantToQVariant(const VARIANT& value) {
  VARIANT direct;
  VariantInit(&direct);
  // Copying with VariantCopyInd resolves a by-reference value, so the switch needs cases for
  // direct types alone. A failed copy reads as invalid.
  if (FAILED(VariantCopyInd(&direct, &value))) return {};
  QVariant result;
  switch (direct.vt) {
    case VT_NULL: result = QVariant::fromValue(nullptr); break;
    case VT_I2: result = int{direct.iVal}; break;
    case VT_I4: result = int{direct.lVal}; break;
    case VT_I8: result = qlonglong{direct.llVal}; break;
    case VT_R8: result = direct.dblVal; break;
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
    case VT_BOOL: result = direct.boolVal != VARIANT_FALSE; break;
    case VT_BSTR: result = BstrToQString(direct.bstrVal); break;
    default: break;
  }
  // Frees the copy's own string; `result` already holds its text separately.
  VariantClear(&direct);
  return result;
}

void QVariantToVariant(const QVariant& value, VARIANT* out) {
  // Leaves VT_EMPTY behind, which is the answer for an invalid value and for one that matches
  // nothing below.
  VariantClear(out);
  switch (value.typeId()) {
    case QMetaType::UnknownType: return;
    case QMetaType::Nullptr: out->vt = VT_NULL; return;
    case QMetaType::Bool:
      out->vt = VT_BOOL;
      out->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const qlonglong number = value.toLongLong();
      // The value decides, not the Qt type: 2147483647 goes out as VT_I4 even from a LongLong,
      // while 2147483648 becomes VT_I8.
      if (number >= std::numeric_limits<LONG>::min() && number <= std::numeric_limits<LONG>::max()) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(number);
      } else {
        out->vt = VT_I8;
        out->llVal = number;
      }
      return;
    }
    case QMetaType::Float:
    case QMetaType::Double:
      out->vt = VT_R8;
      out->dblVal = value.toDouble();
      return;
    default: break;
  }
  if (value.canConvert<QString>()) {
    out->vt = VT_BSTR;
    out->bstrVal = QStringToBstr(value.toString());
  }
}

}  // namespace tabulon::com
