// DSBASE: reconciling an applier's error packet with the pending changes
// (flat form): every error row goes to the caller's callback, its action is
// carried out, and the changes without error are merged. The work of one
// dataset level is the Reconciler's, which the nested form uses per level.
#include "engine/dataset/reconciler.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// These numbers are the callback's answers, so they are part of its contract. Visit also uses them
// as indexes into its table of failures, which has room for 1 to 6.
constexpr uint32_t kActionSkip = 1;
constexpr uint32_t kActionAbort = 2;
constexpr uint32_t kActionMerge = 3;
constexpr uint32_t kActionCorrect = 4;
constexpr uint32_t kActionCancel = 5;
constexpr uint32_t kActionRefresh = 6;
// ERROR_RESPONSE: stop after this row.
constexpr uint32_t kResponseStop = 2;
// However the callback answers, one error row is tried at most this often.
constexpr int kMaxTries = 32;

// ReadNumber decodes the types listed here; a type added to the list needs its signedness handled
// there too.
bool IsIntegerType(int32_t type) {
  return type == kFldInt8 || type == kFldInt16 || type == kFldInt32 || type == kFldInt64 || type == kFldUInt16 ||
         type == kFldUInt32;
}

}  // namespace

Reconciler::Reconciler(DSBASE& dataset, DSBASE& delta, DSBASE& errors) : ds_(dataset), delta_(delta), errors_(errors) {}

uint32_t Reconciler::LocateColumns() {
  static constexpr const char* kNames[] = {"ERROR_RECORDNO", "ERROR_RESPONSE", "ERROR_MESSAGE",
                                           "ERROR_CONTEXT",  "ERROR_CATEGORY", "ERROR_CODE"};
  // The order must match kNames, because the checks below treat positions 2 and 3 as text and the
  // others as integers. A column still at 0 has not been found.
  uint32_t* columns[] = {&recno_, &response_, &message_, &context_, &category_, &code_};
  for (size_t k = 0; k < 6; ++k) {
    for (uint32_t f = 1; f <= errors_.field_count() && *columns[k] == 0; ++f)
      if (std::strcmp(errors_.field(f).szName, kNames[k]) == 0) *columns[k] = f;
    if (*columns[k] == 0) return kPacketMismatch;
    const DSFLDDesc& d = errors_.field(*columns[k]);
    const bool text = k == 2 || k == 3;
    // ReadNumber copies the column into eight bytes and ReadText hands it out as a C string. Both
    // rely on this check and do not repeat it.
    if (text ? d.iFldType != kFldZString : !IsIntegerType(d.iFldType) || d.iFldLen > 8) return kPacketMismatch;
  }
  // The data fields start at the field named like this level's first one.
  const char* first = nullptr;
  for (uint32_t f = 1; f <= ds_.field_count() && first == nullptr; ++f)
    if (IsDataField(ds_.field(f))) first = ds_.field(f).szName;
  if (first == nullptr) return kPacketMismatch;
  uint32_t data = 0;
  for (uint32_t f = 1; f <= errors_.field_count() && data == 0; ++f) {
    // The error columns are passed over, so a data field that shares its name with one of them
    // cannot be taken for it.
    const bool error_field =
        f == recno_ || f == response_ || f == message_ || f == context_ || f == category_ || f == code_;
    if (!error_field && errors_.field(f).iFieldIDParent == 0 && strcasecmp(errors_.field(f).szName, first) == 0)
      data = f;
  }
  if (data == 0) return kPacketMismatch;
  // Field f of this level is read from column f + offset_. With the six error columns in front,
  // the data start at column 7, offset_ is 6, and field 1 is read from column 7.
  offset_ = data - 1;
  // Error packets nest error datasets: their data follow six fields too.
  return ds_.MatchFieldsOf(errors_, offset_, kErrorFields);
}

int32_t Reconciler::NestedIdOfRow(size_t row, uint32_t entry) const {
  const DeltaRow& r = rows_[row];
  // A modification's nested rows travel with its older version's row.
  if (r.kind == kStatusModified) return 0;
  // The row of an older version asks with the older record, any other row with its own.
  return ds_.LinkIdOf(r.kind == kStatusOlderVersion ? r.older : r.record, entry);
}

int32_t Reconciler::MasterIdOfRow(size_t row) const {
  const DeltaRow& r = rows_[row];
  const uint32_t link = ds_.link_field();
  // The result 0 matches no master row, since GroupUnderMasters takes only ids above 0.
  if (link == 0) return 0;
  int32_t id;
  // Both rows of a modification read the link from the older version, so they get the same master
  // and stay together when sorted.
  std::memcpy(&id, ds_.store_.value(r.older != 0 ? r.older : r.record, link), 4);
  return id;
}

// Nested rows follow the order of their masters' rows, so the master level must have its rows
// mapped first. If the master rows carry ids 5 and 2, details with ids 2, 5, 2 are reordered to 5,
// 2, 2.
void Reconciler::GroupUnderMasters() {
  std::unordered_map<int32_t, size_t> position;
  for (size_t i = 0; i < master_->rows_.size(); ++i)
    if (const int32_t id = master_->NestedIdOfRow(i, entry_); id > 0) position.emplace(id, i);
  std::vector<std::pair<size_t, DeltaRow>> keyed;
  keyed.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Rows whose master has no row of its own get the largest key and go to the end.
    const auto found = position.find(MasterIdOfRow(i));
    keyed.emplace_back(found != position.end() ? found->second : SIZE_MAX, rows_[i]);
  }
  // The sort must be stable: rows under one master keep their log order, and the two rows of a
  // modification stay neighbours, which Visit relies on when it looks at the row before or after.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = keyed[i].second;
}

uint32_t Reconciler::MapDeltaRows() {
  const std::vector<ChangeEntry> net = ds_.NetLog(false);
  // Only the top level may complain about having no changes; a nested level without any is normal.
  if (net.empty() && master_ == nullptr) return kDeltaEmpty;
  rows_.reserve(delta_.store_.slot_count());
  for (const ChangeEntry& e : net) {
    // The net log holds no modification whose versions are equal.
    if (e.kind == kChangeModify) {
      // A modification takes two rows, older version first. An insertion of record 4 followed by
      // record 6 replacing record 2 gives three rows: inserted 4, older version 2, modified 6.
      rows_.push_back({kStatusOlderVersion, e.record, e.older});
      rows_.push_back({kStatusModified, e.record, e.older});
    } else {
      const uint8_t kind = e.kind == kChangeDelete   ? kStatusDeleted
                           : e.kind == kChangeInsert ? kStatusInserted
                                                     : kStatusNestedChange;
      rows_.push_back({kind, e.record, 0});
    }
  }
  if (master_ != nullptr) GroupUnderMasters();
  // The delta must hold exactly these rows, each with its status.
  if (rows_.size() != delta_.store_.slot_count()) return kPacketMismatch;
  // Slots count from 1 and rows_ from 0, so delta row n is rows_[n - 1] here and in all later
  // lookups.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (delta_.store_.status(static_cast<uint32_t>(i + 1)) != rows_[i].kind) return kPacketMismatch;
  handled_.assign(rows_.size(), false);
  return kOk;
}

bool Reconciler::ReadNumber(uint32_t row, uint32_t column, uint64_t* value) const {
  *value = 0;
  // A blank or unsent number leaves 0 in *value, so callers that ignore the result read it as
  // zero.
  if (column == 0 || errors_.store_.null_indicator(row, column) != kNullValue) return false;
  const DSFLDDesc& d = errors_.field(column);
  const uint8_t* p = errors_.store_.value(row, column);
  const size_t width = static_cast<size_t>(d.iFldLen);
  int64_t v = 0;
  // The bytes go into the low end of a zeroed variable, which relies on little-endian storage.
  std::memcpy(&v, p, width);
  const bool is_signed = d.iFldType != kFldUInt16 && d.iFldType != kFldUInt32;
  // Extends the sign of narrow values: the byte 0xFE is first read as 254, and setting the bits of
  // -256 makes it -2. Eight bytes need no extension, and a shift by 64 would be undefined.
  if (is_signed && width < 8 && (p[width - 1] & 0x80) != 0) v |= -(int64_t{1} << (8 * width));
  *value = static_cast<uint64_t>(v);
  return true;
}

// The result points into the error dataset's store, so it lasts no longer than that row's data.
// Null means the text was blank or not sent.
const char* Reconciler::ReadText(uint32_t row, uint32_t column) const {
  if (column == 0 || errors_.store_.null_indicator(row, column) != kNullValue) return nullptr;
  return reinterpret_cast<const char*>(errors_.store_.value(row, column));
}

// Must succeed before any row is visited. The columns come first, since the check of the error
// rows reads them, and the mapped rows give that check its limit.
uint32_t Reconciler::Prepare() {
  if (const uint32_t rc = LocateColumns(); rc != kOk) return rc;
  if (const uint32_t rc = MapDeltaRows(); rc != kOk) return rc;
  // Every error row names a row of the delta, or none.
  for (uint32_t r = 1; r <= errors_.store_.slot_count(); ++r) {
    uint64_t number = 0;
    // A negative number comes out of ReadNumber as a huge unsigned one, so this comparison refuses
    // it too.
    if (IsErrorRow(r) && ReadNumber(r, recno_, &number) && number > rows_.size()) return kPacketMismatch;
  }
  try {
    // The three buffers are reused for every error row, so the record pointers given to the
    // callback hold their contents only during that row's visit.
    new_record_.resize(ds_.record_size());
    old_record_.resize(ds_.record_size());
    error_record_.resize(ds_.record_size());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kOk;
}

bool Reconciler::IsErrorRow(uint32_t error_row) const {
  return (errors_.store_.status(error_row) & kStatusNotLive) == 0;
}

uint32_t Reconciler::DeltaRowOf(uint32_t error_row) const {
  uint64_t number = 0;
  if (!IsErrorRow(error_row)) return 0;
  if (!ReadNumber(error_row, recno_, &number)) return 0;
  // The cast loses nothing, because Prepare refused numbers above the row count. The result counts
  // from 1, and 0 means the error belongs to no change.
  return static_cast<uint32_t>(number);
}

uint32_t Reconciler::ErrorCodeOf(uint32_t error_row) const {
  uint64_t code = 0;
  ReadNumber(error_row, code_, &code);
  return static_cast<uint32_t>(code);
}

uint32_t Reconciler::ApplyErrorData(uint32_t error_row, bool* applied) {
  *applied = false;
  const uint32_t number = DeltaRowOf(error_row);
  // A deleted record has no current version to take the applier's values.
  if (number == 0 || rows_[number - 1].kind == kStatusDeleted) return kOk;
  bool present = false;
  if (const uint32_t rc = BuildErrorRecord(error_row, &present); rc != kOk || !present) return rc;
  // The values go to the newest version, since the record may have been modified again after the
  // rows were mapped.
  if (const uint32_t rc = ds_.OverwriteRecord(Newest(ds_, rows_[number - 1].record), error_record_.data()); rc != kOk)
    return rc;
  *applied = true;
  return kOk;
}

uint32_t Reconciler::Newest(const DSBASE& ds, uint32_t record) {
  const ChangeLog* log = ds.change_log();
  if (log == nullptr) return record;
  // Follows the log from version to version until none is newer: if 5 replaced 2 and 9 replaced 5,
  // then 2 leads to 9. Without a log the record itself is returned.
  for (uint32_t next = log->NewerVersion(record); next != 0; next = log->NewerVersion(record)) record = next;
  return record;
}

// Translates an error row into this dataset's record layout. Every field starts out marked
// unchanged, and only what the applier sent replaces the mark, so an overwrite can tell sent
// fields from the others.
uint32_t Reconciler::BuildErrorRecord(uint32_t error_row, bool* present) {
  *present = false;
  uint8_t* buffer = error_record_.data();
  std::memset(buffer, 0, error_record_.size());
  for (uint32_t f = 1; f <= ds_.field_count(); ++f) {
    const DSFLDDesc& d = ds_.field(f);
    buffer[d.iNullOffsInRec] = kNullUnchanged;
    const uint32_t g = f + offset_;
    if (!IsDataField(d) || d.iFldType == kFldTable || g > errors_.field_count()) continue;
    const uint8_t indicator = errors_.store_.null_indicator(error_row, g);
    // A blank is carried over but does not set *present: a row with nothing but blanks counts as
    // one without error data.
    if (indicator == kNullBlank) {
      buffer[d.iNullOffsInRec] = kNullBlank;
      continue;
    }
    if (indicator != kNullValue) continue;
    const uint8_t* value = errors_.store_.value(error_row, g);
    if (d.iFldType == kFldBlob) {
      // The applier's blob goes into this dataset's heap; one not sent
      // leaves the field as it is.
      int32_t id;
      std::memcpy(&id, value, 4);
      if (id <= 0) continue;
      uint32_t size = 0;
      const uint8_t* bytes = errors_.blobs_.Data(id, &size);
      int32_t copy = 0;
      if (const uint32_t rc = ds_.blobs_.Add(bytes, size, &copy); rc != kOk) return rc;
      std::memcpy(buffer + d.iFldOffsInRec, &copy, 4);
    } else if (d.iFldLen > 0) {
      std::memcpy(buffer + d.iFldOffsInRec, value, static_cast<size_t>(d.iFldLen));
    }
    buffer[d.iNullOffsInRec] = kNullValue;
    *present = true;
  }
  return kOk;
}

// Completes a record that has unchanged marks: each marked field takes both value and indicator
// from the record `from`. Blob ids can be copied as they are, because both records use this
// dataset's heap.
void Reconciler::FillUnchanged(uint8_t* buffer, uint32_t from) const {
  for (uint32_t f = 1; f <= ds_.field_count(); ++f) {
    const DSFLDDesc& d = ds_.field(f);
    if (buffer[d.iNullOffsInRec] != kNullUnchanged) continue;
    if (d.iFldLen > 0) std::memcpy(buffer + d.iFldOffsInRec, ds_.store_.value(from, f), static_cast<size_t>(d.iFldLen));
    buffer[d.iNullOffsInRec] = ds_.store_.null_indicator(from, f);
  }
}

uint32_t Reconciler::Cancel(uint32_t current, uint32_t* restored) {
  *restored = current;
  // A deleted version comes back first; then its other changes go.
  if ((ds_.store_.status(current) & kStatusDeleted) != 0)
    if (const uint32_t rc = ds_.RevertRecord(current, restored); rc != kOk) return rc;
  // The status is read again from *restored, as the step above may have led to another record. The
  // details go before their master, while its link id can still be read to find them.
  if (*restored != 0 && (ds_.store_.status(*restored) & kStatusInserted) != 0)
    if (const uint32_t rc = CancelDetailsOf(ds_, *restored); rc != kOk) return rc;
  if (*restored != 0 && (ds_.store_.status(*restored) & (kStatusInserted | kStatusModified)) != 0)
    return ds_.RevertRecord(*restored, restored);
  return kOk;
}

uint32_t Reconciler::CancelDetailsOf(DSBASE& master, uint32_t record) {
  // The rows of an inserted master were all inserted after it: they go
  // with it, through every level.
  for (uint32_t e = 1; e <= master.nested_count(); ++e) {
    DSBASE& detail = *master.nested(e).dataset;
    const int32_t id = master.LinkIdOf(record, e);
    if (id <= 0) continue;
    // The rows are collected before any is reverted, because reverting changes the dataset being
    // searched.
    std::vector<uint32_t> rows;
    if (const uint32_t rc = master.DetailRecordsOf(e, id, &rows); rc != kOk) return rc;
    for (uint32_t r : rows) {
      if ((detail.store_.status(r) & kStatusInserted) == 0) continue;
      // Deeper levels go first, for the same reason: a row's own details can be found only while
      // the row exists.
      if (const uint32_t rc = CancelDetailsOf(detail, r); rc != kOk) return rc;
      uint32_t restored = 0;
      if (const uint32_t rc = detail.RevertRecord(r, &restored); rc != kOk) return rc;
    }
  }
  return kOk;
}

uint32_t Reconciler::CommitInsertion(uint32_t current) {
  // The inserted record becomes a plain one: its versions leave the log.
  std::unordered_set<uint32_t> versions;
  AddVersions(current, &versions);
  const std::vector<ChangeEntry>& log = ds_.change_log_->entries();
  std::vector<bool> keep(log.size(), true);
  for (size_t i = 0; i < log.size(); ++i) {
    const ChangeEntry& e = log[i];
    // Only the insertion and the modifications of this record leave the log; its nested marks and
    // all other records' changes stay pending. If 8 replaced the inserted 3, the entries of both
    // go.
    if ((e.kind == kChangeInsert || e.kind == kChangeModify) && versions.count(e.record) != 0) keep[i] = false;
  }
  return ds_.CommitLog(&keep);
}

// Carries out one answer of the callback. On success *kept names the record whose change must stay
// pending, and 0 means nothing is to be held back from the merge.
uint32_t Reconciler::Perform(const Attempt& a, uint32_t action, uint32_t* kept) {
  *kept = 0;
  const bool modification = a.kind == kStatusOlderVersion || a.kind == kStatusModified;
  switch (action) {
    case kActionSkip: *kept = a.current; return kOk;
    case kActionMerge: {
      // A key violation on an insertion means the row already exists on the other side, so it can
      // be merged as a modification of that row.
      const bool refused_insert = a.kind == kStatusInserted && a.code == kKeyViolation;
      if (a.error == nullptr || a.fresh == nullptr || (!modification && !refused_insert)) return kInvalidParameter;
      uint32_t base = a.current;
      if (refused_insert) {
        // The insertion is committed instead of cancelled, because cancelling it would remove the
        // record that is to carry the modification.
        if (const uint32_t rc = CommitInsertion(a.current); rc != kOk) return rc;
      } else if (const uint32_t rc = Cancel(a.current, &base); rc != kOk) {
        return rc;
      }
      if (base == 0) return kInvalidParameter;
      // The user's values may name the blobs the applier's row replaces.
      if (const uint32_t rc = ds_.OverwriteRecord(base, a.error, OverwriteOptions{.release_blobs = false}); rc != kOk)
        return rc;
      // This must follow the overwrite, so that fields the user left alone take the applier's
      // values. If the applier sent 20 and 9 for two fields and the user changed only the second
      // to 7, the pending change is from 20, 9 to 20, 7.
      FillUnchanged(a.fresh, base);
      return ds_.ModifyRecord(base, a.fresh, kept);
    }
    case kActionCorrect: {
      if (a.fresh == nullptr) return kInvalidParameter;
      // Fields that did not change come from the version before the user's change; an insertion
      // has none and uses its current record.
      FillUnchanged(a.fresh, a.old != 0 ? a.old : a.current);
      return ds_.ModifyRecord(a.current, a.fresh, kept);
    }
    case kActionCancel: {
      // Such a row only reports changes in a nested dataset, so the record has nothing of its own
      // to take back.
      if (a.kind == kStatusNestedChange) return kInvalidParameter;
      uint32_t restored = 0;
      return Cancel(a.current, &restored);
    }
    case kActionRefresh: {
      if (a.error == nullptr) return kInvalidParameter;
      uint32_t target = a.current;
      // An insertion is not cancelled, since that would leave no record to refresh; it stays
      // pending with the applier's values. Other changes are undone first, so the values land on
      // the original record.
      if (a.kind != kStatusInserted && a.kind != kStatusNestedChange)
        if (const uint32_t rc = Cancel(a.current, &target); rc != kOk) return rc;
      if (target == 0) return kInvalidParameter;
      if (const uint32_t rc = ds_.OverwriteRecord(target, a.error); rc != kOk) return rc;
      *kept = target;
      return kOk;
    }
    // An unknown answer fails like any other action, so Visit can ask the callback again.
    default: return kInvalidParameter;
  }
}

// Handles one error row: gathers the new, old and error records, asks the callback, and performs
// its answer until one succeeds or the row is given up. *stop is set before the early returns, so
// a row without a change of its own can still end the run.
uint32_t Reconciler::Visit(uint32_t error_row, const Callback& callback, bool* stop) {
  *stop = false;
  if (!IsErrorRow(error_row)) return kOk;
  const uint32_t number = DeltaRowOf(error_row);
  uint64_t response = 0, code = 0;
  ReadNumber(error_row, response_, &response);
  ReadNumber(error_row, code_, &code);
  *stop = response == kResponseStop;
  if (number == 0) return kOk;
  const size_t i = number - 1;
  // Another error row for the same change: the first one decided.
  if (handled_[i]) return kOk;
  const DeltaRow& row = rows_[i];
  // A modification's rows: the older version's, then the new version's,
  // which marks the fields that did not change.
  const size_t first = row.kind == kStatusModified ? i - 1 : i;
  // For a modification in rows 2 and 3, `first` is index 1 and `marks` is index 2, whichever of
  // the two the error names.
  const size_t marks = row.kind == kStatusOlderVersion ? i + 1 : i;
  Attempt a;
  a.kind = row.kind;
  a.code = static_cast<uint32_t>(code);
  // Actions on earlier error rows may have created newer versions, so the record is looked up
  // anew.
  a.current = Newest(ds_, row.record);
  const bool deletion = row.kind == kStatusDeleted;
  if (!deletion) {
    ds_.ReadRecord(a.current, new_record_.data());
    // The delta, not the dataset, knows which fields were left unchanged; its marks are copied so
    // that Perform can fill those fields from the right version.
    for (uint32_t f = 1; f <= ds_.field_count() && f <= delta_.field_count(); ++f)
      if (delta_.store_.null_indicator(static_cast<uint32_t>(marks + 1), f) == kNullUnchanged)
        new_record_[ds_.field(f).iNullOffsInRec] = kNullUnchanged;
    a.fresh = new_record_.data();
  }
  if (row.older != 0) {
    a.old = row.older;
    ds_.ReadRecord(row.older, old_record_.data());
  }
  bool error_data = false;
  if (const uint32_t rc = BuildErrorRecord(error_row, &error_data); rc != kOk) return rc;
  if (error_data) a.error = error_record_.data();

  ReconcileCall call;
  call.kind = row.kind;
  call.response = static_cast<uint32_t>(response);
  call.code = a.code;
  call.message = ReadText(error_row, message_);
  call.context = ReadText(error_row, context_);
  // This is the same buffer that Perform later stores for a merge or a correction.
  call.new_record = a.fresh;
  call.old_record = a.old != 0 ? old_record_.data() : nullptr;
  call.error_record = a.error;
  // An action that fails again as it failed before on this row ends the
  // row: its change stays pending, and the reconcile goes on.
  uint32_t failed_with[7] = {};
  for (int tries = 0; tries < kMaxTries; ++tries) {
    // After an abort the callback is not asked again: every later row is treated as skipped, so
    // its change stays pending.
    uint32_t action = *aborted_ ? kActionSkip : callback(call);
    if (action == kActionAbort) {
      *aborted_ = true;
      action = kActionSkip;
    }
    // The callback runs before this test and may itself have emptied the log, in which case no
    // change is left to act on.
    if (ds_.change_log_ == nullptr || ds_.change_log_->empty()) return kOk;
    uint32_t kept = 0;
    const uint32_t rc = Perform(a, action, &kept);
    if (rc == kOk) {
      // Both rows of a modification are marked, so a second error row naming the other half is
      // passed over.
      handled_[first] = true;
      handled_[row.kind == kStatusOlderVersion ? i + 1 : i] = true;
      if (kept != 0) kept_.push_back(kept);
      return kOk;
    }
    // Failures are remembered per action, and unknown answers share slot 0. If a correction fails
    // twice with the same code the row ends, while trying a merge in between does not reset the
    // count.
    const size_t slot = action >= 1 && action <= 6 ? action : 0;
    if (failed_with[slot] == rc) break;
    failed_with[slot] = rc;
    // The next call tells the callback why its last answer failed.
    call.status = rc;
  }
  handled_[first] = true;
  handled_[row.kind == kStatusOlderVersion ? i + 1 : i] = true;
  // A row that was given up is treated as a skip, so the merge at the end cannot commit its
  // change.
  kept_.push_back(a.current);
  return kOk;
}

void Reconciler::AddVersions(uint32_t record, std::unordered_set<uint32_t>* versions) const {
  const ChangeLog* log = ds_.change_log();
  versions->insert(record);
  if (log == nullptr) return;
  // Both walks stop at a version already in the set, so they end even if the log links versions in
  // a circle. Starting from 5 in the chain 2, 5, 9, the set becomes 5, 2 and 9.
  for (uint32_t v = log->OlderVersion(record); v != 0 && versions->insert(v).second; v = log->OlderVersion(v)) {
  }
  for (uint32_t v = log->NewerVersion(record); v != 0 && versions->insert(v).second; v = log->NewerVersion(v)) {
  }
}

uint32_t Reconciler::MergeUnhandled() {
  std::unordered_set<uint32_t> held;
  // All versions are held, not just the kept record, because a log entry may name any of them; a
  // partly held chain would be merged in pieces.
  for (uint32_t record : kept_) AddVersions(record, &held);
  return MergeLevel(ds_, held);
}

uint32_t Reconciler::MergeLevel(DSBASE& ds, const std::unordered_set<uint32_t>& held) {
  if (!ds.change_log_) return kOk;
  // A copy, since nested marks may be moved to another record while the loop runs.
  std::vector<ChangeEntry> log = ds.change_log_->entries();
  std::vector<bool> keep(log.size(), false);
  bool moved = false;
  for (size_t i = 0; i < log.size(); ++i) {
    ChangeEntry& e = log[i];
    switch (e.kind) {
      case kChangeModify:
      // One held version is enough to keep the entry, so a modification stays whole.
      case kChangeOrder: keep[i] = held.count(e.record) != 0 || held.count(e.older) != 0; break;
      case kChangeDelete:
      case kChangeInsert: keep[i] = held.count(e.record) != 0; break;
      case kChangeNested: {
        // A mark stays while its nested dataset has changes pending; when
        // its master's changes are merged it moves to the version that
        // stays (the one it names is dropped).
        const bool pending = e.older >= 1 && e.older <= ds.nested_count() &&
                             ds.nested(e.older).dataset->change_log() != nullptr &&
                             !ds.nested(e.older).dataset->change_log()->empty();
        keep[i] = held.count(e.record) != 0 || pending;
        if (keep[i] && held.count(e.record) == 0) {
          const uint32_t newest = Newest(ds, e.record);
          moved |= newest != e.record;
          e.record = newest;
        }
        break;
      }
      // Emptied entries are not kept and disappear from the log with this merge.
      default: break;
    }
  }
  // The moved marks must be in place before CommitLog reads the log. The number and order of
  // entries are the same, so `keep` still fits.
  if (moved) ds.change_log_->Replace(std::move(log));
  if (const uint32_t rc = ds.CommitLog(&keep); rc != kOk) return rc;
  return ds.RebuildChangeView();
}

// Without an error packet everything pending at this level is merged. With one, both packets are
// loaded as temporary datasets, each error row is visited in turn, and the changes that no row
// held back are merged at the end.
DSResult DSBASE::ReconcileErrors(SAFEARRAY* delta_packet, SAFEARRAY* error_packet, void* context,
                                 DSReconcileCallback callback) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!defined()) return kNotApplicable;
  if (delta_) return kOk;
  try {
    if (error_packet == nullptr) {
      // Every pending change of this level is merged; nested datasets keep
      // theirs.
      if (const uint32_t rc = Reconciler::MergeLevel(*this, {}); rc != kOk) return rc;
      // Savepoints refer to positions in the log that was just merged, so they mean nothing any
      // more.
      savepoints_.clear();
      blobs_.SetMark();
      return kOk;
    }
    if (delta_packet == nullptr || callback == nullptr) return kInvalidParameter;
    ComPtr<DSBASE> delta, errors;
    if (const uint32_t rc = LoadTemporary(delta_packet, &delta); rc != kOk) return rc;
    if (const uint32_t rc = LoadTemporary(error_packet, &errors); rc != kOk) return rc;
    // The delta has no error columns in front, so its fields must match from the first one on.
    if (const uint32_t rc = MatchFieldsOf(*delta, 0); rc != kOk) return rc;
    Reconciler level(*this, *delta, *errors);
    if (const uint32_t rc = level.Prepare(); rc != kOk) return rc;
    const Reconciler::Callback call = [&](const ReconcileCall& c) {
      return callback(context, c.status, c.kind, c.response, c.code, c.message, c.context, c.new_record, c.old_record,
                      c.error_record);
    };
    for (uint32_t r = 1; r <= errors->store().slot_count(); ++r) {
      bool stop = false;
      if (const uint32_t rc = level.Visit(r, call, &stop); rc != kOk) return rc;
      // Stopping skips the final merge: actions already carried out remain, and all other changes
      // stay pending.
      if (stop) return kOk;
    }
    return level.MergeUnhandled();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

}  // namespace tabulon::engine
