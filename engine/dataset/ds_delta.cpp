// DSBASE: empty clones of a dataset (a delta, an error dataset, a plain
// copy) and extracting the pending changes as a delta dataset, whose rows
// are the changed records with their status bytes.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_handlers.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// The six fields an error dataset starts with.
constexpr uint32_t kErrorFieldCount = 6;

// Zeroing the descriptor first keeps the name terminated, as strncpy fills at most all but its
// last byte. A string's length counts its terminator, so 255 units take 256 bytes; the other types
// take 4.
DSFLDDesc ErrorField(const char* name, int32_t type, int32_t units) {
  DSFLDDesc d{};
  std::strncpy(d.szName, name, sizeof d.szName - 1);
  d.iFldType = type;
  d.iUnits1 = units;
  d.iFldLen = type == kFldZString ? units + 1 : 4;
  return d;
}

constexpr char kDeltaSuffix[] = "_DELTA";
constexpr uint32_t kDeltaParamType = 0x20004;

}  // namespace

// Loads into a fresh dataset and hands it over only on success; on failure the caller's pointer is
// left as it was.
uint32_t DSBASE::LoadTemporary(SAFEARRAY* packet, ComPtr<DSBASE>* loaded) {
  ComPtr<DSBASE> made = MakeObject<DSBASE>();
  if (!made) return kOutOfMemory;
  if (const uint32_t rc = made->LoadDataPacket(packet, 1); rc != kOk) return rc;
  *loaded = std::move(made);
  return kOk;
}

// Builds the clone in a local pointer and moves it to the caller as the last step, so an early
// return drops a half-made one. It takes no lock itself: CloneDataset and ExtractDelta hold this
// dataset's lock around it.
uint32_t DSBASE::MakeClone(const CloneOptions& options, ComPtr<DSBASE>* out) {
  ComPtr<DSBASE> clone = MakeObject<DSBASE>();
  if (!clone) return kOutOfMemory;
  const bool errors = options.kind == kCloneErrors;
  // Copied fields follow the error fields, so every field number carried over moves by this much:
  // field 3 here is field 9 of an error clone. It is 0 for the other kinds.
  const uint32_t shift = errors ? kErrorFieldCount : 0;
  try {
    clone->packet_format_ = packet_format_;
    clone->names_utf8_ = names_utf8_;
    clone->errors_utf8_ = errors_utf8_;
    clone->code_page_ = code_page_;
    clone->lcid_ = lcid_;
    clone->name_ = name_;
    // The suffixed name must fit in 31 characters. The suffix has 6, so a name of 25 gets it and
    // one of 26 stays as it is.
    if (options.kind == kCloneDelta && name_.size() + sizeof kDeltaSuffix - 1 <= 31) clone->name_ += kDeltaSuffix;
    if (errors) {
      clone->fields_ = {ErrorField("ERROR_RECORDNO", kFldUInt32, 0),   ErrorField("ERROR_RESPONSE", kFldUInt32, 0),
                        ErrorField("ERROR_MESSAGE", kFldZString, 255), ErrorField("ERROR_CONTEXT", kFldZString, 127),
                        ErrorField("ERROR_CATEGORY", kFldUInt32, 0),   ErrorField("ERROR_CODE", kFldUInt32, 0)};
    }
    // Every field, the link field of a detail too (a nested delta's rows
    // carry their masters' ids in it).
    for (DSFLDDesc d : fields_) {
      if (errors) d.iFldAttr &= ~(kAttrReadOnly | kAttrRequired);
      if (options.kind == kClonePlain) d.iFldAttr &= ~kAttrReadOnly;
      if (d.iFieldIDParent != 0) d.iFieldIDParent = static_cast<uint16_t>(d.iFieldIDParent + shift);
      d.iFieldID = static_cast<uint16_t>(d.iFieldID + shift);
      clone->fields_.push_back(d);
    }
    // Field ids end up equal to positions. Parent ids were only shifted, so they still name the
    // right field as long as this dataset's own ids run from 1 in order.
    for (uint32_t f = 1; f <= clone->field_count(); ++f) clone->fields_[f - 1].iFieldID = static_cast<uint16_t>(f);
    clone->laid_out_ = 0;
    if (const uint32_t rc = clone->Layout(); rc != kOk) return rc;
    // Every column travels in the clone's packets, but those appended to
    // this dataset after loading.
    for (uint32_t f = 1; f <= clone->field_count(); ++f)
      clone->from_packet_[f - 1] = f <= shift || from_packet_[f - 1 - shift];
    clone->PickAutoIncField();
    // Has to follow PickAutoIncField, which works on the copied fields too and would otherwise
    // leave its choice in place.
    if (errors) clone->autoinc_field_ = 0;
    if (options.copy_params && !errors) {
      for (const StoredParam& p : params_.items()) {
        // The clone kind doubles as a bit in the parameter's copy mask; a parameter without that
        // bit stays behind.
        if ((p.copy_mask & options.kind) == 0) continue;
        const std::vector<uint8_t> value = ParamStore::PacketValue(p);
        clone->params_.Add(p.copy_mask, p.field, p.type_word, p.name.c_str(), value.data(),
                           static_cast<uint32_t>(value.size()));
      }
    }
    if (options.kind == kCloneDelta) {
      // A delta logs nothing and has no change log, at every level; its
      // top carries the parameter that makes a reloaded one a delta again.
      clone->delta_ = true;
      clone->logging_ = false;
      const uint32_t one = 1;
      if (!options.nested_level)
        if (const uint32_t rc = clone->ApplyDatasetParam("DATASET_DELTA", kDeltaParamType, 4, &one); rc != kOk)
          return rc;
    }
    if (options.recursive) {
      CloneOptions child_options = options;
      // Keeps the delta parameter off the children, since only the top level applies it.
      child_options.nested_level = true;
      for (uint32_t e = 1; e <= nested_count(); ++e) {
        const NestedEntry& entry = nested(e);
        ComPtr<DSBASE> child;
        if (const uint32_t rc = entry.dataset->MakeClone(child_options, &child); rc != kOk) return rc;
        if (const uint32_t rc = clone->AttachNested(child.Get(), entry.field + shift); rc != kOk) return rc;
        // The link keys are copied without a shift because only a delta gets them, and its field
        // numbers are those of this dataset.
        if (options.kind == kCloneDelta && entry.link_count > 0) {
          uint32_t master_fields[kMaxIndexFields], detail_fields[kMaxIndexFields];
          for (uint32_t k = 0; k < entry.link_count; ++k) {
            master_fields[k] = entry.master_fields[k];
            detail_fields[k] = entry.dataset->detail_fields_[k];
          }
          if (const uint32_t rc = clone->SetLinkKeys(e, entry.link_count, master_fields, detail_fields); rc != kOk)
            return rc;
        }
      }
    }
    if (const uint32_t rc = clone->CreateDefaultOrder(); rc != kOk) return rc;
    if (const uint32_t rc = clone->CreateChangeLog(); rc != kOk) return rc;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  clone->state_ = State::kReady;
  *out = std::move(clone);
  return kOk;
}

DSResult DSBASE::CloneDataset(uint32_t kind, uint32_t recursive, uint32_t copy_params, IDSBase** out) {
  if (out == nullptr) return kInvalidParameter;
  *out = nullptr;
  // Exactly one kind is accepted. The value is also tested against copy masks, where a combination
  // of kinds would match too much.
  if (kind != kCloneDelta && kind != kCloneErrors && kind != kClonePlain) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!defined()) return kNotApplicable;
  ComPtr<DSBASE> clone;
  if (const uint32_t rc = MakeClone(CloneOptions{kind, recursive != 0, copy_params != 0}, &clone); rc != kOk) return rc;
  *out = clone.Detach();
  return kOk;
}

// Writes into the slot after the last one and raises the count only once the indexes have accepted
// the row. With 4 slots in use it fills slot 5; if indexing fails, slot 5 is cleared and the count
// is still 4.
uint32_t DSBASE::AppendRow(const uint8_t* buffer, uint8_t status) {
  if (const uint32_t rc = EnsureSpareSlot(); rc != kOk) return rc;
  const uint32_t r = store_.slot_count() + 1;
  StoreRecord(r, buffer);
  store_.set_status(r, status);
  if (const uint32_t rc = InsertIntoIndexes(r); rc != kOk) {
    store_.ClearSlot(r);
    return rc;
  }
  store_.set_slot_count(r);
  ++live_count_;
  blobs_.SetMark();
  return kOk;
}

// Moves the blobs a record buffer refers to into the target's store and rewrites the buffer's ids
// to match, since an id means something only in its own store. Null and unchanged blobs are passed
// over.
uint32_t DSBASE::CopyBlobsTo(DSBASE& target, uint8_t* buffer, BlobCopy copy) const {
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& d = field(f);
    if (d.iFldType != kFldBlob || buffer[d.iNullOffsInRec] != kNullValue) continue;
    int32_t id;
    std::memcpy(&id, buffer + d.iFldOffsInRec, 4);
    uint32_t size = 0;
    const uint8_t* bytes = id > 0 ? blobs_.Data(id, &size) : nullptr;
    // A limit of 0 lets no blob through under kWithinLimit. With a limit of 100, one of 80 bytes
    // is copied and one of 150 is not.
    const bool fits = copy == BlobCopy::kAll || (blob_limit_ != 0 && size <= blob_limit_);
    int32_t copied = 0;
    if (id > 0 && static_cast<uint32_t>(id) <= blobs_.count() && fits) {
      if (const uint32_t rc = target.blobs_.Add(bytes, size, &copied); rc != kOk) return rc;
    }
    std::memcpy(buffer + d.iFldOffsInRec, &copied, 4);
    // A value that exists but isn't carried is marked blank, which keeps it apart from a null one.
    // This also covers ids of 0 or less, which have no bytes here to copy.
    if (copied == 0) buffer[d.iNullOffsInRec] = kNullBlank;
  }
  return kOk;
}

// Turns one net change into delta rows: two for a modification, one for a delete, insert or nested
// change. Both buffers are scratch space of the caller's and must be record_size_ long.
uint32_t DSBASE::WriteDeltaRows(DSBASE& delta, const ChangeEntry& change, std::vector<uint8_t>& older,
                                std::vector<uint8_t>& newer) {
  switch (change.kind) {
    case kChangeModify: {
      const uint32_t a = change.record, q = change.older;
      ReadRecord(q, older.data());
      ReadRecord(a, newer.data());
      // The new version names only what changed: fields equal to the older
      // version, and calculated ones, are marked unchanged.
      for (uint32_t f = 1; f <= field_count(); ++f) {
        const DSFLDDesc& d = field(f);
        // Tested before the comparison below, which would mark an equal link field unchanged. Both
        // rows of the pair must carry the same link value.
        if ((d.iFldAttr & kAttrLinkField) != 0) {
          if (d.iFldLen > 0)
            std::memcpy(newer.data() + d.iFldOffsInRec, older.data() + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
          newer[d.iNullOffsInRec] = older[d.iNullOffsInRec];
          continue;
        }
        // Compares the stored records, not the buffers. It has to run before the blobs are copied:
        // a blob marked unchanged is then skipped, so only changed ones travel with the new
        // version. If only field 2 of 3 differs, fields 1 and 3 are marked.
        if (d.bCalculated != 0 || FieldValuesEqual(a, q, f)) newer[d.iNullOffsInRec] = kNullUnchanged;
      }
      if (const uint32_t rc = CopyBlobsTo(delta, older.data(), BlobCopy::kWithinLimit); rc != kOk) return rc;
      if (const uint32_t rc = CopyBlobsTo(delta, newer.data(), BlobCopy::kAll); rc != kOk) return rc;
      // The older version goes in directly before the modified one, so the two rows stay an
      // adjacent pair.
      if (const uint32_t rc = delta.AppendRow(older.data(), kStatusOlderVersion); rc != kOk) return rc;
      return delta.AppendRow(newer.data(), kStatusModified);
    }
    case kChangeDelete:
    case kChangeInsert:
    case kChangeNested: {
      ReadRecord(change.record, newer.data());
      // A deleted row holds old data, so its large blobs may be left blank; inserted and
      // nested-change rows send theirs in full.
      const BlobCopy copy = change.kind == kChangeDelete ? BlobCopy::kWithinLimit : BlobCopy::kAll;
      if (const uint32_t rc = CopyBlobsTo(delta, newer.data(), copy); rc != kOk) return rc;
      const uint8_t status = change.kind == kChangeDelete   ? kStatusDeleted
                             : change.kind == kChangeInsert ? kStatusInserted
                                                            : kStatusNestedChange;
      return delta.AppendRow(newer.data(), status);
    }
    default: return kOk;
  }
}

// Fills an empty delta clone from the net log, then does the same for each nested dataset and
// attaches the results. The top level reports kDeltaEmpty when it has no rows, but a nested level
// returns an empty delta, because its master attaches one for every entry. Running out of memory
// may throw; ExtractDelta catches it.
uint32_t DSBASE::BuildDelta(DeltaLevel level, ComPtr<DSBASE>* out) {
  const bool nested_level = level == DeltaLevel::kNested;
  if (!change_log_ && !nested_level) return kDeltaEmpty;
  const std::vector<ChangeEntry> net = NetLog(false);
  ComPtr<DSBASE> delta;
  // Not recursive: the loop below attaches filled nested deltas, and empty clones must not take
  // their entries.
  const CloneOptions options{kCloneDelta, /*recursive=*/false, /*copy_params=*/true, nested_level};
  if (const uint32_t rc = MakeClone(options, &delta); rc != kOk) return rc;
  std::vector<uint8_t> older(record_size_), newer(record_size_);
  // The net log holds no modification whose versions are equal.
  for (const ChangeEntry& change : net) {
    if (const uint32_t rc = WriteDeltaRows(*delta, change, older, newer); rc != kOk) return rc;
  }
  // Decided on this level's own rows before any nested dataset is looked at, so a change in
  // details alone counts only through a row for its master.
  if (delta->store_.slot_count() == 0 && !nested_level) return kDeltaEmpty;

  for (uint32_t e = 1; e <= nested_count(); ++e) {
    const NestedEntry& entry = nested(e);
    ComPtr<DSBASE> nested_delta;
    if (const uint32_t rc = entry.dataset->BuildDelta(DeltaLevel::kNested, &nested_delta); rc != kOk) return rc;
    if (const uint32_t rc = delta->AttachNested(nested_delta.Get(), entry.field); rc != kOk) return rc;
    if (entry.link_count == 0) continue;
    uint32_t master_fields[kMaxIndexFields], detail_fields[kMaxIndexFields];
    for (uint32_t k = 0; k < entry.link_count; ++k) {
      master_fields[k] = entry.master_fields[k];
      detail_fields[k] = entry.dataset->detail_fields_[k];
    }
    if (const uint32_t rc = delta->SetLinkKeys(e, entry.link_count, master_fields, detail_fields); rc != kOk) return rc;
    // A master whose link fields changed: its detail rows in the delta
    // carry the new values (rows that are modified themselves keep theirs).
    std::unordered_map<int32_t, uint32_t> moved;  // nested-rows id -> new master version
    for (const ChangeEntry& change : net) {
      if (change.kind != kChangeModify) continue;
      bool differs = false;
      for (uint32_t k = 0; k < entry.link_count && !differs; ++k)
        differs = !FieldValuesEqual(change.record, change.older, entry.master_fields[k]);
      // Details find their master by this id, and the delta's rows for both versions carry the
      // older one's. If master key 10 becomes 20 under id 7, moved[7] is the new version, and an
      // inserted detail with link 7 is rewritten to carry 20.
      const int32_t id = LinkIdOf(change.older, e);
      if (differs && id > 0) moved[id] = change.record;
    }
    if (moved.empty()) continue;
    DSBASE& rows = *nested_delta;
    const uint32_t link = rows.link_field_;
    std::vector<uint8_t> buffer(rows.record_size_);
    for (uint32_t r = 1; link != 0 && r <= rows.store_.slot_count(); ++r) {
      if ((rows.store_.status(r) & (kStatusOlderVersion | kStatusModified)) != 0) continue;
      int32_t id;
      std::memcpy(&id, rows.store_.value(r, link), 4);
      const auto found = moved.find(id);
      if (found == moved.end()) continue;
      rows.ReadRecord(r, buffer.data());
      PutLinkValues(e, found->second, buffer.data(), BlankLinkValues::kWrite);
      // Goes back into the same slot, so the row keeps its place and status.
      rows.StoreRecord(r, buffer.data());
    }
  }
  *out = std::move(delta);
  return kOk;
}

// Returns the pending changes as a new dataset, or kDeltaEmpty with a null result if there are
// none. A dataset that is already a delta returns itself with one more reference, so the caller
// then shares this object and does not get a copy.
DSResult DSBASE::ExtractDelta(IDSBase** out) {
  if (out == nullptr) return kInvalidParameter;
  *out = nullptr;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!defined()) return kNotApplicable;
  if (delta_) {
    *out = ComPtr<DSBASE>(this).Detach();
    return kOk;
  }
  ComPtr<DSBASE> delta;
  try {
    if (const uint32_t rc = BuildDelta(DeltaLevel::kTop, &delta); rc != kOk) return rc;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  *out = delta.Detach();
  return kOk;
}

}  // namespace tabulon::engine
