// TIndexDef and TIndexDefs: the indexes of a dataset (name, key fields,
// options, descending and case-insensitive fields, grouping level) as the
// dataset reports them on Update. The dataset owns its TIndexDefs;
// references to items stay valid until the list changes. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "tabulon/engine/ds_types.h"

namespace tabulon::db {

class TDataSet;

enum TIndexOption : uint32_t {
  ixPrimary = 0x01,
  ixUnique = 0x02,
  ixDescending = 0x04,
  ixCaseInsensitive = 0x08,
  ixExpression = 0x10,
  ixNonMaintained = 0x20,
};
using TIndexOptions = uint32_t;  // TIndexOption bits

struct TIndexDef {
  QString Name;
  QString Fields;  // key field names separated by ";"
  TIndexOptions Options = 0;
  QString DescFields;     // the descending key fields, separated by ";"
  QString CaseInsFields;  // the case-insensitive key fields, separated by ";"
  int GroupingLevel = 0;
};

class TIndexDefs {
 public:
  explicit TIndexDefs(TDataSet* dataset) : dataset_(dataset) {}
  TIndexDefs(const TIndexDefs&) = delete;
  TIndexDefs& operator=(const TIndexDefs&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  const TIndexDef& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
  std::vector<TIndexDef>::const_iterator begin() const { return items_.begin(); }
  std::vector<TIndexDef>::const_iterator end() const { return items_.end(); }

  TIndexDef& Add(const QString& name, const QString& fields, TIndexOptions options);
  void Clear() { items_.clear(); }
  // Position of the index of that name (letter case ignored), -1 when none.
  int IndexOf(const QString& name) const;
  // Reloads the list from the dataset.
  void Update();
  // Replaces the list by the engine's index descriptors; key field numbers
  // name the flattened `fields`. ixUnique for a unique index, ixPrimary and
  // ixUnique for a primary key; ixDescending (ixCaseInsensitive) when every
  // key field is descending (case-insensitive), and those fields listed in
  // DescFields (CaseInsFields) in any case.
  void Assign(const std::vector<DSIDXDesc>& indexes, const std::vector<DSFLDDesc>& fields);

 private:
  TDataSet* dataset_;
  std::vector<TIndexDef> items_;
};

}  // namespace tabulon::db
