// TThumbGrid: the preview window's thumbnail column.
#include "reports/preview/thumb_grid.h"

namespace tabulon::reports {

// Sets up a one-column, row-selecting grid without fixed cells and passes the base's drawing,
// selection and resize events on to the window's callbacks. Each callback is tested before the
// call, because an empty std::function throws when called.
TThumbGrid::TThumbGrid(QWidget* parent) : vcl::TCustomGrid(parent) {
  SetFixedCols(0);
  SetFixedRows(0);
  SetColCount(1);
  SetRowCount(1);
  SetDefaultColWidth(90);
  SetGridOptions(vcl::goRowSelect);
}

void TThumbGrid::DrawCell(QPainter& canvas, int /*col*/, int row, const QRect& rect, vcl::TGridDrawState /*state*/) {
  if (OnDrawCell) OnDrawCell(canvas, row, rect);
}

bool TThumbGrid::SelectCell(int col, int row) {
  // The base may refuse the cell, in which case the window is not told.
  if (!vcl::TCustomGrid::SelectCell(col, row)) return false;
  if (OnSelectRow) OnSelectRow(row);
  return true;
}

void TThumbGrid::Resize() {
  vcl::TCustomGrid::Resize();
  if (OnResized) OnResized();
}

}  // namespace tabulon::reports
