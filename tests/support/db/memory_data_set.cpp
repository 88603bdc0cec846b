// The in-memory test dataset: an engine cursor over a block of records.
#include "tests/support/db/memory_data_set.h"

#include <algorithm>
#include <cstring>

#include "tabulon/engine/type_words.h"
#include "platform/db/engine_values.h"

namespace tabulon::db::testing {
namespace {

namespace e = tabulon::engine;

// Stores fixed-size records in one byte vector, with a parallel vector of ids that gives each row
// an identity independent of its position. The constructor lays out the fields from these slot
// widths, and field values then go through InternalWriteField. Blob bytes sit in a map, and the
// record holds their id. The cursor is a 1-based position plus a flag for standing where a record
// was deleted, while Row and the Put methods count rows from 0.
int32_t SlotWidth(const DSFLDDesc& f) {
  switch (f.iFldType) {
    case e::kFldZString: return f.iUnits1 + 1;
    case e::kFldBcd:
    // Two leading bytes plus one nibble per digit, rounded up: precision 10 gives 11 / 2 + 2 = 7
    // bytes.
    case e::kFldFmtBcd: return f.iUnits1 == 0 ? 34 : (f.iUnits1 + 1) / 2 + 2;
    case e::kFldBytes: return f.iUnits1;
    case e::kFldVarBytes:
    // Two bytes of length come first. The units count bytes, so 40 units hold 20 UTF-16 code units
    // in a 42-byte slot.
    case e::kFldWideString: return f.iUnits1 + 2;
    case e::kFldBool:
    case e::kFldInt16:
    case e::kFldUInt16:
    case e::kFldInt8:
    case e::kFldUInt8:
    case e::kFldBool8: return 2;
    case e::kFldDate:
    case e::kFldBlob:
    case e::kFldInt32:
    case e::kFldTime:
    case e::kFldUInt32:
    case e::kFldTable:
    case e::kFldSingle:
    case e::kFldBool32: return 4;
    case e::kFldFloat:
    case e::kFldTimeStamp:
    case e::kFldInt64:
    case e::kFldUInt64: return 8;
    case e::kFldFloatIeee: return 10;
    case e::kFldDateTime: return 16;
    case e::kFldDateTimeOffset: return 20;
    default: return f.iFldLen;  // ADT and array: 0; others as given
  }
}

}  // namespace

DSFLDDesc FieldDesc(const char* name, int32_t type, int32_t units1, int32_t units2, int32_t sub_type,
                    int32_t attributes) {
  DSFLDDesc d{};
  // Copying one byte less than the array leaves the zeroed last byte as terminator; longer names
  // are cut.
  std::strncpy(d.szName, name, sizeof d.szName - 1);
  d.iFldType = type;
  d.iUnits1 = units1;
  d.iUnits2 = units2;
  d.iFldSubType = sub_type;
  d.iFldAttr = attributes;
  return d;
}

// Null bytes follow the last slot, so their offsets need a second pass once the widths are summed.
// An Int32 and a Bool get slots at 0 and 4 and null bytes at 6 and 7, making an 8-byte record.
std::vector<DSFLDDesc> LayOut(std::vector<DSFLDDesc> fields) {
  int32_t offset = 0;
  for (DSFLDDesc& f : fields) {
    // SlotWidth may return the incoming iFldLen for types it doesn't list, so it has to run before
    // the length is overwritten.
    f.iFldLen = SlotWidth(f);
    f.iFldOffsInRec = offset;
    offset += f.iFldLen;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i].iNullOffsInRec = offset + static_cast<int32_t>(i);
    fields[i].iFieldID = static_cast<uint16_t>(i + 1);
  }
  return fields;
}

TMemoryDataSet::TMemoryDataSet(std::vector<DSFLDDesc> fields) : fields_(LayOut(std::move(fields))) {
  for (const DSFLDDesc& f : fields_) {
    record_size_ = std::max<size_t>(record_size_, static_cast<size_t>(f.iNullOffsInRec) + 1);
  }
}

// Closing here lets virtual calls still reach this class's overrides; in the base destructor they
// no longer would.
TMemoryDataSet::~TMemoryDataSet() { Close(); }

void TMemoryDataSet::Reserve(int rows) {
  data_.reserve(static_cast<size_t>(rows) * record_size_);
  ids_.reserve(static_cast<size_t>(rows));
}

int TMemoryDataSet::AddRow() {
  const size_t start = data_.size();
  // Growing the block may move it, so pointers obtained from Row before this call can dangle.
  data_.resize(start + record_size_, 0);
  for (const DSFLDDesc& f : fields_) data_[start + static_cast<size_t>(f.iNullOffsInRec)] = 1;
  ids_.push_back(next_id_++);
  return Rows() - 1;
}

// Writes straight into the stored row, past CheckWrite and the cursor. Field numbers start at 1.
void TMemoryDataSet::Put(int row, int field_no, const void* value) {
  InternalWriteField(data_.data() + static_cast<size_t>(row) * record_size_, field_no, value);
}

void TMemoryDataSet::PutWide(int row, int field_no, const QString& text) {
  std::vector<uint8_t> buffer(2 + static_cast<size_t>(text.size()) * 2);
  // The prefix counts bytes, not characters, and has to fit 16 bits.
  StoreValue(buffer.data(), static_cast<uint16_t>(text.size() * 2));
  std::memcpy(buffer.data() + 2, text.utf16(), static_cast<size_t>(text.size()) * 2);
  Put(row, field_no, buffer.data());
}

void TMemoryDataSet::PutBlob(int row, int field_no, const QByteArray& bytes) {
  InternalWriteBlob(data_.data() + static_cast<size_t>(row) * record_size_, field_no, bytes);
}

QByteArray TMemoryDataSet::Blob(int row, int field_no) const { return InternalReadBlob(Row(row), field_no); }

void TMemoryDataSet::InternalOpen() {
  // The eight bytes match the id that InternalGetBookmark stores.
  SetRecordLayout(fields_, sizeof(uint64_t));
  pos_ = 0;
  between_ = false;
}

void TMemoryDataSet::InternalFirst() {
  pos_ = 0;
  between_ = false;
}

void TMemoryDataSet::InternalLast() {
  pos_ = Rows() + 1;
  between_ = false;
}

TGetResult TMemoryDataSet::InternalMoveBy(int distance) {
  if (distance == 0) {
    if (OnRecord()) return TGetResult::grOK;
    return pos_ <= 0 ? TGetResult::grBOF : TGetResult::grEOF;
  }
  // From a deleted record's place its follower is one step forward.
  const int target = between_ && distance > 0 ? pos_ + distance - 1 : pos_ + distance;
  // Cleared after the target is computed, which depends on it. With row 3 of 5 deleted, pos_ stays
  // 3 and already names the follower: a step of 1 gives 3, a step of -1 gives 2.
  between_ = false;
  if (target < 1) {
    pos_ = 0;
    return TGetResult::grBOF;
  }
  if (target > Rows()) {
    pos_ = Rows() + 1;
    return TGetResult::grEOF;
  }
  pos_ = target;
  return TGetResult::grOK;
}

TGetResult TMemoryDataSet::InternalGotoSeqNo(int seq_no) {
  between_ = false;
  if (seq_no < 1) {
    pos_ = 0;
    return TGetResult::grBOF;
  }
  if (seq_no > Rows()) {
    pos_ = Rows() + 1;
    return TGetResult::grEOF;
  }
  pos_ = seq_no;
  return TGetResult::grOK;
}

void TMemoryDataSet::InternalReadCurrent(uint8_t* record) {
  if (!OnRecord()) throw EDatabaseError(QStringLiteral("No current record."));
  std::memcpy(record, Row(pos_ - 1), record_size_);
}

bool TMemoryDataSet::InternalReadRecordAt(int seq_no, uint8_t* record) const {
  // Failed reads count too. The cursor doesn't move.
  ++reads_at;
  if (seq_no < 1 || seq_no > Rows()) return false;
  std::memcpy(record, Row(seq_no - 1), record_size_);
  return true;
}

void TMemoryDataSet::InternalInitRecord(uint8_t* record) {
  std::memset(record, 0, record_size_);
  for (const DSFLDDesc& f : fields_) record[f.iNullOffsInRec] = 1;
}

void TMemoryDataSet::InternalWriteField(uint8_t* record, int field_no, const void* value) {
  // A field number outside the layout throws std::out_of_range; 0 wraps to a huge index and throws
  // as well.
  const DSFLDDesc& f = fields_.at(static_cast<size_t>(field_no - 1));
  uint8_t* slot = record + f.iFldOffsInRec;
  // Clearing first keeps the tail of a longer old value out of the slot and supplies the
  // terminator for strings.
  std::memset(slot, 0, static_cast<size_t>(f.iFldLen));
  if (value == nullptr) {
    record[f.iNullOffsInRec] = 1;
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(value);
  if (f.iFldType == e::kFldZString) {
    std::memcpy(slot, bytes,
                std::min(std::strlen(static_cast<const char*>(value)), static_cast<size_t>(f.iFldLen - 1)));
  } else if (f.iFldType == e::kFldWideString) {
    // Overlong text is cut to the slot: a 42-byte slot takes at most 40 bytes.
    const size_t length = std::min<size_t>(LoadValue<uint16_t>(bytes), static_cast<size_t>(f.iFldLen - 2));
    StoreValue(slot, static_cast<uint16_t>(length));
    std::memcpy(slot + 2, bytes + 2, length);
  } else {
    // Reads the full slot width whatever the value's own size, so the source must be at least that
    // long; PutValue passes a padded 64-byte buffer for this reason.
    std::memcpy(slot, bytes, static_cast<size_t>(f.iFldLen));
  }
  record[f.iNullOffsInRec] = 0;
}

QByteArray TMemoryDataSet::InternalReadBlob(const uint8_t* record, int field_no) const {
  const DSFLDDesc& f = fields_.at(static_cast<size_t>(field_no - 1));
  if (record[f.iNullOffsInRec] != 0) return {};
  // An id without an entry reads as empty, the same as a blank field.
  const auto it = blobs_.find(LoadValue<int32_t>(record + f.iFldOffsInRec));
  return it == blobs_.end() ? QByteArray() : it->second;
}

void TMemoryDataSet::InternalWriteBlob(uint8_t* record, int field_no, const QByteArray& bytes) {
  // Each write takes a new id and leaves the old bytes in the map, so another copy of the record
  // that holds the old id still reads its old value.
  const int32_t id = next_blob_++;
  blobs_[id] = bytes;
  InternalWriteField(record, field_no, &id);
}

void TMemoryDataSet::CheckWrite() {
  if (fail_next_write) {
    // Reset before throwing, so one request fails one write and a retry goes through.
    fail_next_write = false;
    throw EDatabaseError(QStringLiteral("Key violation."));
  }
}

void TMemoryDataSet::InternalInsert(const uint8_t* record, TInsertPlace place) {
  CheckWrite();
  // Anything but an insert before a valid place appends. After deleting the last of 3 rows, pos_
  // is 3 and Rows() is 2, so the new row goes to the end, at 3.
  const int at = place == TInsertPlace::BeforeCurrent && (OnRecord() || between_) && pos_ <= Rows() ? pos_ : Rows() + 1;
  // The source record must not point into data_, since inserting a vector's own range is
  // undefined.
  data_.insert(data_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(at - 1) * record_size_), record,
               record + record_size_);
  ids_.insert(ids_.begin() + (at - 1), next_id_++);
  pos_ = at;
  between_ = false;
}

void TMemoryDataSet::InternalUpdate(const uint8_t* record) {
  CheckWrite();
  if (!OnRecord()) throw EDatabaseError(QStringLiteral("No current record."));
  // The id stays as it was, so bookmarks to the row survive an update.
  std::memcpy(data_.data() + static_cast<size_t>(pos_ - 1) * record_size_, record, record_size_);
}

void TMemoryDataSet::InternalDelete() {
  if (!OnRecord()) throw EDatabaseError(QStringLiteral("No current record."));
  const auto start = data_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(pos_ - 1) * record_size_);
  data_.erase(start, start + static_cast<ptrdiff_t>(record_size_));
  ids_.erase(ids_.begin() + (pos_ - 1));
  // pos_ is left alone: it now names the follower, or Rows() + 1 if the last row went. A pending
  // fail_next_write isn't used up by a delete.
  between_ = true;
}

// A linear search giving a 0-based row, or -1 once the row is deleted. Ids come from a rising
// counter, so an old bookmark can't match a later row.
int TMemoryDataSet::RowOfId(uint64_t id) const {
  const auto it = std::find(ids_.begin(), ids_.end(), id);
  return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

void TMemoryDataSet::InternalGetBookmark(int seq_no, uint8_t* bookmark) const {
  StoreValue(bookmark, ids_.at(static_cast<size_t>(seq_no - 1)));
}

TGetResult TMemoryDataSet::InternalGotoBookmark(const uint8_t* bookmark) {
  const int row = RowOfId(LoadValue<uint64_t>(bookmark));
  // Returns before any move, so a lost bookmark leaves the cursor in place.
  if (row < 0) return TGetResult::grEOF;
  return InternalGotoSeqNo(row + 1);
}

int TMemoryDataSet::InternalCompareBookmarks(const uint8_t* a, const uint8_t* b) const {
  // Orders by present position, not by id. A deleted record counts as -1 and sorts before the live
  // ones.
  return RowOfId(LoadValue<uint64_t>(a)) - RowOfId(LoadValue<uint64_t>(b));
}

bool TMemoryDataSet::InternalBookmarkValid(const uint8_t* bookmark) const {
  return RowOfId(LoadValue<uint64_t>(bookmark)) >= 0;
}

void TMemoryDataSet::UpdateIndexDefs() { IndexDefs().Assign(indexes, fields_); }

std::unique_ptr<TMemoryDataSet> MakeIdDataSet(int rows) {
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{FieldDesc("ID", e::kFldInt32)});
  for (int i = 1; i <= rows; ++i) ds->PutValue<int32_t>(ds->AddRow(), 1, i);
  ds->Open();
  return ds;
}

// Returned closed, unlike MakeIdDataSet, so the caller opens it.
std::unique_ptr<TMemoryDataSet> MakeSampleDataSet(int rows) {
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{
      FieldDesc("ID", e::kFldInt32), FieldDesc("NAME", e::kFldZString, 20), FieldDesc("PRICE", e::kFldFloat),
      FieldDesc("BORN", e::kFldDate), FieldDesc("STAMP", e::kFldTimeStamp), FieldDesc("ACTIVE", e::kFldBool),
      FieldDesc("AMOUNT", e::kFldBcd, 10, 2), FieldDesc("NOTE", e::kFldWideString, 40)});
  ds->Reserve(rows);
  char name[24];
  for (int i = 0; i < rows; ++i) {
    const int row = ds->AddRow();
    ds->PutValue<int32_t>(row, 1, i + 1);
    std::snprintf(name, sizeof name, "Name %d", i + 1);
    ds->PutString(row, 2, name);
    ds->PutValue<double>(row, 3, (i + 1) * 0.25);
    ds->PutValue<int32_t>(row, 4, 730120 + i % 20000);  // from 1 January 2000 on
    // Milliseconds: whole days plus one second per row, so i = 1 is 00:00:01 on 2 January 2000.
    ds->PutValue<double>(row, 5, (730120.0 + i % 20000) * 86400000.0 + (i % 86400) * 1000.0);
    ds->PutValue<uint16_t>(row, 6, static_cast<uint16_t>(i % 2));
    uint8_t amount[7] = {10, 2, 0, 0, 0, 0, 0};  // precision 10, scale 2: digits of i as cents
    // Fills digits from the right, even d in the high nibble. For i = 1234 the last byte becomes
    // 0x34 and the one before it 0x12, which reads 12.34.
    for (int d = 9, v = i; d >= 0 && v > 0; --d, v /= 10) {
      amount[2 + d / 2] |= static_cast<uint8_t>(d % 2 == 0 ? (v % 10) << 4 : v % 10);
    }
    ds->Put(row, 7, amount);
    // Every third row, starting with the first, keeps the blank NOTE that AddRow gave it.
    if (i % 3 != 0) ds->PutWide(row, 8, QStringLiteral("Заметка %1").arg(i + 1));
  }
  return ds;
}

}  // namespace tabulon::db::testing
