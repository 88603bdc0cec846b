// Conversions between Qt's values and the automation ones: QString and
// BSTR, QVariant and VARIANT.
//
// Ownership: a BSTR or VARIANT made here belongs to the caller (free it
// with SysFreeString / VariantClear). Inputs are only read. Thread rules:
// plain functions, any thread.
#pragma once

#include <QString>
#include <QVariant>

#include <string>

#include "platform/com/dispatch.h"

namespace tabulon::com {

// The text of `text` (null reads as empty).
[[nodiscard]] QString BstrToQString(BSTR text);
[[nodiscard]] BSTR QStringToBstr(const QString& text);
// `text` as a zero-terminated OLE text the caller owns, for the texts the
// interfaces take by pointer (names, script text).
[[nodiscard]] std::u16string QStringToOleText(const QString& text);

// A VARIANT's value as a QVariant: empty → invalid, null → nullptr, numbers
// as int / qlonglong / double, Booleans, strings; a by-reference value as
// what it refers to; interfaces (not representable) → invalid.
[[nodiscard]] QVariant VariantToQVariant(const VARIANT& value);
// `value` as a VARIANT written into `out` (cleared first): invalid → empty,
// nullptr → null, bool → VT_BOOL, int kinds within 32 bits → VT_I4,
// other integers → VT_I8, floating point → VT_R8, strings and anything
// else convertible to text → VT_BSTR, the rest → empty.
void QVariantToVariant(const QVariant& value, VARIANT* out);

}  // namespace tabulon::com
