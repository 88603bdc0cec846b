// The clipboard copies of the table saver and their checks and alerts.
#include "viewer/tablesaver/clipboard_copies.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>

#include "platform/db/data_set.h"
#include "platform/db/data_source.h"
#include "platform/db/field.h"
#include "platform/dbctrls/db_grid.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/string_list.h"
#include "platform/vcl/application.h"
#include "services/core/user_texts.h"
#include "services/gui/show_hint.h"
#include "viewer/columns/save_table_get_columns_form.h"
#include "viewer/tablesaver/grid_id.h"
#include "viewer/tablesaver/save_to_clipboard_params_form.h"
#include "viewer/tablesaver/table_export.h"
#include "viewer/tablesaver/wait_write_progress.h"

namespace tabulon::viewer {
namespace {

// Copies a table, a field or a row as text to the clipboard and reports each result in a timed
// alert. The whole-table copy asks for the delimiter, then for the columns, and only then runs the
// text writer under a wait window; a cancel at either dialog or a stop in the writer returns
// before the clipboard is touched. The field and row copies ask nothing and read the dataset's
// current record through the grid. Missing data is reported by a hint and ends the copy.
constexpr int kTextNoDataSet = 64505;  // "Не определена таблица, к которой обращается сетка."
constexpr int kTextEmpty = 64508;    // "Таблица пуста"
constexpr int kTextNoField = 64439;  // "Поле в таблице не выбрано"
const QString kDefaultHeader = QStringLiteral(" ");
constexpr int kDefaultTime = -1;
constexpr int kRowSeconds = 3;
constexpr int kTableSeconds = 5;

// Null when the grid, its data source or the source's dataset is missing, so callers need only one
// test for all three.
db::TDataSet* GridDataSet(const vcl::TDBGrid* grid) {
  db::TDataSource* source = grid != nullptr ? grid->DataSource() : nullptr;
  return source != nullptr ? source->DataSet() : nullptr;
}

// The dataset of a row copy; null after the warning of what is missing.
db::TDataSet* RowDataSet(const vcl::TDBGrid* grid) {
  db::TDataSet* dataset = GridDataSet(grid);
  if (dataset == nullptr) {
    (void)services::ShowWarningHint(services::LoadUserText(kTextNoDataSet), kDefaultHeader, kDefaultTime);
    return nullptr;
  }
  // Record number 0 is taken to mean that there is no current row to copy.
  if (dataset->RecNo() == 0) {
    (void)services::ShowWarningHint(services::LoadUserText(kTextEmpty), kDefaultHeader, kDefaultTime);
    return nullptr;
  }
  return dataset;
}

// Puts `text` on the clipboard and shows it in a custom alert.
void ToClipboard(const QString& text, const QString& header, int seconds) {
  QGuiApplication::clipboard()->setText(text);
  (void)services::CreateHint(text, header, seconds, services::TMsgDlgType::mtCustom);
}

// The delimiter dialog: false on cancel; the accepted text is stored.
bool AskDelimiter(vcl::TIniFile& ini, const QString& section, QString& delimiter) {
  const QString key = QStringLiteral("delimiter");
  TSaveToClipboardColumnsEditParamsForm form(vcl::Application());
  const QString stored = ini.ReadString(section, key, QString());
  // A stored tab is shown as an empty field; other text appears as it was stored.
  form.EditDelimiter()->setText(stored == QStringLiteral("\t") ? QString() : stored);
  if (form.ShowModal() != vcl::mrOk) return false;
  delimiter = form.EditDelimiter()->text();
  // Stored as soon as this dialog is accepted, so the new delimiter stays even when the column
  // picker is cancelled afterwards.
  ini.WriteString(section, key, delimiter);
  return true;
}

// The picker in its clipboard mode; false on cancel, else `columns` holds
// its column list.
bool PickColumns(vcl::TDBGrid* grid, db::TDataSet& dataset, vcl::TStringList& columns) {
  // `grid` is null here when the source names only a dataset; the dataset is therefore handed over
  // separately.
  TSaveTableGetColumnsForm picker(vcl::Application());
  picker.Grid = grid;
  picker.ThData = &dataset;
  // The result viewer, driver and version choices are switched off because this copy takes nothing
  // from the picker but its column list.
  picker.CheckShowResult()->setChecked(false);
  picker.CheckShowResult()->setEnabled(false);
  picker.CheckUseBDEDriver()->setEnabled(false);
  picker.EditVersion()->setEnabled(false);
  picker.LabVersion()->setEnabled(false);
  if (picker.ShowModal() != vcl::mrOk) return false;
  // The list is built from the picker's own grid, so it has to be read before the picker goes out
  // of scope.
  BuildColumnSpecList(*picker.FormGrid(), columns);
  return true;
}

}  // namespace

void SaveTableToClipboard(const TSaveSource& source, const QString& grid_id) {
  if (source.grid == nullptr && source.dataset == nullptr) {
    (void)services::ShowErrorHint(
        QStringLiteral("Не назначен или неправильно назначен компонент для сохранения в буфере обмена"), kDefaultHeader,
        kDefaultTime);
    return;
  }
  // A grid takes precedence over source.dataset. When the grid has no dataset, the copy stops with
  // the warning below and does not fall back to source.dataset.
  db::TDataSet* dataset = source.grid != nullptr ? GridDataSet(source.grid) : source.dataset;
  if (dataset == nullptr) {
    (void)services::ShowWarningHint(services::LoadUserText(kTextNoDataSet), kDefaultHeader, kDefaultTime);
    return;
  }

  QString delimiter;
  vcl::TStringList columns;
  {
    // The block limits the settings file object to the delimiter dialog; it is gone before the
    // picker opens.
    vcl::TIniFile ini(TableSaverSettingsFile());
    if (!AskDelimiter(ini, grid_id, delimiter)) return;
  }
  if (!PickColumns(source.grid, *dataset, columns)) return;

  QString text;
  {
    // The wait window lives only in this block, so it is gone before the clipboard is set and the
    // success alert appears, also when the writer throws.
    TWaitWriteProgress progress(QStringLiteral("Идет сохранение таблицы"));
    try {
      // The writer builds the whole text first. Nothing reaches the clipboard until it returns,
      // which is why a stop halfway leaves no partial table there.
      text = ExportWriters().text_string(
          *dataset, &columns, {.skip_empty = false, .delimiter = delimiter, .with_progress = true}, &progress);
    } catch (const vcl::EAbort&) {
      return;  // stopped: the clipboard keeps what it had
    }
  }
  QGuiApplication::clipboard()->setText(text);
  (void)services::CreateHint(QStringLiteral("Таблица сохранена в буфере обмена"), QStringLiteral("Буфер обмена"),
                             kTableSeconds, services::TMsgDlgType::mtCustom);
}

void CopyFieldToClipboard(const vcl::TDBGrid* grid) {
  // This test also catches a null grid, so it must stay ahead of the SelectedField call.
  if (GridDataSet(grid) == nullptr) {
    (void)services::ShowWarningHint(services::LoadUserText(kTextNoDataSet), kDefaultHeader, kDefaultTime);
    return;
  }
  const db::TField* field = grid->SelectedField();
  if (field == nullptr) {
    (void)services::ShowWarningHint(services::LoadUserText(kTextNoField), kDefaultHeader, kDefaultTime);
    return;
  }
  ToClipboard(field->AsString(), QStringLiteral("Поле сохранено в буфере обмена"), kRowSeconds);
}

void CopyRowToClipboard(const vcl::TDBGrid* grid) {
  // Only the check matters here: it warns about a null grid, a missing dataset or an empty table,
  // and makes the grid safe to dereference below.
  if (RowDataSet(grid) == nullptr) return;
  QString text;
  const vcl::TDBGridColumns& columns = grid->Columns();
  for (int i = 0; i < columns.Count(); ++i) {
    const vcl::TColumn* column = columns[i];
    const db::TField* field = column->Field();
    if (!column->Visible() || field == nullptr) continue;
    const QString value = field->AsString();
    // Empty values are dropped together with their separator: the values A, empty, B give "A;B". A
    // value's position in the text therefore does not tell its column.
    if (value.isEmpty()) continue;
    // Testing the collected text rather than the index keeps a separator from leading when the
    // first columns are hidden or empty.
    if (!text.isEmpty()) text += QLatin1Char(';');
    text += value;
  }
  ToClipboard(text, QStringLiteral("Строка сохранена в буфере обмена"), kRowSeconds);
}

void CopyRowWithTitlesToClipboard(const vcl::TDBGrid* grid) {
  if (RowDataSet(grid) == nullptr) return;
  QString text;
  const vcl::TDBGridColumns& columns = grid->Columns();
  for (int i = 0; i < columns.Count(); ++i) {
    const vcl::TColumn* column = columns[i];
    const db::TField* field = column->Field();
    if (!column->Visible() || field == nullptr) continue;
    // Unlike the plain row copy, empty values keep their line: a column titled Price gives "Price
    // = Null" for a null field and "Price = " for an empty string. The last line ends in CR LF
    // too.
    text += column->Title().Caption() + QStringLiteral(" = ") +
            (field->IsNull() ? QStringLiteral("Null") : field->AsString()) + QStringLiteral("\r\n");
  }
  ToClipboard(text, QStringLiteral("Строка сохранена в буфере обмена"), kRowSeconds);
}

}  // namespace tabulon::viewer
