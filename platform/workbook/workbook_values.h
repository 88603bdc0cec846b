// Values as cells: tags found in cell text, a value's cell form (a number,
// text, a truth value, a date as a serial number) and its text inside
// longer text. Internal to the workbook library; pure functions.
#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace tabulon::workbook {

// A tag "<#Name>" in a cell's text.
struct TTagSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  QString name;  // as written between "<#" and ">"
};
[[nodiscard]] std::vector<TTagSpan> FindTags(const QString& text);

enum class TCellKind { Empty, Number, Text, Bool, Error };
struct TCellValue {
  TCellKind kind = TCellKind::Empty;
  QString text;  // the <v> text, or the cell's text (escaped) for Text
};
// The cell a value fills: numbers (and dates as serial numbers since
// 1899-12-30) stay numbers; texts are escaped for the package.
[[nodiscard]] TCellValue ToCellValue(const QVariant& value);
// The value as part of a longer text (escaped for the package).
[[nodiscard]] QString ToCellText(const QVariant& value);
// Characters the package's XML cannot hold written as "_xHHHH_", and a
// literal "_xHHHH_" kept by escaping its underscore.
[[nodiscard]] QString EscapeCellText(const QString& text);

}  // namespace tabulon::workbook
