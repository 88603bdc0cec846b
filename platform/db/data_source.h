// TDataSource: the connector between one dataset and any number of data
// links (grids, labels). It passes the dataset's notices to its links.
// Ownership: neither the dataset nor the links are owned; each side
// detaches itself when destroyed (a destroyed dataset leaves the source
// without one, its links then see an inactive dataset). GUI thread only.
#pragma once

#include <vector>

#include "platform/db/data_set.h"

namespace tabulon::db {

class TDataLink;

class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataset = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  // Attaches to another dataset (or none); the links see the change. In a
  // swap of one dataset for another they see the old one go first.
  void SetDataSet(TDataSet* dataset);
  // The dataset's state; dsInactive without a dataset.
  TDataSetState State() const { return dataset_ ? dataset_->State() : TDataSetState::dsInactive; }

 private:
  friend class TDataSet;
  friend class TDataLink;
  void NotifyLinks(TDataEvent event, intptr_t info);

  TDataSet* dataset_ = nullptr;
  std::vector<TDataLink*> links_;
};

}  // namespace tabulon::db
