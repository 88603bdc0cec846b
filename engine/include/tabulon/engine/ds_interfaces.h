// The engine's four interfaces and their class and interface ids. Each is
// an abstract class without a virtual destructor whose virtual functions
// are its slots in order, QueryInterface, AddRef and Release first.
//
// Results: the COM-level operations return HRESULT; every other operation
// returns a DSResult whose low 16 bits are the engine result code (0 =
// success); CompareFieldValues returns the comparison instead.
// Ownership: objects are reference counted; an interface pointer handed
// out carries one reference that the receiver releases (callers hold it in
// a ComPtr).
// Pointers returned through out arguments (ReadOptParam's value) stay valid
// until the object is changed or released. Each object is used from one
// thread at a time; a dataset's own lock serialises its cursors.
#pragma once

#include <cstdint>

#include "tabulon/engine/ds_types.h"
#include "tabulon/engine/result_codes.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_types.h"
#include "platform/com/safe_array.h"

// {9E8D2FA1-591C-11D0-BF52-0020AF32BD64} and the following ids.
inline constexpr CLSID CLSID_DSBase = {0x9E8D2FA1, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
// The eight ids differ only in their first word, which counts up from 9E8D2FA1: odd values are
// classes and the next even value is the interface of that class.
inline constexpr IID IID_IDSBase = {0x9E8D2FA2, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
inline constexpr CLSID CLSID_DSCursor = {0x9E8D2FA3, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
inline constexpr IID IID_IDSCursor = {0x9E8D2FA4, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
inline constexpr CLSID CLSID_DSWriter = {0x9E8D2FA5, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
inline constexpr IID IID_IDSWriter = {0x9E8D2FA6, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
inline constexpr CLSID CLSID_DSReader = {0x9E8D2FA7, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};
// Belongs to the reader interface, whose struct below is called TDATAPACKET_READ.
inline constexpr IID IID_IDSReader = {0x9E8D2FA8, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}};

// The in-memory dataset (36 slots).
struct IDSBase : IUnknown {
  // Slots 0 to 2 come from IUnknown, so the first function here is 3. Compiled callers reach a
  // function by its position in the table, so inserting, removing or reordering declarations
  // shifts the slots after them. `fields` holds `field_count` descriptors.
  [[nodiscard]] virtual DSResult DefineDataset(uint32_t field_count, DSFLDDesc* fields, const char* name) = 0;  // 3
  [[nodiscard]] virtual DSResult AppendFieldDesc(DSFLDDesc* field) = 0;                                         // 4
  [[nodiscard]] virtual DSResult LoadDataPacket(SAFEARRAY* packet, uint32_t complete) = 0;                      // 5
  // `value` receives a pointer and not a copy of the bytes. Copy what is needed before a call that
  // changes the dataset, such as WriteOptParam.
  [[nodiscard]] virtual DSResult ReadOptParam(uint32_t index, uint32_t field, char* name, uint32_t* type_word,
                                              uint32_t* length, void** value) = 0;  // 6
  // A parameter is addressed by field and name together. Here the caller supplies `length` and the
  // bytes, where ReadOptParam hands both back.
  [[nodiscard]] virtual DSResult WriteOptParam(uint32_t field, const char* name, uint32_t type_word, uint32_t length,
                                               const void* value) = 0;    // 7
  [[nodiscard]] virtual DSResult ReadDatasetProps(DSProps* props) = 0;    // 8
  // No array length is passed, so the caller must provide room for the descriptors of all fields
  // beforehand.
  [[nodiscard]] virtual DSResult ReadFieldDescs(DSFLDDesc* fields) = 0;   // 9
  // As with the field descriptors, the caller has to size the array, since the call cannot check
  // it.
  [[nodiscard]] virtual DSResult ReadIndexDescs(DSIDXDesc* indexes) = 0;  // 10
  // The delta is a dataset of its own and comes with one reference; hold it in a ComPtr or release
  // it.
  [[nodiscard]] virtual DSResult ExtractDelta(IDSBase** delta) = 0;       // 11
  [[nodiscard]] virtual DSResult SaveToPacket(SAFEARRAY** packet) = 0;    // 12
  [[nodiscard]] virtual DSResult CommitChanges() = 0;                     // 13
  // The null indicator of a field in `record` or, when `record` is null,
  // in the stored record `record_no`.
  [[nodiscard]] virtual DSResult MarkFieldBlank(uint8_t* record, uint32_t record_no, uint32_t field,
                                                uint32_t value) = 0;    // 14
  [[nodiscard]] virtual DSResult AddIndex(const DSIDXDesc* index) = 0;  // 15
  // Takes the index name, while AddIndex takes a whole descriptor.
  [[nodiscard]] virtual DSResult DeleteIndex(const char* name) = 0;     // 16
  // `text` receives at most 126 bytes and a NUL (a buffer of 127).
  [[nodiscard]] virtual DSResult LookupErrorText(uint32_t code, char* text) = 0;  // 17
  // The one operation here whose return value is no result code: a non-zero value is the outcome
  // of the comparison, so it must not go through a check for errors.
  [[nodiscard]] virtual DSResult CompareFieldValues(uint32_t field_type, const void* a, const void* b, uint32_t units1,
                                                    uint32_t units2) = 0;  // 18
  // `value` points to a buffer of `value_size` bytes: 4 for a numeric
  // property; for properties 13 and 15 its first 32-bit value is the field
  // number on input, and property 13 overwrites it with the path text
  // (9986 when the text and its NUL do not fit).
  [[nodiscard]] virtual DSResult QueryProperty(uint32_t property, void* value, uint32_t value_size) = 0;  // 19
  // The new value is passed directly as 32 bits, while QueryProperty works through a sized buffer.
  [[nodiscard]] virtual DSResult AssignProperty(uint32_t property, uint32_t value) = 0;                   // 20
  // The context pointer and the callback are set in one call, so they cannot get out of step.
  [[nodiscard]] virtual DSResult SetCalcCallback(void* context, DSCalcCallback callback) = 0;             // 21
  [[nodiscard]] virtual DSResult ReconcileErrors(SAFEARRAY* delta, SAFEARRAY* errors, void* context,
                                                 DSReconcileCallback callback) = 0;       // 22
  // A placeholder that keeps the later slots in place: without Reserved23 to Reserved25, ResetData
  // would move from 27 to 24.
  [[nodiscard]] virtual DSResult Reserved23() = 0;                                        // 23
  [[nodiscard]] virtual DSResult Reserved24() = 0;                                        // 24
  [[nodiscard]] virtual DSResult Reserved25() = 0;                                        // 25
  // Unlike the three before it, this placeholder has parameters; they are part of the call's
  // signature and have to stay as well.
  [[nodiscard]] virtual DSResult Reserved26(void* a, void* b, void* c, void* d) = 0;      // 26
  [[nodiscard]] virtual DSResult ResetData() = 0;                                         // 27
  [[nodiscard]] virtual DSResult RevertToSavepoint(uint32_t savepoint) = 0;               // 28
  // The nested dataset is returned with a reference that the receiver must release.
  [[nodiscard]] virtual DSResult GetNestedDataset(uint32_t field, IDSBase** nested) = 0;  // 29
  // Both arrays hold `count` entries, and entries at the same position belong together: with a
  // count of 2, master_fields[1] is matched with detail_fields[1].
  [[nodiscard]] virtual DSResult LinkAsDetail(IDSBase* detail, uint32_t count, const uint32_t* master_fields,
                                              const uint32_t* detail_fields, const char* field_name,
                                              const char* link_field_name) = 0;                 // 30
  // Names a stored record by its record number, the same kind of number MarkFieldBlank takes when
  // its buffer is null.
  [[nodiscard]] virtual DSResult RefreshFromPacket(SAFEARRAY* packet, uint32_t record_no) = 0;  // 31
  [[nodiscard]] virtual DSResult FreeBlobs(uint32_t blob_id) = 0;                               // 32
  // The clone is a separate object with one reference for the receiver, who releases it
  // independently of the source.
  [[nodiscard]] virtual DSResult CloneDataset(uint32_t kind, uint32_t recursive, uint32_t copy_params,
                                              IDSBase** clone) = 0;  // 33
  // Takes a work dataset in addition to the arguments of ReconcileErrors and has its own callback
  // type, so a callback written for one does not fit the other.
  [[nodiscard]] virtual DSResult ReconcileNestedErrors(IDSBase* work, SAFEARRAY* delta, SAFEARRAY* errors,
                                                       void* context,
                                                       DSReconcileNestedCallback callback) = 0;  // 34
  // The last of slots 0 to 35. A new function can only go after this one without moving an
  // existing slot.
  [[nodiscard]] virtual DSResult RemoveOptParam(uint32_t field, const char* name) = 0;           // 35
};

// The cursor over a dataset (57 slots).
struct IDSCursor : IUnknown {
  // The numbering starts again at 3, as each interface has a table of its own.
  [[nodiscard]] virtual DSResult AttachToDataset(IDSBase* dataset) = 0;                         // 3
  [[nodiscard]] virtual DSResult CopyCursor(IDSCursor* source) = 0;                             // 4
  [[nodiscard]] virtual DSResult ReadCursorProps(DSProps* props) = 0;                           // 5
  // The array's length is not passed; the caller must have room for as many descriptors as the
  // call returns.
  [[nodiscard]] virtual DSResult ReadIndexInfo(uint32_t current_only, DSIDXDesc* indexes) = 0;  // 6
  [[nodiscard]] virtual DSResult ReadFieldInfo(DSFLDDesc* fields) = 0;                          // 7
  // The buffer's size is not passed either, so it must hold a whole record in this cursor's
  // layout.
  [[nodiscard]] virtual DSResult ReadCurrentRecord(uint8_t* record) = 0;                        // 8
  // Holds slot 9 so that ReadBookmark stays at 10; the two pointers are part of the signature.
  [[nodiscard]] virtual DSResult Reserved9(void* a, void* b) = 0;                               // 9
  // Fills a bookmark in the caller's memory, which GoToBookmark and CompareBookmarks later take as
  // read-only input.
  [[nodiscard]] virtual DSResult ReadBookmark(DSBookmark* bookmark) = 0;                        // 10
  [[nodiscard]] virtual DSResult ReadSeqNo(uint32_t* seq_no) = 0;                               // 11
  [[nodiscard]] virtual DSResult ReadRecordStatus(uint8_t* status) = 0;                         // 12
  [[nodiscard]] virtual DSResult CountRecords(uint32_t* count) = 0;                             // 13
  [[nodiscard]] virtual DSResult GoBeforeFirst() = 0;                                           // 14
  [[nodiscard]] virtual DSResult GoAfterLast() = 0;                                             // 15
  // The count is signed, so one function serves both directions: -1 is one record back, 1 is one
  // forward.
  [[nodiscard]] virtual DSResult MoveBy(int32_t count) = 0;                                     // 16
  [[nodiscard]] virtual DSResult GoToSeqNo(uint32_t seq_no) = 0;                                // 17
  [[nodiscard]] virtual DSResult GoToBookmark(const DSBookmark* bookmark) = 0;                  // 18
  // The key is a byte buffer without a size, in the form that BuildKey writes from a record
  // buffer.
  [[nodiscard]] virtual DSResult SeekKey(uint32_t kind, uint32_t key_fields, uint32_t partial_length,
                                         const uint8_t* key) = 0;                                                  // 19
  // The ordering goes to *result and the return value stays a result code, unlike
  // IDSBase::CompareFieldValues.
  [[nodiscard]] virtual DSResult CompareBookmarks(const DSBookmark* a, const DSBookmark* b, int32_t* result) = 0;  // 20
  [[nodiscard]] virtual DSResult BuildKey(const uint8_t* record, uint8_t* key) = 0;                                // 21
  // Takes the key arguments of SeekKey without its `kind`, and has a buffer for the record found.
  [[nodiscard]] virtual DSResult FetchByKey(uint32_t key_fields, uint32_t partial_length, const uint8_t* key,
                                            uint8_t* record) = 0;  // 22
  // Blank is reported apart from the value, so test *blank before using the bytes in `value`.
  [[nodiscard]] virtual DSResult ReadField(const uint8_t* record, uint32_t field, void* value,
                                           int32_t* blank) = 0;                                            // 23
  [[nodiscard]] virtual DSResult WriteField(uint8_t* record, uint32_t field, const void* value) = 0;       // 24
  [[nodiscard]] virtual DSResult ReadBlobSize(const uint8_t* record, uint32_t field, uint32_t* size) = 0;  // 25
  // The offset allows reading in pieces: 10000 bytes in steps of 4096 use offsets 0, 4096 and
  // 8192, with 1808 bytes in the last step. `length` is a pointer here, so the call can change it;
  // set it again before each piece.
  [[nodiscard]] virtual DSResult ReadBlob(const uint8_t* record, uint32_t field, uint32_t offset, void* bytes,
                                          uint32_t* length) = 0;  // 26
  // The record buffer is not const, because its blob slot holds the id of the blob and a write may
  // have to change it. `length` is passed by value, unlike in ReadBlob.
  [[nodiscard]] virtual DSResult WriteBlob(uint8_t* record, uint32_t field, uint32_t offset, const void* bytes,
                                           uint32_t length) = 0;                                              // 27
  [[nodiscard]] virtual DSResult ClearRecordBuffer(uint8_t* record) = 0;                                      // 28
  [[nodiscard]] virtual DSResult DeleteCurrent() = 0;                                                         // 29
  // Takes a complete record buffer; changes made with WriteField reach only that buffer until a
  // call such as this one passes it on.
  [[nodiscard]] virtual DSResult UpdateCurrent(const uint8_t* record) = 0;                                    // 30
  [[nodiscard]] virtual DSResult InsertNew(const uint8_t* record) = 0;                                        // 31
  [[nodiscard]] virtual DSResult UndoLast(uint32_t follow) = 0;                                               // 32
  // The block is a compiled expression of `length` bytes. Keep *filter_id, because RemoveFilter
  // has no other way to name the filter.
  [[nodiscard]] virtual DSResult AddExprFilter(const void* block, uint32_t length, uint32_t* filter_id) = 0;  // 33
  [[nodiscard]] virtual DSResult RemoveFilter(uint32_t filter_id) = 0;                                        // 34
  // Each end has its own inclusive flag, so a range from 10 up to but not including 20 sets the
  // first and clears the second. `key_fields` is signed here, while SeekKey takes it unsigned.
  [[nodiscard]] virtual DSResult SetKeyRange(int32_t key_fields, const uint8_t* start, uint32_t start_inclusive,
                                             const uint8_t* end, uint32_t end_inclusive) = 0;  // 35
  [[nodiscard]] virtual DSResult ClearKeyRange() = 0;                                          // 36
  // The three arrays run in parallel over `count` entries, giving each sort field its own
  // direction and case rule.
  [[nodiscard]] virtual DSResult SortByFields(uint32_t count, const uint32_t* fields, const uint32_t* descending,
                                              const uint32_t* case_insensitive) = 0;             // 37
  [[nodiscard]] virtual DSResult SelectIndex(const char* name) = 0;                              // 38
  [[nodiscard]] virtual DSResult SetChangeCallback(void* value, DSChangeCallback callback) = 0;  // 39
  // Yields an id of the same kind as AddExprFilter, so RemoveFilter serves both sorts of filter.
  [[nodiscard]] virtual DSResult AddCallbackFilter(void* value, DSFilterCallback callback,
                                                   uint32_t* filter_id) = 0;                   // 40
  // Checks one value against one field and takes no record, so a caller can test it before writing
  // it into a buffer.
  [[nodiscard]] virtual DSResult CheckFieldConstraint(uint32_t field, const void* value) = 0;  // 41
  // No buffer size is passed, in contrast to IDSBase::QueryProperty, so the caller must know how
  // large the property is.
  [[nodiscard]] virtual DSResult QueryCursorProp(uint32_t property, void* value) = 0;          // 42
  [[nodiscard]] virtual DSResult RevertCurrent() = 0;                                          // 43
  // Takes an expression block like AddExprFilter but returns no id, so there is nothing to remove
  // afterwards.
  [[nodiscard]] virtual DSResult LocateByFilter(const void* block, uint32_t length) = 0;       // 44
  // The length comes before the block here, the other way round than in AddExprFilter and
  // LocateByFilter. The id returned names the aggregate in the next three calls.
  [[nodiscard]] virtual DSResult DefineAggregate(uint32_t group_level, uint32_t length, const void* block,
                                                 uint32_t* aggregate_id) = 0;                                  // 45
  [[nodiscard]] virtual DSResult RemoveAggregate(uint32_t aggregate_id) = 0;                                   // 46
  // The buffer must fit the aggregate's result, whose size is not passed. The blank flag is
  // unsigned here but signed in ReadField, so the two variables are not interchangeable.
  [[nodiscard]] virtual DSResult ReadAggregateValue(uint32_t aggregate_id, void* value, uint32_t* blank) = 0;  // 47
  [[nodiscard]] virtual DSResult ReadAggregateDesc(uint32_t aggregate_id, DSFLDDesc* desc) = 0;                // 48
  [[nodiscard]] virtual DSResult GoToNextGroup(uint32_t group_level) = 0;                                      // 49
  [[nodiscard]] virtual DSResult ReadGroupState(uint32_t group_level, uint32_t* state) = 0;                    // 50
  // Pairs fields by position as IDSBase::LinkAsDetail does, but links to a cursor instead of a
  // dataset.
  [[nodiscard]] virtual DSResult LinkToMaster(uint32_t count, const uint32_t* master_fields,
                                              const uint32_t* detail_fields,
                                              IDSCursor* detail) = 0;                      // 51
  [[nodiscard]] virtual DSResult SyncWithMaster() = 0;                                     // 52
  [[nodiscard]] virtual DSResult AssignCursorProp(uint32_t property, uint32_t value) = 0;  // 53
  // A different number from the sequence number of ReadSeqNo; GoToSeqNo takes that one, while the
  // record_no arguments of IDSBase take this one.
  [[nodiscard]] virtual DSResult ReadRecordNo(uint32_t* record_no) = 0;                    // 54
  [[nodiscard]] virtual DSResult BuildRowRequest(uint32_t details, uint32_t blobs, uint32_t nested_details,
                                                 uint32_t metadata,
                                                 SAFEARRAY** packet) = 0;  // 55
  // Takes a packet as input, where BuildRowRequest hands one out. This is slot 56, the last of the
  // cursor's 57.
  [[nodiscard]] virtual DSResult ApplyRowRefresh(SAFEARRAY* packet) = 0;   // 56
};

// The packet writer (17 slots).
struct IDSWriter : IUnknown {
  [[nodiscard]] virtual DSResult BeginPacket(uint32_t version, uint32_t column_count) = 0;  // 3
  // The column descriptors come as one array of `column_count` entries, while BeginPacket takes
  // just the count.
  [[nodiscard]] virtual DSResult BeginRowsOnly(uint32_t version, uint32_t column_count,
                                               const PacketColumnDesc* columns) = 0;  // 4
  [[nodiscard]] virtual DSResult PutOptParam(uint32_t dataset_flag, const char* name, uint32_t type_word,
                                             uint32_t length,
                                             const void* value) = 0;                               // 5
  // The packet is handed out through a double pointer, so the caller passes the address of its own
  // SAFEARRAY pointer.
  [[nodiscard]] virtual DSResult FinishPacket(SAFEARRAY** packet) = 0;                             // 6
  [[nodiscard]] virtual DSResult ReadPacketSize(uint32_t* length) = 0;                             // 7
  // The argument order is kind, length, value; the reader's NextValue has length, value, kind.
  [[nodiscard]] virtual DSResult PutValue(uint32_t kind, uint32_t length, const void* value) = 0;  // 8
  [[nodiscard]] virtual DSResult PutColumnDesc(const PacketColumnDesc* column) = 0;                // 9
  [[nodiscard]] virtual DSResult RestartRows() = 0;                                                // 10
  [[nodiscard]] virtual DSResult CountColumns(uint32_t* count) = 0;                                // 11
  // The array has no length argument; CountColumns tells how many descriptors to make room for.
  [[nodiscard]] virtual DSResult ReadColumnDescs(PacketColumnDesc* columns) = 0;                   // 12
  // Same signature as in IDSBase but in slot 13 instead of 17, so a call must go through the
  // matching interface type.
  [[nodiscard]] virtual DSResult LookupErrorText(uint32_t code, char* text) = 0;                   // 13
  [[nodiscard]] virtual DSResult CloseNestedRows() = 0;                                            // 14
  [[nodiscard]] virtual DSResult SetPacketFormat(uint32_t flags) = 0;                              // 15
  // Returns the flags themselves and not a DSResult, so a non-zero value is no error.
  [[nodiscard]] virtual uint32_t ReadPacketFormat() = 0;                                           // 16
};
using TDATAPACKET_WRITE = IDSWriter;

// The packet reader (12 slots).
struct TDATAPACKET_READ : IUnknown {
  [[nodiscard]] virtual DSResult OpenPacket(SAFEARRAY* packet) = 0;                                              // 3
  [[nodiscard]] virtual DSResult OpenAtRows(SAFEARRAY* packet) = 0;                                              // 4
  [[nodiscard]] virtual DSResult NextColumnDesc(PacketColumnDesc* column) = 0;                                   // 5
  // Lets the caller size the value buffer before NextParam, which does not state its capacity as
  // an argument of its own.
  [[nodiscard]] virtual DSResult PeekParamSize(uint32_t* length) = 0;                                            // 6
  [[nodiscard]] virtual DSResult NextParam(char* name, uint32_t* type_word, uint32_t* length, void* value) = 0;  // 7
  // Plays the same part for NextValue: ask for the size, make room, then read.
  [[nodiscard]] virtual DSResult PeekValueSize(uint32_t* length) = 0;                                            // 8
  [[nodiscard]] virtual DSResult NextValue(uint32_t* length, void* value, uint32_t* kind) = 0;                   // 9
  [[nodiscard]] virtual DSResult LookupErrorText(uint32_t code, char* text) = 0;                                 // 10
  // Returns the flags directly, as the writer's function of this name does, but from slot 11
  // instead of 16.
  [[nodiscard]] virtual uint32_t ReadPacketFormat() = 0;                                                         // 11
};

// The class-object entry: a class factory for one of the four class ids.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

// The abstract classes the engine's object classes derive from.
using TDSBASE = IDSBase;
using TDSCursor = IDSCursor;
