// The title-click sort cycle.
#include "viewer/app/title_sort.h"

#include <QStringList>

#include "platform/db/client_data_set.h"

namespace tabulon::viewer {
namespace {

// Whether an index orders by exactly `field` in the wanted direction: only
// such an index may be selected for the name, never another one that
// happens to carry it (the default order, the change view, an index of the
// file on other fields).
bool OrdersBy(const db::TIndexDef& index, const QString& field, bool descending) {
  if (index.Fields.compare(field, Qt::CaseInsensitive) != 0) return false;
  const bool listed = index.DescFields.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(field, Qt::CaseInsensitive);
  return (listed || (index.Options & db::ixDescending) != 0) == descending;
}

}  // namespace

void TitleSort::Clear() {
  sorted_field_.clear();
  sorted_dir_ = false;
}

void TitleSort::Click(db::TClientDataSet& cds, const QString& field_name) {
  if (!cds.Active()) return;
  if (sorted_field_.isEmpty() || sorted_field_ != field_name) {
    sorted_field_ = field_name;
    sorted_dir_ = true;
  } else if (sorted_dir_) {
    sorted_dir_ = false;
  } else {
    sorted_field_.clear();
    sorted_dir_ = true;
  }
  if (sorted_field_.isEmpty() || cds.FindField(sorted_field_) == nullptr) {
    cds.SetIndexName(QString());
    return;
  }
  cds.IndexDefs().Update();
  const bool descending = !sorted_dir_;
  const QString name = descending ? sorted_field_ + QStringLiteral("_desc") : sorted_field_;
  const int found = cds.IndexDefs().IndexOf(name);
  if (found < 0 || !OrdersBy(cds.IndexDefs()[found], sorted_field_, descending)) {
    if (descending) {
      cds.AddIndex(name, sorted_field_, db::ixDescending, sorted_field_, QString(), 0);
    } else {
      cds.AddIndex(name, sorted_field_, 0, QString(), QString(), 0);
    }
  }
  cds.SetIndexName(name);
}

}  // namespace tabulon::viewer
