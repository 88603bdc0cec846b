// The ".xlsx" writer of TXlsFile: the package's parts written by us into a
// ZIP archive over zlib. The sheet's XML goes into the deflate stream in
// large buffers as the rows are walked, so memory does not grow with the
// rows; numbers are written as the shortest text that reads back to the
// same double, strings inline.
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "platform/xls/sheet_writers.h"
#include "platform/xls/xls_file.h"
#include "platform/xls/xlsx_text.h"
#include "platform/xls/zip_writer.h"

namespace tabulon::xls {
namespace {

constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr size_t kFlushBytes = size_t{1} << 20;

void AppendInt(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendDouble(std::string& out, double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The column's letters ("A", "Z", "AA", ...) of a 1-based column.
std::string ColumnName(int col) {
  std::string name;
  for (; col > 0; col = (col - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
  return name;
}

// A width in characters of the default font as the file stores it: the
// characters' pixels (7 a digit) plus the 5-pixel cell margin, in 1/256
// characters.
double StoredWidth(double chars) { return std::trunc((chars * 7 + 5) / 7 * 256) / 256; }

void AddPart(TZipWriter& zip, std::string_view name, const std::string& text) {
  zip.BeginEntry(name);
  zip.Write(text);
}

std::string ContentTypes() {
  std::string x(kXmlHead);
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
       "<Override PartName=\"/docProps/core.xml\" "
       "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
       "<Override PartName=\"/docProps/app.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
       "</Types>";
  return x;
}

std::string PackageRels() {
  std::string x(kXmlHead);
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/>"
       "<Relationship Id=\"rId2\" "
       "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
       "Target=\"docProps/core.xml\"/>"
       "<Relationship Id=\"rId3\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
       "Target=\"docProps/app.xml\"/>"
       "</Relationships>";
  return x;
}

std::string AppProperties() {
  std::string x(kXmlHead);
  x += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
       "<Application>Tabulon</Application></Properties>";
  return x;
}

std::string CoreProperties() {
  std::string x(kXmlHead);
  x += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>";
  return x;
}

std::string Workbook() {
  std::string x(kXmlHead);
  x += "<workbook xmlns=\"";
  x += kMainNs;
  x += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<bookViews><workbookView/></bookViews>"
       "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  return x;
}

std::string WorkbookRels() {
  std::string x(kXmlHead);
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/>"
       "</Relationships>";
  return x;
}

// The index of `value` in `list`, added when missing.
template <typename T>
int IndexOf(std::vector<T>& list, const T& value) {
  const auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) return static_cast<int>(it - list.begin());
  list.push_back(value);
  return static_cast<int>(list.size()) - 1;
}

// The style sheet: one cell format (xf) per model format, in its order, so
// a model format's index is its style index; then a twin of format 0 (see
// BlankStyle).
std::string Styles(const TXlsFile& sheet) {
  std::vector<QString> number_formats;  // custom ones, numbered from 164
  std::vector<TXlsFont> fonts;
  std::string xfs;
  std::vector<TCellFormat> formats = sheet.Formats();
  formats.push_back(formats.front());
  for (size_t i = 0; i < formats.size(); ++i) {
    const TCellFormat& format = formats[i];
    const int number = format.number_format.isEmpty() ? 0 : 164 + IndexOf(number_formats, format.number_format);
    // The twin has a copy of the default font of its own, so that its
    // style is not all zeros.
    const bool twin = i + 1 == formats.size();
    if (twin) fonts.push_back(format.font);
    const int font = twin ? static_cast<int>(fonts.size()) - 1 : IndexOf(fonts, format.font);
    const bool shrink = format.shrink_to_fit || sheet.ShrinkToFitAll();
    xfs += "<xf numFmtId=\"";
    AppendInt(xfs, number);
    xfs += "\" fontId=\"";
    AppendInt(xfs, font);
    xfs += "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
    if (number != 0) xfs += " applyNumberFormat=\"1\"";
    if (font != 0) xfs += " applyFont=\"1\"";
    xfs += shrink ? " applyAlignment=\"1\"><alignment shrinkToFit=\"1\"/></xf>" : "/>";
  }
  std::string x(kXmlHead);
  x += "<styleSheet xmlns=\"";
  x += kMainNs;
  x += "\">";
  if (!number_formats.empty()) {
    x += "<numFmts count=\"";
    AppendInt(x, static_cast<long long>(number_formats.size()));
    x += "\">";
    for (size_t i = 0; i < number_formats.size(); ++i) {
      x += "<numFmt numFmtId=\"";
      AppendInt(x, 164 + static_cast<long long>(i));
      x += "\" formatCode=\"";
      AppendXmlText(x, number_formats[i], TXmlTextKind::Attribute);
      x += "\"/>";
    }
    x += "</numFmts>";
  }
  x += "<fonts count=\"";
  AppendInt(x, static_cast<long long>(fonts.size()));
  x += "\">";
  for (const TXlsFont& font : fonts) {
    x += "<font>";
    if (font.bold) x += "<b/>";
    if (font.italic) x += "<i/>";
    if (font.underline) x += "<u/>";
    x += "<sz val=\"";
    AppendDouble(x, font.size);
    x += "\"/><name val=\"";
    AppendXmlText(x, font.name, TXmlTextKind::Attribute);
    x += "\"/></font>";
  }
  x += "</fonts>"
       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
       "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
       "<cellXfs count=\"";
  AppendInt(x, static_cast<long long>(formats.size()));
  x += "\">";
  x += xfs;
  x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
       "</styleSheet>";
  return x;
}

// The worksheet's part up to its rows: the used range, the frozen pane,
// the columns' widths and formats.
std::string SheetHead(const TXlsFile& sheet, const std::vector<std::string>& names,
                      const std::vector<int>& column_formats) {
  std::string x(kXmlHead);
  x += "<worksheet xmlns=\"";
  x += kMainNs;
  x += "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"A1";
  if (sheet.RowCount() > 0 && sheet.ColCount() > 0 && (sheet.RowCount() > 1 || sheet.ColCount() > 1)) {
    x += ":";
    x += names[static_cast<size_t>(sheet.ColCount())];
    AppendInt(x, sheet.RowCount());
  }
  x += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"";
  const int rows_frozen = std::max(sheet.FrozenRow(), 1) - 1;
  const int cols_frozen = std::max(sheet.FrozenCol(), 1) - 1;
  if (rows_frozen > 0 || cols_frozen > 0) {
    const char* pane = rows_frozen > 0 ? (cols_frozen > 0 ? "bottomRight" : "bottomLeft") : "topRight";
    x += "><pane";
    if (cols_frozen > 0) {
      x += " xSplit=\"";
      AppendInt(x, cols_frozen);
      x += "\"";
    }
    if (rows_frozen > 0) {
      x += " ySplit=\"";
      AppendInt(x, rows_frozen);
      x += "\"";
    }
    x += " topLeftCell=\"";
    x += ColumnName(cols_frozen + 1);
    AppendInt(x, rows_frozen + 1);
    x += "\" activePane=\"";
    x += pane;
    x += "\" state=\"frozen\"/><selection pane=\"";
    x += pane;
    x += "\"/></sheetView>";
  } else {
    x += "/>";
  }
  x += "</sheetViews>";
  std::string cols;
  for (int c = 1; c <= sheet.ColCount(); ++c) {
    const double width = sheet.ColWidth(c);
    const int format = column_formats[static_cast<size_t>(c)];
    if (width <= 0 && format == 0) continue;
    cols += "<col min=\"";
    AppendInt(cols, c);
    cols += "\" max=\"";
    AppendInt(cols, c);
    cols += "\" width=\"";
    // A column with a format but no width of its own keeps the default
    // width (8.43 characters).
    AppendDouble(cols, StoredWidth(width > 0 ? width : 8.43));
    if (width > 0) cols += "\" customWidth=\"1";
    if (format != 0) {
      cols += "\" style=\"";
      AppendInt(cols, format);
    }
    cols += "\"/>";
  }
  if (!cols.empty()) x += "<cols>" + cols + "</cols>";
  x += "<sheetData>";
  return x;
}

// The style of a blank cell written in format 0 (under a column of another
// format): the twin of format 0 after the model's formats, since readers
// drop a blank cell whose style is the default's ids as if it were not
// there.
int BlankStyle(const TXlsFile& sheet) { return static_cast<int>(sheet.Formats().size()); }

// Writes the sheet part: its head, then the rows as ForEachRow gives them,
// the text gathered in a buffer that goes to the compressor when large.
void WriteSheet(TZipWriter& zip, const TXlsFile& sheet) {
  const int cols = sheet.ColCount();
  std::vector<std::string> names(static_cast<size_t>(cols) + 1);
  std::vector<int> column_formats(static_cast<size_t>(cols) + 1, 0);
  for (int c = 1; c <= cols; ++c) {
    names[static_cast<size_t>(c)] = ColumnName(c);
    column_formats[static_cast<size_t>(c)] = std::max(sheet.ColFormat(c), 0);
  }
  zip.BeginEntry("xl/worksheets/sheet1.xml", TZipEntryOptions{.may_be_large = true});
  std::string out = SheetHead(sheet, names, column_formats);
  out.reserve(kFlushBytes + (size_t{1} << 18));
  const int blank_style = BlankStyle(sheet);
  char row_digits[16];
  sheet.ForEachRow([&](int row, const std::vector<TCell>& cells) {
    const std::string_view row_text(row_digits, std::to_chars(row_digits, row_digits + sizeof row_digits, row).ptr);
    const size_t row_start = out.size();
    out += "<row r=\"";
    out += row_text;
    out += "\">";
    const size_t cells_start = out.size();
    for (size_t c = 0; c < cells.size(); ++c) {
      const TCell& cell = cells[c];
      if (cell.kind == TCell::Kind::Empty && cell.format == column_formats[c + 1]) continue;
      out += "<c r=\"";
      out += names[c + 1];
      out += row_text;
      if (cell.format != 0 || cell.kind == TCell::Kind::Empty) {
        out += "\" s=\"";
        AppendInt(out, cell.format != 0 ? cell.format : blank_style);
      }
      switch (cell.kind) {
        case TCell::Kind::Empty: out += "\"/>"; break;
        case TCell::Kind::Number:
          if (std::isfinite(cell.number)) {
            out += "\"><v>";
            AppendDouble(out, cell.number);
            out += "</v></c>";
          } else {
            out += "\" t=\"e\"><v>#NUM!</v></c>";
          }
          break;
        case TCell::Kind::Text:
          out += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
          AppendXmlText(out, CutCellText(cell.text), TXmlTextKind::Element);
          out += "</t></is></c>";
          break;
      }
    }
    if (out.size() == cells_start) {
      out.resize(row_start);  // nothing to write in this row
    } else {
      out += "</row>";
    }
    if (out.size() >= kFlushBytes) {
      zip.Write(out);
      out.clear();
    }
  });
  out +=
      "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";
  zip.Write(out);
}

// Writes the package to `path` (an existing file, replaced).
void WriteBook(const TXlsFile& sheet, const QString& path, const QString& file_name) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(file_name, file.errorString()));
  try {
    TZipWriter zip(file);
    AddPart(zip, "[Content_Types].xml", ContentTypes());
    AddPart(zip, "_rels/.rels", PackageRels());
    AddPart(zip, "docProps/app.xml", AppProperties());
    AddPart(zip, "docProps/core.xml", CoreProperties());
    AddPart(zip, "xl/workbook.xml", Workbook());
    AddPart(zip, "xl/_rels/workbook.xml.rels", WorkbookRels());
    AddPart(zip, "xl/styles.xml", Styles(sheet));
    WriteSheet(zip, sheet);
    zip.Finish();
    if (!file.flush()) throw TZipError(file.errorString().toStdString());
  } catch (const TZipError& error) {
    throw vcl::EFileError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(file_name, QString::fromStdString(error.what())));
  }
  file.close();
}

}  // namespace

void WriteXlsxFile(const TXlsFile& book, const QString& file_name) {
  const QString written = vcl::CreateFileBeside(file_name);
  try {
    WriteBook(book, written, file_name);
    const vcl::TPreparedReplacement replacement = vcl::PrepareReplacement(written, file_name);
    vcl::CommitReplacement(replacement, file_name);
  } catch (...) {
    QFile::remove(written);
    throw;
  }
}

}  // namespace tabulon::xls
