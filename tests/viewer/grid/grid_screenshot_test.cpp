// A screenshot of the data grid with titles and rows, saved as PNG under
// the build folder for inspection; the test checks that captions, cell
// text, the indicator mark and the grid lines were painted where they
// belong.
#include <QDir>
#include <QImage>

#include "platform/vcl/colors.h"
#include "tests/support/grid/grid_rig.h"
#include "viewer/grid/zk_db_grid.h"

#include <gtest/gtest.h>

#include "tests/support/qt/screenshots.h"

#include <iostream>

namespace tabulon::viewer {
namespace {

// Pixels of `area` whose colour differs from the area's top-left pixel (the
// cell's background): what was drawn on the cell.
int DrawnPixels(const QImage& image, const QRect& area) {
  const QRect r = area.intersected(image.rect());
  const QRgb background = image.pixel(r.topLeft());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) != background;
  }
  return n;
}

TEST(GridScreenshot, TitlesRowsIndicatorAndLines) {
  testing::GridRig<TzkDBGrid> rig(40, QSize(720, 320));
  TzkDBGrid& grid = rig.grid;
  grid.SetDrawingStyle(vcl::TGridDrawingStyle::gdsClassic);  // the style whose lines take ColorLine
  grid.SetColorLine(vcl::clSilver);
  grid.Columns()[1]->Title().SetCaption("Наименование");
  rig.Key(Qt::Key_Down);
  const QImage image = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = testing::ScreenshotPath("data_grid.png");
  ASSERT_TRUE(image.save(path, "PNG"));
  std::cout << "screenshot: " << path.toStdString() << "\n";

  const qreal ratio = image.devicePixelRatio();
  const auto scaled = [ratio](const QRect& r) { return QRect((r.topLeft() * ratio), r.size() * ratio); };
  EXPECT_GT(DrawnPixels(image, scaled(grid.CellRect(2, 0))), 20) << "the caption \"Наименование\"";
  EXPECT_GT(DrawnPixels(image, scaled(grid.CellRect(2, 3))), 10) << "\"Name 3\"";
  EXPECT_GT(DrawnPixels(image, scaled(grid.CellRect(0, grid.Row()))), 5) << "the current-record mark";
  EXPECT_EQ(image.copy(scaled(grid.CellRect(0, grid.Row() + 1))), image.copy(scaled(grid.CellRect(0, grid.Row() + 2))))
      << "no mark on other rows: their indicator cells look alike";
  const QRect cell = grid.CellRect(2, 3);
  const QPoint line = QPoint(cell.x() + cell.width(), cell.center().y()) * ratio;
  EXPECT_EQ(image.pixelColor(line), vcl::ColorToQColor(vcl::clSilver)) << "a column line in ColorLine";
}

}  // namespace
}  // namespace tabulon::viewer
