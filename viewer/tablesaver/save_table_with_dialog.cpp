// The save dialog of the table saver, the stored choice per grid and the
// run of the column picker with the export as its accept handler.
#include "viewer/tablesaver/save_table_with_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <memory>

#include "platform/db/data_set.h"
#include "platform/db/data_source.h"
#include "platform/dbctrls/db_grid.h"
#include "platform/rtl/ini_file.h"
#include "platform/vcl/application.h"
#include "platform/vcl/file_dialog.h"
#include "services/core/user_texts.h"
#include "services/gui/message_form.h"
#include "viewer/columns/column_sets.h"
#include "viewer/columns/save_table_get_columns_form.h"
#include "viewer/tablesaver/grid_id.h"
#include "viewer/tablesaver/table_export.h"

namespace tabulon::viewer {
namespace {

// Asks for a target file and format, remembers that choice per grid, and hands the export to the
// column picker. The save dialog's filter index carries the format: it is stored with the file
// name and then turned into the picker's driver flags. The dataset, grid and file name are checked
// only after the choice is stored. The picker then runs with the export as its accept handler and
// is shown again for as long as the export asks for it.
constexpr int kTextTableNotOpen = 64500;  // "Таблица не открыта."
constexpr int kTextNoGrid = 64503;        // "Не определена сетка."
constexpr int kTextNoTarget = 64506;      // "Не указано, где сохранять таблицу!"

const QString kSection = QStringLiteral("TableSaverDirs");

// The flags the filter entries set.
enum : int { kEntryFoxPro = 4, kEntryNativeDbf = 5, kEntryTxtBde = 7, kEntryXlsOle = 9 };

// A grid decides alone: source.dataset is used only when no grid is given, even if the grid turns
// out to have no dataset.
db::TDataSet* DataSetOf(const TSaveSource& source) {
  if (source.grid == nullptr) return source.dataset;
  db::TDataSource* data_source = source.grid->DataSource();
  return data_source != nullptr ? data_source->DataSet() : nullptr;
}

// Runs the picker until the export is written or the picker cancelled.
void RunPicker(TSaveTableGetColumnsForm& picker, const TSaveTableOptions& options) {
  bool show_again = false;
  // The handler writes to a local of this function, so the picker must not accept again after
  // RunPicker returns.
  picker.OnAccept = [&show_again](TSaveTableGetColumnsForm& form) {
    show_again = ExportPickerTable(form) == TExportOutcome::kShowAgain;
  };
  QCoreApplication::processEvents();
  if (options.with_dialog) {
    show_again = true;
  } else {
    // Without the dialog the picker is not shown at first: its show handler is called by hand to
    // prepare it, then its OK handler is run as if clicked.
    picker.FormShow();
    picker.BitBtnOkClick();
  }
  while (show_again) {
    // Cleared before each showing, so that a cancelled picker, which sets nothing, ends the loop.
    // Only an export that returns kShowAgain brings the picker back.
    show_again = false;
    (void)picker.ShowModal();
  }
}

}  // namespace

QString TableSaverFilter() {
  // The order is part of the stored settings and of the kEntry constants, which count from 1: the
  // FoxPro entry is the fourth, the OLE Excel entry the ninth. Inserting or moving an entry means
  // updating the constants, and changes what already stored indexes select.
  static const char16_t* const kEntries[][2] = {
      {u"Все форматы (*.*)", u"*.*"},
      {u"Файл Paradox -BDE (.db)", u"*.db"},
      {u"Файл DBase -BDE (.dbf)", u"*.dbf"},
      {u"Файл FoxPro -BDE (.dbf)", u"*.dbf"},
      {u"Файл DBF -встроенный драйвер TDBF (.dbf)", u"*.dbf"},
      {u"Текстовый файл-таблица (.txt)", u"*.txt"},
      {u"Текстовый файл-таблица -BDE-драйвер (.txt)", u"*.txt"},
      {u"Файл Excel -встроенный драйвер (.xls,.xlsx)", u"*.xls;*.xlsx"},
      {u"Файл Excel -OLE(с помощью самого MS Excel) (.xls,*.xlsx)", u"*.xls;*.xlsx"},
      {u"Файл MS Word (-OLE (с помощью MS Word) (.doc)", u"*.doc"},
      {u"Файл CSV (.csv)", u"*.csv"},
      {u"Файл XML -драйвер TClientDataset (.xml)", u"*.xml"},
      {u"Файл TClientDataset (.cds)", u"*.cds"},
  };
  QStringList parts;
  for (const auto& entry : kEntries) {
    // Caption and pattern alternate, giving "caption|pattern|caption|pattern" with no bar at the
    // end.
    parts.push_back(QString::fromUtf16(entry[0]));
    parts.push_back(QString::fromUtf16(entry[1]));
  }
  return parts.join(QLatin1Char('|'));
}

void SaveTableWithDialog(const TSaveSource& source, const QString& grid_id, const QString& file_name,
                         const TSaveTableOptions& options) {
  db::TDataSet* dataset = DataSetOf(source);
  const QString id = grid_id.isEmpty() ? TableSaverGridId(source.grid, TGridIdUse::kFile) : grid_id;
  // For the id "TMainForm.Grid1" the keys are "TMainForm.Grid1.filter" and "TMainForm.Grid1.dir".
  const QString filter_key = id + QStringLiteral(".filter");
  const QString dir_key = id + QStringLiteral(".dir");

  vcl::TSaveDialog dialog;
  dialog.Filter = TableSaverFilter();
  dialog.DefaultExt = QStringLiteral("DBF");
  dialog.SetOptions({.overwrite_prompt = true});
  {
    const vcl::TIniFile ini(TableSaverSettingsFile());
    dialog.FilterIndex = ini.ReadInteger(kSection, filter_key, 1);
    // Despite its key, this entry holds the full file name; the folder is cut from it below.
    dialog.FileName = ini.ReadString(kSection, dir_key, QString());
  }
  if (!dialog.FileName.isEmpty()) dialog.InitialDir = QFileInfo(dialog.FileName).path();

  RenameOldSaverFiles();
  const QString saver_file = DefaultColumnSetFile(id);
  // Creates the column set's folder even if the save dialog is cancelled afterwards.
  QDir().mkpath(QFileInfo(saver_file).path());

  if (!file_name.isEmpty()) dialog.FileName = file_name;
  // The dialog is skipped only when the caller turned it off and also gave a file name. A cancel
  // returns before the stored choice is overwritten.
  if ((options.with_dialog || file_name.isEmpty()) && !dialog.Execute()) return;

  {
    vcl::TIniFile ini(TableSaverSettingsFile());
    // Written ahead of the checks below, so the choice is remembered even when the export is then
    // refused.
    ini.WriteInteger(kSection, filter_key, dialog.FilterIndex);
    ini.WriteString(kSection, dir_key, dialog.FileName);
  }
  const int entry = dialog.FilterIndex;

  const QString caption = QStringLiteral("!");
  if (dataset == nullptr || !dataset->Active()) {
    services::ShowInfoMessage(services::LoadUserText(kTextTableNotOpen), caption);
    return;
  }
  // Reached by a source that has only an open dataset: the picker run needs a grid.
  if (source.grid == nullptr) {
    services::ShowInfoMessage(services::LoadUserText(kTextNoGrid), caption);
    return;
  }
  if (dialog.FileName.trimmed().isEmpty()) {
    services::ShowInfoMessage(services::LoadUserText(kTextNoTarget), caption);
    return;
  }

  const std::unique_ptr<TSaveTableGetColumnsForm> picker =
      std::make_unique<TSaveTableGetColumnsForm>(vcl::Application());
  // At most one of the four flags is set; for the other entries, such as 6 (plain text), all stay
  // false.
  picker->UseFoxPro = entry == kEntryFoxPro;
  picker->UseNativeDBF = entry == kEntryNativeDbf;
  picker->UseTXTBDE = entry == kEntryTxtBde;
  picker->UseXLSOle = entry == kEntryXlsOle;
  picker->Grid = source.grid;
  picker->SaverFileName = saver_file;
  picker->ThData = dataset;
  picker->Table.TableName = dialog.FileName;
  // A run without the dialog starts with the result viewer switched off.
  if (!options.with_dialog) picker->CheckShowResult()->setChecked(false);
  RunPicker(*picker, options);
}

}  // namespace tabulon::viewer
