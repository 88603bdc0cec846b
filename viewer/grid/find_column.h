// Finding a grid column by the name of its field.
#pragma once

#include <QString>

#include "platform/dbctrls/db_grid.h"

namespace tabulon::viewer {

// The first column of `grid` whose field name equals `field_name` without
// regard to letter case; null when none. Valid while the column lives.
[[nodiscard]] vcl::TColumn* FindColumnByFieldName(vcl::TDBGrid& grid, const QString& field_name);

}  // namespace tabulon::viewer
