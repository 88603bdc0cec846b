// DSCursor: the navigable view of one dataset behind IDSCursor. Operations
// of parts not built yet answer 12289 ("Capability not supported.").
//
// Ownership: reference counted through IDSCursor; created by the cursor
// class factory. Thread rules: one thread at a time per cursor.
#pragma once

#include "engine/ds_interfaces.h"
#include "engine/engine_object.h"

namespace tabulon::engine {

// The cursor object exposes the engine's cursor interface and takes its COM identity and lifetime
// from EngineObject. It declares no data of its own, so the inherited reference count is the state
// these classes give it, and no operation depends on an earlier one. Results come back as codes,
// while values go through pointers supplied by the caller. The count is a plain integer: two
// threads changing it at once could lose an update and delete the object early or leak it.
class DSCursor final : public EngineObject<DSCursor, TDSCursor, IID_IDSCursor> {
 public:
  // A new cursor has a reference count of 0, not 1. A Release before the first AddRef or
  // successful QueryInterface deletes it at once.
  DSCursor() = default;
  // EngineObject::Release needs to reach this destructor, since it casts itself to DSCursor before
  // deleting. Making it private would break that template, and the base's own destructor is
  // protected.
  ~DSCursor() = default;

  // The dataset arrives as a plain interface pointer, so the signature itself transfers no
  // reference; the caller still owns the one it holds.
  DSResult AttachToDataset(IDSBase* dataset) override;
  DSResult CopyCursor(IDSCursor* source) override;
  DSResult ReadCursorProps(DSProps* props) override;
  DSResult ReadIndexInfo(uint32_t current_only, DSIDXDesc* indexes) override;
  DSResult ReadFieldInfo(DSFLDDesc* fields) override;
  DSResult ReadCurrentRecord(uint8_t* record) override;
  // Reports kOk where its neighbours report kNotSupported, and uses neither pointer. The override
  // keyword makes the compiler reject a signature that drifts from the interface's, here as
  // throughout the class.
  DSResult Reserved9(void* a, void* b) override;
  DSResult ReadBookmark(DSBookmark* bookmark) override;
  DSResult ReadSeqNo(uint32_t* seq_no) override;
  DSResult ReadRecordStatus(uint8_t* status) override;
  DSResult CountRecords(uint32_t* count) override;
  DSResult GoBeforeFirst() override;
  DSResult GoAfterLast() override;
  // The count is signed, so the type admits steps in both directions, whereas sequence numbers are
  // unsigned.
  DSResult MoveBy(int32_t count) override;
  DSResult GoToSeqNo(uint32_t seq_no) override;
  DSResult GoToBookmark(const DSBookmark* bookmark) override;
  DSResult SeekKey(uint32_t kind, uint32_t key_fields, uint32_t partial_length, const uint8_t* key) override;
  DSResult CompareBookmarks(const DSBookmark* a, const DSBookmark* b, int32_t* result) override;
  DSResult BuildKey(const uint8_t* record, uint8_t* key) override;
  DSResult FetchByKey(uint32_t key_fields, uint32_t partial_length, const uint8_t* key, uint8_t* record) override;
  // The record is a const buffer passed by the caller, not implied by the cursor's position. The
  // blank flag is separate from the value, since a value's bytes alone need not show that a field
  // is blank.
  DSResult ReadField(const uint8_t* record, uint32_t field, void* value, int32_t* blank) override;
  DSResult WriteField(uint8_t* record, uint32_t field, const void* value) override;
  DSResult ReadBlobSize(const uint8_t* record, uint32_t field, uint32_t* size) override;
  // The length is passed by pointer here but by value in WriteBlob, so the two calls cannot share
  // an argument list.
  DSResult ReadBlob(const uint8_t* record, uint32_t field, uint32_t offset, void* bytes, uint32_t* length) override;
  DSResult WriteBlob(uint8_t* record, uint32_t field, uint32_t offset, const void* bytes, uint32_t length) override;
  DSResult ClearRecordBuffer(uint8_t* record) override;
  DSResult DeleteCurrent() override;
  DSResult UpdateCurrent(const uint8_t* record) override;
  DSResult InsertNew(const uint8_t* record) override;
  DSResult UndoLast(uint32_t follow) override;
  DSResult AddExprFilter(const void* block, uint32_t length, uint32_t* filter_id) override;
  DSResult RemoveFilter(uint32_t filter_id) override;
  // The number of key fields is signed here, unlike the unsigned key_fields of SeekKey and
  // FetchByKey; a negative number passed to those would convert to a large positive one.
  DSResult SetKeyRange(int32_t key_fields, const uint8_t* start, uint32_t start_inclusive, const uint8_t* end,
                       uint32_t end_inclusive) override;
  DSResult ClearKeyRange() override;
  DSResult SortByFields(uint32_t count, const uint32_t* fields, const uint32_t* descending,
                        const uint32_t* case_insensitive) override;
  DSResult SelectIndex(const char* name) override;
  DSResult SetChangeCallback(void* value, DSChangeCallback callback) override;
  DSResult AddCallbackFilter(void* value, DSFilterCallback callback, uint32_t* filter_id) override;
  DSResult CheckFieldConstraint(uint32_t field, const void* value) override;
  DSResult QueryCursorProp(uint32_t property, void* value) override;
  DSResult RevertCurrent() override;
  DSResult LocateByFilter(const void* block, uint32_t length) override;
  DSResult DefineAggregate(uint32_t group_level, uint32_t length, const void* block, uint32_t* aggregate_id) override;
  DSResult RemoveAggregate(uint32_t aggregate_id) override;
  DSResult ReadAggregateValue(uint32_t aggregate_id, void* value, uint32_t* blank) override;
  DSResult ReadAggregateDesc(uint32_t aggregate_id, DSFLDDesc* desc) override;
  DSResult GoToNextGroup(uint32_t group_level) override;
  DSResult ReadGroupState(uint32_t group_level, uint32_t* state) override;
  // The two field arrays are bare pointers without lengths of their own; count is the one size
  // passed with them.
  DSResult LinkToMaster(uint32_t count, const uint32_t* master_fields, const uint32_t* detail_fields,
                        IDSCursor* detail) override;
  DSResult SyncWithMaster() override;
  DSResult AssignCursorProp(uint32_t property, uint32_t value) override;
  DSResult ReadRecordNo(uint32_t* record_no) override;
  // The packet is returned through a pointer to a SAFEARRAY pointer, while ApplyRowRefresh takes
  // the array pointer directly.
  DSResult BuildRowRequest(uint32_t details, uint32_t blobs, uint32_t nested_details, uint32_t metadata,
                           SAFEARRAY** packet) override;
  DSResult ApplyRowRefresh(SAFEARRAY* packet) override;
};

}  // namespace tabulon::engine
