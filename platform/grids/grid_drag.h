// TGridDrag: what the left mouse button does in a grid, worked out from the
// grid's axes without a window. A press on the line after a column, within
// the fixed rows, sizes that column (goColSizing); on the line after a
// row, within the fixed columns, sizes that row (goRowSizing); on a cell of
// the fixed rows it holds that cell: dragged sideways far enough with
// goColMoving it moves that column, released on it it is a click. With
// goRowMoving a press on a fixed column's cell below the fixed rows holds
// it the same way: dragged up or down far enough it moves that row. Any
// other press is a click on its cell. A plain value; one thread at a time.
#pragma once

#include <QPoint>

#include <functional>

#include "platform/grids/grid_axis.h"
#include "platform/grids/grid_types.h"

namespace tabulon::vcl {

class TGridDrag {
 public:
  // Whether a grid column may be sized (or moved) by mouse.
  using TColumnTest = std::function<bool(int col)>;

  enum class TPress { kNothing, kSizing, kHolding, kCellClick };
  // The end of a press.
  struct TEnd {
    enum class Kind { kNothing, kSizeCol, kSizeRow, kMoveCol, kMoveRow, kFixedClick } kind = Kind::kNothing;
    int index = -1;   // the column or row sized or moved
    int value = 0;    // the new size, the place moved to
    TGridCoord cell;  // the fixed cell clicked
  };

  TGridState State() const { return state_; }
  // The column or row being sized or moved, and the mouse position along
  // its axis (for the mark the grid paints).
  int Index() const { return index_; }
  int Pos() const { return pos_; }
  // The cell of the fixed rows held down; -1 coordinates for none.
  TGridCoord Held() const { return held_; }

  TPress Press(const TGridAxis& cols, const TGridAxis& rows, TGridOptions options, const TColumnTest& can_size,
               QPoint pos);
  // Follows the mouse with the button down; true when the view changes.
  bool Move(const TGridAxis& rows, TGridOptions options, const TColumnTest& can_move, QPoint pos, int start_distance);
  // What releasing the button at `pos` ends in. The state stays until
  // Reset, so that the grid's notifications still see it.
  TEnd Release(const TGridAxis& cols, const TGridAxis& rows, const TColumnTest& can_move, QPoint pos) const;
  void Reset();

  // The cursor over `pos` while no button is down: a sizing edge or none.
  static Qt::CursorShape HoverShape(const TGridAxis& cols, const TGridAxis& rows, TGridOptions options,
                                    const TColumnTest& can_size, QPoint pos);

 private:
  TGridState state_ = TGridState::gsNormal;
  int index_ = -1;
  int pos_ = 0;
  QPoint press_;
  TGridCoord held_;
};

}  // namespace tabulon::vcl
