// Field definitions.
#include "platform/db/field_defs.h"

#include "platform/db/data_set.h"

namespace tabulon::db {

// Builds and searches the list of field definitions: Add sets the faRequired bit along with
// Required, IndexOf returns the first match, and Update leaves the reload to the dataset that owns
// the list.
TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
  TFieldDef def;
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  if (required) def.Attributes |= faRequired;
  items_.push_back(def);
  return items_.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TFieldDefs::Update() { dataset_->UpdateFieldDefs(); }

}  // namespace tabulon::db
