// TDBStatusLabel: a label that shows where a dataset stands: "%d:%d" (the
// current record number and the record count) while it is open, "( %d )"
// (the count alone) when it has no current record, nothing while closed.
// It follows the dataset through a data link of its own.
//
// Ownership: the label does not own its data source. GUI thread only.
#pragma once

#include <QLabel>

#include "platform/db/data_link.h"

namespace tabulon::dbctrls {

// The caption for a dataset (null or closed: empty).
QString RecordNumberCaption(const db::TDataSet* dataset);

class TDBStatusLabel : public QLabel {
 public:
  explicit TDBStatusLabel(QWidget* parent = nullptr);

  db::TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(db::TDataSource* source);
  // Shows the caption for the dataset as it is now.
  void Refresh();

 private:
  class Link : public db::TDataLink {
   public:
    explicit Link(TDBStatusLabel& label) : label_(label) {}

   protected:
    void ActiveChanged() override { label_.Refresh(); }
    void DataSetChanged() override { label_.Refresh(); }
    void DataSetScrolled(int) override { label_.Refresh(); }
    void EditingChanged() override { label_.Refresh(); }

   private:
    TDBStatusLabel& label_;
  };

  Link link_;
};

}  // namespace tabulon::dbctrls
