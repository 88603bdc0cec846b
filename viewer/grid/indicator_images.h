// The data grid's indicator images: one list for the whole process with
// five small pictures, in this order: "ZKDBGARROW" (the current record),
// "ZKDBEDIT" (editing), "ZKDBINSERT" (inserting), "ZKDBMULTIDOT" (a
// selected record), "ZKDBMULTIARROW" (the current record while selected).
// They are drawn in black on white, white being transparent; a disabled
// grid draws them monochrome grey. The list is made on first use (GUI
// thread) and lives until exit; the returned reference stays valid.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <array>

#include "platform/db/db_types.h"

class QPainter;

namespace tabulon::viewer {

enum TIndicatorImage : int {
  kImageArrow = 0,
  kImageEdit = 1,
  kImageInsert = 2,
  kImageMultiDot = 3,
  kImageMultiArrow = 4,
};

class TIndicatorImages {
 public:
  static constexpr int kCount = 5;

  static const TIndicatorImages& Instance();

  // The size of every image (that of the first).
  [[nodiscard]] QSize ImageSize() const { return size_; }
  // The image with its transparent background, normal or disabled.
  [[nodiscard]] const QImage& Image(int index, bool enabled) const;
  // Draws image `index` with its top-left corner at `at`.
  void Draw(QPainter& canvas, QPoint at, int index, bool enabled) const;

 private:
  TIndicatorImages();
  QSize size_;
  std::array<QImage, kCount> normal_;
  std::array<QImage, kCount> disabled_;
};

// The image an indicator cell shows, or -1 for none: only on the active
// row or a selected one; browsing shows the arrow, or the dot (a selected
// row that is not active) or the arrow with the dot (selected and active);
// editing and inserting show their images; any other state the arrow.
[[nodiscard]] int IndicatorImageIndex(bool active, bool selected, db::TDataSetState state);

}  // namespace tabulon::viewer
