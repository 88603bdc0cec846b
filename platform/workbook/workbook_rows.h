// A worksheet's rows read one at a time: a row's cells with their text,
// formula and style, and the shared strings the cells may point at.
// Internal to the workbook library; plain values, read on one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/workbook/workbook_formula.h"

namespace tabulon::workbook {

// The element's name without its namespace prefix.
[[nodiscard]] QStringView LocalName(const QXmlStreamReader& xml);
// The attributes but those named.
[[nodiscard]] QXmlStreamAttributes Without(const QXmlStreamAttributes& attributes,
                                           std::initializer_list<QStringView> names);

// A tag resolved against the values and the band's table.
struct TTextPiece {
  QString literal;
  const QVariant* value = nullptr;  // a value tag
  int field = -1;                   // a field of the band's table
};

struct TCellTemplate {
  int64_t col = 0;
  QString col_name;                 // its letters, named once for every copy of the row
  QXmlStreamAttributes attributes;  // without r and t
  QString type;
  QString value;
  bool has_inline = false;
  QString inline_text;
  bool has_formula = false;
  QXmlStreamAttributes formula_attributes;
  QString formula_text;
  // Filled in when the row is prepared.
  std::optional<TCompiledFormula> formula;
  std::vector<TTextPiece> pieces;  // a text with tags
  bool whole_tag = false;
  std::optional<TCellRef> array_first;  // an array formula's range
  std::optional<TCellRef> array_last;
};

struct TRowTemplate {
  int64_t row = 0;
  QXmlStreamAttributes attributes;  // without r
  std::vector<TCellTemplate> cells;
};

// The text a cell shows when it is a string cell of the template.
[[nodiscard]] std::optional<QString> CellText(const TCellTemplate& cell, const std::vector<QString>& shared_strings);
// Reads the <row> element the reader is on, whole; `last_row` gives rows
// without a number theirs.
[[nodiscard]] TRowTemplate ReadRow(QXmlStreamReader& xml, int64_t* last_row);
// The strings of a shared-strings part, in order (rich runs joined,
// phonetic runs left out).
[[nodiscard]] std::vector<QString> ReadSharedStrings(const QByteArray& part, const QString& template_file,
                                                     const QByteArray& part_name);

}  // namespace tabulon::workbook
