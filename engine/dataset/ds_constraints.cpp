// DSBASE: the record and field constraints and the default values: adding
// them from parameters, compiling them again when the layout changes, and
// the checks of edits and cursors.
#include <new>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {

ExpressionSchema DSBASE::ConstraintSchema() const {
  ExpressionSchema schema;
  schema.fields = fields_;
  schema.lcid = lcid_;
  schema.code_page = code_page_;
  schema.blobs = &blob_reader_;
  return schema;
}

uint32_t DSBASE::AddConstraint(const uint8_t* block, size_t length, uint32_t kind) {
  if (!constraints_) {
    try {
      constraints_ = std::make_unique<ConstraintList>();
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }
  uint32_t id = 0;
  if (const uint32_t rc = constraints_->AddCompiled(block, length, kind, ConstraintSchema(), &id); rc != kOk) return rc;
  MarkRequiredFields();
  return kOk;
}

void DSBASE::MarkRequiredFields() {
  for (const ConstraintList::Item& item : constraints_->items())
    if (item.required && item.field != 0) fields_[item.field - 1].iFldAttr |= kAttrRequired;
}

void DSBASE::RemoveFieldConstraints(uint32_t field_number) {
  if (constraints_) constraints_->RemoveField(field_number);
}

void DSBASE::RecompileConstraints() {
  if (!constraints_ || constraints_->empty()) return;
  // An item that does not compile for the new layout is dropped; its
  // parameter, when it has one, stays stored.
  DropResult(constraints_->Recompile(ConstraintSchema()), "the list keeps only the items that compiled");
  MarkRequiredFields();
}

uint32_t DSBASE::CheckRecordConstraints(const uint8_t* record) {
  if (!checks_constraints() || constraints_->CheckRecord(record)) return kOk;
  constraint_message_ = constraints_->message();
  return kConstraintFailed;
}

uint8_t* DSBASE::ConstraintScratch() {
  if (!constraints_) return nullptr;
  return constraints_->scratch(record_size_);
}

uint32_t DSBASE::CheckFieldConstraint(const uint8_t* record, uint32_t field_number) {
  if (!checks_constraints() || constraints_->CheckField(record, field_number)) return kOk;
  constraint_message_ = constraints_->message();
  return kConstraintFailed;
}

uint32_t DSBASE::ApplyDefaults(uint8_t* record, DefaultTarget& target) {
  if (!has_defaults()) return kOk;
  return constraints_->ApplyDefaults(record, target);
}

}  // namespace tabulon::engine
