// The field list of a dataset.
#include "platform/db/fields.h"

#include <algorithm>

#include "platform/db/field.h"

namespace tabulon::db {

// Keeps the fields in two vectors that must change together: owned_ holds the objects, and list_
// holds raw pointers to them in field order. Lookups and iteration use list_ alone, and a failed
// lookup gives nullptr or -1.
TFields::TFields() = default;
TFields::~TFields() = default;

TField* TFields::operator[](int index) const {
  return index >= 0 && index < Count() ? list_[static_cast<size_t>(index)] : nullptr;
}

TField* TFields::FindField(const QString& name) const {
  for (TField* f : list_) {
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
  }
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  const auto it = std::find(list_.begin(), list_.end(), field);
  return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

TField& TFields::Add(std::unique_ptr<TField> field) {
  TField* raw = field.get();
  owned_.push_back(std::move(field));
  list_.push_back(raw);
  return *raw;
}

void TFields::RemoveDefaultFields() {
  // The predicate dereferences the fields, so list_ is filtered while owned_ still keeps them
  // alive.
  std::erase_if(list_, [](TField* f) { return f->IsDefaultField(); });
  std::erase_if(owned_, [](const std::unique_ptr<TField>& f) { return f->IsDefaultField(); });
}

void TFields::Clear() {
  list_.clear();
  owned_.clear();
}

}  // namespace tabulon::db
