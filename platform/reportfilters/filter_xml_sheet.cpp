// The XML writer: the pages' text placed as the CSV filter places it
// (TQRTextGrid), as one worksheet of an XML spreadsheet (the 2003 form:
// Workbook/Worksheet/Table/Row/Cell/Data, every value a "String"), UTF-8.
// Empty cells are skipped with ss:Index on the next cell.
#include "platform/report/qr_text_grid.h"
#include "platform/reportfilters/filter_support.h"

namespace tabulon::reportfilters::internal {
namespace {

class XmlSheetFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const report::TQRTextGrid grid = report::TQRTextGrid::Build(pages);
    QString xml;
    xml += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        "<Worksheet ss:Name=\"Sheet1\">\n<Table>\n");
    for (const report::TQRTextGridPage& page : grid.Pages) {
      for (const report::TQRTextGridRow& row : page.Rows) {
        xml += QLatin1String("<Row>");
        bool skipped = false;
        for (size_t c = 0; c < row.Cells.size(); ++c) {
          if (row.Cells[c].isEmpty()) {
            skipped = true;
            continue;
          }
          xml += QLatin1String("<Cell");
          if (skipped) xml += QStringLiteral(" ss:Index=\"%1\"").arg(c + 1);
          skipped = false;
          xml += QLatin1String("><Data ss:Type=\"String\">");
          xml += XmlEscape(row.Cells[c]).replace(QLatin1Char('\n'), QLatin1String("&#10;"));
          xml += QLatin1String("</Data></Cell>");
        }
        xml += QLatin1String("</Row>\n");
      }
    }
    xml += QLatin1String("</Table>\n</Worksheet>\n</Workbook>\n");
    report::filters::WriteFilterFile(temp_name, FileName(), xml.toUtf8());
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeXmlSheetFilter(const QString& file_name) {
  return std::make_unique<XmlSheetFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
