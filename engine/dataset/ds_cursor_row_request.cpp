// DSCursor: row requests: a packet of the current record and of its
// masters' current records that asks a provider for details, blobs or a
// refreshed row, and merging the provider's answer back into each level.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

struct DSCursor::RowLevel {
  DSCursor* cursor = nullptr;
  DSBASE* dataset = nullptr;
  std::unique_lock<std::recursive_mutex> guard;
  uint32_t record = 0;  // the record the cursor stands on
  // The master field holding the link to the level below, and its nested
  // entry (both 0 on the last level).
  uint32_t link_field = 0;
  uint32_t link_entry = 0;
  const DSIDX* order = nullptr;  // the cursor's current index
};

namespace {

// Update mode 2 sends only what identifies a record.
constexpr uint32_t kKeyFieldsOnly = 2;

[[nodiscard]] uint32_t Property(DSBASE& ds, uint32_t property) {
  uint32_t value = 0;
  if (ds.QueryProperty(property, &value, sizeof value) != kOk) return 0;
  return value;
}

// The fields that identify a record of a level in mode 2: the key fields
// of its first unique index (else of the cursor's order), its link-id
// field and, when nested rows are asked for, the master fields of its
// links. Indexed by field number - 1.
std::vector<bool> IdentifyingFields(const DSBASE& ds, const DSIDX* current, bool nested_details) {
  std::vector<bool> marked(ds.field_count(), false);
  const DSIDX* keys = current;
  for (const DSIDX* index : ds.indexes()) {
    if (index->unique() && index->has_keys()) {
      keys = index;
      break;
    }
  }
  auto mark = [&](int64_t f) {
    if (f >= 1 && f <= static_cast<int64_t>(marked.size())) marked[static_cast<size_t>(f - 1)] = true;
  };
  if (keys != nullptr) {
    const DSIDXDesc& desc = keys->desc();
    for (int32_t k = 0; k < desc.iFields && k < static_cast<int32_t>(kMaxIndexFields); ++k) mark(desc.iKeyFields[k]);
  }
  mark(ds.link_field());
  if (nested_details)
    for (uint32_t e = 1; e <= ds.nested_count(); ++e)
      for (uint32_t k = 0; k < ds.nested(e).link_count; ++k) mark(ds.nested(e).master_fields[k]);
  return marked;
}

void Mark(uint8_t* buffer, const DSFLDDesc& d, uint8_t null) {
  if (d.iFldLen > 0) std::memset(buffer + d.iFldOffsInRec, 0, static_cast<size_t>(d.iFldLen));
  buffer[d.iNullOffsInRec] = null;
}

struct RequestFlags {
  uint32_t mode = 0;
  bool blobs = false;
  bool nested_details = false;
  bool cursor_level = false;  // the level of the cursor asking
};

// Turns a copy of a level's record into its request row: values where the
// provider needs them, blank where something is asked for, unchanged
// elsewhere.
void MarkRequestRow(const DSBASE& ds, uint32_t link_field, const std::vector<bool>& identifying,
                    const RequestFlags& flags, uint8_t* buffer) {
  for (uint32_t f = 1; f <= ds.field_count(); ++f) {
    const DSFLDDesc& d = ds.field(f);
    const bool has_value = buffer[d.iNullOffsInRec] == kNullValue;
    if (d.iFldType == kFldBlob) {
      int32_t id = 0;
      std::memcpy(&id, buffer + d.iFldOffsInRec, sizeof id);
      const bool asked = flags.cursor_level && flags.blobs && has_value && id < 0;
      Mark(buffer, d, asked ? kNullBlank : kNullUnchanged);
    } else if (d.iFldType == kFldTable) {
      if (link_field != 0 && f == link_field) continue;
      int32_t id = 0;
      std::memcpy(&id, buffer + d.iFldOffsInRec, sizeof id);
      const bool asked = flags.cursor_level && flags.nested_details && has_value && id < 0;
      Mark(buffer, d, asked ? kNullBlank : kNullUnchanged);
    } else if (flags.mode == kKeyFieldsOnly && !identifying[f - 1]) {
      Mark(buffer, d, kNullUnchanged);
    }
  }
}

}  // namespace

uint32_t DSCursor::CollectRowLevels(std::vector<RowLevel>* levels) {
  levels->clear();
  // A detail takes its master's lock inside its own, so the chain is
  // locked from this cursor upwards.
  for (DSCursor* c = this; c != nullptr; c = c->master_.Get()) {
    RowLevel level;
    level.cursor = c;
    level.dataset = c->dataset_.Get();
    level.order = c->index_;
    level.guard = std::unique_lock<std::recursive_mutex>(level.dataset->lock());
    levels->push_back(std::move(level));
    // A master that let go of this dataset ends the chain here.
    if (c->master_ != nullptr && c->dataset_->master() != c->master_->dataset_.Get()) break;
  }
  std::reverse(levels->begin(), levels->end());
  for (size_t i = 0; i < levels->size(); ++i) {
    RowLevel& level = (*levels)[i];
    if (const uint32_t rc = level.cursor->ReadRecordNo(&level.record); rc != kOk) return rc;
    if (i + 1 < levels->size()) {
      level.link_entry = (*levels)[i + 1].dataset->master_entry();
      if (level.link_entry == 0 || level.link_entry > level.dataset->nested_count()) return kNotApplicable;
      level.link_field = level.dataset->nested(level.link_entry).field;
    }
  }
  return kOk;
}

DSResult DSCursor::BuildRowRequest(uint32_t details, uint32_t blobs, uint32_t nested_details, uint32_t metadata,
                                   SAFEARRAY** packet) {
  if (packet == nullptr) return kInvalidParameter;
  *packet = nullptr;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  try {
    std::vector<RowLevel> levels;
    if (const uint32_t rc = CollectRowLevels(&levels); rc != kOk) return rc;
    for (const RowLevel& level : levels)
      if (Property(*level.dataset, kPropPacketFormat) != 0) return kDelayedFetchNotXml;
    DSBASE& top = *levels.front().dataset;

    // The top dataset keeps its request dataset, empty, between requests.
    ComPtr<DSBASE>& cache = top.row_request_cache();
    ComPtr<DSBASE> request = cache;
    const bool made = request == nullptr;
    if (!made) {
      if (const uint32_t rc = request->ResetData(); rc != kOk) return rc;
    } else {
      if (const uint32_t rc = top.MakeClone(DSBASE::CloneOptions{DSBASE::kClonePlain, true, false}, &request);
          rc != kOk)
        return rc;
      if (const uint32_t rc = request->AssignProperty(kPropLogChanges, 0); rc != kOk) return rc;
    }
    // The request's level datasets, each of its level's layout.
    std::vector<DSBASE*> targets{request.Get()};
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
      DSBASE& target = *targets.back();
      const uint32_t e = levels[i].link_entry;
      if (e > target.nested_count() || target.nested(e).field != levels[i].link_field) return kNotApplicable;
      targets.push_back(target.nested(e).dataset.Get());
    }
    for (size_t i = 0; i < levels.size(); ++i) {
      if (targets[i]->field_count() != levels[i].dataset->field_count() ||
          targets[i]->record_size() != levels[i].dataset->record_size()) {
        // A request dataset of an older layout is of no more use.
        if (!made) cache.Reset();
        return kNotApplicable;
      }
    }

    RequestFlags flags;
    flags.mode = details != 0 ? kKeyFieldsOnly : Property(top, kPropUpdateMode);
    flags.blobs = blobs != 0;
    flags.nested_details = nested_details != 0;
    // Fills the request datasets with the levels' records and saves.
    auto write_request = [&]() -> uint32_t {
      std::vector<uint8_t> buffer;
      for (size_t i = 0; i < levels.size(); ++i) {
        const RowLevel& level = levels[i];
        DSBASE& ds = *level.dataset;
        flags.cursor_level = i + 1 == levels.size();
        // The provider knows the record as it was before the pending
        // changes.
        const uint32_t record = ds.change_log() != nullptr ? ds.OldestVersion(level.record) : level.record;
        buffer.assign(ds.record_size(), 0);
        ds.ReadRecord(record, buffer.data());
        MarkRequestRow(ds, level.link_field, IdentifyingFields(ds, level.order, flags.nested_details), flags,
                       buffer.data());
        uint32_t inserted = 0;
        if (const uint32_t rc = targets[i]->InsertRecord(buffer.data(), &inserted); rc != kOk) return rc;
      }
      if (const uint32_t rc = request->AssignProperty(kPropRowsOnly, metadata == 0 ? 1 : 0); rc != kOk) return rc;
      return request->SaveToPacket(packet);
    };
    uint32_t rc = kOk;
    try {
      rc = write_request();
    } catch (const std::bad_alloc&) {
      rc = kOutOfMemory;
    }
    // Emptied whatever happened: the next request starts from no rows.
    if (const uint32_t emptied = request->ResetData(); emptied != kOk) {
      if (!made) cache.Reset();
      if (rc == kOk) rc = emptied;
    }
    if (rc != kOk) {
      if (*packet != nullptr) {
        DropResult(static_cast<DSResult>(SafeArrayDestroy(*packet)), "a packet made here is no one else's");
        *packet = nullptr;
      }
      return rc;
    }
    if (made) cache = std::move(request);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

DSResult DSCursor::ApplyRowRefresh(SAFEARRAY* packet) {
  if (packet == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  try {
    std::vector<RowLevel> levels;
    if (const uint32_t rc = CollectRowLevels(&levels); rc != kOk) return rc;
    ComPtr<DSBASE> temp;
    if (const uint32_t rc = DSBASE::LoadTemporary(packet, &temp); rc != kOk) return rc;

    // The whole packet is checked before any level changes: each level's
    // fields, and a nested dataset under each upper level's link field.
    std::vector<DSBASE*> sources{temp.Get()};
    for (size_t i = 0; i < levels.size(); ++i) {
      if (const uint32_t rc = levels[i].dataset->MatchFieldsOf(*sources[i], 0); rc != kOk) return rc;
      if (i + 1 == levels.size()) break;
      const uint32_t e = sources[i]->NestedEntryAt(levels[i].link_field);
      if (e == 0) return kNotApplicable;
      sources.push_back(sources[i]->nested(e).dataset.Get());
    }

    std::vector<uint32_t> rows;
    for (size_t i = 0; i < levels.size(); ++i) {
      DSBASE& source = *sources[i];
      rows.resize(source.store().slot_count());
      for (uint32_t r = 1; r <= rows.size(); ++r) rows[r - 1] = r;
      DSBASE::RefreshOptions options;
      options.mode =
          rows.size() == 1 || rows.size() == 2 ? DSBASE::RefreshMode::kGivenRecord : DSBASE::RefreshMode::kByKey;
      options.record = levels[i].record;
      options.nested_rows = i + 1 == levels.size();
      if (const uint32_t rc = levels[i].dataset->RefreshMerge(source, rows, options); rc != kOk) return rc;
    }
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

}  // namespace tabulon::engine
