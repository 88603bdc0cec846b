// The data source: fan-out of a dataset's notices to its links.
#include "platform/db/data_source.h"

#include <algorithm>

#include "platform/db/data_link.h"

namespace tabulon::db {

TDataSource::TDataSource(TDataSet* dataset) { SetDataSet(dataset); }

TDataSource::~TDataSource() {
  if (dataset_) dataset_->RemoveDataSource(this);
  dataset_ = nullptr;
  while (!links_.empty()) links_.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  // Swapping datasets: the links first see the source without one, so a
  // link showing an open dataset lets it go even when the new one is open
  // too (a grid drops the old fields' columns).
  if (dataset_ != nullptr && dataset != nullptr) SetDataSet(nullptr);
  if (dataset_) dataset_->RemoveDataSource(this);
  dataset_ = dataset;
  if (dataset_) dataset_->AddDataSource(this);
  NotifyLinks(TDataEvent::deUpdateState, 0);
}

void TDataSource::NotifyLinks(TDataEvent event, intptr_t info) {
  const std::vector<TDataLink*> links = links_;  // a notice may detach a link
  for (TDataLink* link : links) {
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, info);
  }
}

}  // namespace tabulon::db
