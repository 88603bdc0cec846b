// TThumbGrid: the preview window's column of page thumbnails, a drawn grid
// on the project's grid base with one row per page. It asks its window to
// draw the cells and tells it which row the user selected.
// Ownership: a child of its window, which outlives it. GUI thread only.
#pragma once

#include <functional>

#include "platform/grids/custom_grid.h"

namespace tabulon::reports {

class TThumbGrid : public vcl::TCustomGrid {
 public:
  explicit TThumbGrid(QWidget* parent = nullptr);

  std::function<void(QPainter& canvas, int row, const QRect& rect)> OnDrawCell;
  std::function<void(int row)> OnSelectRow;
  std::function<void()> OnResized;

 protected:
  void DrawCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  void Resize() override;
};

}  // namespace tabulon::reports
