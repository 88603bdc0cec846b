// The designer's selection list: selected bands and elements in selection
// order, telling the designer of every element that enters or leaves.
#include "reports/designer/repo_designer.h"

#include <algorithm>

namespace tabulon::reports {

int TSELECTEDList::IndexOf(const vcl::TCustomControl* control) const {
  const auto it = std::find(items_.begin(), items_.end(), control);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TSELECTEDList::Add(vcl::TCustomControl* control) {
  const int index = IndexOf(control);
  if (index >= 0 || control == nullptr) return index;
  items_.push_back(control);
  if (RepoEdit != nullptr) RepoEdit->SelectionAdded(control);
  return Count() - 1;
}

int TSELECTEDList::Remove(vcl::TCustomControl* control) {
  const int index = IndexOf(control);
  if (index < 0) return -1;
  items_.erase(items_.begin() + index);
  if (RepoEdit != nullptr) RepoEdit->SelectionRemoved(control);
  return index;
}

void TSELECTEDList::Clear() {
  if (items_.empty()) return;
  // From the last to the first, so each removal tells the designer once;
  // the tool window is refreshed once at the end.
  if (RepoEdit != nullptr) RepoEdit->BeginSelectionBatch();
  while (!items_.empty()) Remove(items_.back());
  if (RepoEdit != nullptr) RepoEdit->EndSelectionBatch();
}

}  // namespace tabulon::reports
