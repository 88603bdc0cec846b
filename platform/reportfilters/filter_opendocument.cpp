// The OpenDocument writers, zipped by libzip: ODS (a spreadsheet of the
// pages' text placed as the CSV filter places it, rows of all pages one
// after another) and ODT (text: a table a page, a page break before each
// page after the first). Every value is text; empty cells stay empty.
// The package: "mimetype" first and stored, META-INF/manifest.xml,
// content.xml, styles.xml.
#include "platform/report/qr_text_grid.h"
#include "platform/reportfilters/filter_support.h"

namespace tabulon::reportfilters::internal {
namespace {

// Appended straight after a root element's name by ContentStart and Styles. The leading space
// separates the attributes from that name, and the code appending them supplies the closing ">".
constexpr char kNamespaces[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " office:version=\"1.2\"";

// A paragraph of `text`: runs of spaces past the first, leading spaces,
// tabs and line breaks as their elements (a paragraph collapses them).
QString Paragraph(const QString& text) {
  QString out = QStringLiteral("<text:p>");
  // Escaping comes first so that the markup added below is not itself escaped. It also leaves no
  // raw ">" in the text, which the test on out.back() relies on.
  const QString escaped = XmlEscape(text);
  qsizetype i = 0;
  while (i < escaped.size()) {
    const QChar c = escaped.at(i);
    if (c == QLatin1Char(' ')) {
      qsizetype run = 1;
      while (i + run < escaped.size() && escaped.at(i + run) == QLatin1Char(' ')) ++run;
      qsizetype spaces = run;
      // A ">" at the end of `out` can only belong to a tag, so this run opens the paragraph or
      // follows a tab or line break, and all of it goes into the element. Otherwise the first
      // space stays literal: "a   b" has a run of 3 and gives "a", one space, an element with
      // count 2, then "b".
      if (i > 0 && out.back() != QLatin1Char('>')) {
        out += QLatin1Char(' ');
        --spaces;
      }
      if (spaces == 1) {
        out += QLatin1String("<text:s/>");
      } else if (spaces > 1) {
        out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(spaces);
      }
      i += run;
      continue;
    }
    if (c == QLatin1Char('\t')) {
      out += QLatin1String("<text:tab/>");
    } else if (c == QLatin1Char('\n')) {
      // "\r\n" yields a single break, because the "\r" is dropped by the branch below.
      out += QLatin1String("<text:line-break/>");
    } else if (c != QLatin1Char('\r')) {
      out += c;
    }
    ++i;
  }
  out += QLatin1String("</text:p>");
  return out;
}

// Cells missing from a short row count as empty, and cells past `columns` are not written. With 5
// columns and the cells "A", "", "", "B" the row becomes A, an empty cell repeated twice, B and
// one single empty cell.
void AppendRow(QString& xml, const report::TQRTextGridRow& row, int columns) {
  xml += QLatin1String("<table:table-row>");
  int empty = 0;
  const auto flush_empty = [&] {
    if (empty == 1) xml += QLatin1String("<table:table-cell/>");
    if (empty > 1) xml += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>").arg(empty);
    empty = 0;
  };
  for (int c = 0; c < columns; ++c) {
    const size_t index = static_cast<size_t>(c);
    if (index >= row.Cells.size() || row.Cells[index].isEmpty()) {
      ++empty;
      continue;
    }
    // The pending empty cells must go out before the text cell, or the text would shift left into
    // their columns.
    flush_empty();
    xml += QLatin1String("<table:table-cell office:value-type=\"string\">");
    xml += Paragraph(row.Cells[index]);
    xml += QLatin1String("</table:table-cell>");
  }
  // Trailing empty cells have no text cell after them to flush them; with this call the row spans
  // exactly `columns` columns.
  flush_empty();
  xml += QLatin1String("</table:table-row>\n");
}

// The paths listed here must match the entry names that WritePackage adds, and `media_type` is the
// same string it stores as "mimetype".
QByteArray Manifest(const char* media_type) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
             "manifest:version=\"1.2\">\n"
             " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"%1\"/>\n"
             " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
             " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
             "</manifest:manifest>\n")
      .arg(QLatin1String(media_type))
      .toUtf8();
}

// The sections can stay empty because the page break styles of the text document are declared in
// its content.xml.
QByteArray Styles() {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
          QLatin1String(kNamespaces) +
          QLatin1String(
              "><office:styles/><office:automatic-styles/><office:master-styles/></office:document-styles>\n"))
      .toUtf8();
}

// The archive is built at `temp_name`; `target` serves only to name the file in error messages.
void WritePackage(const QString& temp_name, const QString& target, const char* media_type, const QString& content) {
  // Nothing is written until Close. If an Add throws before that, the destructor discards the
  // archive.
  ZipPackage package(temp_name, target);
  package.Add(QStringLiteral("mimetype"), QByteArray(media_type), ZipPackage::EntryOptions{true});
  package.Add(QStringLiteral("META-INF/manifest.xml"), Manifest(media_type));
  package.Add(QStringLiteral("content.xml"), content.toUtf8());
  package.Add(QStringLiteral("styles.xml"), Styles());
  package.Close();
}

// Leaves the office:document-content element open; each WriteFile appends its body and the closing
// tag.
QString ContentStart() {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content") +
         QLatin1String(kNamespaces) + QLatin1Char('>');
}

class OdsFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const report::TQRTextGrid grid = report::TQRTextGrid::Build(pages);
    // A repeat count must be positive, so a grid without columns is still written with one.
    const int columns = std::max(grid.ColumnCount, 1);
    QString xml = ContentStart();
    xml += QStringLiteral(
               "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">"
               "<table:table-column table:number-columns-repeated=\"%1\"/>\n")
               .arg(columns);
    bool any = false;
    for (const report::TQRTextGridPage& page : grid.Pages) {
      for (const report::TQRTextGridRow& row : page.Rows) {
        AppendRow(xml, row, columns);
        any = true;
      }
    }
    // A table needs at least one row. The row passed here has no cells, so AppendRow writes it as
    // empty cells across all columns.
    if (!any) AppendRow(xml, report::TQRTextGridRow{}, columns);
    xml += QLatin1String("</table:table></office:spreadsheet></office:body></office:document-content>\n");
    WritePackage(temp_name, FileName(), "application/vnd.oasis.opendocument.spreadsheet", xml);
  }
};

class OdtFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const report::TQRTextGrid grid = report::TQRTextGrid::Build(pages);
    const int columns = std::max(grid.ColumnCount, 1);
    QString xml = ContentStart();
    // Two styles are needed because a page begins either with a table or, when it has no rows,
    // with a paragraph, and each family carries the break in its own properties element.
    xml += QLatin1String(
        "<office:automatic-styles>"
        "<style:style style:name=\"Page\" style:family=\"table\"><style:table-properties fo:break-before=\"page\"/>"
        "</style:style>"
        "<style:style style:name=\"PageText\" style:family=\"paragraph\"><style:paragraph-properties "
        "fo:break-before=\"page\"/></style:style>"
        "</office:automatic-styles>\n<office:body><office:text>\n");
    for (size_t p = 0; p < grid.Pages.size(); ++p) {
      const report::TQRTextGridPage& page = grid.Pages[p];
      if (page.Rows.empty()) {
        // A page without text still starts a page of its own.
        xml += p == 0 ? QStringLiteral("<text:p/>\n") : QStringLiteral("<text:p text:style-name=\"PageText\"/>\n");
        continue;
      }
      // The number is the page's position, so names are unique but may skip: if the second of
      // three pages has no rows, the tables are Page1 and Page3.
      xml += QStringLiteral("<table:table table:name=\"Page%1\"").arg(p + 1);
      if (p > 0) xml += QLatin1String(" table:style-name=\"Page\"");
      // The column count is that of the whole grid, not of this page, and matches the width
      // AppendRow gives each row.
      xml += QStringLiteral("><table:table-column table:number-columns-repeated=\"%1\"/>\n").arg(columns);
      for (const report::TQRTextGridRow& row : page.Rows) AppendRow(xml, row, columns);
      xml += QLatin1String("</table:table>\n");
    }
    xml += QLatin1String("</office:text></office:body></office:document-content>\n");
    WritePackage(temp_name, FileName(), "application/vnd.oasis.opendocument.text", xml);
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeOdsFilter(const QString& file_name) {
  return std::make_unique<OdsFilter>(file_name);
}

std::unique_ptr<report::TQRPagesFilter> MakeOdtFilter(const QString& file_name) {
  return std::make_unique<OdtFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
