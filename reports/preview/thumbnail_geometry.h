// The geometry of the preview's page thumbnails: the drawing's size in a
// grid cell, the row height and the margins that centre the drawing, and
// what a cell shows at a given grid width. Pure functions.
#pragma once

#include <QRect>

#include "platform/report/qr_types.h"

namespace tabulon::reports {

struct TThumbGeometry {
  int DrawWidth = 1;
  int DrawHeight = 1;  // also the row height
  int LeftMargin = 0;
  int TopMargin = 0;
};

struct TThumbPaper {
  double WidthMM = 210;   // portrait width
  double LengthMM = 297;  // portrait length
  report::TPrinterOrientation Orientation = report::TPrinterOrientation::poPortrait;
};

// `grid_width` the grid's width, `text_height` the height of "P" in the
// grid's font.
[[nodiscard]] TThumbGeometry ThumbGeometry(int grid_width, const TThumbPaper& paper, int text_height);

// What a cell shows: nothing up to 5 pixels of grid width, the page number
// up to 50, the page's picture above.
enum class TThumbContent : uint8_t { kNothing, kNumber, kPicture };
[[nodiscard]] TThumbContent ThumbContent(int grid_width);

// Where the page's picture is stretched within cell `cell`.
[[nodiscard]] QRect ThumbPictureRect(const QRect& cell, const TThumbGeometry& geometry);

}  // namespace tabulon::reports
