// DSBASE: the in-memory dataset behind IDSBase. It holds the field
// descriptors, the records in a column store with one status byte each,
// the blob heap, the indexes, the change log, the constraints and defaults,
// the stored parameters, the nested datasets and the dataset properties. Its operations are spread
// over several source files by concern (definition and properties, index
// operations, loading, saving, parameters).
//
// Ownership: reference counted through IDSBase; a master holds one
// reference on each nested dataset. Thread rules: one re-entrant lock per
// dataset, taken by the operations that read or change it; cursors of one
// dataset may run on several threads. Pointers into the record store stay
// valid until the store grows or the layout changes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/dataset/blob_heap.h"
#include "engine/dataset/change_log.h"
#include "engine/dataset/constraint_list.h"
#include "engine/dataset/dataset_index.h"
#include "engine/dataset/param_store.h"
#include "engine/dataset/record_store.h"
#include "engine/objects/engine_object.h"
#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "platform/com/com_ptr.h"

namespace tabulon::engine {

class DSEXTRACT;
class DSDATAPACKET;

// The bit of a nested-rows id (a master's nested-dataset field) whose rows
// were not fetched.
inline constexpr uint32_t kNestedNotFetched = 0x80000000u;

// A nested dataset as its master keeps it.
struct NestedEntry {
  ComPtr<DSBASE> dataset;
  uint32_t field = 0;  // the master's nested-dataset field
  uint32_t link_count = 0;
  uint16_t master_fields[kMaxIndexFields] = {};
  std::string link_index_name;
  // The nested-dataset field is a reference: the link takes no part in the
  // referential rules.
  bool reference = false;
  // The dataset's column count at every level, noted by a save's counting
  // pass for its writing pass.
  mutable uint32_t saved_columns = 0;
};

class Reconciler;

// A field packets carry: neither the link field of a nested dataset nor a
// field appended after loading.
inline bool IsDataField(const DSFLDDesc& d) { return (d.iFldAttr & kAttrLinkField) == 0 && d.bCalculated != 2; }

// How a record is overwritten in place.
struct OverwriteOptions {
  // Free the blobs the record no longer names (and no older version does);
  // a caller whose buffers still name them keeps them.
  bool release_blobs = true;
};

class DSBASE final : public EngineObject<DSBASE, TDSBASE, IID_IDSBase> {
 public:
  DSBASE();
  ~DSBASE();

  [[nodiscard]] DSResult DefineDataset(uint32_t field_count, DSFLDDesc* fields, const char* name) override;
  [[nodiscard]] DSResult AppendFieldDesc(DSFLDDesc* field) override;
  [[nodiscard]] DSResult LoadDataPacket(SAFEARRAY* packet, uint32_t complete) override;
  [[nodiscard]] DSResult ReadOptParam(uint32_t index, uint32_t field, char* name, uint32_t* type_word, uint32_t* length,
                                      void** value) override;
  [[nodiscard]] DSResult WriteOptParam(uint32_t field, const char* name, uint32_t type_word, uint32_t length,
                                       const void* value) override;
  [[nodiscard]] DSResult ReadDatasetProps(DSProps* props) override;
  [[nodiscard]] DSResult ReadFieldDescs(DSFLDDesc* fields) override;
  [[nodiscard]] DSResult ReadIndexDescs(DSIDXDesc* indexes) override;
  [[nodiscard]] DSResult ExtractDelta(IDSBase** delta) override;
  [[nodiscard]] DSResult SaveToPacket(SAFEARRAY** packet) override;
  [[nodiscard]] DSResult CommitChanges() override;
  [[nodiscard]] DSResult MarkFieldBlank(uint8_t* record, uint32_t record_no, uint32_t field, uint32_t value) override;
  [[nodiscard]] DSResult AddIndex(const DSIDXDesc* index) override;
  [[nodiscard]] DSResult DeleteIndex(const char* name) override;
  [[nodiscard]] DSResult LookupErrorText(uint32_t code, char* text) override;
  [[nodiscard]] DSResult CompareFieldValues(uint32_t field_type, const void* a, const void* b, uint32_t units1,
                                            uint32_t units2) override;
  [[nodiscard]] DSResult QueryProperty(uint32_t property, void* value, uint32_t value_size) override;
  [[nodiscard]] DSResult AssignProperty(uint32_t property, uint32_t value) override;
  [[nodiscard]] DSResult SetCalcCallback(void* context, DSCalcCallback callback) override;
  [[nodiscard]] DSResult ReconcileErrors(SAFEARRAY* delta, SAFEARRAY* errors, void* context,
                                         DSReconcileCallback callback) override;
  [[nodiscard]] DSResult Reserved23() override;
  [[nodiscard]] DSResult Reserved24() override;
  [[nodiscard]] DSResult Reserved25() override;
  [[nodiscard]] DSResult Reserved26(void* a, void* b, void* c, void* d) override;
  [[nodiscard]] DSResult ResetData() override;
  [[nodiscard]] DSResult RevertToSavepoint(uint32_t savepoint) override;
  [[nodiscard]] DSResult GetNestedDataset(uint32_t field, IDSBase** nested) override;
  [[nodiscard]] DSResult LinkAsDetail(IDSBase* detail, uint32_t count, const uint32_t* master_fields,
                                      const uint32_t* detail_fields, const char* field_name,
                                      const char* link_field_name) override;
  [[nodiscard]] DSResult RefreshFromPacket(SAFEARRAY* packet, uint32_t record_no) override;
  [[nodiscard]] DSResult FreeBlobs(uint32_t blob_id) override;
  [[nodiscard]] DSResult CloneDataset(uint32_t kind, uint32_t recursive, uint32_t copy_params,
                                      IDSBase** clone) override;
  [[nodiscard]] DSResult ReconcileNestedErrors(IDSBase* work, SAFEARRAY* delta, SAFEARRAY* errors, void* context,
                                               DSReconcileNestedCallback callback) override;
  [[nodiscard]] DSResult RemoveOptParam(uint32_t field, const char* name) override;

  // ---- Record edits (ds_edits.cpp), called by cursors under the lock ----
  // Insert a record buffer; the new record number in *record.
  [[nodiscard]] uint32_t InsertRecord(const uint8_t* buffer, uint32_t* record);
  // Modify record `record`; the record number of the version now current
  // (a new one with logging on) in *current.
  [[nodiscard]] uint32_t ModifyRecord(uint32_t record, const uint8_t* buffer, uint32_t* current);
  [[nodiscard]] uint32_t DeleteRecord(uint32_t record);
  // Deletes several records as DeleteRecord does each, taking each index
  // once (the details of one master, a cascade); all or none. With logging
  // on the log must have room for one entry per record.
  [[nodiscard]] uint32_t DeleteRecords(std::span<const uint32_t> records);
  // Copies a stored record into a record buffer, and a buffer's values
  // and null indicators into a stored slot.
  void ReadRecord(uint32_t record, uint8_t* buffer) const;
  void StoreRecord(uint32_t record, const uint8_t* buffer);
  // The notification list: cursors register to hear of every change.
  void AddNotification(const void* owner, void* value, DSChangeCallback callback);
  void RemoveNotification(const void* owner);
  void Notify();

  // ---- The change log (ds_changes.cpp) ----
  // Undoes the last change-log entry; the record to show in *record.
  [[nodiscard]] uint32_t UndoLast(uint32_t* record);
  // Reverts every change of one record (record revert).
  [[nodiscard]] uint32_t RevertRecord(uint32_t record, uint32_t* restored);
  [[nodiscard]] uint32_t OldestVersion(uint32_t record) const;
  [[nodiscard]] uint32_t NewestVersion(uint32_t record) const;

  // ---- Engine-internal access (indexes, cursors, packets) ----
  std::recursive_mutex& lock() { return lock_; }
  bool defined() const { return state_ != State::kUndefined; }
  [[nodiscard]] uint32_t field_count() const { return static_cast<uint32_t>(fields_.size()); }
  const DSFLDDesc& field(uint32_t f) const { return fields_[f - 1]; }
  const std::vector<DSFLDDesc>& fields() const { return fields_; }
  [[nodiscard]] uint32_t record_size() const { return record_size_; }
  const RecordStore& store() const { return store_; }
  RecordStore& store() { return store_; }
  BlobHeap& blobs() { return blobs_; }
  [[nodiscard]] uint32_t live_count() const { return live_count_; }
  bool delta_mode() const { return delta_; }
  bool logging() const { return logging_; }
  const ChangeLog* change_log() const { return change_log_.get(); }
  KeyHandlerOptions key_options() const;
  DSIDX* default_order() const { return default_order_; }
  DSIDX* FindIndex(const char* name) const;
  DSIDX* change_index() const { return change_index_; }
  // Puts a nested detail's link-id field in front of a descriptor's keys.
  [[nodiscard]] uint32_t LinkFieldFirst(DSIDXDesc* desc) const;
  // ---- Detail links (ds_links.cpp), under the lock ----
  DSBASE* master() const { return master_; }
  // This dataset's entry in its master's table (1-based; 0 without master).
  [[nodiscard]] uint32_t master_entry() const { return master_entry_; }
  [[nodiscard]] uint32_t flags() const { return flags_; }
  [[nodiscard]] uint32_t detail_field_count() const { return detail_field_count_; }
  [[nodiscard]] uint32_t detail_field(uint32_t k) const { return detail_fields_[k]; }
  // The nested-dataset table: entries numbered from 1.
  [[nodiscard]] uint32_t nested_count() const { return static_cast<uint32_t>(nested_.size()); }
  const NestedEntry& nested(uint32_t entry) const { return nested_[entry - 1]; }
  // The entry of the nested dataset kept at a field (0 when none).
  [[nodiscard]] uint32_t NestedEntryAt(uint32_t field) const {
    for (uint32_t e = 1; e <= nested_count(); ++e)
      if (nested_[e - 1].field == field) return e;
    return 0;
  }
  // The nested-rows id a master record holds for an entry (0 when blank;
  // negative when its details were not fetched).
  [[nodiscard]] int32_t LinkIdOf(uint32_t record, uint32_t entry) const;
  void StoreLinkId(uint32_t record, uint32_t field, int32_t id);
  // A master record's id for an entry; one without gets the next id now.
  [[nodiscard]] int32_t ClaimLinkId(uint32_t record, uint32_t entry);
  // The index on an entry's master link fields, made when missing; 9997
  // when the entry has no link keys.
  [[nodiscard]] uint32_t LinkIndex(uint32_t entry, DSIDX** index);
  // Sets an entry's link keys (master and detail field numbers).
  [[nodiscard]] uint32_t SetLinkKeys(uint32_t entry, uint32_t count, const uint32_t* master_fields,
                                     const uint32_t* detail_fields);
  // The master record whose link fields equal a detail record buffer's
  // (the detail's record layout): 16395 when none.
  [[nodiscard]] uint32_t FindMasterRecord(uint32_t entry, const uint8_t* detail_buffer, uint32_t* record);
  // The live detail records of a nested-rows id.
  [[nodiscard]] uint32_t DetailRecordsOf(uint32_t entry, int32_t id, std::vector<uint32_t>* records) const;
  // The live master record holding a nested-rows id for an entry (0 when
  // none).
  [[nodiscard]] uint32_t MasterRecordOfId(uint32_t entry, int32_t id) const;
  // Whether a stored record and a record buffer differ in an entry's master
  // link fields.
  bool LinkFieldsDiffer(uint32_t entry, uint32_t record, const uint8_t* buffer) const;
  // Notes that details of master record `record` under `entry` changed,
  // `marks` times (one per detail change): kind-64 entries for the record's
  // oldest version when this dataset logs changes, and the same up the
  // chain of masters.
  [[nodiscard]] uint32_t MarkDetailsChanged(uint32_t record, uint32_t entry, size_t marks = 1);
  // Writes the master link field values of a stored master record into the
  // detail link fields of a record buffer in the detail's layout; blank
  // values are written blank or left out.
  enum class BlankLinkValues { kWrite, kSkip };
  void PutLinkValues(uint32_t entry, uint32_t record, uint8_t* detail_buffer, BlankLinkValues blanks) const;
  // The position in the change log of the first entry naming a record or
  // one of its versions (the log's size when none).
  [[nodiscard]] size_t FirstLogEntryOf(uint32_t record) const;
  [[nodiscard]] uint32_t AppendLogEntry(const ChangeEntry& entry);
  // Deletes the details of a master record, through every level, when the
  // links allow it (9734 otherwise). The plan pass only checks, listing
  // what would go; the delete pass lists what went, in order, into a list
  // that has the plan's room (so that listing never fails).
  struct DeletedDetail {
    DSBASE* dataset;
    uint32_t record;
  };
  enum class CascadePass { kPlan, kDelete };
  [[nodiscard]] uint32_t DeleteDetailsOf(uint32_t record, CascadePass pass, std::vector<DeletedDetail>* deleted);
  // Room in the change logs of this dataset and its masters for `extra`
  // more entries, when they log changes.
  [[nodiscard]] uint32_t ReserveLogRoom(size_t extra);
  // Takes back deletions made by DeleteDetailsOf, newest first.
  void RestoreDeletedDetails(const std::vector<DeletedDetail>& deleted);
  // Gives the detail rows of a master record's id the record's link field
  // values (rows that hold them already are left alone).
  [[nodiscard]] uint32_t CascadeUpdateDetails(uint32_t entry, uint32_t record);
  // Notifications wait while a cascade runs; the list hears once after.
  void SuspendNotifications() { ++notify_suspended_; }
  void ResumeNotifications(bool changed);

  // ---- Rows of another dataset (ds_row_copy.cpp), under the lock ----
  // Whether another dataset's data fields (those packets carry: no link
  // field, no field appended after loading), from its field offset+1 on,
  // are this dataset's: each at its own number plus the offset, of the
  // same type, width, units and scale, nested datasets likewise: 0, or
  // 16389.
  // In an error packet every nested level has its error fields first:
  // `nested_offset` skips them.
  [[nodiscard]] uint32_t MatchFieldsOf(const DSBASE& other, uint32_t offset, uint32_t nested_offset = 0) const;
  // Copies a row of another dataset onto record `record` as an overwrite in
  // place: field f takes the other's field f+offset (stopping at its last
  // field), except fields flagged in `skip` (indexed by f-1), fields marked
  // unchanged there, link fields and nested-dataset fields. Blob values go
  // into this dataset's heap (the record's own blob when it has one, else a
  // new one whose id every older version of the record takes too). Indexes
  // and the change counter follow only when the record is live.
  struct RowCopyOptions {
    uint32_t offset = 0;
    const std::vector<bool>* skip = nullptr;
  };
  [[nodiscard]] uint32_t CopyRowFrom(uint32_t record, const DSBASE& other, uint32_t other_record,
                                     const RowCopyOptions& options);

  // ---- Refresh (ds_refresh.cpp), under the lock ----
  // Merges rows of a loaded packet dataset (`source`, whose data fields
  // match this dataset's) into this dataset: by the given record (the first
  // row) or each row located by its key in the unique default order. The
  // user's pending changes stay. With `nested_rows`, a row's nested rows
  // reach the record too (not-fetched ones filled, a blank value deletes
  // them); a row request's upper levels leave them to the level below.
  enum class RefreshMode : uint32_t { kGivenRecord = 1, kByKey = 2 };
  struct RefreshOptions {
    RefreshMode mode = RefreshMode::kByKey;
    uint32_t record = 0;  // for kGivenRecord
    bool nested_rows = true;
  };
  [[nodiscard]] uint32_t RefreshMerge(DSBASE& source, std::span<const uint32_t> rows, const RefreshOptions& options);

  // ---- Delta and clones (ds_delta.cpp) ----
  enum CloneKind : uint32_t { kCloneDelta = 1, kCloneErrors = 2, kClonePlain = 4 };
  struct CloneOptions {
    uint32_t kind = kClonePlain;
    bool recursive = true;
    bool copy_params = false;
    // A nested dataset's clone, made for its master's: a delta's
    // parameter goes only to the top.
    bool nested_level = false;
  };
  // A new empty dataset with this dataset's fields (see CloneDataset).
  [[nodiscard]] uint32_t MakeClone(const CloneOptions& options, ComPtr<DSBASE>* clone);
  // The request dataset a row request of this (top) dataset keeps between
  // calls; null until the first request.
  ComPtr<DSBASE>& row_request_cache() { return row_request_cache_; }
  // The net change log, as QueryProperty 2 counts it and a delta holds it.
  [[nodiscard]] std::vector<ChangeEntry> NetChanges() const { return NetLog(false); }
  // Appends a row, status as given, to a dataset that logs nothing (a
  // delta, a request or work dataset): no edit rules, no change log.
  [[nodiscard]] uint32_t AppendRow(const uint8_t* buffer, uint8_t status);
  // Loads a packet into a new dataset of its own (temporary datasets of
  // reconcile and refresh).
  [[nodiscard]] static uint32_t LoadTemporary(SAFEARRAY* packet, ComPtr<DSBASE>* loaded);

  // ---- Aggregates and groups ----
  // The indexes in list order, and the schema aggregates compile for.
  const std::vector<DSIDX*>& indexes() const { return indexes_; }
  ExpressionSchema expression_schema() const { return ConstraintSchema(); }

  // ---- Cursor support ----
  [[nodiscard]] uint32_t keep_trailing_blanks() const { return keep_trailing_blanks_; }
  [[nodiscard]] uint32_t code_page() const { return code_page_; }
  [[nodiscard]] uint32_t autoinc_field() const { return autoinc_field_; }
  [[nodiscard]] uint32_t next_autoinc() const { return next_autoinc_; }
  void AdvanceAutoinc() { ++next_autoinc_; }
  // A master of nested details gives each inserted record the next link id.
  bool has_details() const { return !nested_.empty(); }
  [[nodiscard]] uint32_t next_link_id() const { return next_nested_id_; }
  void AdvanceLinkId() { ++next_nested_id_; }
  [[nodiscard]] uint32_t link_field() const { return link_field_; }
  // Builds an ordinary index from a descriptor as given and lists it; the
  // one use it starts with is the caller's (a hidden one's only use) or the
  // dataset's.
  struct BuiltIndexOptions {
    bool hidden = false;      // a cursor's own order
    bool link_index = false;  // made for a detail link
  };
  [[nodiscard]] uint32_t AddBuiltIndex(const DSIDXDesc& desc, const BuiltIndexOptions& options, DSIDX** index);
  // Drops one use of an index; the last use deletes it.
  void ReleaseIndex(DSIDX* index);
  // ---- Filter indexes (filter_index.cpp) ----
  // The schema filters are compiled for.
  ExpressionSchema FilterSchema() const { return ConstraintSchema(); }
  [[nodiscard]] uint32_t TakeIndexId() { return next_index_id_++; }
  // Lists an index a cursor built; the one use it starts with is the
  // caller's. On failure the index is destroyed.
  [[nodiscard]] uint32_t AdoptIndex(std::unique_ptr<DSIDX> index) { return RegisterIndex(std::move(index)); }
  // The first ordinary index whose leading key fields, with their flags,
  // are the descriptor's (null when none).
  DSIDX* FindBaseIndex(const DSIDXDesc& desc) const;
  // ---- Constraints and defaults (ds_constraints.cpp), under the lock ----
  // Whether field values are to be checked: there are constraints and
  // they are not switched off (property 3).
  bool checks_constraints() const { return !constraints_off_ && constraints_ != nullptr && !constraints_->empty(); }
  bool has_defaults() const { return constraints_ != nullptr && constraints_->has_defaults(); }
  // A record buffer of the dataset's record size for a field check; null
  // when memory runs out. Valid until the next call.
  uint8_t* ConstraintScratch();
  // Checks a record holding a field value against the constraints about
  // that field: 0, or 11950 with the message kept for LookupErrorText.
  [[nodiscard]] uint32_t CheckFieldConstraint(const uint8_t* record, uint32_t field);
  // Fills a record buffer with the values of the defaults.
  [[nodiscard]] uint32_t ApplyDefaults(uint8_t* record, DefaultTarget& target);

  // Counts a live dataset object; for tests of object lifetimes.
  static int32_t live_objects() { return live_objects_.load(); }

 private:
  enum class State { kUndefined, kReady, kLoading };

  // ---- definition and layout (ds_base.cpp) ----
  void ResetAll();
  [[nodiscard]] uint32_t DefineFrom(const DSFLDDesc* fields, uint32_t count, const char* name);
  [[nodiscard]] uint32_t Layout();
  void PickAutoIncField();
  [[nodiscard]] uint32_t CreateDefaultOrder();
  [[nodiscard]] uint32_t CreateChangeLog();
  [[nodiscard]] uint32_t AttachNested(DSBASE* nested, uint32_t field);
  struct LinkFieldOptions {
    const char* name = nullptr;  // of a new link field; "LINK_FIELD" when null
    // Put the new field first in every index now (a caller that rebuilds
    // them afterwards skips it).
    bool reorder_indexes = true;
  };
  [[nodiscard]] uint32_t AddLinkField(const LinkFieldOptions& options);
  [[nodiscard]] uint32_t AddLinkField() { return AddLinkField(LinkFieldOptions{}); }
  [[nodiscard]] uint32_t LinkFieldLeadsIndexes();
  // ---- linking a separate dataset as detail (ds_links.cpp) ----
  [[nodiscard]] uint32_t LinkDetail(DSBASE* detail, uint32_t count, const uint32_t* master_fields,
                                    const uint32_t* detail_fields, const char* field_name, const char* link_field_name);
  [[nodiscard]] uint32_t CheckLinkable(const DSBASE* detail, uint32_t count, const uint32_t* master_fields,
                                       const uint32_t* detail_fields) const;
  [[nodiscard]] uint32_t MakeDetailLinkIndex(DSBASE* detail, uint32_t count, const uint32_t* detail_fields,
                                             DSIDX** index);
  [[nodiscard]] uint32_t AssignLinkIds(DSBASE* detail, uint32_t nested_field, uint32_t count,
                                       const uint32_t* master_fields, const uint32_t* detail_fields, DSIDX* index);
  // Removes the kind-64 entry matching an entry removed from a nested
  // dataset's log (the n-th most recent for that nested field).
  void RemoveNestedMark(uint32_t entry, size_t n);
  [[nodiscard]] uint32_t TopLevelFieldCount() const;
  [[nodiscard]] uint32_t FieldPath(uint32_t field, std::string* path) const;
  [[nodiscard]] uint32_t ArrayElementBase(uint32_t field) const;

  // ---- the change log (ds_changes.cpp) ----
  // The net change log: at most one entry per changed record (with
  // `first_only`, stops at the first entry produced).
  std::vector<ChangeEntry> NetLog(bool first_only) const;
  [[nodiscard]] uint32_t UndoEntry(const ChangeEntry& entry, uint32_t* record);
  // Takes the versions of one record out of the log, from entry `start`;
  // `chain` must have room for every entry of the log and one more, so
  // that nothing is allocated once entries are leaving the log.
  [[nodiscard]] uint32_t ExtractChain(size_t start, std::vector<uint32_t>* chain);
  // Room for a chain of the current log (false when memory runs out).
  [[nodiscard]] bool ReserveChain(std::vector<uint32_t>* chain) const;
  void RemoveLogEntry(size_t index);
  void DropSlot(uint32_t record);
  void FreeSlot(uint32_t record, bool autoinc_step);
  [[nodiscard]] uint32_t CurrentSavepoint();
  [[nodiscard]] uint32_t Merge();
  // ---- committing log entries (ds_log_merge.cpp) ----
  // Commits the changes of every entry not kept (all with `keep` null) in
  // one pass: their records are dropped when they hold no live record and
  // become plain records otherwise; the entries leave the log.
  [[nodiscard]] uint32_t CommitLog(const std::vector<bool>* keep);
  [[nodiscard]] uint32_t RebuildChangeView() {
    return change_index_ != nullptr ? change_index_->Build(nullptr) : static_cast<uint32_t>(kOk);
  }
  // Removes the flagged entries in one pass, keeping savepoints in step
  // and removing the master's marks for them. The visitor sees each entry
  // leaving once nothing can fail any more on this level.
  using EntryVisitor = std::function<void(const ChangeEntry&)>;
  [[nodiscard]] uint32_t RemoveLogEntries(const std::vector<bool>& remove, const EntryVisitor& removed = nullptr);
  // Removes the marks of an entry's nested changes that had these numbers
  // of entries after them, oldest change first (as RemoveNestedMark each).
  [[nodiscard]] uint32_t RemoveNestedMarks(uint32_t entry, const std::vector<size_t>& followers);
  [[nodiscard]] uint32_t NetChangeCount(bool first_only) const {
    return static_cast<uint32_t>(NetLog(first_only).size());
  }
  // Whether two stored records hold the same values (calculated, link and
  // nested-dataset fields aside; blobs by content).
  bool RecordsEqual(uint32_t a, uint32_t b) const;
  // Whether field f holds the same value in two stored records (both blank
  // counts as equal; blobs by content).
  bool FieldValuesEqual(uint32_t a, uint32_t b, uint32_t f) const { return ValuesEqual(*this, a, *this, b, f); }
  // The same for field f of a record of x and of a record of y, datasets
  // of the same fields (blobs of different heaps by content).
  static bool ValuesEqual(const DSBASE& x, uint32_t a, const DSBASE& y, uint32_t b, uint32_t f);
  void ReleaseNested();

  // ---- loading (ds_load.cpp) ----
  struct LoadContext;
  [[nodiscard]] uint32_t LoadFirstPacket(SAFEARRAY* packet, uint32_t complete);
  [[nodiscard]] uint32_t AppendPacket(SAFEARRAY* packet, uint32_t complete);
  [[nodiscard]] uint32_t ReadColumns(DSEXTRACT* reader, LoadContext& load);
  [[nodiscard]] uint32_t ReadDatasetParams(DSEXTRACT* reader);
  [[nodiscard]] uint32_t FinishMetadata(LoadContext& load);
  [[nodiscard]] uint32_t ReadRows(DSEXTRACT* reader, LoadContext& load, int64_t count, uint32_t master_id, bool append);
  [[nodiscard]] uint32_t ReadRow(DSEXTRACT* reader, LoadContext& load, uint32_t master_id, bool append, uint8_t status);
  [[nodiscard]] uint32_t StoreValue(uint32_t slot, uint32_t f, const uint8_t* value, uint32_t length);
  [[nodiscard]] uint32_t ValidateChangeLog() const;
  [[nodiscard]] uint32_t ValidatePlacement(const LoadContext& load);
  void CountLiveRecords();
  [[nodiscard]] uint32_t CreateChangeLogs();
  void SnapshotSlots(std::vector<uint32_t>* counts) const;
  void RestoreSlots(const std::vector<uint32_t>& counts, size_t* at);
  void SetDeltaEverywhere();

  // ---- deltas (ds_delta.cpp) ----
  // A new delta holding this dataset's net changes; a nested level yields
  // an empty one rather than 16385.
  enum class DeltaLevel { kTop, kNested };
  [[nodiscard]] uint32_t BuildDelta(DeltaLevel level, ComPtr<DSBASE>* delta);
  // The delta rows of one net change.
  [[nodiscard]] uint32_t WriteDeltaRows(DSBASE& delta, const ChangeEntry& change, std::vector<uint8_t>& older,
                                        std::vector<uint8_t>& newer);
  // Puts the blobs a record buffer names into another dataset's heap (a
  // blob over `limit` bytes, or any when the limit is 0, blank with a
  // limit given); blank when not fetched or absent.
  enum class BlobCopy { kAll, kWithinLimit };
  [[nodiscard]] uint32_t CopyBlobsTo(DSBASE& target, uint8_t* buffer, BlobCopy copy) const;

  // ---- saving (ds_save.cpp) ----
  // Where WriteColumns puts the column descriptors: through a writer with
  // their parameters, into a list, or (neither given) nowhere, only
  // counting them and noting each nested dataset's count in its entry (the
  // width of its column). A save counts once, then writes with the widths
  // noted, so it passes over each column twice however deep datasets nest.
  struct ColumnSink {
    DSDATAPACKET* writer = nullptr;
    std::vector<PacketColumnDesc>* collect = nullptr;
    uint32_t count = 0;
  };
  [[nodiscard]] uint32_t CountColumns(uint32_t* count) const;
  bool SavesField(uint32_t f) const;
  [[nodiscard]] uint32_t WriteColumns(ColumnSink& sink) const;
  [[nodiscard]] uint32_t WriteFieldTree(ColumnSink& sink, uint32_t f, uint32_t* next) const;
  [[nodiscard]] uint32_t WriteFieldParams(DSDATAPACKET* writer, uint32_t f) const;
  [[nodiscard]] uint32_t WriteDatasetParams(DSDATAPACKET* writer) const;
  [[nodiscard]] uint32_t WriteRows(DSDATAPACKET* writer, std::span<const uint32_t> records) const;
  [[nodiscard]] uint32_t WriteRowValues(DSDATAPACKET* writer, uint32_t record) const;
  std::vector<uint32_t> RowsToSave() const;
  bool SkipsRow(uint8_t status) const;
  // The detail records of a nested-rows id, in slot order; valid until the
  // next save.
  std::span<const uint32_t> DetailRows(uint32_t id) const;

  // ---- edits (ds_edits.cpp) ----
  [[nodiscard]] uint32_t EditGate(uint32_t disabled_flag) const;
  [[nodiscard]] uint32_t CheckEditedRecord(uint32_t record) const;
  [[nodiscard]] uint32_t RunCalcCallback(uint8_t* buffer);
  [[nodiscard]] uint32_t CalcStoredRecord(uint32_t record);
  [[nodiscard]] uint32_t EnsureSpareSlot();
  // Overwrite in place: the buffer's fields not marked unchanged replace
  // the record's; indexes and the change counter follow when it is live.
  [[nodiscard]] uint32_t OverwriteRecord(uint32_t record, const uint8_t* buffer,
                                         const OverwriteOptions& options = OverwriteOptions{});
  [[nodiscard]] uint32_t InsertIntoIndexes(uint32_t record);
  [[nodiscard]] uint32_t DeleteFromIndexes(uint32_t record);
  [[nodiscard]] uint32_t ReplaceInIndexes(uint32_t new_record, uint32_t old_record);
  void ReleaseReplacedBlobs(uint32_t record, const uint8_t* old_values);

  // ---- constraints and defaults (ds_constraints.cpp) ----
  ExpressionSchema ConstraintSchema() const;
  // Compiles a block as a constraint or default and adds it; a required
  // flag in its header marks its field required. The compiler's code on
  // failure, nothing added.
  [[nodiscard]] uint32_t AddConstraint(const uint8_t* block, size_t length, uint32_t kind);
  void RemoveFieldConstraints(uint32_t field);
  // After the layout changed: compiles every item anew (an item about a
  // field that is gone, or naming one, is dropped).
  void RecompileConstraints();
  void MarkRequiredFields();
  // The record check of inserts and modifies: 0, or 11950 with the
  // message kept.
  [[nodiscard]] uint32_t CheckRecordConstraints(const uint8_t* record);

  // ---- indexes (ds_indexes.cpp) ----
  [[nodiscard]] uint32_t RegisterIndex(std::unique_ptr<DSIDX> index);
  [[nodiscard]] uint32_t RebuildIndexes();
  void DropIndex(DSIDX* index);

  // ---- parameters (ds_params.cpp) ----
  [[nodiscard]] uint32_t ApplyFieldParam(uint32_t field, const char* name, uint32_t type_word, uint32_t length,
                                         const void* value);
  [[nodiscard]] uint32_t ApplyDatasetParam(const char* name, uint32_t type_word, uint32_t length, const void* value);
  [[nodiscard]] uint32_t SetOrderFromParam(const char* name, uint32_t type_word, uint32_t length, const void* value);

  std::recursive_mutex lock_;
  State state_ = State::kUndefined;
  std::string name_;
  std::vector<DSFLDDesc> fields_;
  size_t laid_out_ = 0;            // fields whose slot widths are fixed
  std::vector<bool> from_packet_;  // per field: carried by packets
  uint32_t record_size_ = 0;
  RecordStore store_;
  BlobHeap blobs_;
  uint32_t live_count_ = 0;
  uint32_t dropped_count_ = 0;
  uint32_t change_counter_ = 0;
  uint32_t autoinc_field_ = 0;
  uint32_t next_autoinc_ = 1;
  uint32_t lcid_ = 0;
  DSCalcCallback calc_callback_ = nullptr;
  void* calc_context_ = nullptr;

  std::vector<DSIDX*> indexes_;  // owned through their use counts
  DSIDX* default_order_ = nullptr;
  DSIDXCHG* change_index_ = nullptr;
  uint32_t next_index_id_ = 1;
  std::unique_ptr<ChangeLog> change_log_;
  ParamStore params_;

  std::vector<NestedEntry> nested_;
  DSBASE* master_ = nullptr;
  uint32_t master_entry_ = 0;
  uint32_t link_field_ = 0;
  uint16_t detail_fields_[kMaxIndexFields] = {};  // link keys of a detail
  uint32_t detail_field_count_ = 0;
  uint32_t next_nested_id_ = 1;
  // Set while the master undoes one of this dataset's changes: the master
  // removes its own entry for it.
  bool undo_from_master_ = false;
  int notify_suspended_ = 0;
  bool notify_missed_ = false;

  ComPtr<DSEXTRACT> kept_reader_;
  bool reader_current_ = false;
  // Detail rows by nested-rows id, made while saving.
  // Detail records by nested-rows id, made while saving: the records
  // ordered by their master's id (in slot order among one id's), and that
  // id beside each. Emptied, not freed, from save to save.
  mutable std::vector<uint32_t> detail_records_;
  mutable std::vector<uint32_t> detail_ids_;
  mutable bool detail_rows_ready_ = false;
  ComPtr<DSBASE> row_request_cache_;

  // Properties.
  bool logging_ = true;
  bool read_only_ = false;
  bool constraints_off_ = false;
  bool delta_ = false;
  bool rows_only_ = false;
  uint32_t blob_limit_ = 0;
  bool unflattened_ = false;
  uint32_t flags_ = 0;
  uint8_t change_filter_ = 0;
  uint32_t update_mode_ = 0;
  uint32_t packet_format_ = 0;
  bool deletes_disabled_ = false;
  bool inserts_disabled_ = false;
  bool edits_disabled_ = false;
  uint32_t keep_trailing_blanks_ = 0;
  bool names_utf8_ = false;
  bool errors_utf8_ = false;
  uint32_t code_page_ = 0;
  bool default_order_from_param_ = false;

  // The blob heap as expressions read it (like over blob fields).
  class BlobReader final : public ExpressionBlobs {
   public:
    explicit BlobReader(const BlobHeap* heap) : heap_(heap) {}
    const uint8_t* BlobData(int32_t id, uint32_t* size) const override { return heap_->Data(id, size); }

   private:
    const BlobHeap* heap_;
  };
  BlobReader blob_reader_{&blobs_};
  // Made on first use; its contexts read through blob_reader_.
  std::unique_ptr<ConstraintList> constraints_;
  // The message of the constraint that failed last (code-page text),
  // handed out once by LookupErrorText.
  std::string constraint_message_;

  struct Notification {
    const void* owner;
    void* value;
    DSChangeCallback callback;
  };
  std::vector<Notification> notifications_;
  std::vector<uint8_t> scratch_record_;
  // Savepoints: (entry count, use count) of the current generation.
  struct Savepoint {
    uint32_t entries;
    uint32_t uses;
  };
  std::vector<Savepoint> savepoints_;

  static std::atomic<int32_t> live_objects_;

  // Reconcile works on the log, versions and slots of each level.
  friend class Reconciler;
  // So does refresh, keeping a journal to take its work back.
  friend class Refresher;
};

}  // namespace tabulon::engine
