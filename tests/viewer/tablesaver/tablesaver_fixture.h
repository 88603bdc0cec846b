// Shared rig of the table saver tests: a named grid of the sample dataset,
// fake writers that record each call, the message boxes and alerts
// captured, and the settings file cleared.
#pragma once

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

#include "platform/db/data_set.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "services/core/app_data_folder.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/alert_log.h"
#include "viewer/columns/column_sets.h"
#include "viewer/export/write_progress.h"
#include "viewer/tablesaver/table_export.h"

namespace tabulon::viewer::testing {

// A writer call as the fakes saw it.
struct WriterCall {
  QString writer;  // "dbf", "text", "string", "cds", "bde", "excel", "word"
  QString file_name;
  // Set from the options by the dBase and BDE fakes; the others leave it at 0.
  int level = 0;
  // Tells whether a progress object came with the call. The text fake also wants `with_progress`
  // set in its options, so a progress object passed without that flag is recorded as false.
  bool progress = false;
  QString delimiter;
  // The dBase, client dataset, BDE and Word fakes fill this from the chosen columns. The text and
  // Excel fakes copy the lines of a string list, and a null list gives an empty one here.
  QStringList titles;  // chosen titles, or the column list
  // The state of the source dataset at the moment of the call. The text fake doesn't look at its
  // dataset and records false, so for "text" the value says nothing about the controls.
  bool controls_disabled = false;
  // For a BDE table already active when the writer is called, a suffix follows the kind: "dbase
  // (table open)".
  QString detail;  // bde: the table kind; excel: "ole" or "pack"
  bool show_result = false;
};

// ttDefault leaves the switch and shares the final return, so a value without its own case also
// reads as "default". A new table kind needs a case here to be told apart in the recorded calls.
inline QString TableKindName(db::TTableType type) {
  switch (type) {
    case db::TTableType::ttParadox: return QStringLiteral("paradox");
    case db::TTableType::ttDBase: return QStringLiteral("dbase");
    case db::TTableType::ttFoxPro: return QStringLiteral("foxpro");
    case db::TTableType::ttASCII: return QStringLiteral("ascii");
    case db::TTableType::ttDefault: break;
  }
  return QStringLiteral("default");
}

// Fake writers: they record the call; the dBase one cuts titles to ten
// characters as a driver would; `fail` makes each raise instead.
struct FakeWriters {
  // In call order. The fakes push their entry before they call Fail(), so a call that raised is in
  // the list too.
  std::vector<WriterCall> calls;
  bool fail = false;
  // The writers that were installed before this object; the destructor puts them back.
  TExportWriters previous;

  // The installed lambdas capture `this`, so the object must stay where it was built for as long
  // as they are installed. A copy would still record into the original.
  FakeWriters() {
    // Copies the titles by value, so an entry in `calls` keeps them even when the column list is
    // changed afterwards.
    const auto titles_of = [](const std::vector<TChosenColumn>& columns) {
      QStringList titles;
      for (const TChosenColumn& column : columns) titles.push_back(column.title);
      return titles;
    };
    const auto list_of = [](const vcl::TStringList* columns) {
      QStringList lines;
      for (int i = 0; columns != nullptr && i < columns->Count(); ++i) lines.push_back(columns->Strings(i));
      return lines;
    };
    previous = SetExportWriters(
        {.dbf_pack =
             [this, titles_of](const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                               const TDbfWriteOptions& options, TWriteProgress* progress) {
               // The titles are recorded before the loop below cuts them: the log holds what the
               // caller asked for, while the caller's own list shows what the writer made of it.
               calls.push_back({QStringLiteral("dbf"), file_name, options.level, progress != nullptr, QString(),
                                titles_of(columns), source.ControlsDisabled(), QString(), false});
               Fail();
               // The list is the caller's own, passed by reference, so the cut titles travel back:
               // "Department name" returns as "Department". When `fail` is set the exception comes
               // first and the titles stay whole.
               for (TChosenColumn& column : columns) column.title = column.title.left(10);
             },
         .text_file =
             [this, list_of](const QString& file_name, db::TDataSet&, const vcl::TStringList* columns,
                             const TTextWriteOptions& options, TWriteProgress* progress) {
               calls.push_back({QStringLiteral("text"), file_name, 0, options.with_progress && progress != nullptr,
                                options.delimiter, list_of(columns), false, QString(), false});
               Fail();
             },
         .text_string = nullptr,
         .client_data_set =
             [this, titles_of](const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                               TWriteProgress* progress) {
               calls.push_back({QStringLiteral("cds"), file_name, 0, progress != nullptr, QString(), titles_of(columns),
                                source.ControlsDisabled(), QString(), false});
               Fail();
             },
         .bde =
             [this, titles_of](db::TTable& table, const QString& file_name, db::TDataSet& source,
                               std::vector<TChosenColumn>& columns, const TBdeWriteOptions& options,
                               TWriteProgress* progress) {
               calls.push_back({QStringLiteral("bde"), file_name, options.level, progress != nullptr, QString(),
                                titles_of(columns), source.ControlsDisabled(), TableKindName(options.type), false});
               // Appended to the entry just pushed, so this has to stay between the push and
               // Fail().
               if (table.Active()) calls.back().detail += QStringLiteral(" (table open)");
               Fail();
             },
         .excel =
             [this, list_of](const QString& file_name, db::TDataSet& source, const vcl::TStringList* columns,
                             TWriteProgress* progress, const TExcelExportOptions& options) {
               calls.push_back({QStringLiteral("excel"), file_name, 0, progress != nullptr, QString(), list_of(columns),
                                source.ControlsDisabled(),
                                options.use_ole ? QStringLiteral("ole") : QStringLiteral("pack"), options.show_result});
               Fail();
             },
         .word =
             [this, titles_of](const QString& file_name, db::TDataSet& source,
                               const std::vector<TChosenColumn>& columns, TWriteProgress* progress,
                               const TWordExportOptions& options) {
               calls.push_back({QStringLiteral("word"), file_name, 0, progress != nullptr, QString(),
                                titles_of(columns), source.ControlsDisabled(), QString(), options.show_result});
               Fail();
             }});
  }
  // Restores the earlier set, so nested instances have to end in the reverse order of their
  // creation.
  ~FakeWriters() { SetExportWriters(std::move(previous)); }
  // Reads the flag at the time of the call, so a test can switch failures on or off between two
  // exports with the same fakes installed.
  void Fail() const {
    if (fail) throw vcl::EFileError(QStringLiteral("диск полон"));
  }
};

// Message boxes: their captions and texts, each closed at once.
struct MessageLog {
  QStringList texts;
  QStringList captions;
  // Declared after the two lists because its handler writes to them: members are built in order
  // and destroyed in reverse, so the handler is gone before the lists are. A dialog that isn't a
  // TMessageForm leaves no trace in them.
  services::ScopedModalResponder responder{[this](QDialog& dialog) {
    if (auto* box = dynamic_cast<services::TMessageForm*>(&dialog)) {
      texts.append(box->Labmess()->text());
      captions.append(box->windowTitle());
    }
  }};
};

using tabulon::testing::AlertLog;

// The name is appended without a separator, so this relies on the folder string ending in one.
inline QString SettingsFile() { return services::GetAppDataFolder() + QStringLiteral("TableSaver.ini"); }

// Starts each test without stored settings or column sets.
inline void ClearSettings() {
  // A missing file just makes remove() return false, which is ignored, so this can run before
  // anything was ever saved.
  QFile::remove(SettingsFile());
  // Removes the folder itself along with its contents, so code that stores a column set afterwards
  // starts without the folder.
  QDir(ColumnSetFolder()).removeRecursively();
}

}  // namespace tabulon::viewer::testing
