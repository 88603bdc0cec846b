// The frames' state changes and the overlay that paints them: a move frame
// is a grey two-pixel rectangle, other frames and the rubber band a dotted
// focus rectangle.
#include "reports/designer/designer_frames.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "platform/vcl/control.h"

namespace tabulon::reports {
namespace {

// The area a frame's outline covers, with a pixel to spare for the pen.
QRect OutlineArea(int left, int top, int right, int bottom) {
  // Sorting the corners keeps the area valid when a frame is sized past its opposite edge or the
  // rubber band is dragged up or left: x values 50 and 10 still give 8 to 52.
  return QRect(QPoint(std::min(left, right) - 2, std::min(top, bottom) - 2),
               QPoint(std::max(left, right) + 2, std::max(top, bottom) + 2));
}

void DrawFocusRect(QPainter& painter, const QRect& rect) {
  QPen pen(QColor(0, 0, 0));
  pen.setStyle(Qt::DotLine);
  pen.setWidth(1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A stroked rectangle comes out one pixel wider and higher than its QRect, so the shrink keeps
  // the outline inside `rect`.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

}  // namespace

TSelectedFrame::TSelectedFrame(vcl::TCustomControl* element, TDesignerOverlay* overlay, TFrameStyle style)
    : vcl::TComponent(element), FrameStyle(style), element_(element), overlay_(overlay) {
  // AddFrame files the frame under Element(), so `element_` has to be set before this call.
  // Without an overlay the frame only keeps its coordinates.
  if (overlay_ != nullptr) overlay_->AddFrame(this);
}

TSelectedFrame::~TSelectedFrame() {
  if (overlay_ == nullptr) return;
  // The repaint is only scheduled here. By the time it runs, the frame has left the overlay's map
  // and is no longer painted.
  if (drawn_) overlay_->Changed(OutlineArea(Left, Top, Right, Bottom));
  overlay_->RemoveFrame(this);
}

void TSelectedFrame::RESET(int ALeft, int ATop, int AWidth, int AHeight) {
  Left = ALeft;
  Top = ATop;
  Right = ALeft + AWidth;
  Bottom = ATop + AHeight;
}

// Distances count to the left and up, so a drag 10 pixels to the right is Move(-10, 0) and takes
// Left from 20 to 30.
void TSelectedFrame::Move(int ALeft, int AUp) {
  Left -= ALeft;
  Right -= ALeft;
  Top -= AUp;
  Bottom -= AUp;
}

// Each argument pushes its own edge outwards and a negative one pulls it in. Edges may cross, as
// no minimum size is kept.
void TSelectedFrame::Size(int ALeft, int AUp, int ARight, int ADown) {
  Left -= ALeft;
  Top -= AUp;
  Right += ARight;
  Bottom += ADown;
}

void TSelectedFrame::Paint() {
  drawn_ = !drawn_;
  // The area comes from the current coordinates, so code that changes them calls Paint before and
  // after: first to clear the old place, then to show the new one.
  if (overlay_ != nullptr) overlay_->Changed(OutlineArea(Left, Top, Right, Bottom));
}

TSelectedRegionFrame::TSelectedRegionFrame(vcl::TComponent* owner, TDesignerOverlay* overlay)
    : vcl::TComponent(owner), overlay_(overlay) {
  if (overlay_ != nullptr) overlay_->SetRegion(this);
}

TSelectedRegionFrame::~TSelectedRegionFrame() {
  // When another rubber band has registered since, the overlay's pointer belongs to that one and
  // must stay.
  if (overlay_ == nullptr || overlay_->Region() != this) return;
  if (drawn_) overlay_->Changed(OutlineArea(FirstX, FirstY, LastX, LastY));
  overlay_->SetRegion(nullptr);
}

QRect TSelectedRegionFrame::BoundsRect() const {
  return QRect(QPoint(std::min(FirstX, LastX), std::min(FirstY, LastY)),
               QPoint(std::max(FirstX, LastX), std::max(FirstY, LastY)));
}

void TSelectedRegionFrame::Paint() {
  drawn_ = !drawn_;
  if (overlay_ != nullptr) overlay_->Changed(OutlineArea(FirstX, FirstY, LastX, LastY));
}

TDesignerOverlay::TDesignerOverlay(QWidget* report) : QWidget(report) {
  setObjectName(QStringLiteral("DesignerOverlay"));
  // The overlay lies above the whole report and would otherwise take the presses meant for bands
  // and elements.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(report->rect());
  // A child widget does not follow its parent's size by itself; eventFilter copies each resize of
  // the report.
  report->installEventFilter(this);
  raise();
  show();
}

TSelectedFrame* TDesignerOverlay::FrameOf(const vcl::TCustomControl* element) const {
  const auto it = frames_.find(element);
  return it == frames_.end() ? nullptr : it->second;
}

void TDesignerOverlay::AddFrame(TSelectedFrame* frame) { frames_[frame->Element()] = frame; }

void TDesignerOverlay::RemoveFrame(TSelectedFrame* frame) {
  const auto it = frames_.find(frame->Element());
  // A newer frame may have taken over this element's entry, and that one must not be removed with
  // the old.
  if (it != frames_.end() && it->second == frame) frames_.erase(it);
}

void TDesignerOverlay::Changed(const QRect& area) {
  // Only the outline changes: the strips along its four edges are enough.
  QRegion strips;
  // QRect's bottom and right are inclusive, hence 3 for a strip of 4: an area from 8 to 52 gets
  // strips 8 to 11 and 49 to 52.
  strips += QRect(area.left(), area.top(), area.width(), 4);
  strips += QRect(area.left(), area.bottom() - 3, area.width(), 4);
  strips += QRect(area.left(), area.top(), 4, area.height());
  strips += QRect(area.right() - 3, area.top(), 4, area.height());
  update(strips);
}

bool TDesignerOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return false;
}

void TDesignerOverlay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  QPen move_pen(QColor(128, 128, 128));
  move_pen.setWidth(2);
  for (const auto& [element, frame] : frames_) {
    if (!frame->Drawn()) continue;
    if (!OutlineArea(frame->Left, frame->Top, frame->Right, frame->Bottom).intersects(dirty)) continue;
    if (frame->FrameStyle == TFrameStyle::fsMove) {
      painter.setPen(move_pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRect(QPoint(frame->Left + 1, frame->Top + 1), QPoint(frame->Right, frame->Bottom)));
    } else {
      // Right and Bottom lie one past the last pixel: Left 10 and width 40 give Right 50, while
      // the columns painted are 10 to 49.
      DrawFocusRect(painter, QRect(QPoint(frame->Left, frame->Top), QPoint(frame->Right - 1, frame->Bottom - 1)));
    }
  }
  if (region_ != nullptr && region_->Drawn()) DrawFocusRect(painter, region_->BoundsRect());
}

}  // namespace tabulon::reports
