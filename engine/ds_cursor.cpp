// DSCursor operations. Navigation, records, edits, keys and filters are
// added with their own modules; until then they answer 12289.
#include "engine/ds_cursor.h"

#include "engine/result_codes.h"

namespace tabulon::engine {

// Slot 9 has no operation and succeeds.
DSResult DSCursor::Reserved9(void*, void*) { return kOk; }

// Not yet supported.
DSResult DSCursor::AttachToDataset(IDSBase*) { return kNotSupported; }
// The source cursor is neither read nor given a reference, and this cursor stays as it was.
// Parameters are unnamed throughout this group because no body uses them.
DSResult DSCursor::CopyCursor(IDSCursor*) { return kNotSupported; }
DSResult DSCursor::ReadCursorProps(DSProps*) { return kNotSupported; }
DSResult DSCursor::ReadIndexInfo(uint32_t, DSIDXDesc*) { return kNotSupported; }
DSResult DSCursor::ReadFieldInfo(DSFLDDesc*) { return kNotSupported; }
// The record buffer is not cleared on refusal. It keeps its earlier bytes, which a caller could
// mistake for a fetched record if it ignored the result.
DSResult DSCursor::ReadCurrentRecord(uint8_t*) { return kNotSupported; }
DSResult DSCursor::ReadBookmark(DSBookmark*) { return kNotSupported; }
DSResult DSCursor::ReadSeqNo(uint32_t*) { return kNotSupported; }
DSResult DSCursor::ReadRecordStatus(uint8_t*) { return kNotSupported; }
// The count is not set to 0: a variable holding 5 before the call still holds 5 after it. Only the
// result code tells a refusal from a real count.
DSResult DSCursor::CountRecords(uint32_t*) { return kNotSupported; }
// The moves below keep no position and give the same answer on every call. A loop over records
// must therefore end on any result other than kOk; one waiting for a particular end-of-data code
// would not finish.
DSResult DSCursor::GoBeforeFirst() { return kNotSupported; }
DSResult DSCursor::GoAfterLast() { return kNotSupported; }
DSResult DSCursor::MoveBy(int32_t) { return kNotSupported; }
DSResult DSCursor::GoToSeqNo(uint32_t) { return kNotSupported; }
DSResult DSCursor::GoToBookmark(const DSBookmark*) { return kNotSupported; }
DSResult DSCursor::SeekKey(uint32_t, uint32_t, uint32_t, const uint8_t*) { return kNotSupported; }
// The ordering would travel through the int32_t pointer, which is left unwritten; the return value
// is a result code and must not be read as less, equal or greater.
DSResult DSCursor::CompareBookmarks(const DSBookmark*, const DSBookmark*, int32_t*) { return kNotSupported; }
DSResult DSCursor::BuildKey(const uint8_t*, uint8_t*) { return kNotSupported; }
DSResult DSCursor::FetchByKey(uint32_t, uint32_t, const uint8_t*, uint8_t*) { return kNotSupported; }
// Both the value and the blank flag stay untouched, so a flag preset to 0 does not show that the
// field holds a value.
DSResult DSCursor::ReadField(const uint8_t*, uint32_t, void*, int32_t*) { return kNotSupported; }
DSResult DSCursor::WriteField(uint8_t*, uint32_t, const void*) { return kNotSupported; }
DSResult DSCursor::ReadBlobSize(const uint8_t*, uint32_t, uint32_t*) { return kNotSupported; }
DSResult DSCursor::ReadBlob(const uint8_t*, uint32_t, uint32_t, void*, uint32_t*) { return kNotSupported; }
DSResult DSCursor::WriteBlob(uint8_t*, uint32_t, uint32_t, const void*, uint32_t) { return kNotSupported; }
DSResult DSCursor::ClearRecordBuffer(uint8_t*) { return kNotSupported; }
DSResult DSCursor::DeleteCurrent() { return kNotSupported; }
// The record is taken as const and is not kept, so the caller may reuse its buffer as soon as the
// call returns.
DSResult DSCursor::UpdateCurrent(const uint8_t*) { return kNotSupported; }
DSResult DSCursor::InsertNew(const uint8_t*) { return kNotSupported; }
DSResult DSCursor::UndoLast(uint32_t) { return kNotSupported; }
// No filter id is written, so the caller has none to pass to RemoveFilter.
DSResult DSCursor::AddExprFilter(const void*, uint32_t, uint32_t*) { return kNotSupported; }
DSResult DSCursor::RemoveFilter(uint32_t) { return kNotSupported; }
DSResult DSCursor::SetKeyRange(int32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t) { return kNotSupported; }
DSResult DSCursor::ClearKeyRange() { return kNotSupported; }
DSResult DSCursor::SortByFields(uint32_t, const uint32_t*, const uint32_t*, const uint32_t*) { return kNotSupported; }
DSResult DSCursor::SelectIndex(const char*) { return kNotSupported; }
// The callback and its context value are dropped on return. The cursor makes no later call through
// them and does not depend on how long they live.
DSResult DSCursor::SetChangeCallback(void*, DSChangeCallback) { return kNotSupported; }
DSResult DSCursor::AddCallbackFilter(void*, DSFilterCallback, uint32_t*) { return kNotSupported; }
DSResult DSCursor::CheckFieldConstraint(uint32_t, const void*) { return kNotSupported; }
DSResult DSCursor::QueryCursorProp(uint32_t, void*) { return kNotSupported; }
DSResult DSCursor::RevertCurrent() { return kNotSupported; }
DSResult DSCursor::LocateByFilter(const void*, uint32_t) { return kNotSupported; }
DSResult DSCursor::DefineAggregate(uint32_t, uint32_t, const void*, uint32_t*) { return kNotSupported; }
DSResult DSCursor::RemoveAggregate(uint32_t) { return kNotSupported; }
DSResult DSCursor::ReadAggregateValue(uint32_t, void*, uint32_t*) { return kNotSupported; }
DSResult DSCursor::ReadAggregateDesc(uint32_t, DSFLDDesc*) { return kNotSupported; }
DSResult DSCursor::GoToNextGroup(uint32_t) { return kNotSupported; }
DSResult DSCursor::ReadGroupState(uint32_t, uint32_t*) { return kNotSupported; }
// The detail cursor gets no reference and the field lists are not copied, so both remain wholly
// the caller's.
DSResult DSCursor::LinkToMaster(uint32_t, const uint32_t*, const uint32_t*, IDSCursor*) { return kNotSupported; }
DSResult DSCursor::SyncWithMaster() { return kNotSupported; }
DSResult DSCursor::AssignCursorProp(uint32_t, uint32_t) { return kNotSupported; }
DSResult DSCursor::ReadRecordNo(uint32_t*) { return kNotSupported; }
// The packet pointer is not set, not even to null. A caller that destroys the array without
// checking the result must preset the pointer itself.
DSResult DSCursor::BuildRowRequest(uint32_t, uint32_t, uint32_t, uint32_t, SAFEARRAY**) { return kNotSupported; }
DSResult DSCursor::ApplyRowRefresh(SAFEARRAY*) { return kNotSupported; }

}  // namespace tabulon::engine
