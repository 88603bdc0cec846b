// DSBASE: rows of another dataset: whether a loaded packet's fields are
// this dataset's (reconcile and refresh check that before they change
// anything), and copying one of its rows onto a record.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// Whether a field of another dataset fits this one's slot: the same type,
// width and units (a string of another length, a BCD of another scale are
// other slots).
bool SameShape(const DSFLDDesc& mine, const DSFLDDesc& theirs) {
  return mine.iFldType == theirs.iFldType && mine.iFldLen == theirs.iFldLen && mine.iUnits1 == theirs.iUnits1 &&
         mine.iUnits2 == theirs.iUnits2;
}

int32_t IdAt(const RecordStore& store, uint32_t record, uint32_t f) {
  int32_t id = 0;
  std::memcpy(&id, store.value(record, f), sizeof id);
  return id;
}

// A blob of the record rewritten in place, with the bytes it held.
struct RewrittenBlob {
  int32_t id;
  std::vector<uint8_t> before;
};

// Takes back the blob work of a row copy that failed: rewritten blobs get
// their bytes again, blobs added from `added_from` on go.
void UndoBlobWork(BlobHeap& heap, const std::vector<RewrittenBlob>& rewritten, uint32_t added_from) {
  for (auto it = rewritten.rbegin(); it != rewritten.rend(); ++it)
    DropResult(heap.Write(it->id, 0, it->before.empty() ? nullptr : it->before.data(),
                          static_cast<uint32_t>(it->before.size())),
               "a failed rewrite left the blob as it was; one that succeeded had the room");
  heap.Truncate(added_from);
}

}  // namespace

uint32_t DSBASE::MatchFieldsOf(const DSBASE& other, uint32_t offset, uint32_t nested_offset) const {
  // Each data field stands at its own number (shifted by the offset) in
  // the other dataset, so that rows copy field by field; and the other has
  // no data field more.
  uint32_t mine_count = 0;
  for (uint32_t f = 1; f <= field_count(); ++f) {
    const DSFLDDesc& mine = field(f);
    if (!IsDataField(mine)) continue;
    ++mine_count;
    const uint32_t theirs = f + offset;
    if (theirs > other.field_count() || !IsDataField(other.field(theirs))) return kPacketMismatch;
    const DSFLDDesc& d = other.field(theirs);
    // A nested-dataset field counts its dataset's fields (appended ones
    // too) in its units; those are compared one by one below.
    if (mine.iFldType != kFldTable ? !SameShape(mine, d) : d.iFldType != kFldTable) return kPacketMismatch;
    if (mine.iFldType != kFldTable) continue;
    const uint32_t a = NestedEntryAt(f), b = other.NestedEntryAt(theirs);
    if ((a == 0) != (b == 0)) return kPacketMismatch;
    if (a != 0)
      if (const uint32_t rc = nested(a).dataset->MatchFieldsOf(*other.nested(b).dataset, nested_offset, nested_offset);
          rc != kOk)
        return rc;
  }
  uint32_t their_count = 0;
  for (uint32_t g = offset + 1; g <= other.field_count(); ++g) their_count += IsDataField(other.field(g)) ? 1 : 0;
  return their_count == mine_count ? static_cast<uint32_t>(kOk) : static_cast<uint32_t>(kPacketMismatch);
}

uint32_t DSBASE::CopyRowFrom(uint32_t record, const DSBASE& other, uint32_t other_record,
                             const RowCopyOptions& options) {
  if (record == 0 || record > store_.slot_count()) return kOutOfRange;
  if (other_record == 0 || other_record > other.store_.slot_count()) return kOutOfRange;
  const RecordStore& theirs = other.store_;
  // The fields to copy (this dataset's, the other's), each checked before
  // anything changes.
  std::vector<std::pair<uint32_t, uint32_t>> copied;
  try {
    copied.reserve(field_count());
    for (uint32_t f = 1; f <= field_count(); ++f) {
      const uint64_t shifted = static_cast<uint64_t>(f) + options.offset;
      if (shifted > other.field_count()) break;
      const auto o = static_cast<uint32_t>(shifted);
      if (options.skip != nullptr && f - 1 < options.skip->size() && (*options.skip)[f - 1]) continue;
      const DSFLDDesc& d = field(f);
      const DSFLDDesc& od = other.field(o);
      if (((d.iFldAttr | od.iFldAttr) & kAttrLinkField) != 0) continue;
      if (d.iFldType == kFldTable || od.iFldType == kFldTable) continue;
      const uint8_t indicator = theirs.null_indicator(other_record, o);
      if (indicator == kNullUnchanged) continue;
      // A blob the row did not fetch leaves the record's as it is.
      if (od.iFldType == kFldBlob && indicator == kNullValue && IdAt(theirs, other_record, o) < 0) continue;
      if (!SameShape(d, od)) return kPacketMismatch;
      copied.emplace_back(f, o);
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (copied.empty()) return kOk;

  // The record's value of each blob field given a new blob, which the
  // older versions holding that value take too.
  struct NewBlob {
    uint32_t field;
    int32_t id;
    int32_t before;
    uint8_t before_indicator;
  };
  std::vector<NewBlob> new_blobs;
  std::vector<RewrittenBlob> rewritten;
  const uint32_t added_from = blobs_.count();
  uint32_t rc = kOk;
  try {
    // Every field unchanged but those copied.
    std::vector<uint8_t> values(record_size_, 0);
    uint8_t* buffer = values.data();
    for (uint32_t f = 1; f <= field_count(); ++f) values[field(f).iNullOffsInRec] = kNullUnchanged;
    for (const auto& [f, o] : copied) {
      const DSFLDDesc& d = field(f);
      const uint8_t indicator = theirs.null_indicator(other_record, o);
      values[d.iNullOffsInRec] = indicator;
      if (indicator != kNullValue) continue;
      if (d.iFldType != kFldBlob) {
        if (d.iFldLen > 0)
          std::memcpy(buffer + d.iFldOffsInRec, theirs.value(other_record, o), static_cast<size_t>(d.iFldLen));
        continue;
      }
      uint32_t size = 0;
      const uint8_t* bytes = other.blobs_.Data(IdAt(theirs, other_record, o), &size);
      int32_t id = IdAt(store_, record, f);
      uint32_t old_size = 0;
      if (store_.null_indicator(record, f) == kNullValue && id > 0 && blobs_.Size(id, &old_size) == kOk) {
        // The record's own blob takes the bytes.
        const uint8_t* old = blobs_.Data(id, &old_size);
        rewritten.push_back({id, std::vector<uint8_t>(old, old + old_size)});
        rc = blobs_.Write(id, 0, size > 0 ? bytes : nullptr, size);
        if (rc != kOk) {
          rewritten.pop_back();
          break;
        }
      } else {
        const int32_t before = id;
        if ((rc = blobs_.Add(bytes, size, &id)) != kOk) break;
        new_blobs.push_back({f, id, before, store_.null_indicator(record, f)});
      }
      std::memcpy(buffer + d.iFldOffsInRec, &id, sizeof id);
    }
    if (rc == kOk) rc = OverwriteRecord(record, buffer);
  } catch (const std::bad_alloc&) {
    rc = kOutOfMemory;
  }
  if (rc != kOk) {
    UndoBlobWork(blobs_, rewritten, added_from);
    return rc;
  }
  // The older versions that held the record's former value of a field now
  // holding a new blob name that blob too.
  if (!new_blobs.empty() && change_log_) {
    for (uint32_t v = change_log_->OlderVersion(record); v != 0; v = change_log_->OlderVersion(v)) {
      for (const NewBlob& b : new_blobs) {
        const uint8_t indicator = store_.null_indicator(v, b.field);
        if (indicator != b.before_indicator) continue;
        if (indicator == kNullValue && IdAt(store_, v, b.field) != b.before) continue;
        std::memcpy(store_.value(v, b.field), &b.id, sizeof b.id);
        store_.set_null_indicator(v, b.field, kNullValue);
      }
    }
  }
  return kOk;
}

}  // namespace tabulon::engine
