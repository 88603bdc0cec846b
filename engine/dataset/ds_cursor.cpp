// DSCursor: attaching, following changes made through other cursors,
// navigation, bookmarks, cursor properties and copying another cursor.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

DSCursor::~DSCursor() {
  // index_ is a raw pointer on which this cursor holds a use, so the use goes back while the
  // dataset still exists and its lock is held. A cursor that was not attached has nothing
  // registered to undo.
  if (dataset_ == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
    dataset_->RemoveNotification(this);
    dataset_->ReleaseIndex(index_);
    index_ = nullptr;
  }
  // The lock belongs to the dataset: release it only after the guard. The
  // master cursor goes after it (it may take its own dataset with it).
  dataset_.Reset();
  master_.Reset();
}

// ---- attaching ----

DSResult DSCursor::AttachToDataset(IDSBase* given) {
  // A cursor attaches once: a second call is refused instead of moving it to another dataset.
  // CopyCursor therefore attaches only when dataset_ is still null.
  if (dataset_ != nullptr) return kNotApplicable;
  auto* dataset = dynamic_cast<DSBASE*>(given);
  if (dataset == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset->lock());
  if (!dataset->defined() || dataset->default_order() == nullptr) return kNotApplicable;
  try {
    // fields_ is the cursor's own copy, laid out for its record buffers: the values lie packed one
    // after another, followed by one null-flag byte per field. Lengths 4, 10 and 8 give value
    // offsets 0, 4 and 14, null flags at 22, 23 and 24, and a record length of 25.
    fields_ = dataset->fields();
    uint32_t offset = 0;
    for (const DSFLDDesc& f : fields_) offset += static_cast<uint32_t>(f.iFldLen);
    uint32_t running = 0;
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].iFldOffsInRec = static_cast<int32_t>(running);
      fields_[i].iNullOffsInRec = static_cast<int32_t>(offset + i);
      running += static_cast<uint32_t>(fields_[i].iFldLen);
    }
    record_length_ = offset + static_cast<uint32_t>(fields_.size());
    // The larger of the two sizes is taken because ResyncPosition reads whole dataset records into
    // this buffer, and the dataset's layout may be longer than the cursor's.
    scratch_.assign(std::max(record_length_, dataset->record_size()), 0);
  } catch (const std::bad_alloc&) {
    // dataset_ is not set yet at this point, so after a failed allocation the cursor still counts
    // as unattached and the call can be repeated.
    fields_.clear();
    return kOutOfMemory;
  }
  dataset_ = ComPtr<DSBASE>(dataset);
  index_ = dataset->default_order();
  // This use is given back by ReleaseIndex in the destructor, or belongs to whichever index is
  // current by then.
  index_->AddUse();
  // The bounds come before the position, since "before the first record" is stored as range_low_ -
  // 1.
  ComputeRangeBounds();
  generation_seen_ = index_->generation();
  position_ = range_low_ - 1;
  status_ = kBeforeFirst;
  noted_position_ = position_;
  noted_status_ = kBeforeFirst;
  noted_record_ = 0;
  sequence_ = 0;
  callback_ = nullptr;
  callback_value_ = nullptr;
  return kOk;
}

DSResult DSCursor::CopyCursor(IDSCursor* given) {
  auto* source = dynamic_cast<DSCursor*>(given);
  if (source == nullptr || source->dataset_ == nullptr) return kInvalidParameter;
  // The lock is recursive, which AttachToDataset relies on when it takes the same lock again
  // below.
  std::lock_guard<std::recursive_mutex> guard(source->dataset_->lock());
  if (dataset_ == nullptr) {
    if (const uint32_t rc = AttachToDataset(source->dataset_.Get()); rc != kOk) return rc;
  } else if (dataset_ != source->dataset_) {
    return kNotApplicable;
  }
  // The place is taken from the source before this cursor's order changes. The index id may differ
  // afterwards; GoToBookmarkLocked then goes by the record number instead of the position.
  const DSBookmark bookmark = source->TakeBookmark();
  const DSIDX* order = source->index_;
  // kNoSuchIndex doubles as the mark for "not selected by name": a hidden or orphaned order skips
  // SelectIndex and, if it has keys, is rebuilt below from its key fields.
  uint32_t rc = kNoSuchIndex;
  if (!order->hidden() && !order->orphaned()) rc = SelectIndex(order->name());
  if (rc == kNoSuchIndex && order->has_keys()) {
    const DSIDXDesc& desc = order->desc();
    uint32_t fields[kMaxIndexFields], descending[kMaxIndexFields], case_insensitive[kMaxIndexFields];
    for (int32_t k = 0; k < desc.iFields; ++k) {
      fields[k] = static_cast<uint32_t>(desc.iKeyFields[k]);
      descending[k] = static_cast<uint32_t>(desc.bDescending[k]);
      case_insensitive[k] = static_cast<uint32_t>(desc.bCaseInsensitive[k]);
    }
    rc = SortByFields(static_cast<uint32_t>(desc.iFields), fields, descending, case_insensitive);
  }
  // kNoSuchIndex is let through: the cursor keeps the order it has. The filters are still copied,
  // but the range is not, because its bounds are keys of the source's order.
  if (rc != kOk && rc != kNoSuchIndex) return rc;
  if (const uint32_t copied = CopyFilters(*source); copied != kOk) return copied;
  if (rc == kOk) CopyRangeFrom(*source);
  // A copy of a detail cursor follows the same master.
  if (source->master_ != nullptr && master_ == nullptr)
    if (const uint32_t linked = source->master_->LinkToMaster(0, nullptr, nullptr, this); linked != kOk) return linked;
  // Marking the master stale makes SyncMaster set the range from the master again; this has to
  // happen before the bookmark is placed against the range bounds.
  if (master_ != nullptr) {
    master_stale_ = true;
    DropResult(SyncMaster(), "without a master record the copy has no range either");
  }
  GoToBookmarkLocked(bookmark);
  return kOk;
}

// ---- following changes ----

void DSCursor::ResyncPosition() {
  // The flag works for a single call. generation_seen_ is left alone, so a change that is still
  // unseen is handled by the next call.
  if (skip_next_resync_) {
    skip_next_resync_ = false;
    return;
  }
  // An equal generation means that the index has not changed since the last look, so position,
  // status and bounds still hold.
  if (index_->generation() == generation_seen_) return;
  ComputeRangeBounds();
  // At either end of the range there is no record to follow; the callers that set those statuses
  // place the position from the new bounds themselves.
  if (status_ != kBeforeFirst && status_ != kAfterLast && noted_record_ != 0) {
    const uint32_t count = index_->count();
    uint32_t found = 0;
    // The noted record is often still where it was, so that place is tried before a search. The
    // count check comes first because the index may have shrunk below the noted position.
    if (noted_position_ >= 1 && noted_position_ <= count && index_->entry(noted_position_) == noted_record_) {
      found = noted_position_;
    } else {
      found = FindRecord(noted_record_);
    }
    if (found != 0) {
      position_ = found;
      noted_position_ = found;
      noted_record_ = index_->entry(found);
      // A record that was deleted here and came back (undo, revert) is
      // current again.
      if (status_ == kRecordDeleted) status_ = kOnRecord;
      // The record still exists but may now lie outside the key range, for instance after its key
      // was changed through another cursor. The cursor then stands at the end of the range on that
      // side.
      if (position_ <= range_low_ - 1) {
        SetBeforeFirst();
      } else if (position_ >= range_high_ + 1) {
        SetAfterLast();
      }
    } else {
      // noted_record_ and noted_position_ stay on the deleted record, which is how a later call
      // can find it again if it returns. Without a unique key the position number is kept too:
      // after one deletion at position 4, the follower has moved up to 4.
      status_ = kRecordDeleted;
      if (index_->has_keys() && index_->unique() && noted_record_ <= dataset_->store().slot_count()) {
        // Rest on the record that follows the deleted one in key order.
        dataset_->ReadRecord(noted_record_, scratch_.data());
        uint32_t at = 0;
        // A hit means that another record now has the same key, and the cursor rests there. On a
        // miss the follower is one past the position the seek gives, limited to one past the end
        // of the range.
        const uint32_t rc = index_->Seek(scratch_.data(), static_cast<uint32_t>(index_->desc().iFields), 0, false, &at);
        position_ = at;
        if (rc != kOk && position_ < range_high_ + 1) ++position_;
      }
    }
  }
  // Records removed elsewhere may have shortened the index: a gap lies at
  // most after the last record, a deleted record's follower at most there.
  if (status_ == kBetweenRecords) position_ = std::min(position_, range_high_);
  if (status_ == kRecordDeleted) position_ = std::min(position_, range_high_ + 1);
  generation_seen_ = index_->generation();
  ++sequence_;
}

// Returns 0 when neither the record nor a newer version of it is in the index; callers use 0 as
// "not found", since positions start at 1.
uint32_t DSCursor::FindRecord(uint32_t record) const {
  const uint32_t slots = dataset_->store().slot_count();
  // Only the change view and a delta list records that are not live; a
  // search for another record costs nothing then.
  const bool all_slots = index_->kind() == IndexKind::kChangeView || dataset_->delta_mode();
  auto position_of = [&](uint32_t r) -> uint32_t {
    if (r == 0 || r > slots) return 0;
    if (!all_slots && (dataset_->store().status(r) & kStatusNotLive) != 0) return 0;
    return index_->PositionOf(r);
  };
  uint32_t position = position_of(record);
  // A record modified with logging on lives on in a newer version.
  const ChangeLog* log = dataset_->change_log();
  // Follows the chain of versions until one is in the index. If record 5 was modified into 9,
  // position_of(5) gives 0 and the next step looks for 9. The walk ends at record 0 and takes at
  // most as many steps as the log has entries.
  for (size_t steps = 0; position == 0 && record != 0 && log != nullptr && steps < log->size(); ++steps) {
    record = log->NewerVersion(record);
    position = position_of(record);
  }
  return position;
}

// Records where the cursor stands so that ResyncPosition can find the record again. sequence_
// grows when position or status differs from what was noted, and by two when both do; a call that
// finds no difference leaves it unchanged.
void DSCursor::NotePosition() {
  if (status_ != kBeforeFirst && status_ != kAfterLast) noted_record_ = RecordAt(position_);
  if (position_ != noted_position_) {
    noted_position_ = position_;
    ++sequence_;
  }
  if (status_ != noted_status_) {
    noted_status_ = status_;
    ++sequence_;
  }
}

void DSCursor::SetBeforeFirst() {
  status_ = kBeforeFirst;
  position_ = range_low_ - 1;
  NotePosition();
}

void DSCursor::SetAfterLast() {
  status_ = kAfterLast;
  position_ = range_high_ + 1;
  NotePosition();
}

// Positions are 1-based. Both resting places outside the index, 0 and count + 1, yield record 0,
// which stands for "no record".
uint32_t DSCursor::RecordAt(uint32_t position) const {
  return position >= 1 && position <= index_->count() ? index_->entry(position) : 0;
}

// ---- properties ----

DSResult DSCursor::ReadCursorProps(DSProps* props) {
  if (props == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  // The dataset fills in the whole structure first. The buffer size is then replaced, because
  // callers allocate records in the cursor's layout, not the dataset's.
  if (const uint32_t rc = dataset_->ReadDatasetProps(props); rc != kOk) return rc;
  props->iRecBufSize = record_length_;
  props->iBookMarkSize = sizeof(DSBookmark);
  return kOk;
}

DSResult DSCursor::ReadIndexInfo(uint32_t current_only, DSIDXDesc* out) {
  if (out == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  if (current_only == 0) return dataset_->ReadIndexDescs(out);
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  *out = index_->desc();
  return kOk;
}

DSResult DSCursor::ReadFieldInfo(DSFLDDesc* out) {
  if (out == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  return dataset_->ReadFieldDescs(out);
}

DSResult DSCursor::QueryCursorProp(uint32_t property, void* value) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (value == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  switch (property) {
    // The pointer is handed out without adding a reference here, so it is good only as long as
    // something else keeps the dataset alive.
    case kCursorPropDataset: *static_cast<IDSBase**>(value) = dataset_.Get(); return kOk;
    case kCursorPropOldValues: {
      if (const uint32_t rc = Synchronise(); rc != kOk) return rc;

      // Statuses other than kOnRecord double as result codes, here and in the navigation methods,
      // so the caller learns why there is no current record.
      if (status_ != kOnRecord) return status_;
      const uint32_t record = RecordAt(position_);
      const uint32_t oldest = dataset_->OldestVersion(record);
      // When the oldest version is the record itself, it has no earlier values to return.
      // Otherwise the caller's buffer receives a record as the dataset stores it.
      if (oldest == record) return kRecordNotFound;
      dataset_->ReadRecord(oldest, static_cast<uint8_t*>(value));
      return kOk;
    }
    default: return kInvalidParameter;
  }
}

DSResult DSCursor::AssignCursorProp(uint32_t property, uint32_t value) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  switch (property) {
    case kCursorPropStatus:
      // The status can be changed only from a record; in any other state the request is accepted
      // and has no effect.
      if (status_ != kOnRecord) return kOk;
      // Zero would mean kOnRecord, so it is turned into kBetweenRecords. position_ stays, and the
      // cursor then stands in the gap after that record: MoveBy(-1) returns to it, MoveBy(1) goes
      // to the next.
      status_ = value != 0 ? value : kBetweenRecords;
      NotePosition();
      ++sequence_;
      return kOk;
    case kCursorPropFieldWritable:
    case kCursorPropFieldReadOnly: {
      // Field numbers are 1-based. The flag changes in this cursor's copy of the field, so other
      // cursors and the dataset keep theirs.
      if (value == 0 || value > fields_.size()) return kInvalidParameter;
      int32_t& attributes = fields_[value - 1].iFldAttr;
      attributes = property == kCursorPropFieldReadOnly ? (attributes | kAttrReadOnly) : (attributes & ~kAttrReadOnly);
      return kOk;
    }
    default: return kInvalidParameter;
  }
}

// ---- navigation ----

DSResult DSCursor::GoBeforeFirst() {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  DropResult(SyncMaster(), "without a master record the range is empty");
  // Setting the status first spares ResyncPosition the search for the old record. SetBeforeFirst
  // must follow it, because the resynchronisation may move range_low_.
  status_ = kBeforeFirst;
  ResyncPosition();
  SetBeforeFirst();
  return kOk;
}

DSResult DSCursor::GoAfterLast() {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  DropResult(SyncMaster(), "without a master record the range is empty");
  // As in GoBeforeFirst, the status skips the search, and the final position is taken from
  // range_high_ after it has been brought up to date.
  status_ = kAfterLast;
  ResyncPosition();
  SetAfterLast();
  return kOk;
}

DSResult DSCursor::MoveBy(int32_t count) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  // A move by zero still synchronises, so it serves to ask for the current status.
  if (count == 0) return status_;
  // low and high are the resting places just outside the range. The 64-bit type keeps range_high_
  // + 1 and position plus count from wrapping around.
  const uint64_t low = static_cast<uint64_t>(range_low_) - 1;
  const uint64_t high = static_cast<uint64_t>(range_high_) + 1;
  if (count > 0) {
    const uint64_t from = status_ == kBeforeFirst ? low : position_;
    // From a deleted record the position already holds its follower,
    // which counts as the first step.
    const uint64_t target = from + static_cast<uint64_t>(count) - (status_ == kRecordDeleted ? 1 : 0);
    // With a range of 3 to 7, high is 8: two steps from position 5 reach 7, three reach 8 and
    // leave the cursor after the last record. In an empty range low and high are adjacent, so any
    // forward move ends there.
    if (from < high && target < high) {
      status_ = kOnRecord;
      position_ = static_cast<uint32_t>(target);
    } else {
      status_ = kAfterLast;
      position_ = static_cast<uint32_t>(high);
    }
  } else {
    // Widening before negating matters for the smallest int32_t, whose negation does not fit in 32
    // bits.
    uint64_t steps = static_cast<uint64_t>(-static_cast<int64_t>(count));
    const uint64_t from = status_ == kAfterLast ? high : position_;
    // Before the first record or between two, the cursor stands in the gap
    // after its position.
    if (status_ == kBeforeFirst || status_ == kBetweenRecords) --steps;
    // from >= steps is tested before the subtraction, which would wrap in unsigned arithmetic.
    // From a gap after position 5 a move by -1 has zero steps left and lands on 5; from a deleted
    // record whose follower is at 5 it lands on 4.
    if (low < from && from >= steps && from - steps > low) {
      status_ = kOnRecord;
      position_ = static_cast<uint32_t>(from - steps);
    } else {
      status_ = kBeforeFirst;
      position_ = static_cast<uint32_t>(low);
    }
  }
  NotePosition();
  return status_;
}

DSResult DSCursor::GoToSeqNo(uint32_t seq_no) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  // Sequence numbers count from 1 at the start of the range. With a range of 3 to 7, number 2 is
  // position 4, number 0 goes before the first record and number 6 goes after the last.
  const uint64_t target = static_cast<uint64_t>(seq_no) + range_low_ - 1;
  if (target <= static_cast<uint64_t>(range_low_) - 1) {
    SetBeforeFirst();
  } else if (target >= static_cast<uint64_t>(range_high_) + 1) {
    SetAfterLast();
  } else {
    status_ = kOnRecord;
    position_ = static_cast<uint32_t>(target);
    NotePosition();
  }
  return status_;
}

DSResult DSCursor::ReadSeqNo(uint32_t* seq_no) {
  if (seq_no == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ != kOnRecord) return status_;
  *seq_no = position_ - range_low_ + 1;
  return kOk;
}

DSResult DSCursor::ReadRecordNo(uint32_t* record_no) {
  if (record_no == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  // Held across both steps so that range_low_ is the same when the sequence number is turned back
  // into a position; ReadSeqNo takes the recursive lock once more.
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  uint32_t seq = 0;
  if (const uint32_t rc = ReadSeqNo(&seq); rc != kOk) return rc;
  *record_no = RecordAt(range_low_ + seq - 1);
  return kOk;
}

DSResult DSCursor::CountRecords(uint32_t* count) {
  if (count == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  *count = 0;
  // A detail whose master stands on no record has none.
  if (const uint32_t rc = SyncMaster(); rc != kOk) return rc == kBetweenRecords ? static_cast<uint32_t>(kOk) : rc;
  ResyncPosition();
  // A negative link value from the master is reported as details not fetched, so the caller can
  // tell it from a master that has no details.
  if (master_ != nullptr && master_link_value_ < 0) {
    *count = 0x80000000;
    return kDetailsNotFetched;
  }
  *count = range_high_ >= range_low_ ? range_high_ - range_low_ + 1 : 0;
  return kOk;
}

// ---- bookmarks ----

DSBookmark DSCursor::TakeBookmark() const {
  // The generation stored is the one this cursor last saw, not the index's current one. A bookmark
  // taken before a pending resynchronisation is therefore recognised as outdated when it is used.
  return DSBookmark{position_, status_, RecordAt(position_), generation_seen_, index_->id()};
}

DSResult DSCursor::ReadBookmark(DSBookmark* bookmark) {
  if (bookmark == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  *bookmark = TakeBookmark();
  return kOk;
}

void DSCursor::GoToBookmarkLocked(const DSBookmark& bookmark) {
  if (index_->generation() != generation_seen_) ComputeRangeBounds();
  uint32_t position = 0;
  // A position means something only for the same index in the same generation. Otherwise the
  // record number decides, and a record that is not found gives position 0, which ends before the
  // first record.
  if (bookmark.indexId == index_->id() && bookmark.generation == index_->generation()) {
    position = bookmark.position;
  } else {
    position = FindRecord(bookmark.recordNo);
  }
  // The bounds are those of the current range, so a bookmarked record that now lies outside it
  // puts the cursor at the nearer end. The status is set before ResyncPosition for the same reason
  // as in GoAfterLast.
  if (position >= static_cast<uint64_t>(range_high_) + 1) {
    status_ = kAfterLast;
    ResyncPosition();
    SetAfterLast();
  } else if (position > range_low_ - 1) {
    position_ = position;
    // The status comes back with the position, so a bookmark taken in a gap or on a deleted record
    // restores that state too.
    status_ = bookmark.status;
    NotePosition();
    // A bookmark taken before later changes is checked again by the next
    // resynchronisation.
    generation_seen_ = bookmark.generation;
  } else {
    status_ = kBeforeFirst;
    ResyncPosition();
    SetBeforeFirst();
  }
}

DSResult DSCursor::GoToBookmark(const DSBookmark* bookmark) {
  if (bookmark == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  DropResult(SyncMaster(), "without a master record the range is empty");
  GoToBookmarkLocked(*bookmark);
  return kOk;
}

// Compares the stored positions alone, so the answer is meaningful only for bookmarks of the same
// index and generation. It touches no cursor state and needs neither a lock nor an attached
// dataset.
DSResult DSCursor::CompareBookmarks(const DSBookmark* a, const DSBookmark* b, int32_t* result) {
  if (a == nullptr || b == nullptr || result == nullptr) return kInvalidParameter;
  *result = a->position < b->position ? -1 : (a->position > b->position ? 1 : 0);
  return kOk;
}

// ---- not available yet ----

DSResult DSCursor::Reserved9(void*, void*) { return kOk; }

}  // namespace tabulon::engine
