// DSBASE: the in-memory dataset behind IDSBase. Operations that belong to
// parts of the dataset not built yet answer 12289 ("Capability not
// supported.").
//
// Ownership: reference counted through IDSBase; created by the dataset
// class factory. Thread rules: the dataset's own lock (once it holds
// records) serialises its users.
#pragma once

#include <string>

#include "engine/ds_interfaces.h"
#include "engine/engine_object.h"

namespace tabulon::engine {

// The dataset object joins the engine's dataset interface to the shared COM behaviour of
// EngineObject, which supplies QueryInterface and the reference count. Its own state is an
// encoding flag and a pending constraint message, both read by LookupErrorText. The count starts
// at 0, so a holder must take a reference before using the object through counted pointers. The
// Release that finds or brings the count to 0 deletes the object.
class DSBASE final : public EngineObject<DSBASE, TDSBASE, IID_IDSBase> {
 public:
  DSBASE() = default;
  // Public because EngineObject::Release deletes through a DSBASE pointer. Neither destructor
  // needs to be virtual for that: the class is final, so the pointer's type is the object's full
  // type.
  ~DSBASE() = default;

  DSResult DefineDataset(uint32_t field_count, DSFLDDesc* fields, const char* name) override;
  DSResult AppendFieldDesc(DSFLDDesc* field) override;
  DSResult LoadDataPacket(SAFEARRAY* packet, uint32_t complete) override;
  DSResult ReadOptParam(uint32_t index, uint32_t field, char* name, uint32_t* type_word, uint32_t* length,
                        void** value) override;
  DSResult WriteOptParam(uint32_t field, const char* name, uint32_t type_word, uint32_t length,
                         const void* value) override;
  DSResult ReadDatasetProps(DSProps* props) override;
  DSResult ReadFieldDescs(DSFLDDesc* fields) override;
  DSResult ReadIndexDescs(DSIDXDesc* indexes) override;
  DSResult ExtractDelta(IDSBase** delta) override;
  DSResult SaveToPacket(SAFEARRAY** packet) override;
  DSResult CommitChanges() override;
  DSResult MarkFieldBlank(uint8_t* record, uint32_t record_no, uint32_t field, uint32_t value) override;
  DSResult AddIndex(const DSIDXDesc* index) override;
  DSResult DeleteIndex(const char* name) override;
  // A lookup can change the dataset, since handing out a pending constraint message empties it.
  // For that message, text needs room for up to kErrorTextBufferSize bytes, terminator included.
  DSResult LookupErrorText(uint32_t code, char* text) override;
  DSResult CompareFieldValues(uint32_t field_type, const void* a, const void* b, uint32_t units1,
                              uint32_t units2) override;
  DSResult QueryProperty(uint32_t property, void* value) override;
  DSResult AssignProperty(uint32_t property, uint32_t value) override;
  DSResult SetCalcCallback(void* context, DSCalcCallback callback) override;
  DSResult ReconcileErrors(SAFEARRAY* delta, SAFEARRAY* errors, void* context,
                           DSReconcileCallback callback) override;
  DSResult Reserved23() override;
  DSResult Reserved24() override;
  DSResult Reserved25() override;
  // Unlike the three reserved slots before it, this one reports kOk. None of the four pointers is
  // read, so null is accepted for each.
  DSResult Reserved26(void* a, void* b, void* c, void* d) override;
  DSResult ResetData() override;
  DSResult RevertToSavepoint(uint32_t savepoint) override;
  DSResult GetNestedDataset(uint32_t field, IDSBase** nested) override;
  DSResult LinkAsDetail(IDSBase* detail, uint32_t count, const uint32_t* master_fields,
                        const uint32_t* detail_fields, const char* field_name,
                        const char* link_field_name) override;
  DSResult RefreshFromPacket(SAFEARRAY* packet, uint32_t record_no) override;
  DSResult FreeBlobs(uint32_t blob_id) override;
  DSResult CloneDataset(uint32_t kind, uint32_t recursive, uint32_t copy_params, IDSBase** clone) override;
  DSResult ReconcileNestedErrors(IDSBase* work, SAFEARRAY* delta, SAFEARRAY* errors, void* context,
                                 DSReconcileNestedCallback callback) override;
  DSResult RemoveOptParam(uint32_t field, const char* name) override;

 private:
  // False, the starting value, selects the ANSI texts. A pending constraint message is copied as
  // stored, whichever way this is set.
  bool error_texts_utf8_ = false;   // property 26
  // Empty means that no message is waiting; kConstraintFailed then gets its general text.
  std::string constraint_message_;  // message of the constraint that failed last
};

}  // namespace tabulon::engine
