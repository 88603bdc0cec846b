// Masks of report elements in the framework's formats: number masks as the
// framework's float formatting reads them ("#,##0.00", sections by ";")
// for numbers, date-time masks ("dd.mm.yyyy hh:nn") for dates and times.
// Pure functions; thread-safe.
#pragma once

#include <QString>

#include "platform/report/qr_expr.h"

namespace tabulon::db {
class TField;
}

namespace tabulon::report {

// `result` as text: with an empty mask ResultText; numbers through the
// number mask, other kinds unchanged.
[[nodiscard]] QString FormatResult(const TQREvResult& result, const QString& mask);
// A field's value as text: its display text with an empty mask; numbers
// through the number mask, dates and times through the date-time mask;
// empty for a null value.
[[nodiscard]] QString FormatFieldValue(const db::TField& field, const QString& mask);

}  // namespace tabulon::report
