// TzkColumn and TzkDBGridColumns: the column and column-collection classes
// of TzkDBGrid. They add nothing to the platform grid's; they exist so that
// the grid's columns (and the columns that its layout saver creates) are of
// the grid's own classes. Ownership as in platform/vcl/grid_columns.h.
#pragma once

#include <memory>

#include "platform/dbctrls/grid_columns.h"

namespace tabulon::viewer {

class TzkColumn : public vcl::TColumn {
 public:
  using vcl::TColumn::TColumn;
};

class TzkDBGridColumns : public vcl::TDBGridColumns {
 public:
  using vcl::TDBGridColumns::TDBGridColumns;

 protected:
  std::unique_ptr<vcl::TColumn> NewColumn() override { return std::make_unique<TzkColumn>(this); }
};

}  // namespace tabulon::viewer
