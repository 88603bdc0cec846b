// DSCursor: choosing the order a cursor walks: a named index of the
// dataset, or an order by given fields kept in a hidden index of the
// cursor's own.
#include <cstring>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

void DSCursor::ReturnTo(const DSBookmark& bookmark, bool on_record) {
  generation_seen_ = index_->generation() - 1;
  if (on_record) {
    GoToBookmarkLocked(bookmark);
  } else {
    status_ = kBeforeFirst;
    ResyncPosition();
    SetBeforeFirst();
  }
}

DSResult DSCursor::SelectIndex(const char* name) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  DSIDX* found = dataset_->FindIndex(name == nullptr || name[0] == '\0' ? kDefaultOrderName : name);
  if (found == nullptr) return kNoSuchIndex;
  if (found == index_) return kOk;
  if (range_active_) ResetKeyRange();
  const DSBookmark bookmark = TakeBookmark();
  const bool on_record = status_ == kOnRecord;
  if (filter_index() != nullptr && found->kind() != IndexKind::kChangeView) {
    // The filter index takes the found order, keeping its filters.
    if (const uint32_t rc = RebuildFilters(&found->desc()); rc != kOk) return rc;
    ReturnTo(bookmark, on_record);
    return kOk;
  }
  found->AddUse();
  MoveAggregates(found);
  dataset_->ReleaseIndex(index_);
  index_ = found;
  ReturnTo(bookmark, on_record);
  return kOk;
}

DSResult DSCursor::SortByFields(uint32_t count, const uint32_t* fields, const uint32_t* descending,
                                const uint32_t* case_insensitive) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (fields == nullptr || count == 0 || count > kMaxIndexFields) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  for (uint32_t k = 0; k < count; ++k)
    if (fields[k] == 0 || fields[k] > fields_.size()) return kInvalidParameter;
  const DSBookmark bookmark = TakeBookmark();
  const bool on_record = status_ == kOnRecord;
  if (range_active_) ResetKeyRange();

  DSIDXDesc desc{};
  std::memcpy(desc.szName, fields_[fields[0] - 1].szName, sizeof desc.szName - 1);
  desc.iFields = static_cast<int32_t>(count);
  for (uint32_t k = 0; k < count; ++k) {
    desc.iKeyFields[k] = static_cast<int32_t>(fields[k]);
    desc.bDescending[k] = descending != nullptr && descending[k] != 0 ? 1 : 0;
    desc.bCaseInsensitive[k] = case_insensitive != nullptr && case_insensitive[k] != 0 ? 1 : 0;
  }
  // A nested detail keeps its link-id field first; sixteen fields and the
  // link-id field would not fit the descriptor.
  bool has_link = dataset_->link_field() == 0;
  for (uint32_t k = 0; k < count && !has_link; ++k) has_link = fields[k] == dataset_->link_field();
  if (!has_link)
    if (const uint32_t rc = dataset_->LinkFieldFirst(&desc); rc != kOk) return rc;

  const DSIDXDesc& current = index_->desc();
  bool same = current.iFields >= desc.iFields;
  for (int32_t k = 0; same && k < desc.iFields; ++k)
    same = current.iKeyFields[k] == desc.iKeyFields[k] && (current.bDescending[k] != 0) == (desc.bDescending[k] != 0) &&
           (current.bCaseInsensitive[k] != 0) == (desc.bCaseInsensitive[k] != 0);
  if (same) return kOk;

  if (filter_index() != nullptr) {
    // The filter index takes the new order, keeping its filters; a failure
    // restores it.
    if (const uint32_t rc = RebuildFilters(&desc); rc != kOk) return rc;
  } else if (index_->hidden()) {
    // The cursor's own order is rebuilt in place; a failure restores it.
    const DSIDXDesc before = index_->desc();
    if (const uint32_t rc = index_->Build(&desc); rc != kOk) {
      DropResult(index_->Build(&before), "the failure is reported; an order that cannot be restored is left empty");
      generation_seen_ = index_->generation() - 1;
      return rc;
    }
  } else {
    DSIDX* made = nullptr;
    if (const uint32_t rc = dataset_->AddBuiltIndex(desc, DSBASE::BuiltIndexOptions{.hidden = true}, &made); rc != kOk)
      return rc;
    MoveAggregates(made);
    dataset_->ReleaseIndex(index_);
    index_ = made;
  }
  ReturnTo(bookmark, on_record);
  return kOk;
}

}  // namespace tabulon::engine
