// Dataset links of the second engine.
#include "platform/frx/frx_data_sets.h"

#include "platform/db/data_set.h"

namespace tabulon::frx {

// Keeps a link's dataset pointer valid through free notifications: SetDataSet moves the
// registration from the old dataset to the new one, and Notification drops the pointer once the
// dataset is being removed.
TfrxDBDataset::TfrxDBDataset(vcl::TComponent* owner) : TfrxDataSet(owner) {}

// Unlinks first, so that the dataset holds no registration for a destroyed link.
TfrxDBDataset::~TfrxDBDataset() { SetDataSet(nullptr); }

void TfrxDBDataset::SetDataSet(db::TDataSet* data_set) {
  if (data_set_ == data_set) return;
  if (data_set_ != nullptr) data_set_->RemoveFreeNotification(this);
  data_set_ = data_set;
  if (data_set_ != nullptr) data_set_->FreeNotification(this);
}

void TfrxDBDataset::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TfrxDataSet::Notification(component, operation);
  if (operation == vcl::TOperation::opRemove && component == data_set_) data_set_ = nullptr;
}

}  // namespace tabulon::frx
