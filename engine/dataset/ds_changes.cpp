// DSBASE: the change log: the net log (at most one entry per changed
// record) and the record comparison it relies on, version chains, undo,
// record revert, merging (CommitChanges) and savepoints.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_handlers.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

// The field layout comes from x alone, so y must have the same field f. Nullness is settled first:
// one null and one value differ, while two nulls are equal without reading any bytes.
bool DSBASE::ValuesEqual(const DSBASE& x, uint32_t a, const DSBASE& y, uint32_t b, uint32_t f) {
  const DSFLDDesc& d = x.field(f);
  const uint8_t na = x.store_.null_indicator(a, f), nb = y.store_.null_indicator(b, f);
  if ((na != kNullValue) != (nb != kNullValue)) return false;
  if (na != kNullValue) return true;
  const uint8_t* va = x.store_.value(a, f);
  const uint8_t* vb = y.store_.value(b, f);
  if (d.iFldType == kFldBlob) {
    int32_t ia, ib;
    std::memcpy(&ia, va, 4);
    std::memcpy(&ib, vb, 4);
    // Within one dataset an equal blob id means the same blob, so its contents need no comparison.
    // Ids from two datasets say nothing about each other, so there sizes and bytes decide. The
    // size check below also keeps memcmp from running on empty blobs.
    if (&x == &y && ia == ib) return true;
    uint32_t sa = 0, sb = 0;
    const uint8_t* da = x.blobs_.Data(ia, &sa);
    const uint8_t* db = y.blobs_.Data(ib, &sb);
    return sa == sb && (sa == 0 || std::memcmp(da, db, sa) == 0);
  }
  return engine::CompareFieldValues(static_cast<uint32_t>(d.iFldType), va, vb, static_cast<uint32_t>(d.iUnits1),
                                    static_cast<uint32_t>(d.iUnits2)) == 0;
}

bool DSBASE::RecordsEqual(uint32_t a, uint32_t b) const {
  if (a == b) return true;
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    // Calculated, link and nested table fields are left out, so records that differ only in these
    // count as equal.
    if (d.bCalculated != 0 || (d.iFldAttr & kAttrLinkField) != 0 || d.iFldType == kFldTable) continue;
    if (!FieldValuesEqual(a, b, f)) return false;
  }
  return true;
}

std::vector<ChangeEntry> DSBASE::NetLog(bool first_only) const {
  if (!change_log_) return {};
  const NetLogQueries queries{
      .records_equal = [this](uint32_t newer, uint32_t older) { return RecordsEqual(newer, older); },
      .nested_changed =
          [this](uint32_t entry) {
            // Nested entries are numbered from 1, with 0 meaning none. Only whether the nested net
            // log is empty matters, so it is asked for its first entry only, and the question
            // recurses through deeper levels.
            return entry != 0 && entry <= nested_.size() && !nested_[entry - 1].dataset->NetLog(true).empty();
          },
  };
  return change_log_->Net(queries, NetLogOptions{.first_only = first_only});
}

// One forward pass is enough because a version is made before it can be modified in turn. With
// modifications 3 to 7 and then 7 to 9 in the log, record 3 becomes 7 and then 9.
uint32_t DSBASE::NewestVersion(uint32_t record) const {
  if (!change_log_) return record;
  for (const ChangeEntry& e : change_log_->entries())
    if (e.kind == kChangeModify && e.older == record) record = e.record;
  return record;
}

// Walks the modifications backwards from version to version. Each step searches only the entries
// before the one just used, so the range shrinks every time and the loop must end. With 3 to 7 and
// then 7 to 9 logged, record 9 leads to 7 and then 3.
uint32_t DSBASE::OldestVersion(uint32_t record) const {
  if (!change_log_) return record;
  const std::vector<ChangeEntry>& log = change_log_->entries();
  size_t end = log.size();
  while (true) {
    // The earliest modification before `end` that made `record`.
    size_t found = end;
    for (size_t i = 0; i < end; ++i) {
      if (log[i].kind == kChangeModify && log[i].record == record && log[i].older != 0) {
        found = i;
        break;
      }
    }
    if (found == end) return record;
    record = log[found].older;
    end = found;
  }
}

// Record numbers are slot positions, so a slot in the middle is only marked and counted as
// dropped, leaving the other numbers unchanged. Only the last slot shortens the store. The status
// test makes a second call harmless and keeps dropped_count_ from counting a slot twice.
void DSBASE::DropSlot(uint32_t record) {
  if ((store_.status(record) & kStatusDropped) != 0) return;
  store_.ClearSlot(record);
  store_.set_status(record, kStatusDropped);
  if (record == store_.slot_count()) {
    store_.ClearSlot(record);
    store_.set_slot_count(record - 1);
  } else {
    ++dropped_count_;
  }
}

void DSBASE::FreeSlot(uint32_t record, bool autoinc_step) {
  if (record == store_.slot_count()) {
    store_.ClearSlot(record);
    store_.set_slot_count(record - 1);
    // The autoincrement counter steps back only when the freed record was the last slot. Freeing
    // slot 8 of 8 with the next value at 5 leaves 7 slots and a next value of 4; freeing slot 6
    // would leave the counter at 5.
    if (autoinc_step && autoinc_field_ != 0 && next_autoinc_ > 1) --next_autoinc_;
  } else {
    DropSlot(record);
  }
}

// The index must name an existing entry. The number of entries behind it and its kind are read
// before Erase, since afterwards both would describe a different log.
void DSBASE::RemoveLogEntry(size_t index) {
  const size_t following = change_log_->size() - 1 - index;
  const uint32_t kind = change_log_->entries()[index].kind;
  change_log_->Erase(index);
  // The master noted this change with a kind-64 entry of its own, unless
  // it is the master undoing it (it removes that entry itself).
  if (master_ != nullptr && !undo_from_master_ && kind != kChangeNone && kind != kChangeOrder)
    master_->RemoveNestedMark(master_entry_, following);
  // Savepoints taken after the entry count one entry less.
  for (Savepoint& s : savepoints_)
    if (s.entries > index) --s.entries;
}

// Reverses the effect of one entry but leaves the entry in the log; the caller removes it once kOk
// is returned. The record to show is reported through the second parameter.
uint32_t DSBASE::UndoEntry(const ChangeEntry& e, uint32_t* record) {
  // Index work comes first, with rollback; slots and counts change only
  // after it succeeded, so a failed undo never loses a record.
  switch (e.kind) {
    case kChangeDelete: {
      const uint8_t status = store_.status(e.record);
      // The deleted bit is cleared before the calculation and index work, and the saved status is
      // put back if either fails, so the record then still counts as deleted.
      store_.set_status(e.record, static_cast<uint8_t>(status & ~kStatusDeleted));
      if (const uint32_t rc = CalcStoredRecord(e.record); rc != kOk) {
        store_.set_status(e.record, status);
        return rc;
      }
      if (const uint32_t rc = InsertIntoIndexes(e.record); rc != kOk) {
        store_.set_status(e.record, status);
        return rc;
      }
      ++live_count_;
      *record = e.record;
      return kOk;
    }
    case kChangeInsert: {
      if (const uint32_t rc = DeleteFromIndexes(e.record); rc != kOk) return rc;
      --live_count_;
      FreeSlot(e.record, true);
      *record = e.record;
      return kOk;
    }
    case kChangeModify: {
      const uint8_t older_status = store_.status(e.older);
      store_.set_status(e.older, static_cast<uint8_t>(older_status & ~kStatusOlderVersion));
      uint32_t rc = CalcStoredRecord(e.older);
      // The older version takes the newer one's place in the indexes, so live_count_ does not
      // change. The newer slot is freed only after this has succeeded.
      if (rc == kOk) rc = ReplaceInIndexes(e.older, e.record);
      if (rc != kOk) {
        store_.set_status(e.older, older_status);
        return rc;
      }
      FreeSlot(e.record, false);
      *record = e.older;
      return kOk;
    }
    case kChangeNested: {
      if (e.older == 0 || e.older > nested_.size()) return kNothingToUndo;
      uint32_t nested_record = 0;
      DSBASE* nested = nested_[e.older - 1].dataset.Get();
      // While this flag is set, the nested RemoveLogEntry does not call back to remove the
      // master's mark, which the master removes itself. It is reset before the result is checked,
      // so an error cannot leave it set.
      nested->undo_from_master_ = true;
      const uint32_t rc = nested->UndoLast(&nested_record);
      nested->undo_from_master_ = false;
      // A mark whose change was undone in the nested dataset already is
      // stale: it goes with nothing to undo.
      if (rc != kOk && rc != kNothingToUndo) return rc;
      *record = e.record;
      return kOk;
    }
    default: *record = 0; return kOk;
  }
}

uint32_t DSBASE::UndoLast(uint32_t* record) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!change_log_ || change_log_->empty()) return kNothingToUndo;
  // Emptied entries are removed on the way to a real one.
  while (!change_log_->empty() && change_log_->entries().back().kind == kChangeNone)
    RemoveLogEntry(change_log_->size() - 1);
  if (change_log_->empty()) return kNothingToUndo;
  // A copy is needed because RemoveLogEntry erases the element. The entry goes only after
  // UndoEntry succeeds, so a failed undo can be tried again.
  const ChangeEntry last = change_log_->entries().back();
  if (const uint32_t rc = UndoEntry(last, record); rc != kOk) return rc;
  RemoveLogEntry(change_log_->size() - 1);
  // The undo stands either way; a change view that could not be rebuilt is
  // left empty and its failure reported.
  const uint32_t rc = change_index_ != nullptr ? change_index_->Build(nullptr) : static_cast<uint32_t>(kOk);
  Notify();
  blobs_.ReleaseAboveMark();
  ++change_counter_;
  return rc;
}

// A chain holds at most the oldest version plus one new version per log entry, hence size plus
// one. Reserving up front reports lack of memory before anything is changed, and the later
// push_back calls need no allocation.
bool DSBASE::ReserveChain(std::vector<uint32_t>* chain) const {
  try {
    chain->reserve(change_log_ ? change_log_->size() + 1 : 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Starting at a modification, this removes the entries of one version chain and collects its slots
// from oldest to newest. For the log modify 3 to 7, insert 8, modify 7 to 9, delete 9, starting at
// 0 gives 3, 7, 9 and leaves only the insert of 8. A closing deletion adds no slot. Call
// ReserveChain first.
uint32_t DSBASE::ExtractChain(size_t start, std::vector<uint32_t>* chain) {
  chain->clear();
  const ChangeEntry first = change_log_->entries()[start];
  if (first.kind == kChangeNone) {
    RemoveLogEntry(start);
    return kOk;
  }
  if (first.kind == kChangeInsert) {
    chain->push_back(first.record);
    RemoveLogEntry(start);
    return kOk;
  }
  chain->push_back(first.kind == kChangeModify ? first.older : first.record);
  size_t at = start;
  while (true) {
    const ChangeEntry current = change_log_->entries()[at];
    RemoveLogEntry(at);
    if (current.kind != kChangeModify) return kOk;
    chain->push_back(current.record);
    // The next change of the new version: its deletion or modification.
    const std::vector<ChangeEntry>& log = change_log_->entries();
    size_t next = log.size();
    // The erase moved the following entry into position at, so the search starts there and not one
    // further on.
    for (size_t i = at; i < log.size(); ++i) {
      if ((log[i].kind == kChangeDelete && log[i].record == current.record) ||
          (log[i].kind == kChangeModify && log[i].older == current.record)) {
        next = i;
        break;
      }
    }
    if (next == log.size()) return kOk;
    at = next;
  }
}

// Nested datasets are merged first, and a failure there returns before this dataset's own log is
// committed. A delta dataset keeps its log. Savepoints are cleared afterwards because their
// lengths refer to the log just committed.
uint32_t DSBASE::Merge() {
  for (NestedEntry& entry : nested_)
    if (const uint32_t rc = entry.dataset->Merge(); rc != kOk) return rc;
  if (delta_ || !change_log_) return kOk;
  if (const uint32_t rc = CommitLog(nullptr); rc != kOk) return rc;
  savepoints_.clear();
  blobs_.SetMark();
  return change_index_ != nullptr ? change_index_->Build(nullptr) : static_cast<uint32_t>(kOk);
}

DSResult DSBASE::CommitChanges() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return Merge();
}

// The result is 65536 plus the savepoint's position counted from 1, and 0 stands for an empty log.
// With stored lengths 3 and 8 and a log of 5 entries, the second is reused for length 5 and 65538
// is returned.
uint32_t DSBASE::CurrentSavepoint() {
  if (!change_log_ || change_log_->empty()) return 0;
  const auto count = static_cast<uint32_t>(change_log_->size());
  size_t stale = savepoints_.size();
  for (size_t i = 0; i < savepoints_.size(); ++i) {
    if (savepoints_[i].entries == count) {
      ++savepoints_[i].uses;
      return 65536 + static_cast<uint32_t>(i + 1);
    }
    // The first outdated slot is only remembered, as a later one may still match the current
    // length exactly.
    if (stale == savepoints_.size() && savepoints_[i].entries > count) stale = i;
  }
  if (stale < savepoints_.size()) {
    savepoints_[stale] = {count, 1};
    return 65536 + static_cast<uint32_t>(stale + 1);
  }
  savepoints_.push_back({count, 1});
  return 65536 + static_cast<uint32_t>(savepoints_.size());
}

DSResult DSBASE::RevertToSavepoint(uint32_t savepoint) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  size_t target = 0;
  if (savepoint != 0) {
    const uint32_t item = savepoint & 0xFFFF;
    // The upper 16 bits must be 1 and the lower 16 give the position from 1, so 65538 means the
    // second savepoint. The value 0 skips this check and undoes back to an empty log.
    if (!change_log_ || savepoints_.empty() || (savepoint >> 16) != 1 || item == 0 || item > savepoints_.size())
      return kInvalidParameter;
    target = savepoints_[item - 1].entries;
    if (target > change_log_->size()) return kInvalidParameter;  // stale
  }
  if (!change_log_) return kOk;
  // Each successful UndoLast removes at least one entry, so the loop ends. An error stops it with
  // the earlier undos kept.
  while (change_log_->size() > target) {
    uint32_t record = 0;
    if (const uint32_t rc = UndoLast(&record); rc != kOk) return rc;
  }
  return kOk;
}

// Takes back the changes of one record wherever they stand in the log, unlike UndoLast. The second
// parameter receives the record to show, or 0 when an inserted record is gone.
uint32_t DSBASE::RevertRecord(uint32_t record, uint32_t* restored) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  *restored = record;
  if (!change_log_ || change_log_->empty()) return kOk;
  const uint8_t status = store_.status(record);
  const std::vector<ChangeEntry>& log = change_log_->entries();
  std::vector<uint32_t> chain;
  if (!ReserveChain(&chain)) return kOutOfMemory;
  if ((status & kStatusDeleted) != 0) {
    // A deleted record comes back; its deletion leaves the log.
    for (size_t i = log.size(); i-- > 0;) {
      if (log[i].kind != kChangeDelete || log[i].record != record) continue;
      // Searching from the end finds the latest deletion. Only that is undone, so earlier
      // modifications of the record stay in the log.
      const ChangeEntry e = log[i];
      uint32_t shown = 0;
      if (const uint32_t rc = UndoEntry(e, &shown); rc != kOk) return rc;
      RemoveLogEntry(i);
      break;
    }
  } else if ((status & (kStatusInserted | kStatusModified)) != 0) {
    const uint32_t oldest = OldestVersion(record);
    size_t first = log.size();
    for (size_t i = 0; i < log.size(); ++i) {
      if ((log[i].kind == kChangeInsert && log[i].record == oldest) ||
          (log[i].kind == kChangeModify && log[i].older == oldest)) {
        first = i;
        break;
      }
    }
    if (first == log.size()) return kOk;
    if (log[first].kind == kChangeInsert) {
      // An inserted record vanishes with every version it had.
      if (const uint32_t rc = DeleteFromIndexes(record); rc != kOk) return rc;
      --live_count_;
      *restored = 0;
    } else {
      const uint8_t older_status = store_.status(oldest);
      store_.set_status(oldest, static_cast<uint8_t>(older_status & ~kStatusOlderVersion));
      uint32_t rc = CalcStoredRecord(oldest);
      // The oldest version replaces the current one in the indexes directly, skipping those in
      // between. Log entries and slots are touched only after this has worked.
      if (rc == kOk) rc = ReplaceInIndexes(oldest, record);
      if (rc != kOk) {
        store_.set_status(oldest, older_status);
        return rc;
      }
      *restored = oldest;
    }
    if (const uint32_t rc = ExtractChain(first, &chain); rc != kOk) return rc;
    // For a modified record the chain includes the oldest version, which is now the live one and
    // must keep its slot.
    for (uint32_t r : chain)
      if (r != *restored) FreeSlot(r, false);
  }
  const uint32_t rc = change_index_ != nullptr ? change_index_->Build(nullptr) : static_cast<uint32_t>(kOk);
  Notify();
  ++change_counter_;
  return rc;
}

}  // namespace tabulon::engine
