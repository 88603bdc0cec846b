// DSCursor: master-detail links. A detail cursor shows the details of its
// master cursor's current record as a key range on its link key, follows
// the master up the chain of masters, and applies the referential rules
// of linked datasets to its edits.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

bool NoRecordStatus(uint32_t rc) {
  return rc == kBeforeFirst || rc == kAfterLast || rc == kRecordDeleted || rc == kBetweenRecords;
}

void WriteInt32(uint8_t* buffer, const DSFLDDesc& d, int32_t value) {
  std::memcpy(buffer + d.iFldOffsInRec, &value, sizeof value);
  buffer[d.iNullOffsInRec] = kNullValue;
}

}  // namespace

// ---- linking ----

DSResult DSCursor::LinkToMaster(uint32_t count, const uint32_t* master_fields, const uint32_t* detail_fields,
                                IDSCursor* given) {
  auto* detail = dynamic_cast<DSCursor*>(given);
  if (detail == nullptr || dataset_ == nullptr || detail->dataset_ == nullptr) return kInvalidParameter;
  if (count > kMaxIndexFields) return kOutOfRange;
  if (count > 0 && (master_fields == nullptr || detail_fields == nullptr)) return kInvalidParameter;
  std::scoped_lock guard(dataset_->lock(), detail->dataset_->lock());
  DSBASE& dd = *detail->dataset_;
  // Only a dataset nested in this one (made so by its definition, its
  // packet or LinkAsDetail) can be linked.
  if (dd.master() != dataset_.Get()) return kNotApplicable;
  // A cursor below itself would hold itself alive.
  for (const DSCursor* up = this; up != nullptr; up = up->master_.Get())
    if (up == detail) return kNotApplicable;
  // The detail's order must begin with the detail fields (after its
  // link-id field, which every order of a nested dataset leads with).
  const DSIDXDesc& order = detail->index_->desc();
  const uint32_t skip =
      dd.link_field() != 0 && order.iFields > 0 && static_cast<uint32_t>(order.iKeyFields[0]) == dd.link_field() ? 1
                                                                                                                 : 0;
  if (static_cast<uint32_t>(order.iFields) < count + skip) return kOutOfRange;
  for (uint32_t k = 0; k < count; ++k)
    if (static_cast<uint32_t>(order.iKeyFields[k + skip]) != detail_fields[k]) return kOutOfRange;
  if (count > 0)
    if (const uint32_t rc = dataset_->SetLinkKeys(dd.master_entry(), count, master_fields, detail_fields); rc != kOk)
      return rc;
  detail->master_ = ComPtr<DSCursor>(this);
  detail->master_stale_ = true;
  detail->no_master_record_ = false;
  return kOk;
}

// ---- following the master ----

uint32_t DSCursor::FetchMasterLinkValues(uint8_t* buffer, int32_t* link_value, uint32_t* master_record) {
  uint32_t record = 0;
  if (const uint32_t rc = master_->ReadRecordNo(&record); rc != kOk) return rc;
  DSBASE& master = *master_->dataset_;
  std::lock_guard<std::recursive_mutex> guard(master.lock());
  const uint32_t entry = dataset_->master_entry();
  const int32_t value = master.LinkIdOf(record, entry);
  if (dataset_->link_field() != 0) WriteInt32(buffer, dataset_->field(dataset_->link_field()), value);
  master.PutLinkValues(entry, record, buffer, DSBASE::BlankLinkValues::kSkip);
  *link_value = value;
  *master_record = record;
  return kOk;
}

uint32_t DSCursor::SyncMaster() {
  if (master_ == nullptr) return kOk;
  if (dataset_->master() != master_->dataset_.Get()) {
    // The master dataset let go of this one (defined or loaded anew): the
    // link is gone.
    master_.Reset();
    no_master_record_ = false;
    ResetKeyRange();
    return kOk;
  }
  DropResult(master_->SyncWithMaster(), "a master without a record of its own answers for itself below");
  if (!master_stale_ && master_->sequence_ == master_sequence_seen_) return kOk;
  int32_t value = 0;
  uint32_t record = 0;
  std::fill(scratch_.begin(), scratch_.end(), 0);
  const uint32_t rc = FetchMasterLinkValues(scratch_.data(), &value, &record);
  if (NoRecordStatus(rc)) {
    no_master_record_ = true;
    master_link_value_ = 0;
    master_record_ = 0;
    range_low_ = 1;
    range_high_ = 0;
    status_ = kBetweenRecords;
    position_ = 0;
    NotePosition();
    generation_seen_ = index_->generation();
    return kBetweenRecords;
  }
  if (rc != kOk) return rc;
  no_master_record_ = false;
  master_link_value_ = value;
  master_record_ = record;
  const uint32_t count = dataset_->link_field() != 0 ? 1 : dataset_->detail_field_count();
  if (count == 0 || !index_->has_keys()) return kNotIndexed;
  if (const uint32_t set = ApplyKeyRange(count, scratch_.data(), 1, scratch_.data(), 1); set != kOk) return set;
  master_sequence_seen_ = master_->sequence_;
  master_stale_ = false;
  return kOk;
}

DSResult DSCursor::SyncWithMaster() {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  return SyncMaster();
}

uint32_t DSCursor::Synchronise() {
  const uint32_t rc = SyncMaster();
  ResyncPosition();
  return rc;
}

uint32_t DSCursor::PutMasterLinkValue(uint8_t* key) {
  if (master_ == nullptr || dataset_->link_field() == 0) return kOk;
  if (const uint32_t rc = SyncMaster(); rc != kOk) return rc;
  if (master_link_value_ == 0) return kRecordNotFound;
  WriteInt32(key, dataset_->field(dataset_->link_field()), master_link_value_);
  return kOk;
}

// ---- the referential rules ----

uint32_t DSCursor::MarkMastersModified(uint32_t edited_record) {
  DSBASE* master = dataset_->master();
  if (master == nullptr) return kOk;
  std::lock_guard<std::recursive_mutex> guard(master->lock());
  const uint32_t entry = dataset_->master_entry();
  uint32_t record = 0;
  if (master_ != nullptr) {
    if (master_->ReadRecordNo(&record) != kOk) record = 0;
  } else if (dataset_->link_field() != 0 && edited_record != 0) {
    // Without a master cursor the record's own master is marked.
    int32_t id = 0;
    if (dataset_->store().null_indicator(edited_record, dataset_->link_field()) == kNullValue)
      std::memcpy(&id, dataset_->store().value(edited_record, dataset_->link_field()), sizeof id);
    record = master->MasterRecordOfId(entry, id);
  }
  if (record == 0) return kOk;
  return master->MarkDetailsChanged(record, entry);
}

uint32_t DSCursor::CheckLinkUnique(uint32_t entry, const uint8_t* values, uint32_t record) {
  DSIDX* index = nullptr;
  if (const uint32_t rc = dataset_->LinkIndex(entry, &index); rc != kOk) return rc;
  if (index == dataset_->default_order()) return kOk;
  const uint32_t count = dataset_->nested(entry).link_count;
  uint32_t first = 0, last = 0;
  if (index->Seek(values, count, 0, false, &first) != kOk) return kOk;
  DropResult(index->Seek(values, count, 0, true, &last), "the first search found the key");
  for (uint32_t p = first; p <= last; ++p)
    if (index->entry(p) != record) return kLinkFieldsNotUnique;
  return kOk;
}

uint32_t DSCursor::CheckLinksOnInsert(uint8_t* record) {
  for (uint32_t e = 1; e <= dataset_->nested_count(); ++e) {
    const NestedEntry& link = dataset_->nested(e);
    if (link.reference || link.link_count == 0) continue;
    if (const uint32_t rc = CheckLinkUnique(e, record, 0); rc != kOk) return rc;
  }
  DSBASE* master = dataset_->master();
  if (master == nullptr || dataset_->detail_field_count() == 0) return kOk;
  const uint32_t entry = dataset_->master_entry();
  if (master->nested(entry).reference) return kOk;
  if (((dataset_->flags() | master->flags()) & kFlagNoMasterNeeded) != 0) return kOk;
  std::lock_guard<std::recursive_mutex> guard(master->lock());
  uint32_t found = 0;
  if (master->FindMasterRecord(entry, record, &found) != kOk) return kNoMasterRecord;
  // A master record that gets its id now is read again by the next sync.
  if (master->LinkIdOf(found, entry) == 0) master_stale_ = true;
  const int32_t id = master->ClaimLinkId(found, entry);
  if (id < 0) return kDetailsNotFetched;
  if (dataset_->link_field() != 0) WriteInt32(record, dataset_->field(dataset_->link_field()), id);
  return kOk;
}

uint32_t DSCursor::CheckLinksOnUpdate(uint32_t stored, uint8_t* record, uint32_t* cascade, bool* moved) {
  DSBASE& dataset = *dataset_;
  std::vector<uint32_t> rows;
  for (uint32_t e = 1; e <= dataset.nested_count(); ++e) {
    const NestedEntry& link = dataset.nested(e);
    if (link.reference || link.link_count == 0 || !dataset.LinkFieldsDiffer(e, stored, record)) continue;
    const int32_t id = dataset.LinkIdOf(stored, e);
    if (id == 0) continue;
    if (const uint32_t rc = dataset.DetailRecordsOf(e, id, &rows); rc != kOk) return rc;
    if (id > 0 && rows.empty()) continue;
    if ((dataset.flags() & kFlagCascadeUpdates) == 0) return kCascadeNotEnabled;
    if (const uint32_t rc = CheckLinkUnique(e, record, stored); rc != kOk) return rc;
    if (e <= 32) *cascade |= 1u << (e - 1);
  }
  DSBASE* master = dataset.master();
  if (moved == nullptr || master == nullptr || dataset.detail_field_count() == 0) return kOk;
  const uint32_t entry = dataset.master_entry();
  if (master->nested(entry).reference) return kOk;
  bool changed = false;
  for (uint32_t k = 0; k < dataset.detail_field_count() && !changed; ++k) {
    const uint32_t f = dataset.detail_field(k);
    const DSFLDDesc& d = dataset.field(f);
    const uint8_t given = record[d.iNullOffsInRec];
    const uint8_t before = dataset.store().null_indicator(stored, f);
    changed = (given == kNullValue) != (before == kNullValue) ||
              (given == kNullValue && std::memcmp(record + d.iFldOffsInRec, dataset.store().value(stored, f),
                                                  static_cast<size_t>(d.iFldLen)) != 0);
  }
  if (!changed) return kOk;
  std::lock_guard<std::recursive_mutex> guard(master->lock());
  uint32_t found = 0;
  if (master->FindMasterRecord(entry, record, &found) != kOk) {
    if (((dataset.flags() | master->flags()) & kFlagNoMasterNeeded) != 0) return kOk;
    return kNoMasterRecord;
  }
  const int32_t id = master->ClaimLinkId(found, entry);
  if (id < 0) return kDetailsNotFetched;
  // Moved to a master inserted after this cursor's master was first
  // changed: the apply order must put the new master first.
  if (master_ != nullptr && master_record_ != 0 && found != master_record_ &&
      (master->store().status(found) & kStatusInserted) != 0 && master->change_log() != nullptr) {
    const size_t current_entry = master->FirstLogEntryOf(master_record_);
    const size_t found_entry = master->FirstLogEntryOf(found);
    if (current_entry < master->change_log()->size() && current_entry < found_entry) {
      if (master->master() != nullptr) return kWrongUpdateOrder;
      if (const uint32_t rc = master->AppendLogEntry({found, master_record_, kChangeOrder}); rc != kOk) return rc;
    }
  }
  if (dataset.link_field() != 0) WriteInt32(record, dataset.field(dataset.link_field()), id);
  *moved = true;
  return kOk;
}

uint32_t DSCursor::CascadeDeleteDetails(uint32_t record, std::vector<DSBASE::DeletedDetail>* deleted) {
  if (dataset_->nested_count() == 0) return kOk;
  // Every level is checked first, so that a refusal (nested details
  // without cascades, a read-only detail) changes nothing at all; the
  // plan makes the room the deletions are listed and logged in, so that
  // what went can always be taken back.
  if (const uint32_t rc = dataset_->DeleteDetailsOf(record, DSBASE::CascadePass::kPlan, deleted); rc != kOk) return rc;
  if (deleted->empty()) return kOk;
  const size_t total = deleted->size();
  // Each deletion is logged in its dataset and marked in every master
  // above it; the master's own deletion and its mark come after.
  for (size_t i = 0; i < total; ++i) {
    DSBASE* ds = (*deleted)[i].dataset;
    if (i > 0 && ds == (*deleted)[i - 1].dataset) continue;
    if (const uint32_t rc = ds->ReserveLogRoom(total + 2); rc != kOk) return rc;
  }
  if (const uint32_t rc = dataset_->ReserveLogRoom(total + 2); rc != kOk) return rc;
  deleted->clear();  // keeps its room
  const uint32_t rc = dataset_->DeleteDetailsOf(record, DSBASE::CascadePass::kDelete, deleted);
  if (rc != kOk) {
    dataset_->RestoreDeletedDetails(*deleted);
    deleted->clear();
  }
  return rc;
}

uint32_t DSCursor::CascadeUpdates(uint32_t cascade, uint32_t record) {
  for (uint32_t e = 1; cascade != 0 && e <= 32; ++e, cascade >>= 1)
    if ((cascade & 1) != 0)
      if (const uint32_t rc = dataset_->CascadeUpdateDetails(e, record); rc != kOk) return rc;
  return kOk;
}

}  // namespace tabulon::engine
