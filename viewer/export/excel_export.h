// SaveDataSetToExcel: a dataset, or a chosen list of its columns, to an
// Excel workbook, either through the spreadsheet model (xls::TXlsFile) or
// through the Excel automation facade (office::TExcelApplication). Both
// turn the data into tab-separated text first, import it, freeze the title
// row, make it bold, format the columns by field type and size them.
//
// The target is replaced only by a complete save. Errors are raised with
// the failed step's name at the end of their text. GUI thread only.
#pragma once

#include <QString>

#include <functional>

namespace tabulon::db {
class TDataSet;
}  // namespace tabulon::db
namespace tabulon::vcl {
class TStringList;
}  // namespace tabulon::vcl

namespace tabulon::viewer {

class TWriteProgress;

struct TExcelExportOptions {
  bool show_result = false;  // leave the result in front of the user
  bool skip_empty = false;   // passed to the text writer
  bool use_ole = false;      // the automation way instead of the spreadsheet model
};

// `columns`: entries "field=title" as the text writer reads them, or null for
// every field. `progress` may be null (the wait window's text and bar).
void SaveDataSetToExcel(const QString& file_name, db::TDataSet& data_set, const vcl::TStringList* columns,
                        TWriteProgress* progress, const TExcelExportOptions& options);

}  // namespace tabulon::viewer
