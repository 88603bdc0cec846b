// DSCursor: a navigable view of one dataset behind IDSCursor. It walks the
// records in the order of one index, reads and writes record buffers and
// carries record edits to the dataset; it notices changes made through
// other cursors by the index's generation counter.
//
// Ownership: reference counted through IDSCursor; created by the cursor
// class factory. An attached cursor holds a reference to its dataset and a
// use of its current index. Thread rules: every operation takes the
// dataset's lock, so cursors of one dataset may run on several threads.
// Linked datasets are the exception: a detail cursor takes its master's
// lock inside its own, a cascade the detail's inside the master's, so the
// cursors of a master and its details belong to one thread at a time. A
// detail cursor holds a reference on its master cursor, never the other
// way round.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/objects/engine_object.h"
#include "tabulon/engine/ds_interfaces.h"
#include "platform/com/com_ptr.h"

namespace tabulon::engine {

class DSBASE;
class DSIDX;
class DSIDXFILT;
class ConstraintList;
struct ExpressionResultType;

// Cursor statuses.
enum CursorStatus : uint32_t {
  kOnRecord = 0,
  kBeforeFirst = 8705,
  kAfterLast = 8706,
  kDeletedHere = 8708,
  kBetweenRecords = 8709,
};

class DSCursor final : public EngineObject<DSCursor, TDSCursor, IID_IDSCursor> {
 public:
  DSCursor() = default;
  ~DSCursor();

  [[nodiscard]] DSResult AttachToDataset(IDSBase* dataset) override;
  [[nodiscard]] DSResult CopyCursor(IDSCursor* source) override;
  [[nodiscard]] DSResult ReadCursorProps(DSProps* props) override;
  [[nodiscard]] DSResult ReadIndexInfo(uint32_t current_only, DSIDXDesc* indexes) override;
  [[nodiscard]] DSResult ReadFieldInfo(DSFLDDesc* fields) override;
  [[nodiscard]] DSResult ReadCurrentRecord(uint8_t* record) override;
  [[nodiscard]] DSResult Reserved9(void* a, void* b) override;
  [[nodiscard]] DSResult ReadBookmark(DSBookmark* bookmark) override;
  [[nodiscard]] DSResult ReadSeqNo(uint32_t* seq_no) override;
  [[nodiscard]] DSResult ReadRecordStatus(uint8_t* status) override;
  [[nodiscard]] DSResult CountRecords(uint32_t* count) override;
  [[nodiscard]] DSResult GoBeforeFirst() override;
  [[nodiscard]] DSResult GoAfterLast() override;
  [[nodiscard]] DSResult MoveBy(int32_t count) override;
  [[nodiscard]] DSResult GoToSeqNo(uint32_t seq_no) override;
  [[nodiscard]] DSResult GoToBookmark(const DSBookmark* bookmark) override;
  [[nodiscard]] DSResult SeekKey(uint32_t kind, uint32_t key_fields, uint32_t partial_length,
                                 const uint8_t* key) override;
  [[nodiscard]] DSResult CompareBookmarks(const DSBookmark* a, const DSBookmark* b, int32_t* result) override;
  [[nodiscard]] DSResult BuildKey(const uint8_t* record, uint8_t* key) override;
  [[nodiscard]] DSResult FetchByKey(uint32_t key_fields, uint32_t partial_length, const uint8_t* key,
                                    uint8_t* record) override;
  [[nodiscard]] DSResult ReadField(const uint8_t* record, uint32_t field, void* value, int32_t* blank) override;
  [[nodiscard]] DSResult WriteField(uint8_t* record, uint32_t field, const void* value) override;
  [[nodiscard]] DSResult ReadBlobSize(const uint8_t* record, uint32_t field, uint32_t* size) override;
  [[nodiscard]] DSResult ReadBlob(const uint8_t* record, uint32_t field, uint32_t offset, void* bytes,
                                  uint32_t* length) override;
  [[nodiscard]] DSResult WriteBlob(uint8_t* record, uint32_t field, uint32_t offset, const void* bytes,
                                   uint32_t length) override;
  [[nodiscard]] DSResult ClearRecordBuffer(uint8_t* record) override;
  [[nodiscard]] DSResult DeleteCurrent() override;
  [[nodiscard]] DSResult UpdateCurrent(const uint8_t* record) override;
  [[nodiscard]] DSResult InsertNew(const uint8_t* record) override;
  [[nodiscard]] DSResult UndoLast(uint32_t follow) override;
  [[nodiscard]] DSResult AddExprFilter(const void* block, uint32_t length, uint32_t* filter_id) override;
  [[nodiscard]] DSResult RemoveFilter(uint32_t filter_id) override;
  [[nodiscard]] DSResult SetKeyRange(int32_t key_fields, const uint8_t* start, uint32_t start_inclusive,
                                     const uint8_t* end, uint32_t end_inclusive) override;
  [[nodiscard]] DSResult ClearKeyRange() override;
  [[nodiscard]] DSResult SortByFields(uint32_t count, const uint32_t* fields, const uint32_t* descending,
                                      const uint32_t* case_insensitive) override;
  [[nodiscard]] DSResult SelectIndex(const char* name) override;
  [[nodiscard]] DSResult SetChangeCallback(void* value, DSChangeCallback callback) override;
  [[nodiscard]] DSResult AddCallbackFilter(void* value, DSFilterCallback callback, uint32_t* filter_id) override;
  [[nodiscard]] DSResult CheckFieldConstraint(uint32_t field, const void* value) override;
  [[nodiscard]] DSResult QueryCursorProp(uint32_t property, void* value) override;
  [[nodiscard]] DSResult RevertCurrent() override;
  [[nodiscard]] DSResult LocateByFilter(const void* block, uint32_t length) override;
  [[nodiscard]] DSResult DefineAggregate(uint32_t group_level, uint32_t length, const void* block,
                                         uint32_t* aggregate_id) override;
  [[nodiscard]] DSResult RemoveAggregate(uint32_t aggregate_id) override;
  [[nodiscard]] DSResult ReadAggregateValue(uint32_t aggregate_id, void* value, uint32_t* blank) override;
  [[nodiscard]] DSResult ReadAggregateDesc(uint32_t aggregate_id, DSFLDDesc* desc) override;
  [[nodiscard]] DSResult GoToNextGroup(uint32_t group_level) override;
  [[nodiscard]] DSResult ReadGroupState(uint32_t group_level, uint32_t* state) override;
  [[nodiscard]] DSResult LinkToMaster(uint32_t count, const uint32_t* master_fields, const uint32_t* detail_fields,
                                      IDSCursor* detail) override;
  [[nodiscard]] DSResult SyncWithMaster() override;
  [[nodiscard]] DSResult AssignCursorProp(uint32_t property, uint32_t value) override;
  [[nodiscard]] DSResult ReadRecordNo(uint32_t* record_no) override;
  [[nodiscard]] DSResult BuildRowRequest(uint32_t details, uint32_t blobs, uint32_t nested_details, uint32_t metadata,
                                         SAFEARRAY** packet) override;
  [[nodiscard]] DSResult ApplyRowRefresh(SAFEARRAY* packet) override;

  // The index the cursor walks (for tests).
  const DSIDX* current_index() const { return index_; }

 private:
  // ---- position (ds_cursor.cpp) ----
  void ComputeRangeBounds();
  void ResyncPosition();
  void NotePosition();
  void SetBeforeFirst();
  void SetAfterLast();
  [[nodiscard]] uint32_t RecordAt(uint32_t position) const;
  // The position of a record, or of the newest version it became (0 when
  // neither is in the index).
  [[nodiscard]] uint32_t FindRecord(uint32_t record) const;
  DSBookmark TakeBookmark() const;
  void GoToBookmarkLocked(const DSBookmark& bookmark);
  void UseIndex(DSIDX* index);

  // ---- records and edits (ds_cursor_records.cpp) ----
  // 9986 for a field number the cursor does not have.
  [[nodiscard]] uint32_t CheckField(uint32_t field) const { return field >= 1 && field <= fields_.size() ? 0 : 9986; }
  [[nodiscard]] uint32_t EditRefusal(bool refused_in_delta) const;
  // Whether the cursor's record buffers still have the dataset's layout
  // (a dataset defined anew or with fields added or removed has another).
  bool LayoutMatches() const;
  // Whether the dataset's field or the cursor's copy of it is required.
  bool Required(uint32_t field) const;
  [[nodiscard]] uint32_t WriteFieldLocked(uint8_t* record, uint32_t field, const void* value);
  // ---- defaults and field checks (ds_cursor_constraints.cpp) ----
  // Fills a cleared record buffer with the dataset's defaults.
  [[nodiscard]] uint32_t ApplyDefaults(uint8_t* record);
  // Stores the value of a default expression into a field as WriteField
  // stores a value of the field's type; a value of another type than the
  // field's (strings aside, which are converted) is not stored.
  [[nodiscard]] uint32_t StoreDefault(uint8_t* record, uint32_t field, const uint8_t* value,
                                      const ExpressionResultType& type);
  // The blob id a blob field holds (0 when blank).
  [[nodiscard]] uint32_t ReadBlobId(const uint8_t* record, uint32_t field, int32_t* id);

  // ---- keys and ranges (ds_cursor_keys.cpp) ----
  // One bound of a key range: a key in record-buffer layout compared on its
  // first `fields` key fields. A bound with 0 fields is open.
  struct KeyBound {
    std::vector<uint8_t> key;  // allocated on first use, kept until destroyed
    uint32_t fields = 0;
    uint16_t partial = 0;
    uint32_t inclusive = 1;
  };
  // Drops the range; the next resynchronisation recomputes the bounds.
  void ResetKeyRange();
  // Turns a caller's key field count into the count compared (-1: one
  // field, 0: all; one more on a dataset with a link-id field); 9985 when
  // it exceeds the index's fields.
  [[nodiscard]] uint32_t KeyFieldCount(int64_t given, uint32_t partial, uint32_t* count) const;
  // Takes over another cursor's range (same dataset, same order).
  void CopyRangeFrom(const DSCursor& source);

  // ---- order (ds_cursor_order.cpp) ----
  // After a change of order: back onto the bookmarked record, or before
  // the first record when the cursor was on none.
  void ReturnTo(const DSBookmark& bookmark, bool on_record);

  // ---- filters and locate (ds_cursor_filters.cpp) ----
  // The current index as a filter index (null when it is none).
  DSIDXFILT* filter_index() const;
  // The index a filter index in the order of `desc` is built from (one
  // whose order begins like it; null when none serves).
  const DSIDX* BaseIndex(const DSIDXDesc& desc) const;
  // Builds the filter index anew in the order of `desc` (null: its own).
  [[nodiscard]] uint32_t RebuildFilters(const DSIDXDesc* desc);
  // Adds a filter through `add`, making the current index a filter index
  // when it is none; a failure leaves the previous index current.
  template <typename Add>
  [[nodiscard]] uint32_t AddFilterLocked(const Add& add, uint32_t* filter_id);
  // Copies the filters of another cursor's filter index.
  [[nodiscard]] uint32_t CopyFilters(const DSCursor& source);
  std::unique_ptr<ConstraintList> locate_;  // the kept locate condition
  std::vector<uint8_t> locate_record_;
  uint32_t locate_size_ = 0;  // record size the condition was compiled for

  // ---- aggregates and groups (ds_cursor_aggregates.cpp) ----
  // A grouping level as the index counts it: a nested detail's indexes
  // begin with the link-id field, which the caller does not count.
  [[nodiscard]] uint32_t IndexLevel(uint32_t level) const;
  // Moves the aggregates of the current index to the one about to become
  // current.
  void MoveAggregates(DSIDX* to);

  // ---- master-detail links (ds_cursor_links.cpp) ----
  // Synchronises with the master (SyncWithMaster under the lock), then
  // with changes made elsewhere; the master's answer is returned.
  [[nodiscard]] uint32_t Synchronise();
  [[nodiscard]] uint32_t SyncMaster();
  // The master record's link id and link field values into a record
  // buffer; the master cursor's status when it stands on no record.
  [[nodiscard]] uint32_t FetchMasterLinkValues(uint8_t* buffer, int32_t* link_value, uint32_t* master_record);
  // Marks the master's current record: its details changed.
  [[nodiscard]] uint32_t MarkMastersModified(uint32_t edited_record);
  // The referential rules the edits apply to linked datasets.
  [[nodiscard]] uint32_t CheckLinksOnInsert(uint8_t* record);
  [[nodiscard]] uint32_t CheckLinksOnUpdate(uint32_t stored, uint8_t* record, uint32_t* cascade, bool* moved);
  [[nodiscard]] uint32_t CheckLinkUnique(uint32_t entry, const uint8_t* values, uint32_t record);
  // Deletes the details of a record (all checked first with logging off);
  // a failure takes back what was deleted.
  [[nodiscard]] uint32_t CascadeDeleteDetails(uint32_t record, std::vector<DSBASE::DeletedDetail>* deleted);
  // Runs the cascaded updates asked for (one bit per link entry).
  [[nodiscard]] uint32_t CascadeUpdates(uint32_t cascade, uint32_t record);
  // The detail's link value into a key's link-id field (8710 when the
  // master record has none).
  [[nodiscard]] uint32_t PutMasterLinkValue(uint8_t* key);
  // Sets a range of `count` key fields (resolved) without the master.
  [[nodiscard]] uint32_t ApplyKeyRange(uint32_t count, const uint8_t* start, uint32_t start_inclusive,
                                       const uint8_t* end, uint32_t end_inclusive);
  // ---- row requests (ds_cursor_row_request.cpp) ----
  // One level of the chain from the top master down to this cursor.
  struct RowLevel;
  // The levels, top first, each with its dataset locked and the record its
  // cursor stands on (a cursor on none answers with its status).
  [[nodiscard]] uint32_t CollectRowLevels(std::vector<RowLevel>* levels);

  // The master cursor holds no reference back: a detail keeps its master
  // alive, never the other way round.
  ComPtr<DSCursor> master_;
  uint32_t master_sequence_seen_ = 0;
  bool master_stale_ = true;       // the range must be set from the master again
  bool no_master_record_ = false;  // the master stands on no record: empty range
  int32_t master_link_value_ = 0;
  uint32_t master_record_ = 0;

  ComPtr<DSBASE> dataset_;  // while attached
  DSIDX* index_ = nullptr;  // one use held
  std::vector<DSFLDDesc> fields_;
  std::vector<uint8_t> scratch_;
  uint32_t record_length_ = 0;

  uint32_t position_ = 0;
  uint32_t status_ = kBeforeFirst;
  uint32_t range_low_ = 1;
  uint32_t range_high_ = 0;
  uint32_t generation_seen_ = 0;
  uint32_t noted_position_ = 0;
  uint32_t noted_status_ = kBeforeFirst;
  uint32_t noted_record_ = 0;
  uint32_t sequence_ = 0;
  bool skip_next_resync_ = false;

  // ---- key range ----
  bool range_active_ = false;
  bool range_start_equals_end_ = false;
  KeyBound range_start_;
  KeyBound range_end_;

  void* callback_value_ = nullptr;
  DSChangeCallback callback_ = nullptr;
};

}  // namespace tabulon::engine
