// The workbook filter: the pages' runs placed into rows and columns
// (TQRTextGrid) as the cells of one sheet of an ".xls" workbook (BIFF8).
// Every value stays text, as the page shows it; the rows of all pages
// follow one another; columns are as wide as their widest text.
#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_text_grid.h"
#include "platform/xls/xls_file.h"

namespace tabulon::report::filters {
namespace {

class TXlsFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    const TQRTextGrid grid = TQRTextGrid::Build(pages);
    xls::TXlsFile book;
    int sheet_row = 0;
    for (const TQRTextGridPage& page : grid.Pages) {
      for (const TQRTextGridRow& row : page.Rows) {
        ++sheet_row;
        for (size_t c = 0; c < row.Cells.size(); ++c) {
          if (row.Cells[c].isEmpty()) continue;
          book.SetCell(sheet_row, static_cast<int>(c) + 1, xls::TCell{xls::TCell::Kind::Text, 0, row.Cells[c], 0});
        }
      }
    }
    for (int c = 1; c <= book.ColCount(); ++c) book.AutofitCol(c, true, 1.0);
    book.Save(temp_name, xls::TXlsFileFormat::Biff8);
  }
};

}  // namespace

std::unique_ptr<TQRPagesFilter> MakeXlsFilter(const QString& file_name) {
  return std::make_unique<TXlsFilter>(file_name);
}

}  // namespace tabulon::report::filters
