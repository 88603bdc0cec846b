// The export of the column picker's "Принять": writes the chosen columns of
// the picker's dataset to its target file in the format its extension and
// flags select (a dBase table through the dBase pack, a Paradox, dBase,
// FoxPro or text table through the picker's Table, the own tab or CSV
// text, an Excel workbook, a Word document, a data-packet file), stores
// the default column set on success and shows the result when asked.
//
// Test seam: the writers are called through an installable set. GUI thread
// only.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "viewer/export/excel_export.h"
#include "viewer/export/save_table.h"
#include "viewer/export/table_writers.h"
#include "viewer/export/word_export.h"

namespace tabulon::viewer {

class TSaveTableGetColumnsForm;

// The writers the export and the clipboard copy call; the defaults are the
// export library's.
struct TExportWriters {
  std::function<void(const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                     const TDbfWriteOptions& options, TWriteProgress* progress)>
      dbf_pack;
  std::function<void(const QString& file_name, db::TDataSet& source, const vcl::TStringList* columns,
                     const TTextWriteOptions& options, TWriteProgress* progress)>
      text_file;
  std::function<QString(db::TDataSet& source, const vcl::TStringList* columns, const TTextWriteOptions& options,
                        TWriteProgress* progress)>
      text_string;
  std::function<void(const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                     TWriteProgress* progress)>
      client_data_set;
  std::function<void(db::TTable& table, const QString& file_name, db::TDataSet& source,
                     std::vector<TChosenColumn>& columns, const TBdeWriteOptions& options, TWriteProgress* progress)>
      bde;
  std::function<void(const QString& file_name, db::TDataSet& source, const vcl::TStringList* columns,
                     TWriteProgress* progress, const TExcelExportOptions& options)>
      excel;
  std::function<void(const QString& file_name, db::TDataSet& source, const std::vector<TChosenColumn>& columns,
                     TWriteProgress* progress, const TWordExportOptions& options)>
      word;
};
// The export library's writers.
[[nodiscard]] TExportWriters DefaultExportWriters();
// Installs the writers (an empty member: the default one); returns the
// previous set.
TExportWriters SetExportWriters(TExportWriters writers);
[[nodiscard]] const TExportWriters& ExportWriters();

enum class TExportOutcome : uint8_t {
  kWritten,    // written; the picker is closed with OK
  kShowAgain,  // an error was shown; the picker is hidden and is to be shown again
};

// Runs the export of `picker` (its accept handler). The picker's dataset
// gets its controls back and the wait window is gone on every path.
[[nodiscard]] TExportOutcome ExportPickerTable(TSaveTableGetColumnsForm& picker);

}  // namespace tabulon::viewer
