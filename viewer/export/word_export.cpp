// The Word export: the table's text (titles, then a line per record) and
// the "Word.Basic" calls that make it one table and save it.
#include "viewer/export/word_export.h"

#include "viewer/export/save_table.h"

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/office/word_basic.h"
#include "viewer/export/data_set_walk.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer {
// Every line gets columns.size() - 1 tabs, the count WriteWordDocument relies on when it makes the
// table. With titles A and B and one record holding null and "x", the result is A, tab, B, CR,
// tab, x, CR; an empty source gives the title line alone.
QString WordTableText(db::TDataSet& source, const std::vector<TChosenColumn>& columns, TWriteProgress* progress) {
  QString text;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += QLatin1Char('\t');
    text += Flatten(columns[i].title);
  }
  text += QLatin1Char('\r');
  const TDataSetWalkGuard guard(source);
  if (progress != nullptr) progress->ShowProgress();
  TRecordProgress counter(source.RecordCount(), progress);
  for (source.First(); !source.Eof(); source.Next()) {
    counter.Step();
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      const db::TField* field = columns[i].source;
      // The tab is already written, so a null value or a column without a field leaves an empty
      // cell and later values keep their places.
      if (field != nullptr && !field->IsNull()) text += Flatten(field->AsString());
    }
    text += QLatin1Char('\r');
  }
  return text;
}

void WriteWordDocument(const QString& file_name, db::TDataSet& source, const std::vector<TChosenColumn>& columns,
                       TWriteProgress* progress, const TWordExportOptions& options) {
  // Built before the Word object exists, so a stop or a dataset error during the walk ends the
  // export without touching Word.
  const QString text = WordTableText(source, columns, progress);
  office::TWordBasic word;
  if (options.show_result) word.AppShow();
  word.FileNew();
  word.Insert(text);
  word.EditSelectAll();
  // Acts on the selection, so EditSelectAll must come first.
  word.TextToTable(static_cast<int>(columns.size()));
  word.FileSaveAs(file_name);
  if (!options.show_result) word.AppClose();
}

}  // namespace tabulon::viewer
