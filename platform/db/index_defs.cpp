// Index definitions and their conversion from engine index descriptors.
#include "platform/db/index_defs.h"

#include <QStringList>

#include <algorithm>

#include "platform/db/data_set.h"
#include "platform/db/field_type_map.h"

namespace tabulon::db {

// Builds and searches a dataset's index list. Update hands over to the dataset, while Assign
// converts engine descriptors, replacing the whole list. Add appends without looking for an equal
// name, and IndexOf returns the first match.
TIndexDef& TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options) {
  TIndexDef def;
  def.Name = name;
  def.Fields = fields;
  def.Options = options;
  items_.push_back(def);
  return items_.back();
}

int TIndexDefs::IndexOf(const QString& name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TIndexDefs::Update() { dataset_->UpdateIndexDefs(); }

void TIndexDefs::Assign(const std::vector<DSIDXDesc>& indexes, const std::vector<DSFLDDesc>& fields) {
  items_.clear();
  for (const DSIDXDesc& desc : indexes) {
    TIndexDef def;
    def.Name = EngineName(desc.szName, sizeof desc.szName);
    QStringList keys;
    QStringList descending;
    QStringList case_insensitive;
    // The count bounds the reads from the descriptor's per-key arrays, so it is clamped to
    // kMaxIndexFields.
    const int count = std::clamp(desc.iFields, 0, kMaxIndexFields);
    for (int k = 0; k < count; ++k) {
      // Key field numbers start at 1, so 3 names fields[2]. A number outside the list adds an
      // empty name, which keeps the later keys in their positions.
      const int no = desc.iKeyFields[k];
      const QString name = no >= 1 && no <= static_cast<int>(fields.size())
                               ? EngineName(fields[static_cast<size_t>(no - 1)].szName, sizeof fields[0].szName)
                               : QString();
      keys << name;
      if (desc.bDescending[k] != 0) descending << name;
      if (desc.bCaseInsensitive[k] != 0) case_insensitive << name;
    }
    def.Fields = keys.join(u';');
    def.DescFields = descending.join(u';');
    def.CaseInsFields = case_insensitive.join(u';');
    if (desc.bUnique == 1) def.Options |= ixUnique;
    if (desc.bUnique == 2) def.Options |= ixPrimary | ixUnique;
    // Without the count test an index with no key fields would pass as descending, since 0 equals
    // 0.
    if (count > 0 && descending.size() == count) def.Options |= ixDescending;
    if (count > 0 && case_insensitive.size() == count) def.Options |= ixCaseInsensitive;
    items_.push_back(def);
  }
}

}  // namespace tabulon::db
