// DSBASE: refreshing records from a packet of current rows, keeping the
// user's pending changes, with the nested rows a row carries. The whole
// packet is checked before anything changes; a refresh that fails part way
// (memory) takes back what it did from its journal, so it leaves all or
// nothing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

bool IsLinkField(const DSFLDDesc& d) { return (d.iFldAttr & kAttrLinkField) != 0; }

int32_t Int32At(const uint8_t* value) {
  int32_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}

}  // namespace

// One refresh merge: the checks and the location of each row's record,
// then the rows applied with a journal of everything changed.
class Refresher {
 public:
  Refresher(DSBASE& ds, DSBASE& source, const DSBASE::RefreshOptions& options)
      : ds_(ds), source_(source), options_(options) {}

  // The record of each row (0: skipped), or the code that refuses the
  // packet; nothing changes here.
  [[nodiscard]] uint32_t Locate(std::span<const uint32_t> rows, std::vector<uint32_t>* targets) const;
  // Applies the rows to their records; on failure everything is taken
  // back and the code returned.
  [[nodiscard]] uint32_t Apply(std::span<const uint32_t> rows, const std::vector<uint32_t>& targets);

 private:
  static bool Live(const DSBASE& ds, uint32_t r) {
    return r != 0 && r <= ds.store_.slot_count() && (ds.store_.status(r) & kStatusNotLive) == 0;
  }
  // The current version standing for a record (an older version stands
  // for the one now current); 0 when none is live.
  [[nodiscard]] uint32_t CurrentOf(uint32_t record) const;
  [[nodiscard]] uint32_t LocateByKey(std::span<const uint32_t> rows, size_t from, std::vector<uint32_t>* targets) const;

  [[nodiscard]] uint32_t RefreshRow(uint32_t s, uint32_t r);
  bool RowEquals(uint32_t s, uint32_t r) const;
  [[nodiscard]] uint32_t RefreshNested(uint32_t s, const std::vector<uint32_t>& versions);
  [[nodiscard]] uint32_t DeleteRows(DSBASE& ds, uint32_t entry, int32_t id);
  [[nodiscard]] uint32_t AddRows(uint32_t source_entry, int32_t source_id, DSBASE& to, int32_t id);
  void StoreId(const std::vector<uint32_t>& versions, uint32_t f, uint8_t indicator, int32_t before, int32_t id);

  // ---- the journal ----
  void Touch(DSBASE& ds);
  void SaveRecord(uint32_t r);
  void SaveBlob(int32_t id);
  uint8_t* SavedValues(size_t i) const {
    return saved_blocks_[i / kSavedPerBlock].get() + (i % kSavedPerBlock) * ds_.record_size_;
  }
  void RollBack();

  DSBASE& ds_;
  DSBASE& source_;
  const DSBASE::RefreshOptions& options_;

  // A dataset the refresh changed, as it was before.
  struct Touched {
    DSBASE* ds;
    uint32_t blob_count;
    uint32_t next_id;
    uint32_t change_counter;
  };
  struct SavedBlob {
    int32_t id;
    std::vector<uint8_t> bytes;
  };
  std::vector<Touched> touched_;
  // The values of each record before its first change, in blocks of
  // kSavedPerBlock records (a refresh of many rows neither copies the
  // journal as it grows nor asks for one large block).
  static constexpr size_t kSavedPerBlock = 512;
  std::vector<uint32_t> saved_records_;
  std::vector<std::unique_ptr<uint8_t[]>> saved_blocks_;
  std::vector<SavedBlob> saved_blobs_;
  std::vector<std::pair<DSBASE*, uint32_t>> inserted_;  // nested rows added
  std::vector<std::pair<DSBASE*, uint32_t>> deleted_;   // nested rows deleted
};

uint32_t Refresher::CurrentOf(uint32_t record) const {
  const RecordStore& store = ds_.store_;
  if (record == 0 || record > store.slot_count()) return 0;
  if ((store.status(record) & (kStatusDeleted | kStatusDropped)) != 0) return 0;
  if (ds_.change_log_)
    for (uint32_t newer = ds_.change_log_->NewerVersion(record); newer != 0;
         newer = ds_.change_log_->NewerVersion(newer))
      record = newer;
  return Live(ds_, record) ? record : 0;
}

uint32_t Refresher::Locate(std::span<const uint32_t> rows, std::vector<uint32_t>* targets) const {
  if (const uint32_t rc = ds_.MatchFieldsOf(source_, 0); rc != kOk) return rc;
  for (uint32_t s : rows)
    if (s == 0 || s > source_.store_.slot_count()) return kOutOfRange;
  targets->assign(rows.size(), 0);
  if (options_.mode == DSBASE::RefreshMode::kGivenRecord) {
    // The first row goes onto the given record; the others are not this
    // level's.
    const uint32_t record = CurrentOf(options_.record);
    if (rows.empty() || record == 0) return kNotApplicable;
    (*targets)[0] = record;
    return kOk;
  }
  return LocateByKey(rows, 0, targets);
}

uint32_t Refresher::LocateByKey(std::span<const uint32_t> rows, size_t from, std::vector<uint32_t>* targets) const {
  const DSIDX* order = ds_.default_order_;
  if (order == nullptr || !order->unique() || !order->has_keys()) return kNotApplicable;
  const DSIDXDesc& desc = order->desc();
  const auto key_fields = static_cast<uint32_t>(desc.iFields);
  const RecordStore& store = ds_.store_;
  const uint32_t link = ds_.link_field_;
  // A nested dataset's order leads with the link field: the rows are the
  // details of the master of the given record (any version of it).
  int32_t link_value = 0;
  if (link != 0 && static_cast<uint32_t>(desc.iKeyFields[0]) == link) {
    const uint32_t record = CurrentOf(options_.record);
    if (record == 0 || store.null_indicator(record, link) != kNullValue) return kNotApplicable;
    link_value = Int32At(store.value(record, link));
  }
  std::vector<uint8_t> key(ds_.record_size_, 0);
  for (size_t i = from; i < rows.size(); ++i) {
    bool usable = true;
    for (uint32_t k = 0; k < key_fields && usable; ++k) {
      const auto f = static_cast<uint32_t>(desc.iKeyFields[k]);
      const DSFLDDesc& d = ds_.field(f);
      if (f == link) {
        std::memcpy(key.data() + d.iFldOffsInRec, &link_value, sizeof link_value);
        key[d.iNullOffsInRec] = kNullValue;
        continue;
      }
      // A key field the row leaves unchanged (or a field the packet does
      // not carry) locates nothing.
      const uint8_t indicator =
          f <= source_.field_count() && IsDataField(d) ? source_.store_.null_indicator(rows[i], f) : kNullUnchanged;
      if (indicator == kNullUnchanged) {
        usable = false;
        continue;
      }
      if (d.iFldLen > 0)
        std::memcpy(key.data() + d.iFldOffsInRec, source_.store_.value(rows[i], f), static_cast<size_t>(d.iFldLen));
      key[d.iNullOffsInRec] = indicator;
    }
    uint32_t position = 0;
    if (usable && order->Seek(key.data(), key_fields, 0, false, &position) == kOk)
      (*targets)[i] = order->entry(position);
  }
  return kOk;
}

uint32_t Refresher::Apply(std::span<const uint32_t> rows, const std::vector<uint32_t>& targets) {
  uint32_t rc = kOk;
  bool changed = false;
  try {
    for (size_t i = 0; i < rows.size() && rc == kOk; ++i) {
      if (targets[i] == 0) continue;
      rc = RefreshRow(rows[i], targets[i]);
      changed = true;
    }
  } catch (const std::bad_alloc&) {
    rc = kOutOfMemory;
  }
  if (rc != kOk) {
    RollBack();
    return rc;
  }
  if (changed) {
    for (const Touched& t : touched_) t.ds->blobs_.SetMark();
    for (const Touched& t : touched_)
      if (t.ds != &ds_) t.ds->Notify();
    ds_.Notify();
  }
  return kOk;
}

bool Refresher::RowEquals(uint32_t s, uint32_t r) const {
  // Calculated, link and nested-dataset fields aside, and fields the row
  // leaves unchanged or whose blob it did not fetch; blobs by content.
  for (uint32_t f = 1; f <= ds_.field_count() && f <= source_.field_count(); ++f) {
    const DSFLDDesc& d = ds_.field(f);
    if (d.bCalculated != 0 || IsLinkField(d) || d.iFldType == kFldTable) continue;
    const uint8_t theirs = source_.store_.null_indicator(s, f);
    if (theirs == kNullUnchanged) continue;
    if (d.iFldType == kFldBlob && theirs == kNullValue && Int32At(source_.store_.value(s, f)) < 0) continue;
    if (!DSBASE::ValuesEqual(ds_, r, source_, s, f)) return false;
  }
  return true;
}

uint32_t Refresher::RefreshRow(uint32_t s, uint32_t r) {
  RecordStore& store = ds_.store_;
  // The versions of the record, newest (the record) first.
  std::vector<uint32_t> versions{r};
  if ((store.status(r) & kStatusModified) != 0 && ds_.change_log_)
    for (uint32_t v = ds_.change_log_->OlderVersion(r); v != 0; v = ds_.change_log_->OlderVersion(v))
      versions.push_back(v);
  for (uint32_t v : versions) SaveRecord(v);
  // The bytes of the blobs the row may rewrite or release.
  for (uint32_t f = 1; f <= ds_.field_count(); ++f) {
    if (ds_.field(f).iFldType != kFldBlob || f > source_.field_count()) continue;
    const uint8_t theirs = source_.store_.null_indicator(s, f);
    if (theirs == kNullUnchanged || (theirs == kNullValue && Int32At(source_.store_.value(s, f)) < 0)) continue;
    for (uint32_t v : versions)
      if (store.null_indicator(v, f) == kNullValue) SaveBlob(Int32At(store.value(v, f)));
  }
  Touch(ds_);
  const uint32_t first = versions.back();
  if (versions.size() == 1) {
    if (const uint32_t rc = ds_.CopyRowFrom(r, source_, s, DSBASE::RowCopyOptions{}); rc != kOk) return rc;
  } else if (!RowEquals(s, first)) {
    // Each version that differs from the first keeps the fields where it
    // does (the user's changes); the others take the row whole. The
    // comparisons all come before the first copy.
    std::vector<std::vector<bool>> keep(versions.size());
    for (size_t i = 0; i + 1 < versions.size(); ++i) {
      if (ds_.RecordsEqual(versions[i], first)) continue;
      keep[i].assign(ds_.field_count(), false);
      for (uint32_t f = 1; f <= ds_.field_count(); ++f) keep[i][f - 1] = !ds_.FieldValuesEqual(versions[i], first, f);
    }
    for (size_t i = 0; i < versions.size(); ++i) {
      DSBASE::RowCopyOptions copy;
      copy.skip = keep[i].empty() ? nullptr : &keep[i];
      if (const uint32_t rc = ds_.CopyRowFrom(versions[i], source_, s, copy); rc != kOk) return rc;
    }
  }
  return options_.nested_rows ? RefreshNested(s, versions) : static_cast<uint32_t>(kOk);
}

// ---- Nested rows ----

uint32_t Refresher::RefreshNested(uint32_t s, const std::vector<uint32_t>& versions) {
  RecordStore& store = ds_.store_;
  const uint32_t r = versions[0];
  for (uint32_t e = 1; e <= ds_.nested_count(); ++e) {
    const uint32_t f = ds_.nested_[e - 1].field;
    const uint8_t indicator = source_.store_.null_indicator(s, f);
    if (indicator == kNullUnchanged) continue;
    const uint32_t source_entry = source_.NestedEntryAt(f);
    if (source_entry == 0) continue;
    const int32_t id = ds_.LinkIdOf(r, e);
    const uint8_t held = store.null_indicator(r, f);
    const int32_t before = Int32At(store.value(r, f));
    if (indicator != kNullValue) {
      // The rows are gone at the source.
      if (const uint32_t rc = DeleteRows(ds_, e, id); rc != kOk) return rc;
      if (held != kNullBlank) StoreId(versions, f, held, before, 0);
      continue;
    }
    const auto source_id = static_cast<uint32_t>(Int32At(source_.store_.value(s, f)));
    if (source_id == 0 || (source_id & kNestedNotFetched) != 0) continue;  // the row brings no rows
    if (id > 0) continue;                                                  // the record's rows stay as they are
    // Not fetched: the rows come under the record's id, unmarked; blank:
    // under a new id. The older versions holding the same take it too.
    const int32_t new_id =
        id < 0 ? static_cast<int32_t>(static_cast<uint32_t>(id) & ~kNestedNotFetched) : ds_.ClaimLinkId(r, e);
    StoreId(versions, f, held, before, new_id);
    if (const uint32_t rc = AddRows(source_entry, static_cast<int32_t>(source_id), *ds_.nested_[e - 1].dataset, new_id);
        rc != kOk)
      return rc;
  }
  return kOk;
}

void Refresher::StoreId(const std::vector<uint32_t>& versions, uint32_t f, uint8_t indicator, int32_t before,
                        int32_t id) {
  RecordStore& store = ds_.store_;
  for (uint32_t v : versions) {
    if (v != versions[0] && store.null_indicator(v, f) != indicator) continue;
    if (v != versions[0] && indicator == kNullValue && Int32At(store.value(v, f)) != before) continue;
    std::memcpy(store.value(v, f), &id, sizeof id);
    store.set_null_indicator(v, f, id != 0 ? kNullValue : kNullBlank);
  }
}

uint32_t Refresher::DeleteRows(DSBASE& ds, uint32_t entry, int32_t id) {
  // As plain deletions, through every level (not logged: the rows are gone
  // from their source).
  if (id <= 0) return kOk;
  DSBASE& detail = *ds.nested_[entry - 1].dataset;
  std::vector<uint32_t> details;
  if (const uint32_t rc = ds.DetailRecordsOf(entry, id, &details); rc != kOk) return rc;
  for (uint32_t d : details) {
    for (uint32_t k = 1; k <= detail.nested_count(); ++k)
      if (const uint32_t rc = DeleteRows(detail, k, detail.LinkIdOf(d, k)); rc != kOk) return rc;
    // A row's pending changes go first, so that no change-log entry names
    // a row that is gone (an inserted row goes with them).
    if ((detail.store_.status(d) & (kStatusInserted | kStatusModified)) != 0) {
      uint32_t restored = 0;
      if (const uint32_t rc = detail.RevertRecord(d, &restored); rc != kOk) return rc;
      if (restored == 0) continue;
      d = restored;
    }
    Touch(detail);
    deleted_.emplace_back(&detail, d);
    RecordStore& store = detail.store_;
    store.set_status(d, static_cast<uint8_t>(store.status(d) | kStatusDeleted));
    if (detail.change_index_ != nullptr) detail.change_index_->Suspend();
    const uint32_t rc = detail.DeleteFromIndexes(d);
    if (detail.change_index_ != nullptr) detail.change_index_->Resume();
    if (rc != kOk) {
      store.set_status(d, static_cast<uint8_t>(store.status(d) & ~kStatusDeleted));
      deleted_.pop_back();
      return rc;
    }
    --detail.live_count_;
    ++detail.change_counter_;
  }
  return kOk;
}

uint32_t Refresher::AddRows(uint32_t source_entry, int32_t source_id, DSBASE& to, int32_t id) {
  // Plain rows (not logged); their own nested fields get new ids marked
  // not fetched.
  std::vector<uint32_t> source_rows;
  if (const uint32_t rc = source_.DetailRecordsOf(source_entry, source_id, &source_rows); rc != kOk) return rc;
  const DSBASE& from = *source_.nested_[source_entry - 1].dataset;
  std::vector<uint8_t> buffer(to.record_size_);
  Touch(to);
  for (uint32_t sr : source_rows) {
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    for (uint32_t f = 1; f <= to.field_count(); ++f) {
      const DSFLDDesc& d = to.field(f);
      uint8_t* value = buffer.data() + d.iFldOffsInRec;
      uint8_t indicator = kNullBlank;
      if (f == to.link_field_) {
        std::memcpy(value, &id, sizeof id);
        indicator = kNullValue;
      } else if (d.iFldType == kFldTable) {
        const uint32_t marked = to.next_nested_id_++ | kNestedNotFetched;
        std::memcpy(value, &marked, sizeof marked);
        indicator = kNullValue;
      } else if (IsDataField(d) && f <= from.field_count()) {
        indicator = from.store_.null_indicator(sr, f);
        if (indicator == kNullValue && d.iFldLen > 0)
          std::memcpy(value, from.store_.value(sr, f), static_cast<size_t>(d.iFldLen));
        if (indicator == kNullValue && d.iFldType == kFldBlob && Int32At(value) > 0) {
          uint32_t size = 0;
          const uint8_t* bytes = from.blobs_.Data(Int32At(value), &size);
          int32_t blob = 0;
          if (const uint32_t rc = to.blobs_.Add(bytes, size, &blob); rc != kOk) return rc;
          std::memcpy(value, &blob, sizeof blob);
        }
        if (indicator != kNullValue) indicator = kNullBlank;
      }
      buffer[d.iNullOffsInRec] = indicator;
    }
    // Calculated fields as a loaded row gets them.
    if (const uint32_t rc = to.RunCalcCallback(buffer.data()); rc != kOk) return rc;
    inserted_.emplace_back(&to, 0);
    if (const uint32_t rc = to.AppendRow(buffer.data(), 0); rc != kOk) {
      inserted_.pop_back();
      return rc;
    }
    inserted_.back().second = to.store_.slot_count();
  }
  return kOk;
}

// ---- The journal ----

void Refresher::Touch(DSBASE& ds) {
  for (const Touched& t : touched_)
    if (t.ds == &ds) return;
  touched_.push_back({&ds, ds.blobs_.count(), ds.next_nested_id_, ds.change_counter_});
}

void Refresher::SaveRecord(uint32_t r) {
  const size_t i = saved_records_.size();
  if (i % kSavedPerBlock == 0)
    saved_blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kSavedPerBlock * ds_.record_size_));
  saved_records_.push_back(r);
  ds_.ReadRecord(r, SavedValues(i));
}

void Refresher::SaveBlob(int32_t id) {
  uint32_t size = 0;
  if (id <= 0 || ds_.blobs_.Size(id, &size) != kOk) return;
  for (const SavedBlob& b : saved_blobs_)
    if (b.id == id) return;
  const uint8_t* bytes = ds_.blobs_.Data(id, &size);
  saved_blobs_.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
}

void Refresher::RollBack() {
  // Newest first: deleted nested rows come back, added ones go, records
  // and blobs get their former values, and each dataset its counters.
  for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
    DSBASE& ds = *it->first;
    const uint32_t r = it->second;
    ds.store_.set_status(r, static_cast<uint8_t>(ds.store_.status(r) & ~kStatusDeleted));
    if (ds.change_index_ != nullptr) ds.change_index_->Suspend();
    DropResult(ds.InsertIntoIndexes(r), "an index takes back an entry it held a moment ago");
    if (ds.change_index_ != nullptr) ds.change_index_->Resume();
    ++ds.live_count_;
  }
  for (auto it = inserted_.rbegin(); it != inserted_.rend(); ++it) {
    DSBASE& ds = *it->first;
    const uint32_t r = it->second;
    DropResult(ds.DeleteFromIndexes(r), "a row added a moment ago stands in every index");
    ds.store_.ClearSlot(r);
    if (r == ds.store_.slot_count()) ds.store_.set_slot_count(r - 1);
    --ds.live_count_;
  }
  for (size_t i = saved_records_.size(); i-- > 0;) {
    const uint32_t r = saved_records_[i];
    if (Live(ds_, r)) {
      // The blobs the refresh added go below; those it released come back.
      DropResult(ds_.OverwriteRecord(r, SavedValues(i), OverwriteOptions{.release_blobs = false}),
                 "the record held these values a moment ago");
    } else {
      ds_.StoreRecord(r, SavedValues(i));
    }
  }
  for (const SavedBlob& b : saved_blobs_)
    DropResult(
        ds_.blobs_.Write(b.id, 0, b.bytes.empty() ? nullptr : b.bytes.data(), static_cast<uint32_t>(b.bytes.size())),
        "the blob held these bytes a moment ago");
  for (const Touched& t : touched_) {
    t.ds->blobs_.Truncate(t.blob_count);
    t.ds->blobs_.SetMark();
    t.ds->next_nested_id_ = t.next_id;
    t.ds->change_counter_ = t.change_counter;
  }
}

DSResult DSBASE::RefreshFromPacket(SAFEARRAY* packet, uint32_t record_no) try {
  if (packet == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!defined()) return kNotApplicable;
  ComPtr<DSBASE> rows_ds;
  if (const uint32_t rc = LoadTemporary(packet, &rows_ds); rc != kOk) return rc;
  if (const uint32_t rc = MatchFieldsOf(*rows_ds, 0); rc != kOk) return rc;
  std::vector<uint32_t> rows;
  try {
    const RecordStore& store = rows_ds->store();
    rows.reserve(rows_ds->live_count());
    for (uint32_t r = 1; r <= store.slot_count(); ++r)
      if ((store.status(r) & kStatusNotLive) == 0) rows.push_back(r);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (rows.empty() || (record_no != 0 && rows.size() > 1)) return kNotApplicable;
  // The record number names a live record (a refresh merge would take an
  // older version for the current one).
  if (record_no != 0 && (record_no > store_.slot_count() || (store_.status(record_no) & kStatusNotLive) != 0))
    return kNotApplicable;
  RefreshOptions options;
  options.mode = record_no != 0 ? RefreshMode::kGivenRecord : RefreshMode::kByKey;
  options.record = record_no;
  return RefreshMerge(*rows_ds, rows, options);
} catch (const std::bad_alloc&) {
  return kOutOfMemory;
}

uint32_t DSBASE::RefreshMerge(DSBASE& source, std::span<const uint32_t> rows, const RefreshOptions& options) try {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!defined()) return kNotApplicable;
  Refresher refresher(*this, source, options);
  std::vector<uint32_t> targets;
  if (const uint32_t rc = refresher.Locate(rows, &targets); rc != kOk) return rc;
  return refresher.Apply(rows, targets);
} catch (const std::bad_alloc&) {
  // Memory ran out in the checks, before anything changed (Apply takes
  // back its own work).
  return kOutOfMemory;
}

}  // namespace tabulon::engine
