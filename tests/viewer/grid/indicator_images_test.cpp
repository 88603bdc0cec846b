// The indicator images: which image a row's indicator shows for each
// combination of active row, selection and dataset state, and the images
// themselves (one size, white transparent, grey when disabled).
#include "viewer/grid/indicator_images.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

using db::TDataSetState;

// Editing outranks selection: a selected row shows the edit image in dsEdit even when it is not
// the active one. A row that is neither active nor selected gets -1, meaning no image, whatever
// the two states tried here. An active row of an inactive dataset still shows the plain arrow.
TEST(IndicatorImages, TheRowStateChoosesTheImage) {
  const struct {
    bool active;
    bool selected;
    TDataSetState state;
    int expected;
  } cases[] = {
      {false, false, TDataSetState::dsBrowse, -1},
      {false, false, TDataSetState::dsEdit, -1},
      {true, false, TDataSetState::dsBrowse, kImageArrow},
      {true, true, TDataSetState::dsBrowse, kImageMultiArrow},
      {false, true, TDataSetState::dsBrowse, kImageMultiDot},
      {true, false, TDataSetState::dsEdit, kImageEdit},
      {true, true, TDataSetState::dsEdit, kImageEdit},
      {false, true, TDataSetState::dsEdit, kImageEdit},
      {true, false, TDataSetState::dsInsert, kImageInsert},
      {true, false, TDataSetState::dsInactive, kImageArrow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IndicatorImageIndex(c.active, c.selected, c.state), c.expected)
        << "active " << c.active << " selected " << c.selected << " state " << static_cast<int>(c.state);
  }
}

TEST(IndicatorImages, FiveDistinctImagesOfOneSizeWithWhiteTransparent) {
  const TIndicatorImages& images = TIndicatorImages::Instance();
  const QSize size = images.ImageSize();
  // An empty size would leave the pixel loops below with nothing to compare, so the test stops
  // here.
  ASSERT_FALSE(size.isEmpty());
  for (int i = 0; i < TIndicatorImages::kCount; ++i) {
    const QImage& normal = images.Image(i, true);
    const QImage& disabled = images.Image(i, false);
    EXPECT_EQ(normal.size(), size) << i;
    int opaque = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QRgb pixel = normal.pixel(x, y);
        const QRgb grey = disabled.pixel(x, y);
        // Alpha is compared before transparent pixels are skipped, so a pixel present in only one
        // of the two variants is caught.
        EXPECT_EQ(qAlpha(pixel), qAlpha(grey)) << "same shape, image " << i;
        // The colour under a fully transparent pixel is never seen, and the ink checks below would
        // wrongly judge it.
        if (qAlpha(pixel) == 0) continue;
        ++opaque;
        EXPECT_LT(qGray(pixel), 60) << "black ink, image " << i;
        EXPECT_GT(qGray(grey), 60) << "grey ink when disabled, image " << i;
        // The brightness check alone would let a light coloured ink pass, so the three channels
        // must also be equal.
        EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey)) << "monochrome, image " << i;
      }
    }
    EXPECT_GT(opaque, 2) << "image " << i << " shows something";
    // A background left opaque would push the count to the full area; ink may cover less than half
    // of it.
    EXPECT_LT(opaque, size.width() * size.height() / 2) << "image " << i << " keeps its white background clear";
    // Comparing with the earlier images only covers each pair once and never sets an image against
    // itself.
    for (int j = 0; j < i; ++j) EXPECT_NE(images.Image(j, true), normal) << j << " and " << i;
  }
}

}  // namespace
}  // namespace tabulon::viewer
