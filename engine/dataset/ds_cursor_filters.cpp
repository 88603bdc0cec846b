// DSCursor: filters (compiled expressions and callbacks) kept in a filter
// index of the cursor's own, and locating the next record a condition
// accepts.
#include <algorithm>
#include <memory>
#include <new>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/dataset/filter_index.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

// Narrows the records a cursor sees by putting a filter index in place of its current index.
// Adding the first filter builds that index from the current one and switches the cursor to it;
// later additions and removals change its filter list and rebuild it in place. Callers of
// AddFilterLocked and CopyFilters must already hold the dataset's lock. LocateByFilter leaves the
// index alone: it keeps a condition of its own and tests it on the entries within the cursor's
// range.
DSIDXFILT* DSCursor::filter_index() const {
  return index_ != nullptr && index_->kind() == IndexKind::kFilter ? static_cast<DSIDXFILT*>(index_) : nullptr;
}

// Finds an index whose order the filter index can be built from; null means there is none to
// offer. A default order that has keys is refused for a description without key fields, since its
// entries follow those keys.
const DSIDX* DSCursor::BaseIndex(const DSIDXDesc& desc) const {
  if (desc.iFields == 0) {
    // Without key fields the order is the default order's record order.
    const DSIDX* order = dataset_->default_order();
    return order != nullptr && !order->has_keys() ? order : nullptr;
  }
  return dataset_->FindBaseIndex(desc);
}

uint32_t DSCursor::RebuildFilters(const DSIDXDesc* desc) {
  DSIDXFILT* filters = filter_index();
  // A copy, because the build may replace the index's own description, and both the fallback and a
  // null `desc` need the old one.
  const DSIDXDesc before = filters->desc();
  const DSIDXDesc& wanted = desc != nullptr ? *desc : before;
  const uint32_t rc = filters->BuildFrom(wanted, BaseIndex(wanted));
  if (rc != kOk && desc != nullptr) {
    DropResult(filters->BuildFrom(before, BaseIndex(before)),
               "the failure is reported; an order that cannot be restored is left empty");
  }
  // One less than the current generation can't match it, so the range bounds count as out of date
  // and are computed again at the next synchronisation.
  generation_seen_ = index_->generation() - 1;
  return rc;
}

// `add` puts one filter into the index it is given and returns its id. The position is bookmarked
// first because a rebuild renumbers the entries.
template <typename Add>
uint32_t DSCursor::AddFilterLocked(const Add& add, uint32_t* filter_id) {
  const DSBookmark bookmark = TakeBookmark();
  const bool on_record = status_ == kOnRecord;
  uint32_t id = 0;
  if (DSIDXFILT* filters = filter_index()) {
    if (const uint32_t rc = add(*filters, &id); rc != kOk) return rc;
    if (const uint32_t rc = RebuildFilters(nullptr); rc != kOk) {
      // Taking the new filter out and building again brings back the filters that were there
      // before.
      DropResult(filters->RemoveFilter(id), "the filter was just added");
      DropResult(RebuildFilters(nullptr), "the failure is reported");
      return rc;
    }
  } else {
    // The first filter's index is completed apart from the cursor, so a failure up to its adoption
    // leaves the cursor on its old index.
    std::unique_ptr<DSIDXFILT> made;
    try {
      made = std::make_unique<DSIDXFILT>(dataset_.Get(), dataset_->TakeIndexId());
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    if (const uint32_t rc = add(*made, &id); rc != kOk) return rc;
    // The current order is the base: its entries are already in order.
    if (const uint32_t rc = made->BuildFrom(index_->desc(), index_); rc != kOk) return rc;
    DSIDXFILT* raw = made.get();
    if (const uint32_t rc = dataset_->AdoptIndex(std::move(made)); rc != kOk) return rc;
    // Must come before the release and the switch: the aggregates are taken from `index_`, which
    // still has to be the old index.
    MoveAggregates(raw);
    dataset_->ReleaseIndex(index_);
    index_ = raw;
  }
  if (filter_id != nullptr) *filter_id = id;
  ReturnTo(bookmark, on_record);
  return kOk;
}

DSResult DSCursor::AddExprFilter(const void* block, uint32_t length, uint32_t* filter_id) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (block == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  return AddFilterLocked(
      [&](DSIDXFILT& index, uint32_t* id) {
        return index.AddExpression(static_cast<const uint8_t*>(block), length, id);
      },
      filter_id);
}

DSResult DSCursor::AddCallbackFilter(void* value, DSFilterCallback callback, uint32_t* filter_id) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (callback == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  return AddFilterLocked([&](DSIDXFILT& index, uint32_t* id) { return index.AddCallback(value, callback, id); },
                         filter_id);
}

DSResult DSCursor::RemoveFilter(uint32_t filter_id) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  DSIDXFILT* filters = filter_index();
  if (filters == nullptr) return kObjectNotFound;
  // Id 0 drops every filter.
  if (filter_id == 0) {
    filters->RemoveAllFilters();
  } else if (const uint32_t rc = filters->RemoveFilter(filter_id); rc != kOk) {
    return rc;
  }
  return RebuildFilters(nullptr);
}

// Adds to the filters this cursor already has, under new ids. Copying from itself is skipped, as
// the list would grow while being walked. A failure stops the copy and keeps the filters added so
// far.
uint32_t DSCursor::CopyFilters(const DSCursor& source) {
  const DSIDXFILT* filters = source.filter_index();
  if (filters == nullptr || &source == this) return kOk;
  for (const ConstraintList::Item& item : filters->filters().items()) {
    uint32_t rc = kOk;
    if (item.callback != nullptr) {
      rc = AddFilterLocked(
          [&](DSIDXFILT& index, uint32_t* id) { return index.AddCallback(item.user_data, item.callback, id); },
          nullptr);
    } else {
      rc = AddFilterLocked(
          [&](DSIDXFILT& index, uint32_t* id) { return index.AddExpression(item.block.data(), item.block.size(), id); },
          nullptr);
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

// A null block repeats the previous condition, which is compiled again if the record size has
// changed since.
DSResult DSCursor::LocateByFilter(const void* block, uint32_t length) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  const uint32_t size = dataset_->record_size();
  if (block != nullptr) {
    if (!locate_) {
      try {
        locate_ = std::make_unique<ConstraintList>();
      } catch (const std::bad_alloc&) {
        return kOutOfMemory;
      }
    }
    while (!locate_->empty()) DropResult(locate_->Remove(locate_->items().front().id), "the id is in the list");
    uint32_t id = 0;
    if (const uint32_t rc = locate_->AddCompiled(static_cast<const uint8_t*>(block), length, expr_block::kKindFilter,
                                                 dataset_->FilterSchema(), &id);
        rc != kOk)
      return rc;
    locate_size_ = size;
  } else if (!locate_ || locate_->empty()) {
    return kInvalidParameter;
  } else if (locate_size_ != size) {
    if (const uint32_t rc = locate_->Recompile(dataset_->FilterSchema()); rc != kOk) return rc;
    locate_size_ = size;
  }
  try {
    locate_record_.resize(size);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  // Steps as MoveBy (1) does, one record after another.
  const uint32_t high = range_high_ + 1;
  uint32_t next = 0;
  if (status_ == kBeforeFirst) {
    next = range_low_;
  } else if (status_ == kRecordDeleted) {
    next = position_;  // the deleted record's follower is the first step
  } else if (status_ == kAfterLast) {
    next = high;
  } else {
    // With range 3 to 7 and position 5, entries 6 and 7 are tried. This also serves a cursor
    // between records, whose position is the entry before the gap.
    next = position_ + 1;
  }
  for (uint32_t p = std::max(next, range_low_); p < high; ++p) {
    dataset_->ReadRecord(index_->entry(p), locate_record_.data());
    if (!locate_->CheckRecord(locate_record_.data())) continue;
    status_ = kOnRecord;
    position_ = p;
    NotePosition();
    return kOk;
  }
  SetAfterLast();
  return kRecordNotFound;
}

}  // namespace tabulon::engine
