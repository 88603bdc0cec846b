// DSCursor: the cursor's view of the aggregates and groups its index keeps
// (defining, removing and reading aggregates, stepping from group to group,
// the group state of the current record), and carrying them along when the
// cursor changes its order.
#include "engine/dataset/dataset_index.h"
#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/dataset/group_table.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

uint32_t DSCursor::IndexLevel(uint32_t level) const {
  const bool detail = dataset_->link_field() != 0;
  return detail && level < static_cast<uint32_t>(index_->desc().iFields) ? level + 1 : level;
}

void DSCursor::MoveAggregates(DSIDX* to) {
  GroupTable* from = index_->groups();
  if (from == nullptr || from->empty() || to == index_) return;
  // Without memory for the new index's table the aggregates stay behind
  // with the old index (and go with it when it is dropped).
  if (to->MakeGroups() != kOk) return;
  from->MoveTo(*to->groups());
}

DSResult DSCursor::DefineAggregate(uint32_t level, uint32_t length, const void* block, uint32_t* aggregate_id) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (block == nullptr || aggregate_id == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  // Groups need an ordinary index of the dataset's own; level 0 is every
  // entry of any index.
  const bool groups_allowed = index_->kind() == IndexKind::kOrdinary && !index_->hidden();
  if (level != 0 && !groups_allowed) return kNotApplicable;
  if (const uint32_t rc = index_->MakeGroups(); rc != kOk) return rc;
  return index_->groups()->AddAggregate(IndexLevel(level), static_cast<const uint8_t*>(block), length, aggregate_id);
}

DSResult DSCursor::RemoveAggregate(uint32_t aggregate_id) {
  if (dataset_ == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  GroupTable* groups = index_->groups();
  if (groups == nullptr) return kInvalidParameter;
  if (index_->kind() == IndexKind::kFilter || index_->hidden()) return kNotApplicable;
  return groups->RemoveAggregate(aggregate_id);
}

DSResult DSCursor::ReadAggregateValue(uint32_t aggregate_id, void* value, uint32_t* blank) {
  if (dataset_ == nullptr || value == nullptr || blank == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  // Over a detail's range: the details of the master's current record.
  DropResult(SyncMaster(), "without a master record the range is empty");
  ResyncPosition();
  const uint32_t level = AggregateLevel(aggregate_id);
  const bool detail = dataset_->link_field() != 0;
  bool is_blank = true;
  uint32_t rc = kOk;
  if (level == 0 || (level == 1 && detail)) {
    // Over the cursor's range: the index's own value when the range is
    // every entry, else one accumulated apart for this range, so that
    // cursors with other ranges never share it.
    GroupTable* groups = index_->groups();
    if (groups != nullptr && groups->Has(aggregate_id)) {
      const bool whole = range_low_ == 1 && range_high_ == index_->count();
      if (range_high_ < range_low_ && !whole) {
        *blank = 1;
        return kOk;
      }
      if (level == 1) {
        rc = groups->ReadValue(aggregate_id, range_low_, value, &is_blank);
      } else if (whole) {
        rc = groups->ReadValue(aggregate_id, 1, value, &is_blank);
      } else {
        rc = groups->ReadRangeValue(aggregate_id, range_low_, range_high_, value, &is_blank);
      }
    } else {
      // An aggregate left with another index of the dataset.
      rc = kInvalidParameter;
      for (DSIDX* index : dataset_->indexes()) {
        GroupTable* other = index->groups();
        if (other == nullptr || !other->Has(aggregate_id)) continue;
        rc = level == 0 ? other->ReadValue(aggregate_id, 1, value, &is_blank) : kAggregateNotFound;
        break;
      }
    }
  } else {
    if (status_ != kOnRecord) return status_;
    GroupTable* groups = index_->groups();
    if (groups == nullptr || !groups->Has(aggregate_id)) return kAggregateNotFound;
    rc = groups->ReadValue(aggregate_id, position_, value, &is_blank);
  }
  if (rc == kOk) *blank = is_blank ? 1 : 0;
  return rc;
}

DSResult DSCursor::ReadAggregateDesc(uint32_t aggregate_id, DSFLDDesc* desc) {
  if (dataset_ == nullptr || desc == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  const GroupTable* groups = index_->groups();
  if (groups == nullptr) return kInvalidParameter;
  return groups->ReadDesc(aggregate_id, desc);
}

DSResult DSCursor::GoToNextGroup(uint32_t level) {
  if (dataset_ == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  GroupTable* groups = index_->groups();
  if (groups == nullptr || groups->empty()) return kInvalidParameter;
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ == kAfterLast) return kAtEnd;
  uint32_t next = 0;
  const uint32_t from = status_ == kBeforeFirst ? 0 : position_;
  if (const uint32_t rc = groups->NextGroup(IndexLevel(level), from, &next); rc != kOk) return rc;
  // From before the first record the first record's group is the next.
  if (status_ == kBeforeFirst) next = range_low_;
  if (next > range_high_) {
    SetAfterLast();
    return kAtEnd;
  }
  // A move like any other: on the record, its position noted.
  position_ = next;
  status_ = kOnRecord;
  NotePosition();
  return kOk;
}

DSResult DSCursor::ReadGroupState(uint32_t level, uint32_t* state) {
  if (dataset_ == nullptr || state == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  GroupTable* groups = index_->groups();
  if (groups == nullptr) return kInvalidParameter;
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ != kOnRecord) return status_;
  const uint32_t index_level = IndexLevel(level);
  if (!groups->HasLevel(index_level)) return kInvalidParameter;
  return groups->GroupState(index_level, position_, state);
}

}  // namespace tabulon::engine
