// The sort cycle of the main window's title clicks, apart from any widget:
// a click on a field's title sorts by it ascending, a second one
// descending, a third one goes back to the default order; a click on
// another field starts that one at ascending. The state survives opening
// another file. One thread (the GUI's).
#pragma once

#include <QString>

namespace tabulon::db {
class TClientDataSet;
}

namespace tabulon::viewer {

class TitleSort {
 public:
  // `SortedField` empty and `SortedDir` False: the state FormCreate sets.
  void Clear();
  const QString& SortedField() const { return sorted_field_; }
  bool SortedDir() const { return sorted_dir_; }

  // A click on the title of field `field_name`: the next state, then the
  // order on the dataset (an index named after the field, with "_desc"
  // when descending, added on first use). Nothing happens while the
  // dataset is closed.
  void Click(db::TClientDataSet& cds, const QString& field_name);

 private:
  QString sorted_field_;
  bool sorted_dir_ = false;
};

}  // namespace tabulon::viewer
