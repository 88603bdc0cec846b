// The geometry of the preview's page thumbnails.
#include "reports/preview/thumbnail_geometry.h"

#include <algorithm>
#include <cmath>

namespace tabulon::reports {

// Derives a thumbnail's size and margins from the grid width and paper, and separately decides
// what a cell shows and where its picture goes. Lower limits of 1 on sizes and 0 on margins keep
// narrow grids and zero paper sizes from giving empty or negative results.
TThumbGeometry ThumbGeometry(int grid_width, const TThumbPaper& paper, int text_height) {
  TThumbGeometry g;
  const int cell_width = grid_width - 4;
  g.DrawWidth = std::max(1, static_cast<int>(std::lround(cell_width - 10.0)));
  const bool portrait = paper.Orientation == report::TPrinterOrientation::poPortrait;
  const double width = std::max(1.0, paper.WidthMM);
  const double length = std::max(1.0, paper.LengthMM);
  const double ratio = portrait ? length / width : width / length;
  // Grid width 94 gives a drawing 80 wide; portrait 210 x 297 makes 113, less a text height of 13
  // leaves 100.
  g.DrawHeight = std::max(1, static_cast<int>(std::lround(g.DrawWidth * ratio)) - text_height);
  g.LeftMargin = std::max(0, (cell_width - g.DrawWidth) / 2);
  g.TopMargin = 0;
  return g;
}

TThumbContent ThumbContent(int grid_width) {
  if (grid_width <= 5) return TThumbContent::kNothing;
  if (grid_width <= 50) return TThumbContent::kNumber;
  return TThumbContent::kPicture;
}

QRect ThumbPictureRect(const QRect& cell, const TThumbGeometry& geometry) {
  return QRect(QPoint(cell.left() + geometry.LeftMargin, cell.top() + 5), QPoint(cell.right() - 20, cell.bottom() - 2));
}

}  // namespace tabulon::reports
