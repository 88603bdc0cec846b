// DSBASE: detail links. Linking a separate dataset as a nested detail, the
// link keys and the master's link index, finding the master record of a
// detail and the detail records of a master, the kind-64 marks of changed
// details, and the cascaded deletes and updates of linked records.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_handlers.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

constexpr char kLinkIndexName[] = "LINK_INDEX";

// Puts a value of `width` bytes (null: blank) into field `to` of a record
// buffer; a narrower field takes the leading bytes.
void PutFieldValue(const DSFLDDesc& to, uint8_t* target, const uint8_t* value, int32_t width) {
  std::memset(target + to.iFldOffsInRec, 0, static_cast<size_t>(to.iFldLen));
  if (value != nullptr) std::memcpy(target + to.iFldOffsInRec, value, static_cast<size_t>(std::min(width, to.iFldLen)));
  target[to.iNullOffsInRec] = value != nullptr ? kNullValue : kNullBlank;
}

// Copies one field's value and null indicator between record buffers of
// two layouts.
void CopyFieldValue(const DSFLDDesc& from, const uint8_t* source, const DSFLDDesc& to, uint8_t* target) {
  const bool present = source[from.iNullOffsInRec] == kNullValue;
  PutFieldValue(to, target, present ? source + from.iFldOffsInRec : nullptr, from.iFldLen);
}

bool IsInt32Field(const DSFLDDesc& d) {
  return (d.iFldType == kFldInt32 || d.iFldType == kFldUInt32) && d.iFldLen == 4;
}

}  // namespace

// ---- link ids ----

int32_t DSBASE::LinkIdOf(uint32_t record, uint32_t entry) const {
  const uint32_t f = nested_[entry - 1].field;
  if (store_.null_indicator(record, f) != kNullValue) return 0;
  int32_t id = 0;
  std::memcpy(&id, store_.value(record, f), sizeof id);
  return id;
}

void DSBASE::StoreLinkId(uint32_t record, uint32_t field_number, int32_t id) {
  std::memcpy(store_.value(record, field_number), &id, sizeof id);
  store_.set_null_indicator(record, field_number, kNullValue);
}

int32_t DSBASE::ClaimLinkId(uint32_t record, uint32_t entry) {
  const int32_t id = LinkIdOf(record, entry);
  if (id != 0) return id;
  const auto next = static_cast<int32_t>(next_nested_id_++);
  StoreLinkId(record, nested_[entry - 1].field, next);
  return next;
}

uint32_t DSBASE::DetailRecordsOf(uint32_t entry, int32_t id, std::vector<uint32_t>* records) const {
  records->clear();
  const DSBASE& detail = *nested_[entry - 1].dataset;
  const uint32_t link = detail.link_field_;
  if (link == 0 || id == 0) return kOk;
  try {
    // The default order leads with the link field and lists the live
    // records: one master's details stand together there.
    const DSIDX* order = detail.default_order_;
    if (!detail.delta_ && order != nullptr && order->has_keys() &&
        static_cast<uint32_t>(order->desc().iKeyFields[0]) == link) {
      std::vector<uint8_t> key(detail.record_size_, 0);
      const DSFLDDesc& d = detail.field(link);
      std::memcpy(key.data() + d.iFldOffsInRec, &id, sizeof id);
      key[d.iNullOffsInRec] = kNullValue;
      uint32_t first = 0, last = 0;
      if (order->Seek(key.data(), 1, 0, false, &first) != kOk) return kOk;
      DropResult(order->Seek(key.data(), 1, 0, true, &last), "the first search found the key");
      records->reserve(last - first + 1);
      for (uint32_t p = first; p <= last; ++p) records->push_back(order->entry(p));
      return kOk;
    }
    for (uint32_t r = 1; r <= detail.store_.slot_count(); ++r) {
      if ((detail.store_.status(r) & kStatusNotLive) != 0) continue;
      if (detail.store_.null_indicator(r, link) != kNullValue) continue;
      int32_t value = 0;
      std::memcpy(&value, detail.store_.value(r, link), sizeof value);
      if (value == id) records->push_back(r);
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kOk;
}

uint32_t DSBASE::MasterRecordOfId(uint32_t entry, int32_t id) const {
  if (id == 0) return 0;
  for (uint32_t r = 1; r <= store_.slot_count(); ++r)
    if ((store_.status(r) & kStatusNotLive) == 0 && LinkIdOf(r, entry) == id) return r;
  return 0;
}

void DSBASE::PutLinkValues(uint32_t entry_number, uint32_t record, uint8_t* detail_buffer,
                           BlankLinkValues blanks) const {
  const NestedEntry& entry = nested_[entry_number - 1];
  const DSBASE& detail = *entry.dataset;
  for (uint32_t k = 0; k < entry.link_count; ++k) {
    const uint32_t from = entry.master_fields[k];
    const bool present = store_.null_indicator(record, from) == kNullValue;
    if (!present && blanks == BlankLinkValues::kSkip) continue;
    PutFieldValue(detail.field(detail.detail_fields_[k]), detail_buffer, present ? store_.value(record, from) : nullptr,
                  field(from).iFldLen);
  }
}

// ---- link keys and the master's link index ----

uint32_t DSBASE::SetLinkKeys(uint32_t entry_number, uint32_t count, const uint32_t* master_fields,
                             const uint32_t* detail_fields) {
  NestedEntry& entry = nested_[entry_number - 1];
  DSBASE& detail = *entry.dataset;
  if (count > kMaxIndexFields) return kOutOfRange;
  for (uint32_t k = 0; k < count; ++k) {
    if (master_fields[k] == 0 || master_fields[k] > field_count()) return kInvalidParameter;
    if (detail_fields[k] == 0 || detail_fields[k] > detail.field_count()) return kInvalidParameter;
  }
  for (uint32_t k = 0; k < count; ++k) {
    entry.master_fields[k] = static_cast<uint16_t>(master_fields[k]);
    detail.detail_fields_[k] = static_cast<uint16_t>(detail_fields[k]);
  }
  entry.link_count = count;
  detail.detail_field_count_ = count;
  entry.link_index_name.clear();
  return kOk;
}

uint32_t DSBASE::LinkIndex(uint32_t entry_number, DSIDX** found) {
  NestedEntry& entry = nested_[entry_number - 1];
  if (entry.link_count == 0) return kNoSuchIndex;
  if (!entry.link_index_name.empty()) {
    for (DSIDX* index : indexes_) {
      if (index->kind() == IndexKind::kOrdinary && !index->hidden() && entry.link_index_name == index->name()) {
        *found = index;
        return kOk;
      }
    }
  }
  // An index keyed on exactly the master link fields serves.
  for (DSIDX* index : indexes_) {
    if (index->kind() != IndexKind::kOrdinary || index->hidden()) continue;
    const DSIDXDesc& desc = index->desc();
    if (static_cast<uint32_t>(desc.iFields) != entry.link_count) continue;
    bool same = true;
    for (uint32_t k = 0; k < entry.link_count && same; ++k)
      same = static_cast<uint32_t>(desc.iKeyFields[k]) == entry.master_fields[k];
    if (!same) continue;
    entry.link_index_name = index->name();
    *found = index;
    return kOk;
  }
  DSIDXDesc desc{};
  std::string name = kLinkIndexName;
  name += '_';
  name += entry.dataset->name_.empty() ? "DETAIL" + std::to_string(entry_number) : entry.dataset->name_;
  std::strncpy(desc.szName, name.c_str(), sizeof desc.szName - 1);
  desc.iFields = static_cast<int32_t>(entry.link_count);
  for (uint32_t k = 0; k < entry.link_count; ++k) desc.iKeyFields[k] = entry.master_fields[k];
  try {
    entry.link_index_name = desc.szName;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Keyed on the link fields alone: a master that is itself a detail does
  // not put its own link field first here.
  return AddBuiltIndex(desc, BuiltIndexOptions{.link_index = true}, found);
}

uint32_t DSBASE::FindMasterRecord(uint32_t entry_number, const uint8_t* detail_buffer, uint32_t* record) {
  const NestedEntry& entry = nested_[entry_number - 1];
  const DSBASE& detail = *entry.dataset;
  DSIDX* index = nullptr;
  if (const uint32_t rc = LinkIndex(entry_number, &index); rc != kOk) return rc;
  std::vector<uint8_t> key;
  try {
    key.assign(record_size_, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  for (uint32_t k = 0; k < entry.link_count; ++k)
    CopyFieldValue(detail.field(detail.detail_fields_[k]), detail_buffer, field(entry.master_fields[k]), key.data());
  uint32_t position = 0;
  if (index->Seek(key.data(), entry.link_count, 0, false, &position) != kOk) return kNoMasterRecord;
  *record = index->entry(position);
  return kOk;
}

bool DSBASE::LinkFieldsDiffer(uint32_t entry_number, uint32_t record, const uint8_t* buffer) const {
  const NestedEntry& entry = nested_[entry_number - 1];
  for (uint32_t k = 0; k < entry.link_count; ++k) {
    const DSFLDDesc& d = field(entry.master_fields[k]);
    const uint8_t stored_null = store_.null_indicator(record, entry.master_fields[k]);
    uint8_t given_null = buffer[d.iNullOffsInRec];
    if (given_null == kNullUnchanged) continue;
    if ((stored_null == kNullValue) != (given_null == kNullValue)) return true;
    if (given_null != kNullValue) continue;
    if (engine::CompareFieldValues(static_cast<uint32_t>(d.iFldType), store_.value(record, entry.master_fields[k]),
                                   buffer + d.iFldOffsInRec, static_cast<uint32_t>(d.iUnits1),
                                   static_cast<uint32_t>(d.iUnits2)) != 0)
      return true;
  }
  return false;
}

// ---- the change log of linked datasets ----

uint32_t DSBASE::AppendLogEntry(const ChangeEntry& entry) {
  try {
    if (!change_log_) change_log_ = std::make_unique<ChangeLog>();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (!change_log_->Append(entry)) return kOutOfMemory;
  ++change_counter_;
  return kOk;
}

size_t DSBASE::FirstLogEntryOf(uint32_t record) const {
  if (!change_log_) return 0;
  const std::vector<ChangeEntry>& log = change_log_->entries();
  const uint32_t oldest = OldestVersion(record);
  for (size_t i = 0; i < log.size(); ++i) {
    const ChangeEntry& e = log[i];
    if (e.kind == kChangeNone || e.kind == kChangeOrder) continue;
    if (e.record == record || e.record == oldest || (e.kind == kChangeModify && e.older == oldest)) return i;
  }
  return log.size();
}

uint32_t DSBASE::MarkDetailsChanged(uint32_t record, uint32_t entry, size_t marks) {
  DSBASE* master = this;
  while (master != nullptr && record != 0) {
    if (master->logging_ && !master->delta_ && marks > 0) {
      const uint32_t oldest = master->OldestVersion(record);
      for (size_t i = 0; i < marks; ++i)
        if (const uint32_t rc = master->AppendLogEntry({oldest, entry, kChangeNested}); rc != kOk) return rc;
    }
    // On up: the master record of this one in its own master.
    DSBASE* up = master->master_;
    if (up == nullptr || master->link_field_ == 0) break;
    entry = master->master_entry_;
    int32_t id = 0;
    if (master->store_.null_indicator(record, master->link_field_) == kNullValue)
      std::memcpy(&id, master->store_.value(record, master->link_field_), sizeof id);
    record = up->MasterRecordOfId(entry, id);
    master = up;
  }
  return kOk;
}

void DSBASE::RemoveNestedMark(uint32_t entry, size_t n) {
  if (!change_log_) return;
  const std::vector<ChangeEntry>& log = change_log_->entries();
  size_t seen = 0;
  for (size_t i = log.size(); i-- > 0;) {
    if (log[i].kind != kChangeNested || log[i].older != entry) continue;
    if (seen++ == n) {
      RemoveLogEntry(i);
      return;
    }
  }
}

// ---- cascades ----

uint32_t DSBASE::ReserveLogRoom(size_t extra) {
  for (DSBASE* ds = this; ds != nullptr; ds = ds->master_) {
    if (!ds->logging_ || ds->delta_) continue;
    try {
      if (!ds->change_log_) ds->change_log_ = std::make_unique<ChangeLog>();
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    if (!ds->change_log_->Reserve(extra)) return kOutOfMemory;
  }
  return kOk;
}

uint32_t DSBASE::DeleteDetailsOf(uint32_t record, CascadePass pass, std::vector<DeletedDetail>* deleted) {
  std::vector<uint32_t> rows;
  for (uint32_t e = 1; e <= nested_.size(); ++e) {
    NestedEntry& entry = nested_[e - 1];
    if (entry.reference) continue;
    const int32_t id = LinkIdOf(record, e);
    if (id == 0) continue;
    if (const uint32_t rc = DetailRecordsOf(e, id, &rows); rc != kOk) return rc;
    // Details not fetched are details all the same.
    const bool present = id < 0 || !rows.empty();
    if (present && (flags_ & kFlagCascadeDeletes) == 0) return kMasterHasDetails;
    DSBASE& detail = *entry.dataset;
    std::lock_guard<std::recursive_mutex> guard(detail.lock_);
    if (pass == CascadePass::kPlan) {
      if (!rows.empty())
        if (const uint32_t rc = detail.EditGate(detail.deletes_disabled_); rc != kOk) return rc;
      for (uint32_t row : rows) {
        try {
          deleted->push_back({&detail, row});
        } catch (const std::bad_alloc&) {
          return kOutOfMemory;
        }
        if (const uint32_t rc = detail.DeleteDetailsOf(row, pass, deleted); rc != kOk) return rc;
      }
      continue;
    }
    detail.SuspendNotifications();
    uint32_t rc = kOk;
    // Their own details first, then the rows themselves together: each
    // index gives them up in one pass.
    for (uint32_t row : rows)
      if ((rc = detail.DeleteDetailsOf(row, pass, deleted)) != kOk) break;
    if (rc == kOk) rc = detail.DeleteRecords(rows);
    if (rc == kOk) {
      for (uint32_t row : rows) deleted->push_back({&detail, row});  // within the plan's room
      rc = MarkDetailsChanged(record, e, rows.size());
    }
    detail.ResumeNotifications(!rows.empty());
    if (rc != kOk) return rc;
  }
  return kOk;
}

void DSBASE::RestoreDeletedDetails(const std::vector<DeletedDetail>& deleted) {
  for (size_t i = deleted.size(); i-- > 0;) {
    DSBASE& detail = *deleted[i].dataset;
    std::lock_guard<std::recursive_mutex> guard(detail.lock_);
    const uint32_t record = deleted[i].record;
    // Logged deletions go with their log entries; unlogged ones come back
    // as they were (the slot still holds the values).
    const ChangeLog* log = detail.change_log_.get();
    uint32_t shown = 0;
    if (log != nullptr && !log->empty() && log->entries().back().kind == kChangeDelete &&
        log->entries().back().record == record) {
      DropResult(detail.UndoLast(&shown), "an undo of a deletion just made puts back an entry the indexes just held");
      continue;
    }
    const uint8_t status = detail.store_.status(record);
    detail.store_.set_status(record, static_cast<uint8_t>(status & ~kStatusDeleted));
    if (detail.InsertIntoIndexes(record) != kOk) {
      detail.store_.set_status(record, status);
      continue;
    }
    ++detail.live_count_;
    detail.Notify();
  }
}

uint32_t DSBASE::CascadeUpdateDetails(uint32_t entry_number, uint32_t record) {
  NestedEntry& entry = nested_[entry_number - 1];
  if (entry.reference || entry.link_count == 0) return kOk;
  const int32_t id = LinkIdOf(record, entry_number);
  if (id <= 0) return kOk;
  DSBASE& detail = *entry.dataset;
  std::lock_guard<std::recursive_mutex> guard(detail.lock_);
  std::vector<uint32_t> rows;
  if (const uint32_t rc = DetailRecordsOf(entry_number, id, &rows); rc != kOk) return rc;
  std::vector<uint8_t> stored, buffer;
  try {
    stored.assign(detail.record_size_, 0);
    buffer.assign(detail.record_size_, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  detail.SuspendNotifications();
  uint32_t rc = kOk;
  size_t changed = 0;
  for (uint32_t row : rows) {
    detail.ReadRecord(row, stored.data());
    buffer = stored;
    PutLinkValues(entry_number, record, buffer.data(), BlankLinkValues::kWrite);
    if (buffer == stored) continue;
    uint32_t current = row;
    if ((rc = detail.ModifyRecord(row, buffer.data(), &current)) != kOk) break;
    ++changed;
  }
  detail.ResumeNotifications(changed > 0);
  if (const uint32_t marked = MarkDetailsChanged(record, entry_number, changed); rc == kOk) rc = marked;
  return rc;
}

// ---- linking a separate dataset ----

uint32_t DSBASE::CheckLinkable(const DSBASE* detail, uint32_t count, const uint32_t* master_fields,
                               const uint32_t* detail_fields) const {
  if (state_ != State::kReady || detail->state_ != State::kReady) return kNotApplicable;
  // A dataset below another, or above this one, would make a cycle: its
  // table entries would hold each other forever.
  if (detail->master_ != nullptr) return kNotApplicable;
  for (const DSBASE* up = this; up != nullptr; up = up->master_)
    if (up == detail) return kNotApplicable;
  if (count > kMaxIndexFields) return kOutOfRange;
  if (count > 0 && master_fields == nullptr) return kInvalidParameter;
  for (uint32_t k = 0; k < count; ++k)
    if (master_fields[k] == 0 || master_fields[k] > field_count()) return kInvalidParameter;
  const uint32_t detail_count = detail_fields != nullptr ? count : 0;
  for (uint32_t k = 0; k < detail_count; ++k)
    if (detail_fields[k] == 0 || detail_fields[k] > detail->field_count()) return kInvalidParameter;
  if (change_log_ && !change_log_->empty()) return kNotApplicable;
  return kOk;
}

uint32_t DSBASE::MakeDetailLinkIndex(DSBASE* detail, uint32_t count, const uint32_t* detail_fields, DSIDX** made) {
  DSIDXDesc desc{};
  std::strcpy(desc.szName, kLinkIndexName);
  for (uint32_t k = 0; k < count; ++k) desc.iKeyFields[desc.iFields++] = static_cast<int32_t>(detail_fields[k]);
  const DSIDX* order = detail->default_order_;
  if (order != nullptr) {
    const DSIDXDesc& base = order->desc();
    for (int32_t k = 0; k < base.iFields && desc.iFields < kMaxIndexFields; ++k) {
      // The order as the detail had it, before it led with its link field.
      if (static_cast<uint32_t>(base.iKeyFields[k]) == detail->link_field_) continue;
      desc.iKeyFields[desc.iFields] = base.iKeyFields[k];
      desc.bDescending[desc.iFields] = base.bDescending[k];
      desc.bCaseInsensitive[desc.iFields] = base.bCaseInsensitive[k];
      ++desc.iFields;
    }
    desc.bUnique = base.bUnique;
  }
  // A LINK_INDEX the detail already has is made anew for these fields.
  for (DSIDX* index : detail->indexes_) {
    if (index->kind() == IndexKind::kOrdinary && std::strcmp(index->name(), kLinkIndexName) == 0) {
      if (index->use_count() > 1) return kIndexInUse;
      detail->DropIndex(index);
      break;
    }
  }
  return detail->AddBuiltIndex(desc, BuiltIndexOptions{.link_index = true}, made);
}

uint32_t DSBASE::AssignLinkIds(DSBASE* detail, uint32_t nested_field, uint32_t count, const uint32_t* master_fields,
                               const uint32_t* detail_fields, DSIDX* index) {
  const uint32_t link = detail->link_field_;
  std::vector<uint8_t> master_values, key;
  try {
    master_values.assign(record_size_, 0);
    key.assign(detail->record_size_, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Ids are written after every key was looked up: a key field that is
  // the link field itself must be read before it is overwritten.
  struct Assignment {
    uint32_t first, last;
    int32_t id;
  };
  std::vector<Assignment> assignments;
  for (uint32_t r = 1; r <= store_.slot_count(); ++r) {
    if ((store_.status(r) & kStatusNotLive) != 0) continue;
    ReadRecord(r, master_values.data());
    const auto id = static_cast<int32_t>(next_nested_id_++);
    if (count > 0) {
      for (uint32_t k = 0; k < count; ++k)
        CopyFieldValue(field(master_fields[k]), master_values.data(), detail->field(detail_fields[k]), key.data());
      uint32_t first = 0, last = 0;
      if (index->Seek(key.data(), count, 0, false, &first) == kOk &&
          index->Seek(key.data(), count, 0, true, &last) == kOk) {
        try {
          assignments.push_back({first, last, id});
        } catch (const std::bad_alloc&) {
          return kOutOfMemory;
        }
      }
    }
    StoreLinkId(r, nested_field, id);
  }
  for (const Assignment& a : assignments)
    for (uint32_t p = a.first; p <= a.last; ++p) detail->StoreLinkId(index->entry(p), link, a.id);
  return kOk;
}

DSResult DSBASE::LinkAsDetail(IDSBase* given, uint32_t count, const uint32_t* master_fields,
                              const uint32_t* detail_fields, const char* field_name, const char* link_field_name) {
  auto* detail = dynamic_cast<DSBASE*>(given);
  if (detail == nullptr) return kInvalidParameter;
  if (detail == this) return kNotApplicable;
  std::scoped_lock guard(lock_, detail->lock_);
  if (const uint32_t rc = CheckLinkable(detail, count, master_fields, detail_fields); rc != kOk) return rc;
  try {
    return LinkDetail(detail, count, master_fields, detail_fields, field_name, link_field_name);
  } catch (const std::bad_alloc&) {
    // Field names and descriptors on the way; what was linked so far stays.
    return kOutOfMemory;
  }
}

uint32_t DSBASE::LinkDetail(DSBASE* detail, uint32_t count, const uint32_t* master_fields,
                            const uint32_t* detail_fields, const char* field_name, const char* link_field_name) {
  const bool given_detail_fields = detail_fields != nullptr && count > 0;

  // The field that holds the nested-rows ids: a nested-dataset field given
  // as the one master field, or one appended.
  uint32_t nested_field = 0;
  const bool by_id = count == 1 && field(master_fields[0]).iFldType == kFldTable;
  if (by_id) {
    nested_field = master_fields[0];
    for (const NestedEntry& entry : nested_)
      if (entry.field == nested_field) return kNotApplicable;
  } else {
    DSFLDDesc desc{};
    const char* name = field_name != nullptr && field_name[0] != '\0' ? field_name : nullptr;
    if (name == nullptr) return kInvalidParameter;
    std::strncpy(desc.szName, name, sizeof desc.szName - 1);
    desc.iFldType = kFldTable;
    desc.iFldLen = 4;
    desc.iUnits1 = 4;
    if (const uint32_t rc = AppendFieldDesc(&desc); rc != kOk) return rc;
    nested_field = field_count();
  }

  // The detail's link field: the one given with a nested-dataset field,
  // else its own, else a new one.
  if (by_id && given_detail_fields) {
    const DSFLDDesc& d = detail->field(detail_fields[0]);
    if (!IsInt32Field(d)) return kInvalidParameter;
    detail->fields_[detail_fields[0] - 1].iFldAttr |= kAttrLinkField;
  }
  const bool had_link_field = std::any_of(detail->fields_.begin(), detail->fields_.end(),
                                          [](const DSFLDDesc& d) { return (d.iFldAttr & kAttrLinkField) != 0; });
  // The detail's indexes are ordered by the new link values once they are
  // assigned, not before.
  if (const uint32_t rc = detail->AddLinkField(LinkFieldOptions{.name = link_field_name, .reorder_indexes = false});
      rc != kOk)
    return rc;
  if (!had_link_field) {
    // A new link field is blank in every record until a master claims it.
    for (uint32_t r = 1; r <= detail->store_.slot_count(); ++r)
      detail->store_.set_null_indicator(r, detail->link_field_, kNullBlank);
  }

  // Master rows find their details through LINK_INDEX: on the detail link
  // fields (the link field itself when linking by ids), then the default
  // order's keys.
  uint32_t key_fields[kMaxIndexFields];
  uint32_t key_count = 0;
  if (by_id) {
    key_fields[key_count++] = detail->link_field_;
  } else if (given_detail_fields) {
    for (uint32_t k = 0; k < count; ++k) key_fields[key_count++] = detail_fields[k];
  }
  DSIDX* link_index = nullptr;
  if (const uint32_t rc = MakeDetailLinkIndex(detail, key_count, key_fields, &link_index); rc != kOk) return rc;
  uint32_t master_keys[kMaxIndexFields];
  for (uint32_t k = 0; k < key_count; ++k) master_keys[k] = by_id ? nested_field : master_fields[k];
  if (const uint32_t rc = AssignLinkIds(detail, nested_field, key_count, master_keys, key_fields, link_index);
      rc != kOk)
    return rc;

  // The detail's indexes follow the new link values, link field first.
  for (DSIDX* index : detail->indexes_) {
    // LINK_INDEX is keyed on the detail link fields, which stay as they
    // were unless the link field itself is the key.
    if (index->kind() == IndexKind::kChangeView || (index == link_index && !by_id)) continue;
    DSIDXDesc desc = index->desc();
    if (index->kind() == IndexKind::kOrdinary && !index->link_index())
      if (const uint32_t rc = detail->LinkFieldFirst(&desc); rc != kOk) return rc;
    if (const uint32_t rc = index->Build(&desc); rc != kOk) return rc;
  }
  for (DSIDX* index : indexes_)
    if (const uint32_t rc = index->Build(nullptr); rc != kOk) return rc;

  if (const uint32_t rc = AttachNested(detail, nested_field); rc != kOk) return rc;
  // Linked by ids, the nested field is the link: no link keys.
  if (by_id || !given_detail_fields) return kOk;
  return SetLinkKeys(nested_count(), count, master_fields, detail_fields);
}

}  // namespace tabulon::engine
