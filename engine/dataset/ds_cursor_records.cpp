// DSCursor: record and field access, blobs, and the record edits (insert,
// update, delete, undo, revert) it carries to its dataset, with the change
// notification.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/dataset/field_handlers.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

// Copies a field value; the common widths without a call.
inline void CopyValue(void* to, const void* from, size_t width) {
  // A constant size lets memcpy be expanded in place, which pays off in loops that copy one field
  // at a time. Width 0, a field without a slot of its own, touches neither pointer.
  switch (width) {
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    case 8: std::memcpy(to, from, 8); break;
    case 0: break;
    default: std::memcpy(to, from, width); break;
  }
}

// The bytes are copied rather than read through a cast pointer, because a byte buffer need not be
// aligned for int32_t.
int32_t ReadInt32(const uint8_t* bytes) {
  int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

// Answers kOk when the cursor may edit. InsertNew and DeleteCurrent pass true and so are refused
// in delta mode; UpdateCurrent passes false, so a delta still takes changes to its records.
uint32_t DSCursor::EditRefusal(bool refused_in_delta) const {
  if (index_->kind() == IndexKind::kChangeView) return kIndexReadOnly;
  if (refused_in_delta && dataset_->delta_mode()) return kNotApplicable;
  if (index_->orphaned() || !LayoutMatches()) return kNotApplicable;
  return kOk;
}

// The cursor works from its own copy of the field descriptors, and this compares that copy with
// the dataset by field count and record size. Code that hands scratch_ to the dataset as a whole
// record, or lets the dataset write into a buffer at its own offsets, depends on the two agreeing.
bool DSCursor::LayoutMatches() const {
  return dataset_->field_count() == fields_.size() && dataset_->record_size() == record_length_;
}

bool DSCursor::Required(uint32_t field) const {
  // A constraint added after this cursor attached marks the dataset's
  // field only.
  return ((fields_[field - 1].iFldAttr | dataset_->field(field).iFldAttr) & kAttrRequired) != 0;
}

// ---- reading ----

DSResult DSCursor::ReadCurrentRecord(uint8_t* record) {
  // The buffer is filled by the cursor's own descriptors, so its layout stays the one the cursor
  // attached with.
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  // The master comes first: a detail whose master has no current record stops here with
  // kBetweenRecords instead of reading from an outdated range.
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ != kOnRecord) return status_;
  // A null buffer turns the call into a test for a current record.
  if (record == nullptr) return kOk;
  const uint32_t stored = RecordAt(position_);
  if (stored == 0) return kOutOfRange;
  const RecordStore& store = dataset_->store();
  // The two field counts can differ, so only fields known to both sides are copied. Buffer slots
  // of further cursor fields are left untouched.
  const size_t n = std::min(fields_.size(), static_cast<size_t>(dataset_->field_count()));
  for (size_t i = 0; i < n; ++i) {
    const DSFLDDesc& d = fields_[i];
    const auto f = static_cast<uint32_t>(i + 1);
    CopyValue(record + d.iFldOffsInRec, store.value(stored, f), static_cast<size_t>(d.iFldLen));
    record[d.iNullOffsInRec] = store.null_indicator(stored, f);
  }
  return kOk;
}

DSResult DSCursor::ReadRecordStatus(uint8_t* status) {
  if (status == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ != kOnRecord) return status_;
  const uint32_t record = RecordAt(position_);
  // If the oldest version is the record itself, its modified status stands. Otherwise, when that
  // version carries kStatusInserted, the whole value is replaced, so other status bits are dropped
  // from the answer as well.
  uint8_t value = dataset_->store().status(record);
  if ((value & kStatusModified) != 0 && dataset_->change_log() != nullptr) {
    // A record inserted and then modified reads as inserted.
    const uint32_t oldest = dataset_->OldestVersion(record);
    if (oldest != record && (dataset_->store().status(oldest) & kStatusInserted) != 0) value = kStatusInserted;
  }
  *status = value;
  return kOk;
}

// Reads from the given buffer, or from the stored record when the buffer is null; ReadBlobId and
// the blob readers inherit this choice. The value and blank outputs are each optional.
DSResult DSCursor::ReadField(const uint8_t* record, uint32_t field, void* value, int32_t* blank) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (const uint32_t rc = CheckField(field); rc != kOk) return rc;
  const DSFLDDesc& d = fields_[field - 1];
  // A buffer read needs neither the dataset lock nor a current record, since only the caller's
  // memory and the cursor's descriptors are used.
  if (record != nullptr) {
    if (value != nullptr) CopyValue(value, record + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
    if (blank != nullptr) *blank = record[d.iNullOffsInRec];
    return kOk;
  }
  // From the stored record under the cursor; the position is brought up
  // to date first, so a change made elsewhere never shows another record.
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  // Unlike ReadCurrentRecord, this does not call SyncMaster, so a detail reads within the key
  // range that was last applied to it.
  ResyncPosition();
  const uint32_t stored = status_ == kOnRecord ? RecordAt(position_) : 0;
  // A missing current record is reported as kOutOfRange here, not as the cursor's status. The
  // second test covers a field the cursor still describes but the dataset does not have.
  if (stored == 0 || field > dataset_->field_count()) return kOutOfRange;
  if (value != nullptr && d.iFldLen > 0)
    std::memcpy(value, dataset_->store().value(stored, field), static_cast<size_t>(d.iFldLen));
  if (blank != nullptr) *blank = dataset_->store().null_indicator(stored, field);
  return kOk;
}

// ---- writing into record buffers ----

uint32_t DSCursor::WriteFieldLocked(uint8_t* record, uint32_t field, const void* value) {
  // The caller holds the dataset lock and has checked the field number, which counts from 1. A
  // null value means blank. Otherwise the switch fills the slot and the indicator is set last, so
  // an early return on failure leaves the old indicator standing.
  const DSFLDDesc& d = fields_[field - 1];
  uint8_t* slot = record + d.iFldOffsInRec;
  const auto width = static_cast<size_t>(d.iFldLen);
  if (value == nullptr) {
    if (width != 0 || (d.iFldType != kFldAdt && d.iFldType != kFldArray)) {
      std::memset(slot, 0, width);
      record[d.iNullOffsInRec] = kNullBlank;
      return kOk;
    }
    // A composite without a slot of its own: blank it with its children.
    const size_t last = std::min(fields_.size(), field + static_cast<size_t>(std::max(0, d.iUnits2)));
    // With field 3 and iUnits2 of 4, the indicators of fields 3 to 7 are set. The size of the
    // field list caps the run, and a negative iUnits2 marks the composite alone.
    for (size_t k = field; k <= last; ++k) record[fields_[k - 1].iNullOffsInRec] = kNullBlank;
    return kOk;
  }
  const bool keep_blanks = dataset_->keep_trailing_blanks() != 0;
  switch (d.iFldType) {
    case kFldZString: {
      if (width == 0) break;
      const auto* text = static_cast<const char*>(value);
      // A value longer than the field is cut (at a character boundary);
      // the last byte of the slot stays a terminator.
      const size_t limit = width - 1;
      // A slot of 21 bytes takes 20 bytes of text, and strnlen looks at no more than 21. That is
      // enough to tell that a cut is needed without scanning a long value to its end.
      const size_t length = strnlen(text, limit + 1);
      // CutAtCharacter needs an actual code page to find where a multi-byte character ends; 0
      // selects the system's ANSI code page.
      uint32_t code_page = dataset_->code_page();
      if (code_page == 0) code_page = nls::SystemAnsiCodePage();
      // Blanks are trimmed after the cut, so those the cut exposes go too: "ab  cd" with a limit
      // of 4 becomes "ab  " and then "ab". A value of blanks alone ends up empty but is still
      // marked as a value; InsertNew treats such text as missing in a required field.
      size_t n = nls::CutAtCharacter(std::string_view(text, length), limit, code_page);
      if (!keep_blanks)
        while (n > 0 && text[n - 1] == ' ') --n;
      // Clearing the whole slot supplies the terminator and removes the tail of a longer earlier
      // value, which would otherwise show up as a difference when UpdateCurrent compares records
      // byte by byte.
      std::memset(slot, 0, width);
      std::memcpy(slot, text, n);
      break;
    }
    case kFldWideString: {
      if (width < 2) break;
      // The value starts with a two-byte length, counted in bytes, followed by the UTF-16 text.
      // The slot is laid out the same way, so its text has width - 2 bytes.
      uint16_t bytes;
      std::memcpy(&bytes, value, sizeof bytes);
      const auto* text = static_cast<const uint8_t*>(value) + sizeof bytes;
      // Masking the lowest bit keeps whole 16-bit units: 12 bytes given for a slot of 11 are
      // limited to 9 and then rounded down to 8.
      size_t n = std::min<size_t>(bytes, width - 2) & ~static_cast<size_t>(1);
      auto unit = [text](size_t at) {
        uint16_t u;
        std::memcpy(&u, text + at, sizeof u);
        return u;
      };
      // Never leave half a surrogate pair behind a cut.
      if (n < bytes && n >= 2 && unit(n - 2) >= 0xD800 && unit(n - 2) <= 0xDBFF) n -= 2;
      if (!keep_blanks)
        while (n >= 2 && unit(n - 2) == u' ') n -= 2;
      std::memset(slot, 0, width);
      // The stored length is taken after cutting and trimming, so it matches the text that is
      // actually in the slot.
      const auto stored = static_cast<uint16_t>(n);
      std::memcpy(slot, &stored, sizeof stored);
      std::memcpy(slot + 2, text, n);
      break;
    }
    case kFldBcd:
    case kFldFmtBcd:
      // The number is fitted to the field's iUnits1 and iUnits2. If that fails, the error goes
      // back before the field is marked as holding a value.
      if (const uint32_t rc = RescaleBcd(value, slot, d.iUnits1, d.iUnits2); rc != kOk) return rc;
      break;
    // Other types are copied as they are, so the value must supply the field's full iFldLen bytes.
    default: std::memcpy(slot, value, width); break;
  }
  record[d.iNullOffsInRec] = kNullValue;
  return kOk;
}

// Changes only the caller's buffer; stored data changes when InsertNew or UpdateCurrent takes that
// buffer.
DSResult DSCursor::WriteField(uint8_t* record, uint32_t field, const void* value) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (record == nullptr) return kInvalidParameter;
  if (const uint32_t rc = CheckField(field); rc != kOk) return rc;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  return WriteFieldLocked(record, field, value);
}

DSResult DSCursor::ClearRecordBuffer(uint8_t* record) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (record == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  // Clearing zeroes every slot; each field is marked unchanged after.
  for (uint32_t f = 1; f <= fields_.size(); ++f)
    DropResult(WriteFieldLocked(record, f, nullptr), "a blank write only zeroes the slot here");
  // The blank writes left kNullBlank behind, while kNullUnchanged tells a field nobody set from
  // one set to blank. This has to precede the defaults and the link values, whose indicators it
  // would overwrite.
  for (const DSFLDDesc& d : fields_) record[d.iNullOffsInRec] = kNullUnchanged;
  if (const uint32_t rc = ApplyDefaults(record); rc != kOk) return rc;
  // A detail's new record belongs to the master's current record.
  if (master_ == nullptr || !LayoutMatches()) return kOk;
  // Only the buffer matters here and both outputs are dropped, because InsertNew fetches them
  // again. The layout test above is needed since the link id is written at the dataset's offsets,
  // not the cursor's.
  int32_t link_value = 0;
  uint32_t master_record = 0;
  DropResult(FetchMasterLinkValues(record, &link_value, &master_record),
             "without a master record the buffer stays cleared; the insert answers for it");
  return kOk;
}

// ---- blobs ----

uint32_t DSCursor::ReadBlobId(const uint8_t* record, uint32_t field, int32_t* id) {
  if (const uint32_t rc = CheckField(field); rc != kOk) return rc;
  if (fields_[field - 1].iFldType != kFldBlob) return kInvalidParameter;
  // The slot holds a four-byte blob id. A field without a value gives id 0 whatever its bytes are,
  // and a negative id marks a blob that has not been fetched.
  uint8_t value[4] = {};
  int32_t blank = 0;
  if (const uint32_t rc = ReadField(record, field, value, &blank); rc != kOk) return rc;
  *id = blank != kNullValue ? 0 : ReadInt32(value);
  return kOk;
}

DSResult DSCursor::ReadBlobSize(const uint8_t* record, uint32_t field, uint32_t* size) {
  if (size == nullptr) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  *size = 0;
  int32_t id = 0;
  // A blank blob has size 0 and returns kOk here, whereas ReadBlob answers kFieldBlank for it.
  if (const uint32_t rc = ReadBlobId(record, field, &id); rc != kOk || id == 0) return rc;
  // The negative id is handed back through size as its unsigned bit pattern: -5 becomes
  // 4294967291. The result code tells the caller not to take it for a length.
  if (id < 0) {
    *size = static_cast<uint32_t>(id);
    return kBlobNotFetched;
  }
  return dataset_->blobs().Size(id, size);
}

DSResult DSCursor::ReadBlob(const uint8_t* record, uint32_t field, uint32_t offset, void* bytes, uint32_t* length) {
  if (length == nullptr || (bytes == nullptr && *length != 0)) return kInvalidParameter;
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  int32_t id = 0;
  if (const uint32_t rc = ReadBlobId(record, field, &id); rc != kOk) return rc;
  if (id == 0) return kFieldBlank;
  return dataset_->blobs().Read(id, offset, bytes, length);
}

DSResult DSCursor::WriteBlob(uint8_t* record, uint32_t field, uint32_t offset, const void* bytes, uint32_t length) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (record == nullptr || (bytes == nullptr && length != 0 && offset == 0)) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  int32_t id = 0;
  if (const uint32_t rc = ReadBlobId(record, field, &id); rc != kOk) return rc;
  BlobHeap& heap = dataset_->blobs();
  // The blob a buffer replaces is not freed here: the record still names
  // it until the edit commits (the dataset frees it then, with logging
  // off), and a cancelled edit keeps it.
  if (bytes == nullptr && length == 0 && offset == 0) return WriteFieldLocked(record, field, nullptr);
  // Writing at an offset continues the blob the buffer already names, so there has to be one.
  // Offset 0 starts a new blob instead.
  if (offset != 0) {
    if (id == 0) return kFieldBlank;
    uint32_t size = 0;
    if (const uint32_t rc = heap.Size(id, &size); rc != kOk) return rc;
    // A write may start right at the end but leave no gap: with a size of 100, offset 100 is
    // accepted and 101 is refused.
    if (offset > size) return kOutOfRange;
    if (heap.committed(id)) {
      // A stored record (or an older version) names this blob: the edit
      // writes into a copy of its own.
      int32_t copy = 0;
      if (const uint32_t rc = heap.Copy(id, &copy); rc != kOk) return rc;
      // The buffer names the copy before anything is written to it. Later pieces then find an
      // uncommitted blob and go into it directly, without another copy.
      if (const uint32_t rc = WriteFieldLocked(record, field, &copy); rc != kOk) return rc;
      id = copy;
    }
    return heap.Write(id, offset, bytes, length);
  }
  int32_t added = 0;
  // The blob is added before the buffer is touched, so a failed Add leaves the buffer naming its
  // former blob.
  if (const uint32_t rc = heap.Add(bytes, length, &added); rc != kOk) return rc;
  return WriteFieldLocked(record, field, &added);
}

// ---- edits ----

DSResult DSCursor::InsertNew(const uint8_t* record) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (record == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (const uint32_t rc = EditRefusal(true); rc != kOk) return rc;
  // The new record is composed in scratch_, as the caller's buffer is read-only. SyncMaster uses
  // scratch_ too, so it can be cleared only after the synchronisation above.
  std::fill(scratch_.begin(), scratch_.end(), 0);
  index_->set_insert_hint(0);
  // A detail takes its master's link id and link values.
  int32_t link_value = 0;
  uint32_t master_record = 0;
  if (master_ != nullptr)
    if (const uint32_t rc = FetchMasterLinkValues(scratch_.data(), &link_value, &master_record); rc != kOk) return rc;
  // Both counters are only read while the record is composed and are advanced after the insertion
  // succeeds, so a refused insert uses up no number. A field number of 0 means there is no such
  // field.
  const uint32_t autoinc = dataset_->autoinc_field();
  const bool link_ids = dataset_->has_details();
  for (uint32_t f = 1; f <= fields_.size(); ++f) {
    const DSFLDDesc& d = fields_[f - 1];
    const uint8_t indicator = record[d.iNullOffsInRec];
    uint8_t* slot = scratch_.data() + d.iFldOffsInRec;
    // Values the dataset hands out are never "required" of the caller.
    if (f == autoinc && d.iFldLen >= 4) {
      // Whatever the caller put in this field is ignored.
      const auto value = static_cast<int32_t>(dataset_->next_autoinc());
      std::memcpy(slot, &value, sizeof value);
      continue;
    }
    if (d.iFldType == kFldTable && link_ids && d.iFldLen >= 4) {
      // Each table field of the record gets the same link id, because the counter moves once per
      // record.
      const auto value = static_cast<int32_t>(dataset_->next_link_id());
      std::memcpy(slot, &value, sizeof value);
      continue;
    }
    // Text that starts with a zero byte counts as missing, even when its indicator says it holds a
    // value.
    if (Required(f) &&
        (indicator != kNullValue || (d.iFldType == kFldZString && d.iFldLen > 0 && record[d.iFldOffsInRec] == 0)))
      return kFieldRequired;
    // Only the indicator is carried over, so blank and unchanged stay distinct and stray bytes in
    // the caller's slot are not stored.
    if (indicator != kNullValue) {
      scratch_[d.iNullOffsInRec] = indicator;
    } else if (d.iFldLen > 0) {
      std::memcpy(slot, record + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
    }
  }
  if (master_ != nullptr) {
    DSBASE& master = *master_->dataset_;
    std::lock_guard<std::recursive_mutex> master_guard(master.lock());
    // A negative link id means the master record's details have not been fetched, and no detail
    // can be added to it yet.
    if (link_value < 0) return kDetailsNotFetched;
    if (link_value == 0) {
      // A master record without an id gets the next one now.
      link_value = master.ClaimLinkId(master_record, dataset_->master_entry());
      // Claiming an id does not change the master's sequence_, so without this flag SyncMaster
      // would keep the range built for link id 0.
      master_stale_ = true;
    }
    // Written after the field loop, which may have replaced the link field's indicator or value
    // with the caller's.
    if (const uint32_t link = dataset_->link_field(); link != 0) {
      const DSFLDDesc& d = dataset_->field(link);
      std::memcpy(scratch_.data() + d.iFldOffsInRec, &link_value, sizeof link_value);
      scratch_[d.iNullOffsInRec] = kNullValue;
    }
  }
  // Runs on the composed record because it looks up the master by the link values in it. It also
  // covers a nested dataset edited without a master cursor, and may write the link id itself.
  if (const uint32_t rc = CheckLinksOnInsert(scratch_.data()); rc != kOk) return rc;
  if (status_ == kOnRecord && noted_position_ != 0) index_->set_insert_hint(noted_position_);
  uint32_t inserted = 0;
  const uint32_t rc = dataset_->InsertRecord(scratch_.data(), &inserted);
  // Cleared on success and failure alike: other cursors may share the index, and the hint holds
  // for this one insertion only.
  index_->set_insert_hint(0);
  if (rc != kOk) return rc;
  noted_record_ = inserted;
  // Detail cursors compare this number with the one they last saw, so raising it makes them
  // rebuild their ranges for the new current record.
  ++sequence_;
  status_ = kOnRecord;
  // A filter index that rejects the new record does not list it: the
  // cursor stays between records where it was.
  const bool rejected = index_->kind() == IndexKind::kFilter && index_->PositionOf(inserted) == 0;
  if (rejected) {
    status_ = kBetweenRecords;
    noted_record_ = 0;
  }
  if (autoinc != 0) dataset_->AdvanceAutoinc();
  if (link_ids) dataset_->AdvanceLinkId();
  if (dataset_->logging())
    if (const uint32_t marked = MarkMastersModified(inserted); marked != kOk) return marked;
  // The record is stored in both cases; kNoCurrentRecord only says that the cursor does not stand
  // on it.
  return rejected ? kNoCurrentRecord : kOk;
}

DSResult DSCursor::UpdateCurrent(const uint8_t* record) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (record == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ != kOnRecord) return status_;
  if (const uint32_t rc = EditRefusal(false); rc != kOk) return rc;
  const uint32_t stored = RecordAt(position_);
  // scratch_ starts as the stored record and takes the caller's changes field by field. A buffer
  // identical to it ends the call at once, with no checks, log entry or cascade.
  dataset_->ReadRecord(stored, scratch_.data());
  if (std::memcmp(record, scratch_.data(), record_length_) == 0) return kOk;
  for (uint32_t f = 1; f <= fields_.size(); ++f) {
    const DSFLDDesc& d = fields_[f - 1];
    const uint8_t indicator = record[d.iNullOffsInRec];
    const uint8_t* given = record + d.iFldOffsInRec;
    uint8_t* slot = scratch_.data() + d.iFldOffsInRec;
    const auto width = static_cast<size_t>(d.iFldLen);
    // Only a differing value is refused, so a buffer filled by ReadCurrentRecord can be handed
    // back whole although it contains read-only fields.
    if ((d.iFldAttr & kAttrReadOnly) != 0 && indicator == kNullValue && std::memcmp(given, slot, width) != 0)
      return kReadOnlyField;
    // Nested-table ids and link fields keep their stored contents; what the caller put there is
    // ignored.
    if (d.iFldType == kFldTable || (d.iFldAttr & kAttrLinkField) != 0) continue;
    // An unchanged indicator satisfies a required field only if the stored record already has a
    // value there.
    if (Required(f) &&
        (indicator == kNullBlank || (indicator == kNullUnchanged && scratch_[d.iNullOffsInRec] != kNullValue)))
      return kFieldRequired;
    if (indicator == kNullUnchanged) continue;  // the stored value stays
    if (indicator != kNullValue) {
      if (const uint32_t rc = dataset_->MarkFieldBlank(scratch_.data(), 0, f, indicator); rc != kOk) return rc;
    } else {
      if (width > 0) std::memcpy(slot, given, width);
      scratch_[d.iNullOffsInRec] = kNullValue;
    }
  }
  // Bit e - 1 of cascade stands for nested entry e, so entry 3 sets the value 4. The check
  // compares against the stored record and must therefore precede ModifyRecord, while the cascade
  // itself follows once the new link values are in place.
  uint32_t cascade = 0;
  bool moved = false;
  if (!dataset_->delta_mode())
    if (const uint32_t rc = CheckLinksOnUpdate(stored, scratch_.data(), &cascade, &moved); rc != kOk) return rc;
  uint32_t current = stored;
  if (const uint32_t rc = dataset_->ModifyRecord(stored, scratch_.data(), &current); rc != kOk) return rc;
  // ModifyRecord may return a different record number for the new version. The cursor follows it,
  // and the raised sequence_ makes detail cursors read their master again.
  if (current != noted_record_) {
    noted_record_ = current;
    ++sequence_;
  }
  if (const uint32_t rc = CascadeUpdates(cascade, current); rc != kOk) return rc;
  if (dataset_->logging())
    if (const uint32_t rc = MarkMastersModified(current); rc != kOk) return rc;
  if (moved) {
    // The record now belongs to another master: it left this range.
    status_ = kBeforeFirst;
    ResyncPosition();
    SetBeforeFirst();
  }
  return kOk;
}

DSResult DSCursor::DeleteCurrent() {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (status_ != kOnRecord) return status_;
  if (const uint32_t rc = EditRefusal(true); rc != kOk) return rc;
  // The number is taken now because, once the record is gone, the position belongs to the record
  // after it.
  const uint32_t record = RecordAt(position_);
  std::vector<DSBASE::DeletedDetail> details;
  // Details go first, and the list remembers them so that they can be restored if deleting the
  // master record itself fails.
  if (const uint32_t rc = CascadeDeleteDetails(record, &details); rc != kOk) return rc;
  if (const uint32_t rc = dataset_->DeleteRecord(record); rc != kOk) {
    dataset_->RestoreDeletedDetails(details);
    return rc;
  }
  // The deleted record stays noted, which is how RevertCurrent finds it while the status is
  // kRecordDeleted.
  noted_record_ = record;
  ++sequence_;
  status_ = kRecordDeleted;
  if (dataset_->logging())
    if (const uint32_t rc = MarkMastersModified(record); rc != kOk) return rc;
  return kOk;
}

DSResult DSCursor::UndoLast(uint32_t follow) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (dataset_->delta_mode()) return kNotApplicable;
  // Undoing a master's change of link values takes its details back too.
  uint32_t cascade = 0;
  const ChangeLog* log = dataset_->change_log();
  if (log != nullptr && !log->empty() && dataset_->nested_count() > 0 && LayoutMatches()) {
    const ChangeEntry last = log->entries().back();
    if (last.kind == kChangeModify) {
      dataset_->ReadRecord(last.older, scratch_.data());
      // The roles are reversed: the older version acts as the new contents and the current one as
      // what is stored. Passing null for moved skips the checks against this dataset's own master.
      // A refusal comes before the undo has changed anything.
      if (const uint32_t rc = CheckLinksOnUpdate(last.record, scratch_.data(), &cascade, nullptr); rc != kOk) return rc;
    }
  }
  uint32_t record = 0;
  if (const uint32_t rc = dataset_->UndoLast(&record); rc != kOk) return rc;
  if (const uint32_t rc = CascadeUpdates(cascade, record); rc != kOk) return rc;
  if (follow != 0 && record != 0 && record != noted_record_) {
    noted_record_ = record;
    // Making the seen generation differ from the index's forces the next resync to look up the
    // position of the record just noted.
    --generation_seen_;
  }
  return kOk;
}

DSResult DSCursor::RevertCurrent() {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (dataset_->delta_mode()) return kNotApplicable;
  const ChangeLog* log = dataset_->change_log();
  if (log == nullptr || log->empty()) return kOk;
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;

  // With no record to act on there is nothing to revert, and that counts as success.
  if (status_ != kOnRecord && status_ != kRecordDeleted) return kOk;
  // At a deleted record the position holds its follower: the record to
  // revert is the deleted one the cursor still notes.
  const uint32_t record = status_ == kRecordDeleted ? noted_record_ : RecordAt(position_);
  if (record == 0 || record > dataset_->store().slot_count()) return kOk;
  const uint8_t status = dataset_->store().status(record);
  if ((status & (kStatusModified | kStatusInserted | kStatusDeleted)) == 0) return kOk;
  // The links: a reverted insertion takes its details with it, a reverted
  // change of link values moves the details back.
  uint32_t cascade = 0;
  std::vector<DSBASE::DeletedDetail> details;
  if ((status & kStatusDeleted) == 0 && dataset_->nested_count() > 0) {
    if ((status & kStatusInserted) != 0) {
      if (const uint32_t rc = CascadeDeleteDetails(record, &details); rc != kOk) return rc;
    } else if (const uint32_t oldest = dataset_->OldestVersion(record); oldest != record && LayoutMatches()) {
      dataset_->ReadRecord(oldest, scratch_.data());
      if (const uint32_t rc = CheckLinksOnUpdate(record, scratch_.data(), &cascade, nullptr); rc != kOk) return rc;
    }
  }
  uint32_t restored = 0;
  // A failed revert puts back the details removed above, as DeleteCurrent does.
  if (const uint32_t rc = dataset_->RevertRecord(record, &restored); rc != kOk) {
    dataset_->RestoreDeletedDetails(details);
    return rc;
  }
  if (restored != 0)
    if (const uint32_t rc = CascadeUpdates(cascade, restored); rc != kOk) return rc;
  // After a deletion is taken back, this method leaves the noted record and the status as they
  // are.
  if ((status & kStatusDeleted) != 0) return kOk;
  // A restored record becomes the noted one and is located by the next resync. A result of 0 means
  // no record is left, as after reverting an insertion, so the cursor reads as standing on a
  // deleted record.
  if (restored != 0) {
    noted_record_ = restored;
    --generation_seen_;
  } else {
    status_ = kRecordDeleted;
  }
  return kOk;
}

DSResult DSCursor::SetChangeCallback(void* value, DSChangeCallback callback) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  // The old registration is removed first, so replacing a callback does not leave two for this
  // cursor. A null callback therefore simply unregisters.
  dataset_->RemoveNotification(this);
  callback_ = callback;
  callback_value_ = callback != nullptr ? value : nullptr;
  if (callback != nullptr) dataset_->AddNotification(this, value, callback);
  return kOk;
}

}  // namespace tabulon::engine
