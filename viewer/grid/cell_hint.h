// The data grid's cell hints: the test whether a cell's text needs a hint,
// and TzkCellHint, the hint window of one grid with its one-shot hide
// timers. The last cell considered for a hint is one pair for all grids of
// the process, so moving within a cell never shows a second hint for it.
// Ownership: the hint window and the timers are Qt children of the grid.
// GUI thread only.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/grids/grid_types.h"
#include "platform/rtl/alignment.h"

class QWidget;

namespace tabulon::vcl {
class THintWindow;
}

namespace tabulon::viewer {

// Whether `text` in a cell of `cell_size` needs a hint: it is wider than
// the cell less 5 pixels or "Hg" is taller than the cell, and, in a cell at
// least two lines high, the text word-wrapped in the cell (less 2 pixels at
// the left and top, 3 at the right) does not fit within the cell less 2
// pixels at the right and bottom. Empty text needs none.
bool CellTextNeedsHint(const QFont& font, const QString& text, QSize cell_size, vcl::TAlignment alignment);

class TzkCellHint {
 public:
  explicit TzkCellHint(QWidget* grid);

  vcl::THintWindow* Window() const { return window_; }
  // Shows `text` in `font` with its top-left corner on the cell's top-left
  // corner (screen pixels), at most twice the cell width wide (at least
  // 500); a one-shot timer of `interval` ms hides whatever hint is up.
  void Show(const QRect& screen_cell, const QString& text, const QFont& font, int interval);
  void Hide();

  // The last cell considered for a hint, shared by all grids.
  static vcl::TGridCoord LastCell();
  static void SetLastCell(vcl::TGridCoord cell);

 private:
  QWidget* grid_;
  vcl::THintWindow* window_;
};

}  // namespace tabulon::viewer
