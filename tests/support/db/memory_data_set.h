// TMemoryDataSet: a dataset over records kept in memory, for the tests and
// benchmarks of the dataset framework. Records are engine-layout buffers in
// one contiguous block; its record interface behaves as an engine cursor
// does (a deleted record leaves the cursor between its neighbours, an
// insert goes in front of the record the cursor stands on, bookmarks name a
// record's identity). Blob values live in a side table keyed by the id in
// the record. Also: the 8-field sample dataset the window tests and the
// benchmark read. Not thread-safe.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "tabulon/engine/ds_types.h"
#include "platform/db/data_set.h"

namespace tabulon::db::testing {

// A field descriptor of an engine type; LayOut fills widths and offsets.
DSFLDDesc FieldDesc(const char* name, int32_t type, int32_t units1 = 0, int32_t units2 = 0, int32_t sub_type = 0,
                    int32_t attributes = 0);
// Slot widths by the engine's record layout rules, offsets, null-byte
// offsets and field numbers.
std::vector<DSFLDDesc> LayOut(std::vector<DSFLDDesc> fields);

class TMemoryDataSet : public TDataSet {
 public:
  explicit TMemoryDataSet(std::vector<DSFLDDesc> fields);
  ~TMemoryDataSet() override;

  // Rows can be added while the dataset is closed (or before a Resync).
  // AddRow returns the new row's index (0-based) with every field blank.
  int AddRow();
  void Reserve(int rows);
  // Engine input form as TDataSet::InternalWriteField takes it; nullptr
  // makes the value blank.
  void Put(int row, int field_no, const void* value);
  template <typename T>
  void PutValue(int row, int field_no, T value) {
    uint8_t buffer[64] = {};
    std::memcpy(buffer, &value, sizeof value);
    Put(row, field_no, buffer);
  }
  void PutString(int row, int field_no, const char* text) { Put(row, field_no, text); }
  void PutWide(int row, int field_no, const QString& text);
  void PutBlob(int row, int field_no, const QByteArray& bytes);
  int Rows() const { return static_cast<int>(ids_.size()); }
  const uint8_t* Row(int row) const { return data_.data() + static_cast<size_t>(row) * record_size_; }
  QByteArray Blob(int row, int field_no) const;

  std::vector<DSIDXDesc> indexes;  // what UpdateIndexDefs reports
  bool read_only = false;          // CanModify() is false
  bool fail_next_write = false;    // the next insert or update raises
  mutable int reads_at = 0;        // InternalReadRecordAt calls

  bool CanModify() const override { return !read_only; }
  using TDataSet::Resync;

 protected:
  void InternalOpen() override;
  void InternalClose() override {}
  int InternalRecordCount() const override { return Rows(); }
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult InternalMoveBy(int distance) override;
  TGetResult InternalGotoSeqNo(int seq_no) override;
  int InternalSeqNo() const override { return pos_; }
  void InternalReadCurrent(uint8_t* record) override;
  bool InternalReadRecordAt(int seq_no, uint8_t* record) const override;
  void InternalInitRecord(uint8_t* record) override;
  void InternalWriteField(uint8_t* record, int field_no, const void* value) override;
  QByteArray InternalReadBlob(const uint8_t* record, int field_no) const override;
  void InternalWriteBlob(uint8_t* record, int field_no, const QByteArray& bytes) override;
  void InternalInsert(const uint8_t* record, TInsertPlace place) override;
  void InternalUpdate(const uint8_t* record) override;
  void InternalDelete() override;
  void InternalGetBookmark(int seq_no, uint8_t* bookmark) const override;
  TGetResult InternalGotoBookmark(const uint8_t* bookmark) override;
  int InternalCompareBookmarks(const uint8_t* a, const uint8_t* b) const override;
  bool InternalBookmarkValid(const uint8_t* bookmark) const override;
  void UpdateIndexDefs() override;

 private:
  bool OnRecord() const { return !between_ && pos_ >= 1 && pos_ <= Rows(); }
  int RowOfId(uint64_t id) const;
  void CheckWrite();

  std::vector<DSFLDDesc> fields_;
  size_t record_size_ = 0;
  std::vector<uint8_t> data_;
  std::vector<uint64_t> ids_;
  uint64_t next_id_ = 1;
  std::map<int32_t, QByteArray> blobs_;
  int32_t next_blob_ = 1;
  int pos_ = 0;           // 0 before the first, Rows() + 1 after the last
  bool between_ = false;  // the record at pos_ was deleted: pos_ names its follower
};

// The sample dataset of the window tests and the benchmark: `rows` records
// of 8 fields: ID i32, NAME string(20), PRICE float, BORN date, STAMP
// date-time, ACTIVE boolean, AMOUNT BCD(10,2), NOTE wide string(20), filled
// from the row number.
std::unique_ptr<TMemoryDataSet> MakeSampleDataSet(int rows);
// An open dataset of one field, ID i32, holding 1 to `rows`.
std::unique_ptr<TMemoryDataSet> MakeIdDataSet(int rows);

}  // namespace tabulon::db::testing
