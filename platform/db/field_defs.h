// TFieldDef and TFieldDefs: the descriptions of a dataset's fields (name,
// type, size, precision, attributes), filled from the record layout when
// the dataset opens, or by the caller before a dataset is created. The
// dataset owns its TFieldDefs; references to items stay valid until the
// list changes (Add, Clear, Update, Open). GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "tabulon/engine/type_words.h"
#include "platform/db/db_types.h"

namespace tabulon::db {

class TDataSet;

// Attribute bits: the engine's iFldAttr bits.
inline constexpr uint32_t faHiddenCol = engine::kAttrHidden;
inline constexpr uint32_t faReadonly = engine::kAttrReadOnly;
inline constexpr uint32_t faRequired = engine::kAttrRequired;
inline constexpr uint32_t faLink = engine::kAttrLinkField;

struct TFieldDef {
  QString Name;
  TFieldType DataType = TFieldType::ftUnknown;
  // Characters of a string, bytes of a bytes field, the scale of a BCD
  // field, children of an ADT; 0 when the type has no size.
  int Size = 0;
  int Precision = 0;  // digits of a BCD field
  bool Required = false;
  uint32_t Attributes = 0;
  int FieldNo = 0;  // 1-based engine field number; 0 for a def made by the caller
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* dataset) : dataset_(dataset) {}
  TFieldDefs(const TFieldDefs&) = delete;
  TFieldDefs& operator=(const TFieldDefs&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  const TFieldDef& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
  TFieldDef& operator[](int index) { return items_.at(static_cast<size_t>(index)); }
  std::vector<TFieldDef>::const_iterator begin() const { return items_.begin(); }
  std::vector<TFieldDef>::const_iterator end() const { return items_.end(); }

  TFieldDef& Add(const QString& name, TFieldType type, int size = 0, bool required = false);
  void Add(const TFieldDef& def) { items_.push_back(def); }
  void Clear() { items_.clear(); }
  // Position of the def of that name (letter case ignored), -1 when none.
  int IndexOf(const QString& name) const;
  // Reloads the list from the dataset's records.
  void Update();

 private:
  TDataSet* dataset_;
  std::vector<TFieldDef> items_;
};

}  // namespace tabulon::db
