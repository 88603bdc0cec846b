// Reading a worksheet's rows: cells with their text (shared, inline or
// rich), formulas and values; rows and cells without numbers numbered
// after the ones before them.
#include "platform/workbook/workbook_rows.h"

#include "platform/workbook/workbook_package.h"
#include "platform/workbook/workbook_template.h"

namespace tabulon::workbook {

QStringView LocalName(const QXmlStreamReader& xml) {
  const QStringView name = xml.qualifiedName();
  const qsizetype colon = name.indexOf(u':');
  return colon < 0 ? name : name.mid(colon + 1);
}

QXmlStreamAttributes Without(const QXmlStreamAttributes& attributes, std::initializer_list<QStringView> names) {
  QXmlStreamAttributes kept;
  for (const QXmlStreamAttribute& attribute : attributes) {
    bool drop = false;
    for (QStringView name : names) drop = drop || attribute.qualifiedName() == name;
    if (!drop) kept.append(attribute);
  }
  return kept;
}

namespace {

QString ReadInlineText(QXmlStreamReader& xml) {
  // Inside <is>: the <t> of the string or of its rich runs, not of <rPh>.
  QString text;
  int depth = 1;
  int phonetic = 0;
  while (depth > 0 && !xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (LocalName(xml) == u"rPh") ++phonetic;
      if (LocalName(xml) == u"t") {
        const QString part = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        --depth;
        if (phonetic == 0) text += part;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
      if (LocalName(xml) == u"rPh") --phonetic;
    }
  }
  return text;
}

TCellTemplate ReadCell(QXmlStreamReader& xml, int64_t row, int64_t* last_col) {
  TCellTemplate cell;
  const QXmlStreamAttributes attributes = xml.attributes();
  const std::optional<TCellRef> ref = ParseCellRef(attributes.value(QLatin1StringView("r")));
  // A column out of order counts on from the cell before, as rows do.
  cell.col = ref && ref->row == row && ref->col > *last_col ? ref->col : *last_col + 1;
  cell.col_name = ColumnName(cell.col);
  *last_col = cell.col;
  cell.type = attributes.value(QLatin1StringView("t")).toString();
  cell.attributes = Without(attributes, {u"r", u"t"});
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) break;
    if (token != QXmlStreamReader::StartElement) continue;
    const QStringView name = LocalName(xml);
    if (name == u"f") {
      cell.has_formula = true;
      cell.formula_attributes = xml.attributes();
      cell.formula_text = xml.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (name == u"v") {
      cell.value = xml.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (name == u"is") {
      cell.has_inline = true;
      cell.inline_text = ReadInlineText(xml);
    } else {
      xml.skipCurrentElement();
    }
  }
  return cell;
}

}  // namespace

TRowTemplate ReadRow(QXmlStreamReader& xml, int64_t* last_row) {
  TRowTemplate row;
  const QXmlStreamAttributes attributes = xml.attributes();
  bool ok = false;
  const qlonglong number = attributes.value(QLatin1StringView("r")).toLongLong(&ok);
  // A number out of order or past any sheet's rows counts on from the row
  // before; the fill refuses a sheet that ends past its last row.
  row.row = ok && number > *last_row && number <= kMaxSheetRow ? number : *last_row + 1;
  *last_row = row.row;
  row.attributes = Without(attributes, {u"r"});
  int64_t last_col = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) break;
    if (token != QXmlStreamReader::StartElement) continue;
    // Cells past the sheet's last column are dropped: no sheet holds them,
    // and a row read into memory stays within the columns.
    if (LocalName(xml) == u"c" && last_col < kMaxColumn) {
      row.cells.push_back(ReadCell(xml, row.row, &last_col));
    } else {
      xml.skipCurrentElement();
    }
  }
  return row;
}

std::optional<QString> CellText(const TCellTemplate& cell, const std::vector<QString>& shared_strings) {
  if (cell.has_formula) return std::nullopt;
  if (cell.type == u"inlineStr" && cell.has_inline) return cell.inline_text;
  if (cell.type == u"s") {
    bool ok = false;
    const qulonglong index = cell.value.trimmed().toULongLong(&ok);
    if (ok && index < shared_strings.size()) return shared_strings[index];
  }
  return std::nullopt;
}

std::vector<QString> ReadSharedStrings(const QByteArray& part, const QString& template_file,
                                       const QByteArray& part_name) {
  std::vector<QString> strings;
  QXmlStreamReader xml(part);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || LocalName(xml) != u"si") continue;
    strings.push_back(ReadInlineText(xml));
  }
  if (xml.hasError()) throw EWorkbookError(DamagedPartMessage(template_file, part_name, xml.errorString()));
  return strings;
}

}  // namespace tabulon::workbook
