// The DBF writer: the pages' text placed as the CSV filter places it
// (TQRTextGrid), one record a row of all pages, written by the dBase
// writer as a dBase III table in code page 1251.
//
// Fields: one character field per grid column, named "F1", "F2", ... in
// column order (the grid has no headings of its own); each as wide as the
// column's longest value in bytes, at least 1 and at most 254 bytes; a
// longer value is cut at 254 bytes (at a character's end). A table holds
// at most 128 fields: more columns are refused with the limit named.
#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"
#include "platform/nls/code_page.h"
#include "platform/report/qr_text_grid.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {
namespace {

constexpr uint32_t kCodePage = 1251;
constexpr int kLevel = 3;

std::string Encode(const QString& text) {
  std::string bytes = nls::Utf16ToAnsi(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())),
      kCodePage);
  if (bytes.size() > static_cast<size_t>(dbf::kMaxCharLength)) bytes.resize(dbf::kMaxCharLength);
  return bytes;
}

class DbfFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const report::TQRTextGrid grid = report::TQRTextGrid::Build(pages);
    const int columns = std::max(grid.ColumnCount, 1);
    if (columns > dbf::MaxFields(kLevel)) {
      throw vcl::Exception(QStringLiteral("The table \"%1\" cannot hold %2 columns: a table holds at most %3 fields")
                               .arg(FileName(), QString::number(columns), QString::number(dbf::MaxFields(kLevel))));
    }
    // Cells in the table's code page, row by row, and the widths they need.
    std::vector<std::vector<std::string>> records;
    std::vector<int> widths(static_cast<size_t>(columns), 1);
    for (const report::TQRTextGridPage& page : grid.Pages) {
      for (const report::TQRTextGridRow& row : page.Rows) {
        std::vector<std::string> record(static_cast<size_t>(columns));
        for (size_t c = 0; c < row.Cells.size() && c < record.size(); ++c) {
          record[c] = Encode(row.Cells[c]);
          widths[c] = std::max(widths[c], static_cast<int>(record[c].size()));
        }
        records.push_back(std::move(record));
      }
    }
    std::vector<dbf::DbfNewField> fields;
    for (int c = 0; c < columns; ++c) {
      fields.push_back(
          dbf::DbfNewField{"F" + std::to_string(c + 1), dbf::kTypeChar, widths[static_cast<size_t>(c)], 0});
    }
    try {
      const std::string path = QFile::encodeName(temp_name).toStdString();
      dbf::DbfTableFile::Create(path, fields, dbf::DbfCreateOptions{kLevel, dbf::DriverOfCodePage(kCodePage)});
      std::unique_ptr<dbf::DbfTableFile> table = dbf::DbfTableFile::Open(path, dbf::DbfTableFile::OpenOptions{false});
      const dbf::DbfLayout& layout = table->Layout();
      std::vector<uint8_t> bytes(static_cast<size_t>(layout.record_length), ' ');
      for (const std::vector<std::string>& record : records) {
        std::fill(bytes.begin(), bytes.end(), static_cast<uint8_t>(' '));
        for (size_t c = 0; c < record.size(); ++c) {
          std::copy(record[c].begin(), record[c].end(), bytes.begin() + layout.fields[c].offset);
        }
        (void)table->AppendRecord(bytes.data());
      }
      table->Flush();
    } catch (const dbf::DbfError& e) {
      throw vcl::EFileError(
          QStringLiteral("Cannot write the table \"%1\": %2").arg(FileName(), QString::fromStdString(e.what())));
    }
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeDbfFilter(const QString& file_name) {
  return std::make_unique<DbfFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
