// The data grid's key rules.
#include "viewer/grid/zk_key_rules.h"

#include <Qt>

namespace tabulon::viewer {

// Tests the key rules in a fixed order where the first match wins: the insert guard, then Delete,
// then the frozen-column rules, which need at least one frozen column.
TzkKeyAction DecideKey(const TzkKeyContext& c) {
  if (!c.can_insert) {
    if (c.key == Qt::Key_Insert) return TzkKeyAction::kSwallow;
    if (c.key == Qt::Key_Down && !c.ctrl && c.at_end) return TzkKeyAction::kSwallow;
  }
  if (c.key == Qt::Key_Delete && (c.ctrl || !c.editing_cell)) {
    return c.can_delete_record ? TzkKeyAction::kDeleteRecords : TzkKeyAction::kSwallow;
  }
  if (c.frozen_cols <= 0) return TzkKeyAction::kPass;
  if (!c.ctrl) {
    if (c.key == Qt::Key_Home && c.data_cols > 1 && !c.row_select) return TzkKeyAction::kJumpToLeftColumn;
    // With left_col 3, Left is swallowed at column 3 but passes at column 4.
    if (c.key == Qt::Key_Left && !c.row_select && c.current_col <= c.left_col) return TzkKeyAction::kSwallow;
  } else if (c.key == Qt::Key_Left) {
    return TzkKeyAction::kJumpToLeftColumn;
  }
  return TzkKeyAction::kPass;
}

}  // namespace tabulon::viewer
