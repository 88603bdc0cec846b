// The indicator images, drawn once in code: black shapes on white with
// white made transparent, and a grey copy of each for a disabled grid.
#include "viewer/grid/indicator_images.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "platform/vcl/colors.h"

namespace tabulon::viewer {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 11;

void Arrow(QPainter& p, int x) {
  const QPoint points[3] = {{x, 1}, {x + 4, 5}, {x, 9}};
  p.drawPolygon(points, 3);
}

// Draws picture `index` in black on a white image.
QImage Picture(int index) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  switch (index) {
    case kImageArrow: Arrow(p, 2); break;
    case kImageEdit:  // an I-beam
      p.drawLine(3, 1, 3, 9);
      p.drawLine(1, 1, 5, 1);
      p.drawLine(1, 9, 5, 9);
      break;
    case kImageInsert:  // an asterisk
      p.drawLine(3, 2, 3, 8);
      p.drawLine(0, 5, 6, 5);
      p.drawLine(1, 3, 5, 7);
      p.drawLine(1, 7, 5, 3);
      break;
    case kImageMultiDot: p.drawRect(2, 4, 2, 2); break;
    case kImageMultiArrow:
      p.drawRect(0, 4, 1, 1);
      Arrow(p, 3);
      break;
    default: break;
  }
  return image;
}

// White becomes transparent; the other pixels keep their colour, or take
// `ink` when given (the monochrome disabled form).
QImage WithTransparentWhite(const QImage& picture, const QColor* ink) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) {
        line[x] = qRgba(0, 0, 0, 0);
      } else if (ink != nullptr) {
        line[x] = ink->rgba();
      }
    }
  }
  return out;
}

}  // namespace

TIndicatorImages::TIndicatorImages() {
  const QColor grey = vcl::ColorToQColor(vcl::clGrayText);
  for (int i = 0; i < kCount; ++i) {
    const QImage picture = Picture(i);
    if (i == 0) size_ = picture.size();
    normal_[static_cast<size_t>(i)] = WithTransparentWhite(picture, nullptr);
    disabled_[static_cast<size_t>(i)] = WithTransparentWhite(picture, &grey);
  }
}

const TIndicatorImages& TIndicatorImages::Instance() {
  static const TIndicatorImages images;
  return images;
}

const QImage& TIndicatorImages::Image(int index, bool enabled) const {
  const auto& list = enabled ? normal_ : disabled_;
  return list[static_cast<size_t>(std::clamp(index, 0, kCount - 1))];
}

void TIndicatorImages::Draw(QPainter& canvas, QPoint at, int index, bool enabled) const {
  if (index < 0 || index >= kCount) return;
  canvas.drawImage(at, Image(index, enabled));
}

int IndicatorImageIndex(bool active, bool selected, db::TDataSetState state) {
  if (!active && !selected) return -1;
  switch (state) {
    case db::TDataSetState::dsEdit: return kImageEdit;
    case db::TDataSetState::dsInsert: return kImageInsert;
    case db::TDataSetState::dsBrowse:
      if (!selected) return kImageArrow;
      return active ? kImageMultiArrow : kImageMultiDot;
    default: return kImageArrow;
  }
}

}  // namespace tabulon::viewer
