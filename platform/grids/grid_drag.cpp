// Mouse sizing, column moving and fixed-cell clicks of a grid.
#include "platform/grids/grid_drag.h"

#include <algorithm>
#include <cstdlib>

namespace tabulon::vcl {
namespace {

// Pixels on each side of a line where a press starts sizing.
constexpr int kSizingTolerance = 2;

int SizedCol(const TGridAxis& cols, const TGridAxis& rows, TGridOptions options, const TGridDrag::TColumnTest& can_size,
             QPoint pos) {
  if (!(options & goColSizing) || pos.y() >= rows.FixedExtent()) return -1;
  const int col = cols.BoundaryAt(pos.x(), kSizingTolerance);
  // The owner's test is asked only about a column whose edge was hit, so it never sees -1.
  return col >= 0 && can_size(col) ? col : -1;
}

int SizedRow(const TGridAxis& cols, const TGridAxis& rows, TGridOptions options, QPoint pos) {
  if (!(options & goRowSizing) || pos.x() >= cols.FixedExtent()) return -1;
  return rows.BoundaryAt(pos.y(), kSizingTolerance);
}

TGridCoord CellAt(const TGridAxis& cols, const TGridAxis& rows, QPoint pos) {
  const int col = cols.ItemAt(pos.x());
  const int row = rows.ItemAt(pos.y());
  // Both coordinates are set or neither is, so callers need to test only X.
  if (col < 0 || row < 0) return {};
  return {col, row};
}

}  // namespace

TGridDrag::TPress TGridDrag::Press(const TGridAxis& cols, const TGridAxis& rows, TGridOptions options,
                                   const TColumnTest& can_size, QPoint pos) {
  Reset();
  // Sizing is tried before the cell, because the pixels around a line also belong to a cell and
  // would otherwise hold or click it.
  if (const int col = SizedCol(cols, rows, options, can_size, pos); col >= 0) {
    state_ = TGridState::gsColSizing;
    index_ = col;
    pos_ = pos.x();
    return TPress::kSizing;
  }
  if (const int row = SizedRow(cols, rows, options, pos); row >= 0) {
    state_ = TGridState::gsRowSizing;
    index_ = row;
    pos_ = pos.y();
    return TPress::kSizing;
  }
  const TGridCoord cell = CellAt(cols, rows, pos);
  if (cell.X < 0) return TPress::kNothing;
  // With one fixed row, one fixed column and goRowMoving, a press on column 0, row 3 is held,
  // while column 2, row 3 is a plain click. Cells of the fixed rows are held whatever the options.
  if (cell.Y >= rows.Fixed() && !((options & goRowMoving) && cell.X < cols.Fixed())) return TPress::kCellClick;
  // The state stays gsNormal while a cell is merely held; Move changes it once the drag is long
  // enough.
  held_ = cell;
  press_ = pos;
  return TPress::kHolding;
}

bool TGridDrag::Move(const TGridAxis& rows, TGridOptions options, const TColumnTest& can_move, QPoint pos,
                     int start_distance) {
  // Once sizing or moving has begun, only the position is followed; options and distance are not
  // tested again.
  switch (state_) {
    case TGridState::gsColSizing:
    case TGridState::gsColMoving: pos_ = pos.x(); return true;
    case TGridState::gsRowSizing:
    case TGridState::gsRowMoving: pos_ = pos.y(); return true;
    default: break;
  }
  if (held_.X < 0) return false;
  if (held_.Y >= rows.Fixed()) {
    // A fixed column's cell of a scrolling row: row moving.
    if (!(options & goRowMoving) || std::abs(pos.y() - press_.y()) < start_distance) return false;
    state_ = TGridState::gsRowMoving;
    index_ = held_.Y;
    pos_ = pos.y();
    return true;
  }
  if (!(options & goColMoving) || !can_move(held_.X)) return false;
  // The distance is measured from the press, not from the last move, so a slow drag adds up.
  if (std::abs(pos.x() - press_.x()) < start_distance) return false;
  state_ = TGridState::gsColMoving;
  index_ = held_.X;
  pos_ = pos.x();
  return true;
}

TGridDrag::TEnd TGridDrag::Release(const TGridAxis& cols, const TGridAxis& rows, const TColumnTest& can_move,
                                   QPoint pos) const {
  TEnd end;
  switch (state_) {
    case TGridState::gsColSizing:
      // A column no longer in view has a start of -1, which would give a wrong size, so the press
      // ends in nothing.
      if (cols.Start(index_) < 0) break;
      // With a start of 72, a release at 130 gives 58 and one at 60 gives 1. A size of 0 would
      // hide the column.
      end = {TEnd::Kind::kSizeCol, index_, std::max(1, pos.x() - cols.Start(index_)), {}};
      break;
    case TGridState::gsRowSizing:
      if (rows.Start(index_) < 0) break;
      end = {TEnd::Kind::kSizeRow, index_, std::max(1, pos.y() - rows.Start(index_)), {}};
      break;
    case TGridState::gsColMoving: {
      const int target = cols.ItemAt(pos.x());
      if (target >= 0 && target != index_ && can_move(target)) end = {TEnd::Kind::kMoveCol, index_, target, {}};
      break;
    }
    case TGridState::gsRowMoving: {
      const int target = rows.ItemAt(pos.y());
      // The fixed count is never negative, so this also rules out the -1 of a release outside the
      // rows.
      if (target >= rows.Fixed() && target != index_) end = {TEnd::Kind::kMoveRow, index_, target, {}};
      break;
    }
    default:
      // A held cell whose drag never began still counts as clicked, but only if the release is on
      // that same cell.
      if (held_.X >= 0 && CellAt(cols, rows, pos) == held_) end = {TEnd::Kind::kFixedClick, -1, 0, held_};
      break;
  }
  return end;
}

void TGridDrag::Reset() {
  state_ = TGridState::gsNormal;
  index_ = -1;
  held_ = {};
}

Qt::CursorShape TGridDrag::HoverShape(const TGridAxis& cols, const TGridAxis& rows, TGridOptions options,
                                      const TColumnTest& can_size, QPoint pos) {
  // Same tests in the same order as Press, so the cursor matches what a press here would start.
  if (SizedCol(cols, rows, options, can_size, pos) >= 0) return Qt::SplitHCursor;
  if (SizedRow(cols, rows, options, pos) >= 0) return Qt::SplitVCursor;
  return Qt::ArrowCursor;
}

}  // namespace tabulon::vcl
