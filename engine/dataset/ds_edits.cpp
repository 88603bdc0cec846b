// DSBASE: inserting, modifying and deleting records, with logging on (new
// versions in new slots, change-log entries) or off (overwrite in place),
// checking the record constraints before anything is stored, keeping every
// index consistent and undoing partial work on refusal.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// Why the index work that undoes a failed edit cannot fail itself: each
// index only takes back an entry it held a moment ago, into room it keeps.
constexpr const char* kPutBack = "an index takes back an entry it held a moment ago, into room it keeps";

// Applies `change` to every index in turn; when one fails, `undo` is
// applied to those already changed, newest first, so the indexes stay as
// they were, and the failure is returned.
template <class Change, class Undo>
[[nodiscard]] uint32_t ChangeAllIndexes(const std::vector<DSIDX*>& indexes, Change change, Undo undo) {
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (const uint32_t rc = change(indexes[i]); rc != kOk) {
      // Unwinds only the indexes before the failing one: if index 2 refuses, 1 and then 0 are
      // undone, and if index 0 refuses there is nothing to undo. The failing index gets no undo,
      // so a change that fails must leave its own index as it was.
      for (size_t k = i; k-- > 0;) undo(indexes[k]);
      return rc;
    }
  }
  return kOk;
}

}  // namespace

// Gathers the record field by field, because the store addresses a value by record and field while
// the buffer uses the offsets in the field descriptors. The buffer must have room for record_size_
// bytes. A field of length 0 contributes only its null indicator.
void DSBASE::ReadRecord(uint32_t record, uint8_t* buffer) const {
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    if (d.iFldLen > 0) std::memcpy(buffer + d.iFldOffsInRec, store_.value(record, f), static_cast<size_t>(d.iFldLen));
    buffer[d.iNullOffsInRec] = store_.null_indicator(record, f);
  }
}

// The reverse of ReadRecord. It overwrites every field, indicator included, and touches neither
// the slot's status nor any index, so the callers must see to both.
void DSBASE::StoreRecord(uint32_t record, const uint8_t* buffer) {
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    if (d.iFldLen > 0) std::memcpy(store_.value(record, f), buffer + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
    store_.set_null_indicator(record, f, buffer[d.iNullOffsInRec]);
  }
}

void DSBASE::AddNotification(const void* owner, void* value, DSChangeCallback callback) {
  // Dropping the owner's earlier entry first keeps one registration per owner; registering again
  // replaces the value and callback and moves the owner to the end of the calling order.
  RemoveNotification(owner);
  notifications_.push_back({owner, value, callback});
}

void DSBASE::RemoveNotification(const void* owner) {
  notifications_.erase(std::remove_if(notifications_.begin(), notifications_.end(),
                                      [owner](const Notification& n) { return n.owner == owner; }),
                       notifications_.end());
}

void DSBASE::Notify() {
  // While suspended, any number of calls collapse into one flag, which ResumeNotifications turns
  // into at most one call.
  if (notify_suspended_ > 0) {
    notify_missed_ = true;
    return;
  }
  // A callback may register or unregister: call a copy of the list.
  const std::vector<Notification> list = notifications_;
  for (const Notification& n : list) n.callback(n.value);
}

void DSBASE::ResumeNotifications(bool changed) {
  // Suspensions nest, so only the call that brings the count back to zero goes on. With two open,
  // the first resume leaves 1 and returns, and the missed flag waits for the second.
  if (--notify_suspended_ > 0) return;
  const bool missed = notify_missed_;
  notify_missed_ = false;
  // Both conditions are needed: something was held back, and the caller says its work changed
  // something. The flag is already cleared, so an unchanged outcome discards the held-back
  // notification.
  if (changed && missed) Notify();
}

uint32_t DSBASE::EditGate(uint32_t disabled_flag) const {
  // The read-only state and the disabled flags bind only while logging is on; with logging off
  // every edit passes this gate.
  if (logging_ && (read_only_ || disabled_flag != 0)) return kDataReadOnly;
  return kOk;
}

uint32_t DSBASE::CheckEditedRecord(uint32_t record) const {
  // Record numbers start at 1, so 0 is refused along with anything past the last counted slot.
  if (record == 0 || record > store_.slot_count()) return kOutOfRange;
  // Outside delta mode, deleted records and older versions cannot be edited. In delta mode the
  // status is not looked at.
  if (!delta_ && (store_.status(record) & kStatusNotLive) != 0) return kNotApplicable;
  return kOk;
}

uint32_t DSBASE::RunCalcCallback(uint8_t* buffer) {
  if (calc_callback_ == nullptr) return kOk;
  return calc_callback_(calc_context_, buffer);
}

uint32_t DSBASE::CalcStoredRecord(uint32_t record) {
  if (calc_callback_ == nullptr) return kOk;
  std::vector<uint8_t> buffer(record_size_);
  ReadRecord(record, buffer.data());
  // The callback works on a copy, so when it fails the stored record has not been touched.
  if (const uint32_t rc = calc_callback_(calc_context_, buffer.data()); rc != kOk) return rc;
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    // Only calculated fields are taken back from the buffer; whatever the callback did to other
    // fields is dropped. Link fields are skipped even when marked calculated, since they tie a
    // detail to its master.
    if (d.bCalculated == 0 || (d.iFldAttr & kAttrLinkField) != 0) continue;
    if (d.iFldLen > 0)
      std::memcpy(store_.value(record, f), buffer.data() + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
    store_.set_null_indicator(record, f, buffer[d.iNullOffsInRec]);
  }
  return kOk;
}

// Makes sure slot slot_count() + 1 exists. The edits build a record there first, and since it lies
// outside the count, a refusal only has to clear it.
uint32_t DSBASE::EnsureSpareSlot() {
  if (store_.slot_count() + 1 <= store_.capacity()) return kOk;
  // By 100 slots at least, and by half the capacity once that is more, so
  // that a run of inserts copies the store a logarithmic number of times.
  const uint64_t capacity = store_.capacity();
  // A capacity of 100 grows to 200 (the larger of 200 and 150), 200 to 300, and 300 to 450, where
  // the half takes over. The sum is done in 64 bits and capped at 0x7FFFFFFF, so it cannot wrap.
  const uint64_t grown = std::min<uint64_t>(std::max(capacity + 100, capacity + capacity / 2), 0x7FFFFFFF);
  return store_.Reserve(static_cast<uint32_t>(grown)) ? static_cast<uint32_t>(kOk)
                                                      : static_cast<uint32_t>(kOutOfMemory);
}

uint32_t DSBASE::InsertIntoIndexes(uint32_t record) {
  return ChangeAllIndexes(
      indexes_, [&](DSIDX* index) { return index->Insert(record); },
      [&](DSIDX* index) { DropResult(index->Delete(record), kPutBack); });
}

uint32_t DSBASE::DeleteFromIndexes(uint32_t record) {
  return ChangeAllIndexes(
      indexes_, [&](DSIDX* index) { return index->Delete(record); },
      [&](DSIDX* index) { DropResult(index->Insert(record), kPutBack); });
}

// Puts new_record in the place of old_record in each index. The undo is the same call with the two
// numbers swapped, so both slots must still hold their values while this runs.
uint32_t DSBASE::ReplaceInIndexes(uint32_t new_record, uint32_t old_record) {
  return ChangeAllIndexes(
      indexes_, [&](DSIDX* index) { return index->Replace(new_record, old_record); },
      [&](DSIDX* index) { DropResult(index->Replace(old_record, new_record), kPutBack); });
}

uint32_t DSBASE::InsertRecord(const uint8_t* buffer, uint32_t* record) {
  if (const uint32_t rc = EditGate(inserts_disabled_); rc != kOk) return rc;
  if (const uint32_t rc = EnsureSpareSlot(); rc != kOk) return rc;
  try {
    // The calculation and the constraint check work on this copy, so calculated values never reach
    // the caller's buffer. ModifyRecord uses the same scratch buffer, which therefore holds one
    // edit at a time.
    scratch_record_.assign(buffer, buffer + record_size_);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (const uint32_t rc = RunCalcCallback(scratch_record_.data()); rc != kOk) return rc;
  // Checked after the calculation, so that constraints see the calculated values, and before
  // anything is stored, so that a refusal needs no undoing.
  if (const uint32_t rc = CheckRecordConstraints(scratch_record_.data()); rc != kOk) return rc;
  const uint32_t r = store_.slot_count() + 1;
  StoreRecord(r, scratch_record_.data());
  store_.set_status(r, logging_ ? kStatusInserted : 0);
  // The indexes read the keys from the slot, so values and status must be in place first, although
  // the slot is not counted yet.
  if (const uint32_t rc = InsertIntoIndexes(r); rc != kOk) {
    store_.ClearSlot(r);
    return rc;
  }
  if (logging_) {
    if (!change_log_) change_log_ = std::make_unique<ChangeLog>();
    if (!change_log_->Append({r, 0, kChangeInsert})) {
      // The indexes give the record up before its slot is cleared; the other way round they would
      // have to find the entry by values that are gone.
      DropResult(DeleteFromIndexes(r), kPutBack);
      store_.ClearSlot(r);
      return kOutOfMemory;
    }
  }
  // Counting the slot is what makes the record part of the dataset. It comes after the last step
  // that can fail and before Notify, so that callbacks find the record.
  store_.set_slot_count(r);
  ++live_count_;
  *record = r;
  Notify();
  blobs_.SetMark();
  ++change_counter_;
  return kOk;
}

void DSBASE::ReleaseReplacedBlobs(uint32_t record, const uint8_t* old_values) {
  // An overwrite keeps no older value: a blob the record no longer names,
  // and no older version of it names, is freed (its id is not reused).
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    if (d.iFldType != kFldBlob) continue;
    int32_t before, now;
    std::memcpy(&before, old_values + d.iFldOffsInRec, 4);
    // Only a blob id above zero that was really present before the overwrite can be released.
    if (old_values[d.iNullOffsInRec] != kNullValue || before <= 0) continue;
    std::memcpy(&now, store_.value(record, f), 4);
    if (store_.null_indicator(record, f) == kNullValue && now == before) continue;
    // An older version of the record may still name it.
    bool named = false;
    // Follows the change log from version to version until 0 ends the chain. If the record went
    // from blob 12 to 15 and an older version still names 12, blob 12 stays; without a change log
    // there are no older versions to ask.
    for (uint32_t v = change_log_ ? change_log_->OlderVersion(record) : 0; v != 0 && !named;
         v = change_log_->OlderVersion(v)) {
      int32_t id;
      std::memcpy(&id, store_.value(v, f), 4);
      named = store_.null_indicator(v, f) == kNullValue && id == before;
    }
    if (!named) blobs_.Release(before);
  }
}

uint32_t DSBASE::OverwriteRecord(uint32_t record, const uint8_t* buffer, const OverwriteOptions& options) {
  if (const uint32_t rc = EnsureSpareSlot(); rc != kOk) return rc;
  const uint32_t spare = store_.slot_count() + 1;
  // The new values are put together in the spare slot on top of a copy of the record, so fields
  // marked kNullUnchanged keep their present value and the record stays intact until the indexes
  // have agreed.
  store_.CopySlot(record, spare);
  bool stored = false;
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    const uint8_t indicator = buffer[d.iNullOffsInRec];
    if (indicator == kNullUnchanged) continue;
    stored = true;
    if (d.iFldLen > 0) std::memcpy(store_.value(spare, f), buffer + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
    store_.set_null_indicator(spare, f, indicator);
  }
  // With every field marked unchanged there is nothing to do: no calculation, no index work and no
  // step of the change counter.
  if (!stored) {
    store_.ClearSlot(spare);
    return kOk;
  }
  // A record that is no longer live (an older version, a deleted record)
  // stands in no index: its values change, nothing else does.
  if (!delta_ && (store_.status(record) & kStatusNotLive) != 0) {
    const uint32_t rc = CalcStoredRecord(spare);
    if (rc == kOk) store_.CopySlot(spare, record);
    store_.ClearSlot(spare);
    blobs_.SetMark();
    return rc;
  }
  std::vector<uint8_t> old_values(record_size_);
  // Kept for ReleaseReplacedBlobs, which compares old and new ids after the record has been
  // overwritten.
  ReadRecord(record, old_values.data());
  if (change_index_ != nullptr) change_index_->Suspend();
  uint32_t rc = CalcStoredRecord(spare);
  // The old keys are still in the record and the new ones in the spare, so each index can find the
  // one and place the other. A refusal here leaves the record as it was.
  if (rc == kOk) rc = ReplaceInIndexes(spare, record);
  if (rc == kOk) {
    // The spare slot's values go back into the record, whose number takes
    // the spare's place in every index (the keys are the same).
    store_.CopySlot(spare, record);
    for (DSIDX* index : indexes_) index->RenumberEntry(spare, record);
    if (options.release_blobs) ReleaseReplacedBlobs(record, old_values.data());
    ++change_counter_;
  }
  store_.ClearSlot(spare);
  if (change_index_ != nullptr) change_index_->Resume();
  blobs_.SetMark();
  return rc;
}

uint32_t DSBASE::ModifyRecord(uint32_t record, const uint8_t* buffer, uint32_t* current) {
  if (const uint32_t rc = EditGate(edits_disabled_); rc != kOk) return rc;
  if (const uint32_t rc = CheckEditedRecord(record); rc != kOk) return rc;
  if (const uint32_t rc = EnsureSpareSlot(); rc != kOk) return rc;
  try {
    scratch_record_.assign(buffer, buffer + record_size_);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (const uint32_t rc = RunCalcCallback(scratch_record_.data()); rc != kOk) return rc;
  if (const uint32_t rc = CheckRecordConstraints(scratch_record_.data()); rc != kOk) return rc;
  if (!logging_) {
    // With logging off the record keeps its number, no log entry is made, and OverwriteRecord
    // steps the change counter itself.
    const uint32_t rc = OverwriteRecord(record, scratch_record_.data());
    if (rc != kOk) return rc;
    *current = record;
    Notify();
    return kOk;
  }
  const uint32_t r = store_.slot_count() + 1;
  store_.CopySlot(record, r);
  StoreRecord(r, scratch_record_.data());
  const uint8_t old_status = store_.status(record);
  // The old slot stays as the older version. The new one carries over only the inserted bit:
  // modifying a freshly inserted record gives a slot marked both inserted and modified.
  store_.set_status(record, static_cast<uint8_t>(old_status | kStatusOlderVersion));
  store_.set_status(r, static_cast<uint8_t>(kStatusModified | (old_status & kStatusInserted)));
  if (const uint32_t rc = ReplaceInIndexes(r, record); rc != kOk) {
    store_.set_status(record, old_status);
    store_.ClearSlot(r);
    return rc;
  }
  if (!change_log_) change_log_ = std::make_unique<ChangeLog>();
  if (!change_log_->Append({r, record, kChangeModify})) {
    // The old slot takes its place in the indexes back while the new slot still holds its keys;
    // only then may that slot be cleared.
    DropResult(ReplaceInIndexes(record, r), kPutBack);
    store_.set_status(record, old_status);
    store_.ClearSlot(r);
    return kOutOfMemory;
  }
  store_.set_slot_count(r);
  *current = r;
  Notify();
  blobs_.SetMark();
  ++change_counter_;
  return kOk;
}

uint32_t DSBASE::DeleteRecord(uint32_t record) {
  if (const uint32_t rc = EditGate(deletes_disabled_); rc != kOk) return rc;
  if (const uint32_t rc = CheckEditedRecord(record); rc != kOk) return rc;
  const uint8_t old_status = store_.status(record);
  // Only the status changes; the values stay in the slot, which lets the indexes find the entry
  // now and lets a later undo bring the record back.
  store_.set_status(record, static_cast<uint8_t>(old_status | kStatusDeleted));
  if (const uint32_t rc = DeleteFromIndexes(record); rc != kOk) {
    store_.set_status(record, old_status);
    return rc;
  }
  if (logging_) {
    if (!change_log_) change_log_ = std::make_unique<ChangeLog>();
    if (!change_log_->Append({record, 0, kChangeDelete})) {
      store_.set_status(record, old_status);
      DropResult(InsertIntoIndexes(record), kPutBack);
      return kOutOfMemory;
    }
  }
  --live_count_;
  Notify();
  ++change_counter_;
  return kOk;
}

uint32_t DSBASE::DeleteRecords(std::span<const uint32_t> records) {
  // A single record takes the plain path; the batch path below lets each index give up all records
  // in one DeleteMany call and notifies once.
  if (records.size() == 1) return DeleteRecord(records[0]);
  if (const uint32_t rc = EditGate(deletes_disabled_); rc != kOk) return rc;
  // Every record is checked before the first is marked, so one bad number refuses the whole batch
  // with nothing changed.
  for (uint32_t r : records)
    if (const uint32_t rc = CheckEditedRecord(r); rc != kOk) return rc;
  for (uint32_t r : records) store_.set_status(r, static_cast<uint8_t>(store_.status(r) | kStatusDeleted));
  auto restore_status = [&] {
    for (uint32_t r : records) store_.set_status(r, static_cast<uint8_t>(store_.status(r) & ~kStatusDeleted));
  };
  const uint32_t rc = ChangeAllIndexes(
      indexes_, [&](DSIDX* index) { return index->DeleteMany(records); },
      [&](DSIDX* index) {
        for (uint32_t r : records) DropResult(index->Insert(r), kPutBack);
      });
  if (rc != kOk) {
    restore_status();
    return rc;
  }
  if (logging_) {
    if (!change_log_ || !change_log_->Reserve(records.size())) {
      for (DSIDX* index : indexes_)
        for (uint32_t r : records) DropResult(index->Insert(r), kPutBack);
      restore_status();
      return kOutOfMemory;
    }
    for (uint32_t r : records)
      DropResult(change_log_->Append({r, 0, kChangeDelete}) ? kOk : kOutOfMemory, "room was made");
  }
  // The count falls by the size of the list, so callers must name each record once.
  live_count_ -= static_cast<uint32_t>(records.size());
  Notify();
  change_counter_ += static_cast<uint32_t>(records.size());
  return kOk;
}

DSResult DSBASE::SetCalcCallback(void* context, DSCalcCallback callback) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  calc_callback_ = callback;
  // Clearing the callback drops its context too and leaves the values calculated so far in the
  // records.
  calc_context_ = callback != nullptr ? context : nullptr;
  if (callback == nullptr) return kOk;
  for (uint32_t r = 1; r <= store_.slot_count(); ++r) {
    if ((store_.status(r) & kStatusNotLive) != 0) continue;
    if (const uint32_t rc = CalcStoredRecord(r); rc != kOk) return rc;
  }
  // Orders on calculated fields follow the new values.
  for (DSIDX* index : indexes_) {
    bool calculated_key = false;
    for (int32_t k = 0; k < index->desc().iFields; ++k)
      calculated_key |= field(static_cast<uint32_t>(index->desc().iKeyFields[k])).bCalculated != 0;
    // An index without calculated keys keeps its order and is left alone. A filter is rebuilt in
    // any case, as its key fields do not tell what it depends on.
    if (calculated_key || index->kind() == IndexKind::kFilter)
      if (const uint32_t rc = index->Build(nullptr); rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace tabulon::engine
