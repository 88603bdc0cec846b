// The picker's export: the chosen columns, the writer by extension, the
// wait window, the error paths, the column set and the result viewers.
#include "viewer/tablesaver/table_export.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QSpinBox>

#include <memory>
#include <optional>
#include <utility>

#include "platform/db/data_set.h"
#include "platform/grids/string_grid.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/modal_result.h"
#include "platform/rtl/string_list.h"
#include "services/core/file_names.h"
#include "services/core/user_texts.h"
#include "services/gui/message_form.h"
#include "services/gui/my_wait.h"
#include "services/gui/shell_open.h"
#include "viewer/columns/save_table_get_columns_form.h"
#include "viewer/tablesaver/result_viewers.h"
#include "viewer/tablesaver/wait_write_progress.h"

namespace tabulon::viewer {
namespace {

constexpr int kTextUnknownFormat = 64501;  // "Не знаю способов сохранить в таблице указанного формата"
constexpr int kTextCannotSave = 64502;  // "Не могу сохранить данные"
constexpr int kTextMessage = 64432;     // "Сообщение"
constexpr int kTextSaving = 64509;      // "Идет сохранение таблицы..."
constexpr int kRussianDriver = 38;
constexpr int kDefaultDbfLevel = 7;

TExportWriters& Installed() {
  static TExportWriters writers = DefaultExportWriters();
  return writers;
}

// The formats the export tells apart.
enum class TTarget : uint8_t { kDbfPack, kBde, kText, kCsv, kExcel, kWord, kClientDataSet, kUnknown };

TTarget TargetOf(const QString& ext, const TSaveTableGetColumnsForm& picker) {
  const auto is = [&ext](const char* candidate) { return ext == QLatin1String(candidate); };
  if (ext.isEmpty() || is(".") || (is(".DBF") && picker.UseNativeDBF)) return TTarget::kDbfPack;
  if (is(".DB") || is(".DBF") || (is(".TXT") && picker.UseTXTBDE)) return TTarget::kBde;
  if (is(".TXT")) return TTarget::kText;
  if (is(".CSV")) return TTarget::kCsv;
  if (is(".XLS") || is(".XLSX")) return TTarget::kExcel;
  if (is(".DOC")) return TTarget::kWord;
  if (is(".XML") || is(".CDS")) return TTarget::kClientDataSet;
  return TTarget::kUnknown;
}

// The marked picker rows that give a field, in picker order, under their
// titles; `rows` gets the picker row of each.
std::vector<TChosenColumn> ChosenColumns(const TSaveTableGetColumnsForm& picker, std::vector<int>& rows) {
  std::vector<TChosenColumn> chosen;
  const vcl::TStringGrid& grid = *picker.FormGrid();
  for (int row = 1; row < grid.RowCount(); ++row) {
    db::TField* field = picker.RowField(row);
    if (!picker.IsMarked(row) || field == nullptr) continue;
    chosen.push_back({field, grid.Cells(1, row)});
    rows.push_back(row);
  }
  return chosen;
}

// Puts the names the created table gave its fields into the title cells.
void WriteBackTitles(TSaveTableGetColumnsForm& picker, const std::vector<TChosenColumn>& chosen,
                     const std::vector<int>& rows) {
  for (size_t i = 0; i < chosen.size(); ++i) picker.FormGrid()->SetCells(1, rows[i], chosen[i].title);
}

// The level the version edit asks for: its number when it is visible and
// above 0, else 0. The edit's own flag: the picker may not be on screen.
int AskedLevel(const TSaveTableGetColumnsForm& picker) {
  const QSpinBox* version = picker.EditVersion();
  return !version->isHidden() && version->value() > 0 ? version->value() : 0;
}

// The desktop-engine table kind of a target extension.
db::TTableType BdeTableType(const QString& ext, const TSaveTableGetColumnsForm& picker) {
  if (ext == QLatin1String(".DB")) return db::TTableType::ttParadox;
  if (ext == QLatin1String(".TXT")) return db::TTableType::ttASCII;
  return picker.UseFoxPro ? db::TTableType::ttFoxPro : db::TTableType::ttDBase;
}

// The dataset's controls disabled (unless they were) and the wait window
// for the life of the object; controls back and pending events run at its
// end.
class TExportScope {
 public:
  explicit TExportScope(db::TDataSet& dataset) : dataset_(dataset), disabled_(!dataset.ControlsDisabled()) {
    if (disabled_) dataset_.DisableControls();
  }
  ~TExportScope() {
    wait_.reset();
    if (disabled_) dataset_.EnableControls();
    QCoreApplication::processEvents();
  }
  TExportScope(const TExportScope&) = delete;
  TExportScope& operator=(const TExportScope&) = delete;

  void ShowWait() { wait_ = std::make_unique<services::TMyWait>(services::LoadUserText(kTextSaving)); }
  [[nodiscard]] services::TMyWait& Wait() { return *wait_; }

 private:
  db::TDataSet& dataset_;
  bool disabled_;
  std::unique_ptr<services::TMyWait> wait_;
};

// Writes the target; false for an unknown extension `ext`. Writer errors
// are raised.
bool WriteTarget(TSaveTableGetColumnsForm& picker, const QString& ext, db::TDataSet& dataset, services::TMyWait& wait) {
  const QString target = picker.Table.TableName;
  const bool show_result = picker.CheckShowResult()->isChecked();
  const TExportWriters& writers = ExportWriters();
  TWaitWriteProgress progress(wait);
  std::vector<int> rows;
  std::vector<TChosenColumn> chosen = ChosenColumns(picker, rows);
  vcl::TStringList column_list;
  BuildColumnSpecList(*picker.FormGrid(), column_list);

  picker.Table.Close();
  picker.Table.FieldDefs().Clear();
  switch (TargetOf(ext, picker)) {
    case TTarget::kDbfPack: {
      TDbfWriteOptions options;
      const int level = AskedLevel(picker);
      options.level = level > 0 ? level : kDefaultDbfLevel;
      options.language_driver = kRussianDriver;
      writers.dbf_pack(target, dataset, chosen, options, &progress);
      WriteBackTitles(picker, chosen, rows);
      if (show_result && ResultViewers().show_table) ResultViewers().show_table(target);
      return true;
    }
    case TTarget::kBde: {
      const TBdeWriteOptions options{.type = BdeTableType(ext, picker), .level = AskedLevel(picker)};
      writers.bde(picker.Table, target, dataset, chosen, options, &progress);
      WriteBackTitles(picker, chosen, rows);
      if (show_result && ResultViewers().show_table) ResultViewers().show_table(target);
      return true;
    }
    case TTarget::kExcel:
      writers.excel(target, dataset, &column_list, &progress,
                    {.show_result = show_result, .skip_empty = false, .use_ole = picker.UseXLSOle});
      return true;
    case TTarget::kWord: writers.word(target, dataset, chosen, &progress, {.show_result = show_result}); return true;
    case TTarget::kText:
      writers.text_file(target, dataset, &column_list,
                        {.skip_empty = false, .delimiter = QString(), .with_progress = true}, &progress);
      if (show_result && ResultViewers().show_text) ResultViewers().show_text(target);
      return true;
    case TTarget::kCsv:
      writers.text_file(target, dataset, &column_list,
                        {.skip_empty = false, .delimiter = QString(), .with_progress = false}, nullptr);
      if (show_result) (void)services::ShellOpenFile(target, QString(), QString());
      return true;
    case TTarget::kClientDataSet:
      writers.client_data_set(target, dataset, chosen, &progress);
      WriteBackTitles(picker, chosen, rows);
      if (show_result && ResultViewers().show_table) ResultViewers().show_table(target);
      return true;
    case TTarget::kUnknown: break;
  }
  return false;
}

}  // namespace

TExportWriters DefaultExportWriters() {
  return {.dbf_pack = WriteDbfPackTable,
          .text_file = SaveDataSetToTextFile,
          .text_string = SaveDataSetToTextString,
          .client_data_set = WriteClientDataSetFile,
          .bde = WriteBdeTable,
          .excel = SaveDataSetToExcel,
          .word = WriteWordDocument};
}

TExportWriters SetExportWriters(TExportWriters writers) {
  const TExportWriters defaults = DefaultExportWriters();
  if (!writers.dbf_pack) writers.dbf_pack = defaults.dbf_pack;
  if (!writers.text_file) writers.text_file = defaults.text_file;
  if (!writers.text_string) writers.text_string = defaults.text_string;
  if (!writers.client_data_set) writers.client_data_set = defaults.client_data_set;
  if (!writers.bde) writers.bde = defaults.bde;
  if (!writers.excel) writers.excel = defaults.excel;
  if (!writers.word) writers.word = defaults.word;
  return std::exchange(Installed(), std::move(writers));
}

const TExportWriters& ExportWriters() { return Installed(); }

TExportOutcome ExportPickerTable(TSaveTableGetColumnsForm& picker) {
  db::TDataSet* dataset = picker.ThData;
  if (dataset == nullptr) return TExportOutcome::kShowAgain;
  const QString ext = services::FileNameExt(picker.Table.TableName).toUpper();
  std::optional<QString> error;  // a writer's error text
  bool written = false;
  {
    TExportScope scope(*dataset);
    picker.hide();
    QCoreApplication::processEvents();
    scope.ShowWait();
    try {
      written = WriteTarget(picker, ext, *dataset, scope.Wait());
    } catch (const vcl::Exception& e) {
      error = e.Message();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    // The column set is a convenience: failing to store it is no failure.
    if (written && !picker.SaverFileName.isEmpty()) (void)picker.SaveVar(picker.SaverFileName);
  }
  if (!written) {
    if (!error) {
      services::ShowErrorMessage(services::LoadUserText(kTextUnknownFormat) + QStringLiteral(": ") + ext, QString());
    } else {
      services::ShowErrorMessage(services::LoadUserText(kTextCannotSave) + QStringLiteral("\r\r") +
                                     services::LoadUserText(kTextMessage) + QStringLiteral(": ") + *error,
                                 QString());
    }
    return TExportOutcome::kShowAgain;
  }
  picker.SetModalResult(vcl::mrOk);
  return TExportOutcome::kWritten;
}

}  // namespace tabulon::viewer
