// DSCursor: keys and key ranges. A range narrows the positions a cursor
// sees to those between a start and an end key of its index; seeks find a
// key (whole or a prefix of a string field) and leave the cursor in the
// gap before or after it; keys are packed for callers by BuildKey.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

namespace {

// Whether two keys hold the same values in the given leading key fields
// of an index (byte for byte: a false "differ" only costs the general
// bound computation, which gives the same bounds).
bool SameKeys(const DSBASE& dataset, const DSIDXDesc& desc, uint32_t fields, const uint8_t* a, const uint8_t* b) {
  for (uint32_t k = 0; k < fields; ++k) {
    const DSFLDDesc& field = dataset.field(static_cast<uint32_t>(desc.iKeyFields[k]));
    const auto nulls = static_cast<size_t>(field.iNullOffsInRec);
    if (a[nulls] != b[nulls]) return false;
    if (a[nulls] != kNullValue) continue;
    const auto offset = static_cast<size_t>(field.iFldOffsInRec);
    if (std::memcmp(a + offset, b + offset, static_cast<size_t>(field.iFldLen)) != 0) return false;
  }
  return true;
}

}  // namespace

// ---- bounds ----

void DSCursor::ComputeRangeBounds() {
  if (no_master_record_) {
    range_low_ = 1;
    range_high_ = 0;
    return;
  }
  const uint32_t count = index_->count();
  range_low_ = 1;
  range_high_ = count;
  // Keys kept in another record layout than the dataset's (fields added
  // since) cannot be compared: the whole index shows.
  if (!range_active_ || !LayoutMatches()) return;
  // A bound without key fields is open.
  if (range_start_.fields != 0) {
    uint32_t at = 0;
    const bool exclusive = range_start_.inclusive == 0;
    const uint32_t rc =
        index_->Seek(range_start_.key.data(), range_start_.fields, range_start_.partial, exclusive, &at);
    // Not found: `at` is the last entry below the key. Found: the first
    // equal entry, or for an exclusive start the last equal one.
    range_low_ = rc != kOk || exclusive ? at + 1 : at;
  }
  if (range_end_.fields != 0) {
    if (range_start_equals_end_ && range_start_.inclusive == 0 && range_end_.inclusive == 0) {
      range_high_ = range_low_ - 1;  // (k, k) holds nothing
      return;
    }
    uint32_t at = 0;
    const bool inclusive = range_end_.inclusive != 0;
    const uint32_t rc = index_->Seek(range_end_.key.data(), range_end_.fields, range_end_.partial, inclusive, &at);
    // Not found: the last entry below the key. Found: the last equal entry
    // when inclusive, else the one before the first equal entry.
    range_high_ = rc != kOk || inclusive ? at : at - 1;
  }
}

void DSCursor::ResetKeyRange() {
  range_start_.fields = 0;
  range_start_.partial = 0;
  range_end_.fields = 0;
  range_end_.partial = 0;
  range_active_ = false;
  range_start_equals_end_ = false;
  generation_seen_ = index_->generation() - 1;
  // A detail's range comes from its master: set it again when next used.
  master_stale_ = true;
}

void DSCursor::CopyRangeFrom(const DSCursor& source) {
  if (!source.range_active_) {
    if (range_active_) ResetKeyRange();
    return;
  }
  range_start_ = source.range_start_;
  range_end_ = source.range_end_;
  range_active_ = true;
  range_start_equals_end_ = source.range_start_equals_end_;
  generation_seen_ = index_->generation() - 1;
}

uint32_t DSCursor::KeyFieldCount(int64_t given, uint32_t partial, uint32_t* count) const {
  const auto index_fields = static_cast<int64_t>(index_->desc().iFields);
  int64_t n = given == -1 ? 1 : given;
  if (n < 0) return kInvalidParameter;
  // A nested dataset's indexes lead with its link-id field, which callers
  // do not count.
  if (dataset_->link_field() != 0 && n != 0 && n < index_fields) ++n;
  if (n == 0 && partial == 0) n = index_fields;
  if (n + (partial != 0 ? 1 : 0) > index_fields) return kOutOfRange;
  *count = static_cast<uint32_t>(n);
  return kOk;
}

// ---- ranges ----

DSResult DSCursor::SetKeyRange(int32_t key_fields, const uint8_t* start, uint32_t start_inclusive, const uint8_t* end,
                               uint32_t end_inclusive) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (!index_->has_keys()) return kNotIndexed;
  if (!LayoutMatches()) return kNotApplicable;
  uint32_t count = 0;
  if (const uint32_t rc = KeyFieldCount(key_fields, 0, &count); rc != kOk) return rc;
  if (master_ == nullptr || dataset_->link_field() == 0)
    return ApplyKeyRange(count, start, start_inclusive, end, end_inclusive);
  // A detail's keys lie within its master's details: they take the
  // master's link value.
  std::vector<uint8_t> keys;
  try {
    keys.assign(2 * static_cast<size_t>(record_length_), 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  uint8_t* start_key = nullptr;
  uint8_t* end_key = nullptr;
  if (start != nullptr) {
    start_key = keys.data();
    std::memcpy(start_key, start, record_length_);
    if (const uint32_t rc = PutMasterLinkValue(start_key); rc != kOk) return rc;
  }
  if (end != nullptr) {
    end_key = keys.data() + record_length_;
    std::memcpy(end_key, end, record_length_);
    if (const uint32_t rc = PutMasterLinkValue(end_key); rc != kOk) return rc;
  }
  return ApplyKeyRange(count, start_key, start_inclusive, end_key, end_inclusive);
}

uint32_t DSCursor::ApplyKeyRange(uint32_t count, const uint8_t* start, uint32_t start_inclusive, const uint8_t* end,
                                 uint32_t end_inclusive) {
  // Both buffers first, so that a failure leaves the range as it was.
  try {
    if (start != nullptr && range_start_.key.empty()) range_start_.key.assign(record_length_, 0);
    if (end != nullptr && range_end_.key.empty()) range_end_.key.assign(record_length_, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  auto take = [&](KeyBound& bound, const uint8_t* key, uint32_t inclusive) {
    std::memcpy(bound.key.data(), key, record_length_);
    bound.fields = count;
    bound.partial = 0;
    bound.inclusive = inclusive != 0 ? 1 : 0;
    range_active_ = true;
  };
  if (start != nullptr) take(range_start_, start, start_inclusive);
  if (end != nullptr) take(range_end_, end, end_inclusive);
  range_start_equals_end_ =
      range_start_.fields != 0 && range_start_.fields == range_end_.fields &&
      range_start_.partial == range_end_.partial && range_start_.inclusive == range_end_.inclusive &&
      SameKeys(*dataset_, index_->desc(), range_start_.fields, range_start_.key.data(), range_end_.key.data());
  ComputeRangeBounds();
  generation_seen_ = index_->generation();
  status_ = kBeforeFirst;
  SetBeforeFirst();
  return kOk;
}

DSResult DSCursor::ClearKeyRange() {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  ResetKeyRange();
  // A detail falls back to its master's range.
  if (master_ != nullptr) DropResult(SyncMaster(), "without a master record the range is empty");
  return kOk;
}

// ---- seeks ----

DSResult DSCursor::SeekKey(uint32_t kind, uint32_t key_fields, uint32_t partial, const uint8_t* key) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (key == nullptr || kind > 2) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = Synchronise(); rc != kOk) return rc;
  if (!index_->has_keys()) return kNotIndexed;
  if (!LayoutMatches()) return kNotApplicable;
  uint32_t count = 0;
  if (const uint32_t rc = KeyFieldCount(key_fields, partial, &count); rc != kOk) return rc;
  std::vector<uint8_t> own_key;
  if (master_ != nullptr && dataset_->link_field() != 0) {
    // Sought among the master's details: the key takes its link value.
    try {
      own_key.assign(key, key + record_length_);
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
    if (const uint32_t rc = PutMasterLinkValue(own_key.data()); rc != kOk) return rc;
    key = own_key.data();
  }
  if (partial != 0) {
    const auto field = static_cast<uint32_t>(index_->desc().iKeyFields[count]);
    if (dataset_->field(field).iFldType != kFldZString) return kInvalidParameter;
  }
  uint32_t at = 0;
  const bool found = index_->Seek(key, count, partial, kind == 1, &at) == kOk;
  uint32_t position = 0;
  switch (kind) {
    case 0:
      if (!found) return kRecordNotFound;  // the cursor stays where it was
      position = at - 1;
      break;
    case 1: position = at; break;  // last equal, or last below
    default: position = found ? at - 1 : at; break;
  }
  // The cursor rests in the gap after `position`, so that the next move
  // forward reads the first equal (kinds 0, 2) or greater (kind 1) record.
  if (position > range_high_) {
    SetAfterLast();
  } else if (position < range_low_) {
    SetBeforeFirst();
  } else {
    status_ = kBetweenRecords;
    position_ = position;
    NotePosition();
  }
  return kOk;
}

DSResult DSCursor::FetchByKey(uint32_t key_fields, uint32_t partial, const uint8_t* key, uint8_t* record) {
  if (dataset_ == nullptr) return kNotApplicable;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (const uint32_t rc = SeekKey(0, key_fields, partial, key); rc != kOk) return rc;
  if (status_ != kOnRecord)
    if (const uint32_t rc = MoveBy(1); rc != kOk) return rc;
  return record != nullptr ? ReadCurrentRecord(record) : kOk;
}

DSResult DSCursor::BuildKey(const uint8_t* record, uint8_t* key) {
  if (dataset_ == nullptr) return kNotApplicable;
  if (record == nullptr) return kInvalidParameter;
  std::lock_guard<std::recursive_mutex> guard(dataset_->lock());
  if (key == nullptr) return kOk;
  const DSIDXDesc& desc = index_->desc();
  size_t at = 0;
  for (int32_t k = 0; k < desc.iFields; ++k) {
    const auto field = static_cast<uint32_t>(desc.iKeyFields[k]);
    if (CheckField(field) != kOk) continue;
    const DSFLDDesc& d = fields_[field - 1];
    std::memcpy(key + at, record + d.iFldOffsInRec, static_cast<size_t>(d.iFldLen));
    at += static_cast<size_t>(d.iFldLen);
  }
  return kOk;
}

}  // namespace tabulon::engine
