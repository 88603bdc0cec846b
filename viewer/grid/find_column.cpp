// Finding a grid column by the name of its field.
#include "viewer/grid/find_column.h"

#include "platform/dbctrls/grid_columns.h"

namespace tabulon::viewer {

vcl::TColumn* FindColumnByFieldName(vcl::TDBGrid& grid, const QString& field_name) {
  vcl::TDBGridColumns& columns = grid.Columns();
  for (int i = 0; i < columns.Count(); ++i) {
    if (columns[i]->FieldName().compare(field_name, Qt::CaseInsensitive) == 0) return columns[i];
  }
  return nullptr;
}

}  // namespace tabulon::viewer
