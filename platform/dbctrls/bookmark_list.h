// TBookmarkList: the records selected in a data grid with multi-select,
// kept as bookmarks of the grid's dataset in the dataset's order. The
// current record is the one the dataset shows, so a grid that points its
// link at a row asks about that row. Owned by its grid; GUI thread only.
#pragma once

#include <vector>

#include "platform/db/db_types.h"

namespace tabulon::db {
class TDataLink;
}

namespace tabulon::vcl {

class TBookmarkList {
 public:
  explicit TBookmarkList(db::TDataLink* link) : link_(link) {}

  int Count() const { return static_cast<int>(list_.size()); }
  const db::TBookmark& Items(int index) const { return list_[static_cast<size_t>(index)]; }
  // Whether the record the dataset shows is selected; setting adds or
  // removes it (nothing without a current record).
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool selected);
  void Clear() { list_.clear(); }
  // Position of a bookmark in the list: true when present; else `index` is
  // where it would go.
  bool Find(const db::TBookmark& bookmark, int& index) const;
  // Deletes every selected record that still exists from the dataset, with
  // its controls disabled meanwhile, and empties the list.
  void Delete();
  // Drops the bookmarks whose records are gone; true when any was.
  bool Refresh();

 private:
  db::TDataLink* link_;
  std::vector<db::TBookmark> list_;
};

}  // namespace tabulon::vcl
