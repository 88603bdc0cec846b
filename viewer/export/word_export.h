// The Word export: the chosen columns' titles and every record's display
// strings as one text (tab between items, CR after each line), handed to
// the "Word.Basic" automation facade, which makes it one table and saves
// it under the target's name. GUI thread only; errors are raised.
#pragma once

#include <QString>

#include <vector>

#include "viewer/export/table_writers.h"

namespace tabulon::db {
class TDataSet;
}  // namespace tabulon::db

namespace tabulon::viewer {

class TWriteProgress;

struct TWordExportOptions {
  bool show_result = false;  // AppShow before the document is made; no AppClose
};

// The text handed to Insert: titles, CR, then one line per record; a tab
// goes between items (also before an empty one) and CR, LF and tab inside
// a value become blanks, so every line has the same number of items.
[[nodiscard]] QString WordTableText(db::TDataSet& source, const std::vector<TChosenColumn>& columns,
                                    TWriteProgress* progress);

void WriteWordDocument(const QString& file_name, db::TDataSet& source, const std::vector<TChosenColumn>& columns,
                       TWriteProgress* progress, const TWordExportOptions& options);

}  // namespace tabulon::viewer
