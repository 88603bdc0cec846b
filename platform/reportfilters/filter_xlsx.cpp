// The XLSX writer: the pages' text placed as the CSV filter places it
// (TQRTextGrid), every value as text, written by libxlsxwriter into one
// sheet whose rows are those of all pages one after another.
#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>

#include "platform/report/qr_text_grid.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {
namespace {

// Lays the text of all pages out as one grid, copies it cell by cell into a libxlsxwriter workbook
// and closes that to produce the file. The grid's size is checked against the sheet limits before
// a workbook exists, so those throws have nothing to release. The data goes to the temporary name,
// while messages name the target through FileName(). Column widths follow the longest text met and
// are capped by this constant.
constexpr double kMaxColumnWidth = 80;

class XlsxFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const report::TQRTextGrid grid = report::TQRTextGrid::Build(pages);
    size_t rows = 0;
    for (const report::TQRTextGridPage& page : grid.Pages) rows += page.Rows.size();
    if (rows > LXW_ROW_MAX) {
      throw vcl::Exception(QStringLiteral("The file \"%1\" cannot hold %2 rows: a sheet holds at most %3")
                               .arg(FileName(), QString::number(rows), QString::number(LXW_ROW_MAX)));
    }
    if (grid.ColumnCount > LXW_COL_MAX) {
      throw vcl::Exception(QStringLiteral("The file \"%1\" cannot hold %2 columns: a sheet holds at most %3")
                               .arg(FileName(), QString::number(grid.ColumnCount), QString::number(LXW_COL_MAX)));
    }
    lxw_workbook_options options{};
    // With constant_memory off the library holds the sheet in memory until workbook_close.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(temp_name).constData(), &options);
    if (book == nullptr) Fail(QStringLiteral("cannot start the workbook"));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    std::vector<double> widths(static_cast<size_t>(grid.ColumnCount), 0);
    lxw_row_t row_number = 0;
    for (const report::TQRTextGridPage& page : grid.Pages) {
      for (const report::TQRTextGridRow& row : page.Rows) {
        for (size_t c = 0; c < row.Cells.size(); ++c) {
          const QString& text = row.Cells[c];
          // An empty cell is not written, but c still counts it, so later cells of the row keep
          // their columns.
          if (text.isEmpty()) continue;
          const lxw_error error =
              worksheet_write_string(sheet, row_number, static_cast<lxw_col_t>(c), text.toUtf8().constData(), nullptr);
          if (error != LXW_NO_ERROR) {
            // Closing also frees the workbook, so it must come before the throw; its result is
            // dropped so that the first error is the one reported.
            workbook_close(book);
            Fail(QString::fromUtf8(lxw_strerror(error)));
          }
          if (c < widths.size()) widths[c] = std::max(widths[c], static_cast<double>(text.size()));
        }
        ++row_number;
      }
    }
    for (size_t c = 0; c < widths.size(); ++c) {
      if (widths[c] > 0) {
        // One character of margin is added before the cap: a longest text of 12 gives 13, one of
        // 200 gives 80. Columns without text keep the default width.
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::min(widths[c] + 1, kMaxColumnWidth), nullptr);
      }
    }
    // The file is really written here, so disk errors show up only now. The workbook is freed
    // either way and must not be used afterwards.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) Fail(QString::fromUtf8(lxw_strerror(closed)));
  }

 private:
  [[noreturn]] void Fail(const QString& reason) const {
    throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(FileName(), reason));
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeXlsxFilter(const QString& file_name) {
  return std::make_unique<XlsxFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
