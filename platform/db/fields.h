// TFields: the field objects of a dataset in field order. The collection
// owns its fields; the dataset adds and removes them (default fields at
// Open and Close, persistent ones through TDataSet::AddField). Pointers stay
// valid while the field is in the collection. GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace tabulon::db {

class TField;

class TFields {
 public:
  TFields();
  ~TFields();
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(list_.size()); }
  // The field at `index` (0-based); nullptr outside the list.
  TField* operator[](int index) const;
  // The field of that name, without regard to letter case; nullptr when none.
  TField* FindField(const QString& name) const;
  // Position of the field in the list, -1 when it is not in it.
  int IndexOf(const TField* field) const;

  std::vector<TField*>::const_iterator begin() const { return list_.begin(); }
  std::vector<TField*>::const_iterator end() const { return list_.end(); }

 private:
  friend class TDataSet;
  TField& Add(std::unique_ptr<TField> field);
  // Destroys the fields the dataset made itself (its default fields).
  void RemoveDefaultFields();
  void Clear();

  std::vector<std::unique_ptr<TField>> owned_;
  std::vector<TField*> list_;  // the same fields, in order
};

}  // namespace tabulon::db
