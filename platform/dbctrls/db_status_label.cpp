// The record-number status label.
#include "platform/dbctrls/db_status_label.h"

#include "platform/db/data_set.h"

namespace tabulon::dbctrls {

QString RecordNumberCaption(const db::TDataSet* dataset) {
  if (dataset == nullptr || !dataset->Active()) return {};
  const int count = dataset->RecordCount();
  const int number = dataset->RecNo();
  // A record number of zero or less counts as no current record: with 12 records, number 0 gives
  // "( 12 )" and number 3 gives "3:12".
  if (number <= 0) return QStringLiteral("( %1 )").arg(count);
  return QStringLiteral("%1:%2").arg(number).arg(count);
}

TDBStatusLabel::TDBStatusLabel(QWidget* parent) : QLabel(parent), link_(*this) {}

void TDBStatusLabel::SetDataSource(db::TDataSource* source) {
  link_.SetDataSource(source);
  // Sets the text even if the link sends no notice for the new source.
  Refresh();
}

void TDBStatusLabel::Refresh() { setText(RecordNumberCaption(link_.DataSet())); }

}  // namespace tabulon::dbctrls
