// The report's datasets as the second engine sees them: components with a
// user name (the name report expressions use), linking a dataset of the
// program or answering rows from handlers.
// Ownership: owned by their owner (a data module); a link forgets its
// dataset when that dataset is destroyed. GUI thread only.
#pragma once

#include <QString>

#include <functional>

#include "platform/rtl/component.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::frx {

class TfrxDataSet : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  // The name report expressions and data bands use ("frDS").
  QString UserName;
  // The program's dataset behind this one; null for a user dataset.
  [[nodiscard]] virtual db::TDataSet* LinkedDataSet() const { return nullptr; }
};

// A link to a dataset of the program.
class TfrxDBDataset : public TfrxDataSet {
 public:
  explicit TfrxDBDataset(vcl::TComponent* owner);
  ~TfrxDBDataset() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TfrxDBDataset"); }

  [[nodiscard]] db::TDataSet* DataSet() const { return data_set_; }
  void SetDataSet(db::TDataSet* data_set);
  [[nodiscard]] db::TDataSet* LinkedDataSet() const override { return data_set_; }

  // False: the run leaves the dataset open when it ends.
  bool CloseDataSource = false;
  // False: BCD values stay BCD.
  bool BCDToCurrency = false;

 protected:
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 private:
  db::TDataSet* data_set_ = nullptr;
};

// A dataset answered by handlers: the run asks whether there is a row.
class TfrxUserDataSet : public TfrxDataSet {
 public:
  using TfrxDataSet::TfrxDataSet;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TfrxUserDataSet"); }
  // Rows printed by a data band on this dataset; 0 without handlers.
  int RangeEndCount = 0;
};

}  // namespace tabulon::frx
