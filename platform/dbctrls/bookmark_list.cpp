// The grid's selected records, as an ordered list of bookmarks.
#include "platform/dbctrls/bookmark_list.h"

#include "platform/db/data_link.h"
#include "platform/db/data_set.h"

namespace tabulon::vcl {

// Binary search over list_, which must stay sorted by the dataset's CompareBookmarks. On a miss,
// index is the insertion point that keeps that order. With three entries and a bookmark between
// the second and third, mid 1 sets low to 2, mid 2 sets high to 1, and index ends as 2.
bool TBookmarkList::Find(const db::TBookmark& bookmark, int& index) const {
  const db::TDataSet* dataset = link_->DataSet();
  // Selections are mostly made in the dataset's order: the end first.
  if (list_.empty() || dataset->CompareBookmarks(list_.back(), bookmark) < 0) {
    index = Count();
    return false;
  }
  int low = 0;
  int high = Count() - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int order = dataset->CompareBookmarks(list_[static_cast<size_t>(mid)], bookmark);
    if (order == 0) {
      index = mid;
      return true;
    }
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  index = low;
  return false;
}

bool TBookmarkList::CurrentRowSelected() const {
  if (!link_->Active() || list_.empty()) return false;
  const db::TBookmark bookmark = link_->DataSet()->Bookmark();
  int index = 0;
  return !bookmark.isEmpty() && Find(bookmark, index);
}

void TBookmarkList::SetCurrentRowSelected(bool selected) {
  if (!link_->Active()) return;
  const db::TBookmark bookmark = link_->DataSet()->Bookmark();
  if (bookmark.isEmpty()) return;
  int index = 0;
  const bool found = Find(bookmark, index);
  // Inserting at the place Find gave keeps the list sorted, and the found test keeps a record from
  // being listed twice.
  if (selected && !found) list_.insert(list_.begin() + index, bookmark);
  if (!selected && found) list_.erase(list_.begin() + index);
}

void TBookmarkList::Delete() {
  db::TDataSet* dataset = link_->DataSet();
  if (dataset == nullptr || list_.empty()) return;
  dataset->DisableControls();
  // Turns the controls back on when the function is left, also when a deletion throws.
  struct Enable {
    db::TDataSet* dataset;
    ~Enable() { dataset->EnableControls(); }
  } enable{dataset};
  // From the last to the first, so that a failure leaves the rest listed.
  while (!list_.empty()) {
    // A bookmark whose record is already gone is only dropped from the list, so the loop still
    // comes to its end.
    if (dataset->BookmarkValid(list_.back())) {
      dataset->GotoBookmark(list_.back());
      dataset->Delete();
    }
    list_.pop_back();
  }
}

bool TBookmarkList::Refresh() {
  const db::TDataSet* dataset = link_->DataSet();
  // erase_if keeps the order of the remaining bookmarks, which Find's search relies on.
  const auto gone = std::erase_if(list_, [&](const db::TBookmark& b) { return !dataset->BookmarkValid(b); });
  return gone > 0;
}

}  // namespace tabulon::vcl
