// TGridDataLink: the data link of a data grid. It keeps the grid's record
// window (BufferCount = the data rows in view) and passes every notice of
// the dataset on to its grid. Owned by its grid; GUI thread only.
#pragma once

#include "platform/db/data_link.h"

namespace tabulon::vcl {

class TDBGrid;

class TGridDataLink : public db::TDataLink {
 public:
  explicit TGridDataLink(TDBGrid* grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(db::TField* field) override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void UpdateData() override;

 private:
  TDBGrid* grid_;
};

}  // namespace tabulon::vcl
