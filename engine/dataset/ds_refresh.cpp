// DSBASE: refreshing records from a packet of current rows, keeping the
// user's pending changes, with the nested rows a row carries. The whole
// packet is checked before anything changes; a refresh that fails part way
// (memory) takes back what it did, so it leaves all or nothing.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_handlers.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// The bit of a nested-rows id whose rows were not fetched.
constexpr uint32_t kNotFetched = 0x80000000u;

bool IsLinkField(const DSFLDDesc& d) { return (d.iFldAttr & kAttrLinkField) != 0; }

// The fields a packet carries: neither a link field nor a field appended
// after loading.
bool IsDataField(const DSFLDDesc& d) { return !IsLinkField(d) && d.bCalculated != 2; }

int32_t Int32At(const uint8_t* value) {
  int32_t v = 0;
  std::memcpy(&v, value, sizeof v);
  return v;
}

}  // namespace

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
  // The record number names a live record (the refresh merge would also
  // take an older version for its current one).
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
  auto live = [](const DSBASE& ds, uint32_t r) {
    return r != 0 && r <= ds.store_.slot_count() && (ds.store_.status(r) & kStatusNotLive) == 0;
  };

  // ---- Checks: nothing changes before the whole packet passed them ----

  // Rows copy field by field at the same numbers, at every level.
  std::function<bool(const DSBASE&, const DSBASE&)> same_fields = [&](const DSBASE& mine, const DSBASE& theirs) {
    for (uint32_t f = 1; f <= mine.field_count(); ++f) {
      const DSFLDDesc& d = mine.field(f);
      if (!IsDataField(d)) continue;
      if (f > theirs.field_count()) return false;
      const DSFLDDesc& od = theirs.field(f);
      if (IsLinkField(od) || od.iFldType != d.iFldType || od.iFldLen != d.iFldLen) return false;
      if (d.iFldType != kFldTable) {
        if (od.iUnits1 != d.iUnits1 || od.iUnits2 != d.iUnits2) return false;
        continue;
      }
      const NestedEntry* a = nullptr;
      const NestedEntry* b = nullptr;
      for (const NestedEntry& e : mine.nested_)
        if (e.field == f) a = &e;
      for (const NestedEntry& e : theirs.nested_)
        if (e.field == f) b = &e;
      if ((a == nullptr) != (b == nullptr)) return false;
      if (a != nullptr && !same_fields(*a->dataset, *b->dataset)) return false;
    }
    return true;
  };
  if (!same_fields(*this, source)) return kPacketMismatch;
  for (uint32_t s : rows)
    if (s == 0 || s > source.store_.slot_count()) return kOutOfRange;

  // The record each row refreshes (0: the row is skipped).
  std::vector<uint32_t> targets;
  try {
    targets.assign(rows.size(), 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  size_t first_keyed = 0;
  if (options.mode == RefreshMode::kGivenRecord) {
    // The first row goes onto the given record; the others are not this
    // level's.
    // An older version (a row request names a record by its first
    // version) stands for the current one.
    uint32_t record = options.record;
    if (change_log_ && record != 0 && record <= store_.slot_count() &&
        (store_.status(record) & (kStatusDeleted | kStatusDropped)) == 0)
      for (uint32_t newer = change_log_->NewerVersion(record); newer != 0; newer = change_log_->NewerVersion(newer))
        record = newer;
    if (rows.empty() || !live(*this, record)) return kNotApplicable;
    targets[0] = record;
    first_keyed = rows.size();
  }
  if (first_keyed < rows.size()) {
    const DSIDX* order = default_order_;
    if (order == nullptr || !order->unique() || !order->has_keys()) return kNotApplicable;
    const DSIDXDesc& desc = order->desc();
    const auto key_fields = static_cast<uint32_t>(desc.iFields);
    // A nested dataset's order leads with the link field: the rows are the
    // details of the given record's master.
    int32_t link_value = 0;
    const bool linked = link_field_ != 0 && static_cast<uint32_t>(desc.iKeyFields[0]) == link_field_;
    if (linked) {
      if (!live(*this, options.record) || store_.null_indicator(options.record, link_field_) != kNullValue)
        return kNotApplicable;
      link_value = Int32At(store_.value(options.record, link_field_));
    }
    std::vector<uint8_t> key;
    try {
      key.assign(record_size_, 0);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    for (size_t i = first_keyed; i < rows.size(); ++i) {
      bool usable = true;
      for (uint32_t k = 0; k < key_fields && usable; ++k) {
        const auto f = static_cast<uint32_t>(desc.iKeyFields[k]);
        const DSFLDDesc& d = field(f);
        if (f == link_field_) {
          std::memcpy(key.data() + d.iFldOffsInRec, &link_value, sizeof link_value);
          key[d.iNullOffsInRec] = kNullValue;
          continue;
        }
        // A key field the row leaves unchanged (or a field the packet
        // does not carry) locates nothing.
        const uint8_t indicator =
            f <= source.field_count() && IsDataField(d) ? source.store_.null_indicator(rows[i], f) : kNullUnchanged;
        if (indicator == kNullUnchanged) {
          usable = false;
          continue;
        }
        if (d.iFldLen > 0)
          std::memcpy(key.data() + d.iFldOffsInRec, source.store_.value(rows[i], f), static_cast<size_t>(d.iFldLen));
        key[d.iNullOffsInRec] = indicator;
      }
      uint32_t position = 0;
      if (usable && order->Seek(key.data(), key_fields, 0, false, &position) == kOk)
        targets[i] = order->entry(position);
    }
  }

  // ---- The journal of what the refresh did, to take it back ----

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
  std::vector<Touched> touched;
  // The values of each record before its first change, in blocks of
  // kSavedPerBlock records (a refresh of many rows neither copies the
  // journal as it grows nor asks for one large block).
  constexpr size_t kSavedPerBlock = 512;
  std::vector<uint32_t> saved_records;
  std::vector<std::unique_ptr<uint8_t[]>> saved_blocks;
  auto saved_values = [&](size_t i) {
    return saved_blocks[i / kSavedPerBlock].get() + (i % kSavedPerBlock) * record_size_;
  };
  std::vector<SavedBlob> saved_blobs;
  std::vector<std::pair<DSBASE*, uint32_t>> inserted;  // nested rows added
  std::vector<std::pair<DSBASE*, uint32_t>> deleted;   // nested rows deleted

  auto touch = [&](DSBASE& ds) {
    for (const Touched& t : touched)
      if (t.ds == &ds) return;
    touched.push_back({&ds, ds.blobs_.count(), ds.next_nested_id_, ds.change_counter_});
  };
  auto save_record = [&](uint32_t r) {
    const size_t i = saved_records.size();
    if (i % kSavedPerBlock == 0)
      saved_blocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(kSavedPerBlock * record_size_));
    saved_records.push_back(r);
    ReadRecord(r, saved_values(i));
  };
  auto save_blob = [&](int32_t id) {
    uint32_t size = 0;
    if (id <= 0 || blobs_.Size(id, &size) != kOk) return;
    for (const SavedBlob& b : saved_blobs)
      if (b.id == id) return;
    const uint8_t* bytes = blobs_.Data(id, &size);
    saved_blobs.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
  };

  auto roll_back = [&] {
    // Newest first: deleted nested rows come back, added ones go.
    for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) {
      DSBASE& ds = *it->first;
      const uint32_t r = it->second;
      ds.store_.set_status(r, static_cast<uint8_t>(ds.store_.status(r) & ~kStatusDeleted));
      if (ds.change_index_ != nullptr) ds.change_index_->Suspend();
      DropResult(ds.InsertIntoIndexes(r), "an index takes back an entry it held a moment ago");
      if (ds.change_index_ != nullptr) ds.change_index_->Resume();
      ++ds.live_count_;
    }
    for (auto it = inserted.rbegin(); it != inserted.rend(); ++it) {
      DSBASE& ds = *it->first;
      const uint32_t r = it->second;
      DropResult(ds.DeleteFromIndexes(r), "a row added a moment ago stands in every index");
      ds.store_.ClearSlot(r);
      if (r == ds.store_.slot_count()) ds.store_.set_slot_count(r - 1);
      --ds.live_count_;
    }
    for (size_t i = saved_records.size(); i-- > 0;) {
      const uint32_t r = saved_records[i];
      const uint8_t* values = saved_values(i);
      if (live(*this, r)) {
        DropResult(OverwriteRecord(r, values), "the record held these values a moment ago");
      } else {
        StoreRecord(r, values);
      }
    }
    for (const SavedBlob& b : saved_blobs)
      DropResult(
          blobs_.Write(b.id, 0, b.bytes.empty() ? nullptr : b.bytes.data(), static_cast<uint32_t>(b.bytes.size())),
          "the blob held these bytes a moment ago");
    for (const Touched& t : touched) {
      t.ds->blobs_.Truncate(t.blob_count);
      t.ds->blobs_.SetMark();
      t.ds->next_nested_id_ = t.next_id;
      t.ds->change_counter_ = t.change_counter;
    }
  };

  // ---- Nested rows ----

  // Deletes the rows of nested-rows id `id` of entry `e` of dataset `ds`,
  // and theirs through every level, as plain deletions (not logged: the
  // rows are gone from their source).
  std::function<uint32_t(DSBASE&, uint32_t, int32_t)> delete_rows = [&](DSBASE& ds, uint32_t e,
                                                                        int32_t id) -> uint32_t {
    if (id <= 0) return kOk;
    DSBASE& detail = *ds.nested_[e - 1].dataset;
    std::vector<uint32_t> details;
    if (const uint32_t rc = ds.DetailRecordsOf(e, id, &details); rc != kOk) return rc;
    for (uint32_t d : details) {
      for (uint32_t k = 1; k <= detail.nested_count(); ++k)
        if (const uint32_t rc = delete_rows(detail, k, detail.LinkIdOf(d, k)); rc != kOk) return rc;
      touch(detail);
      deleted.emplace_back(&detail, d);
      detail.store_.set_status(d, static_cast<uint8_t>(detail.store_.status(d) | kStatusDeleted));
      if (detail.change_index_ != nullptr) detail.change_index_->Suspend();
      const uint32_t rc = detail.DeleteFromIndexes(d);
      if (detail.change_index_ != nullptr) detail.change_index_->Resume();
      if (rc != kOk) {
        detail.store_.set_status(d, static_cast<uint8_t>(detail.store_.status(d) & ~kStatusDeleted));
        deleted.pop_back();
        return rc;
      }
      --detail.live_count_;
      ++detail.change_counter_;
    }
    return kOk;
  };

  // Adds the rows of a source nested-rows id to a nested dataset under
  // `id`, as plain rows; their own nested fields get new ids marked not
  // fetched.
  auto add_rows = [&](const DSBASE& from, uint32_t from_entry, int32_t from_id, DSBASE& to, int32_t id) -> uint32_t {
    std::vector<uint32_t> source_rows;
    if (const uint32_t rc = from.DetailRecordsOf(from_entry, from_id, &source_rows); rc != kOk) return rc;
    const DSBASE& src = *from.nested_[from_entry - 1].dataset;
    std::vector<uint8_t> buffer(to.record_size_);
    touch(to);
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
          const uint32_t marked = to.next_nested_id_++ | kNotFetched;
          std::memcpy(value, &marked, sizeof marked);
          indicator = kNullValue;
        } else if (IsDataField(d) && f <= src.field_count()) {
          indicator = src.store_.null_indicator(sr, f);
          if (indicator == kNullValue && d.iFldLen > 0)
            std::memcpy(value, src.store_.value(sr, f), static_cast<size_t>(d.iFldLen));
          if (indicator == kNullValue && d.iFldType == kFldBlob && Int32At(value) > 0) {
            uint32_t size = 0;
            const uint8_t* bytes = src.blobs_.Data(Int32At(value), &size);
            int32_t blob = 0;
            if (const uint32_t rc = to.blobs_.Add(bytes, size, &blob); rc != kOk) return rc;
            std::memcpy(value, &blob, sizeof blob);
          }
          if (indicator != kNullValue) indicator = kNullBlank;
        }
        buffer[d.iNullOffsInRec] = indicator;
      }
      inserted.emplace_back(&to, 0);
      if (const uint32_t rc = to.AppendRow(buffer.data(), 0); rc != kOk) {
        inserted.pop_back();
        return rc;
      }
      inserted.back().second = to.store_.slot_count();
    }
    return kOk;
  };

  // Writes a nested-rows id (or a blank, id 0) into field f of the given
  // versions that hold what the first of them holds.
  // Writes a nested-rows id (or a blank, id 0) into field f of the given
  // versions that held the value `before` (with its indicator).
  auto store_id = [&](const std::vector<uint32_t>& versions, uint32_t f, uint8_t indicator, int32_t before,
                      int32_t id) {
    for (uint32_t v : versions) {
      if (store_.null_indicator(v, f) != indicator) continue;
      if (indicator == kNullValue && Int32At(store_.value(v, f)) != before) continue;
      std::memcpy(store_.value(v, f), &id, sizeof id);
      store_.set_null_indicator(v, f, id != 0 ? kNullValue : kNullBlank);
    }
  };

  auto refresh_nested = [&](uint32_t s, const std::vector<uint32_t>& versions) -> uint32_t {
    const uint32_t r = versions[0];
    for (uint32_t e = 1; e <= nested_count(); ++e) {
      const uint32_t f = nested_[e - 1].field;
      const uint8_t indicator = source.store_.null_indicator(s, f);
      if (indicator == kNullUnchanged) continue;
      uint32_t source_entry = 0;
      for (uint32_t k = 1; k <= source.nested_count(); ++k)
        if (source.nested_[k - 1].field == f) source_entry = k;
      if (source_entry == 0) continue;
      DSBASE& detail = *nested_[e - 1].dataset;
      const int32_t id = LinkIdOf(r, e);
      if (indicator != kNullValue) {
        // The rows are gone at the source.
        if (const uint32_t rc = delete_rows(*this, e, id); rc != kOk) return rc;
        if (store_.null_indicator(r, f) != kNullBlank)
          store_id(versions, f, store_.null_indicator(r, f), Int32At(store_.value(r, f)), 0);
        continue;
      }
      const auto source_id = static_cast<uint32_t>(Int32At(source.store_.value(s, f)));
      if (source_id == 0 || (source_id & kNotFetched) != 0) continue;  // the row brings no rows
      if (id > 0) continue;                                            // the record's rows stay as they are
      // Not fetched: the rows come under the record's id, unmarked; blank:
      // under a new id.
      touch(*this);
      const uint8_t held = store_.null_indicator(r, f);
      const int32_t before = Int32At(store_.value(r, f));
      const int32_t new_id =
          id < 0 ? static_cast<int32_t>(static_cast<uint32_t>(id) & ~kNotFetched) : ClaimLinkId(r, e);
      store_id(versions, f, held, before, new_id);
      if (const uint32_t rc = add_rows(source, source_entry, static_cast<int32_t>(source_id), detail, new_id);
          rc != kOk)
        return rc;
    }
    return kOk;
  };

  // ---- Each row onto its record ----

  // Whether a stored record holds a row's values (calculated, link and
  // nested-dataset fields aside, and fields the row leaves unchanged or
  // whose blob it did not fetch; blobs by content).
  auto row_equals = [&](uint32_t s, uint32_t r) {
    for (uint32_t f = 1; f <= field_count() && f <= source.field_count(); ++f) {
      const DSFLDDesc& d = field(f);
      if (d.bCalculated != 0 || IsLinkField(d) || d.iFldType == kFldTable) continue;
      const uint8_t theirs = source.store_.null_indicator(s, f);
      const uint8_t mine = store_.null_indicator(r, f);
      if (theirs == kNullUnchanged) continue;
      const uint8_t* a = store_.value(r, f);
      const uint8_t* b = source.store_.value(s, f);
      if (d.iFldType == kFldBlob && theirs == kNullValue && Int32At(b) < 0) continue;
      if ((theirs != kNullValue) != (mine != kNullValue)) return false;
      if (theirs != kNullValue) continue;
      if (d.iFldType == kFldBlob) {
        uint32_t size_a = 0, size_b = 0;
        const uint8_t* bytes_a = blobs_.Data(Int32At(a), &size_a);
        const uint8_t* bytes_b = source.blobs_.Data(Int32At(b), &size_b);
        if (size_a != size_b || (size_a != 0 && std::memcmp(bytes_a, bytes_b, size_a) != 0)) return false;
        continue;
      }
      if (engine::CompareFieldValues(static_cast<uint32_t>(d.iFldType), a, b, static_cast<uint32_t>(d.iUnits1),
                                     static_cast<uint32_t>(d.iUnits2)) != 0)
        return false;
    }
    return true;
  };

  auto refresh_row = [&](uint32_t s, uint32_t r) -> uint32_t {
    // The versions of the record, newest (the record) first.
    std::vector<uint32_t> versions{r};
    if ((store_.status(r) & kStatusModified) != 0 && change_log_)
      for (uint32_t v = change_log_->OlderVersion(r); v != 0; v = change_log_->OlderVersion(v)) versions.push_back(v);
    for (uint32_t v : versions) save_record(v);
    // The bytes of the blobs the row may rewrite or release.
    for (uint32_t f = 1; f <= field_count(); ++f) {
      if (field(f).iFldType != kFldBlob || f > source.field_count()) continue;
      const uint8_t theirs = source.store_.null_indicator(s, f);
      if (theirs == kNullUnchanged || (theirs == kNullValue && Int32At(source.store_.value(s, f)) < 0)) continue;
      for (uint32_t v : versions)
        if (store_.null_indicator(v, f) == kNullValue) save_blob(Int32At(store_.value(v, f)));
    }
    touch(*this);
    const uint32_t first = versions.back();
    if (versions.size() == 1) {
      if (const uint32_t rc = CopyRowFrom(r, source, s, RowCopyOptions{}); rc != kOk) return rc;
    } else if (!row_equals(s, first)) {
      // Each version that differs from the first keeps the fields where it
      // does (the user's changes); the others take the row whole. The
      // comparisons all come before the first copy.
      std::vector<std::vector<bool>> keep(versions.size());
      for (size_t i = 0; i + 1 < versions.size(); ++i) {
        if (RecordsEqual(versions[i], first)) continue;
        keep[i].assign(field_count(), false);
        for (uint32_t f = 1; f <= field_count(); ++f) keep[i][f - 1] = !FieldValuesEqual(versions[i], first, f);
      }
      for (size_t i = 0; i < versions.size(); ++i) {
        RowCopyOptions copy;
        copy.skip = keep[i].empty() ? nullptr : &keep[i];
        if (const uint32_t rc = CopyRowFrom(versions[i], source, s, copy); rc != kOk) return rc;
      }
    }
    return options.nested_rows ? refresh_nested(s, versions) : static_cast<uint32_t>(kOk);
  };

  uint32_t rc = kOk;
  bool changed = false;
  try {
    for (size_t i = 0; i < rows.size() && rc == kOk; ++i) {
      if (targets[i] == 0) continue;
      rc = refresh_row(rows[i], targets[i]);
      changed = true;
    }
  } catch (const std::bad_alloc&) {
    rc = kOutOfMemory;
  }
  if (rc != kOk) {
    roll_back();
    return rc;
  }
  if (changed) {
    for (const Touched& t : touched) t.ds->blobs_.SetMark();
    for (const Touched& t : touched)
      if (t.ds != this) t.ds->Notify();
    Notify();
  }
  return kOk;
} catch (const std::bad_alloc&) {
  // Memory ran out in the checks, before anything changed.
  return kOutOfMemory;
}

}  // namespace tabulon::engine
