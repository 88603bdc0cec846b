// The designer's selection: handles made and placed as elements enter the
// selection, the frame states (none, move, size) and their painting,
// frames given back to the elements, and the rubber band's selection.
#include <QGuiApplication>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/form.h"
#include "reports/designer/designer_frames.h"
#include "reports/designer/designer_handles.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {
namespace {

constexpr int kHandleHalf = 2;
// Above this many selected elements handles are shown under a mouse grab.
constexpr int kQuietShowCount = 16;

// The element's rectangle in the report widget's pixels.
QRect ReportRect(const QWidget* element, const QWidget* report) {
  const QPoint origin = element == report ? QPoint(0, 0) : element->mapTo(report, QPoint(0, 0));
  return QRect(origin, element->size());
}

bool IsCorner(TRectLabType id) {
  return id == TRectLabType::rlTopLeft || id == TRectLabType::rlTopRight || id == TRectLabType::rlBottomRight ||
         id == TRectLabType::rlBottomLeft;
}

// The handle's top left for an element at (x, y) of size w x h; halves
// are rounded down.
QPoint HandlePos(TRectLabType id, const QRect& r) {
  const int x = r.left();
  const int y = r.top();
  const int w = r.width();
  const int h = r.height();
  switch (id) {
    case TRectLabType::rlTopLeft: return {x - kHandleHalf, y - kHandleHalf};
    case TRectLabType::rlTop: return {x + w / 2 - kHandleHalf, y - kHandleHalf};
    case TRectLabType::rlTopRight: return {x + w - kHandleHalf, y - kHandleHalf};
    case TRectLabType::rlRight: return {x + w - kHandleHalf, y + h / 2 - kHandleHalf};
    case TRectLabType::rlBottomRight: return {x + w - kHandleHalf, y + h - kHandleHalf};
    case TRectLabType::rlBottom: return {x + w / 2 - kHandleHalf, y + h - kHandleHalf};
    case TRectLabType::rlBottomLeft: return {x - kHandleHalf, y + h - kHandleHalf};
    case TRectLabType::rlLeft: return {x - kHandleHalf, y + h / 2 - kHandleHalf};
  }
  return {x, y};
}

int Unzoom(int value, int zoom) {
  if (zoom == 100 || zoom <= 0) return value;
  return static_cast<int>(std::lround(static_cast<double>(value) * 100.0 / zoom));
}

}  // namespace

TDesignerOverlay* TRepoDesigner::Overlay() {
  report::TQuickRep* report = Report();
  if (report == nullptr) return nullptr;
  if (overlay_ == nullptr || overlay_->parentWidget() != report) overlay_ = new TDesignerOverlay(report);
  return overlay_;
}

std::array<TRectLabel*, 8> TRepoDesigner::HandlesOf(const vcl::TCustomControl* element) const {
  std::array<TRectLabel*, 8> out{};
  const auto it = handles_.find(element);
  if (it == handles_.end()) return out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<TRectLabel*>(it->second[i].data());
  return out;
}

void TRepoDesigner::BeginSelectionBatch() { ++batch_; }

void TRepoDesigner::EndSelectionBatch() {
  if (batch_ > 0 && --batch_ == 0) {
    SetRectCoord();
    RefreshPanel();
  }
}

void TRepoDesigner::RefreshPanel() {
  if (batch_ > 0) return;
  if (TQREditPanelForm* panel = Panel()) panel->SetEditorButtons();
}

void TRepoDesigner::SelectionAdded(vcl::TCustomControl* control) {
  if (Report() == nullptr || control == nullptr) return;
  Hook(nullptr);
  // The handles are made as they are first shown (PlaceHandles): with many
  // elements selected only the corners ever show.
  handles_[control];
  // A freed element leaves the selection; its handles went with it.
  QObject::connect(control, &QObject::destroyed, hook_.data(), [this, control] {
    handles_.erase(control);
    FSelectedList.Remove(control);
  });
  if (batch_ > 0) return;
  // The second element turns the first one's handles grey and to corners.
  if (FSelectedList.Count() == 2) {
    SetRectCoord();
  } else {
    PlaceHandles(control);
  }
  RefreshPanel();
}

void TRepoDesigner::SelectionRemoved(vcl::TCustomControl* control) {
  const auto it = handles_.find(control);
  if (it != handles_.end()) {
    for (auto& handle : it->second) delete handle.data();
    handles_.erase(it);
  }
  if (hook_ != nullptr) QObject::disconnect(control, &QObject::destroyed, hook_.data(), nullptr);
  if (overlay_ != nullptr) {
    if (TSelectedFrame* frame = overlay_->FrameOf(control)) delete frame;
  }
  if (batch_ > 0) return;
  if (FSelectedList.Count() == 1) SetRectCoord();
  RefreshPanel();
}

void TRepoDesigner::PlaceHandles(const vcl::TCustomControl* element) {
  report::TQuickRep* report = Report();
  const auto it = handles_.find(element);
  if (report == nullptr || it == handles_.end()) return;
  auto* owner = const_cast<vcl::TCustomControl*>(element);
  const bool several = FSelectedList.Count() > 1;
  const bool framed = overlay_ != nullptr && overlay_->FrameOf(element) != nullptr;
  const QRect r = ReportRect(element, report);
  for (size_t i = 0; i < it->second.size(); ++i) {
    const auto id = static_cast<TRectLabType>(i);
    const bool shown = !framed && (!several || IsCorner(id));
    auto* handle = static_cast<TRectLabel*>(it->second[i].data());
    if (handle == nullptr) {
      if (!shown) continue;
      handle = new TRectLabel(owner, report, id, editor_);
      Hook(handle);
      it->second[i] = handle;
    }
    const QPoint pos = HandlePos(id, r);
    handle->SetBounds(pos.x(), pos.y(), 5, 5);
    handle->SetGrey(several);
    // A new handle is on top of the report's children already; SetEvents
    // raises them again when bands come later.
    handle->setVisible(shown);
  }
}

void TRepoDesigner::SetRectCoord() {
  report::TQuickRep* report = Report();
  // Showing a handle makes Qt look for the widget under the cursor among
  // the report's children, which are thousands with a large selection. A
  // short grab of the mouse lets it skip that search (the enter and leave
  // events it would send go to no one while someone holds the grab).
  const bool grab = report != nullptr && report->isVisible() && FSelectedList.Count() > kQuietShowCount &&
                    QWidget::mouseGrabber() == nullptr;
  if (grab) report->grabMouse();
  for (vcl::TCustomControl* element : FSelectedList.List()) PlaceHandles(element);
  if (grab) report->releaseMouse();
}

void TRepoDesigner::PaintFrames() {
  if (overlay_ == nullptr) return;
  for (vcl::TCustomControl* element : FSelectedList.List()) {
    if (TSelectedFrame* frame = overlay_->FrameOf(element)) frame->Paint();
  }
}

void TRepoDesigner::SetFrameStyle(TFrameStyle style) {
  report::TQuickRep* report = Report();
  if (report == nullptr) return;
  TDesignerOverlay* overlay = Overlay();
  PaintFrames();
  for (vcl::TCustomControl* element : FSelectedList.List()) {
    if (style == TFrameStyle::fsNone) {
      delete overlay->FrameOf(element);
      continue;
    }
    for (const auto& handle : handles_[element]) {
      if (handle != nullptr) handle->hide();
    }
    if (overlay->FrameOf(element) == nullptr) {
      auto* frame = new TSelectedFrame(element, overlay, style);
      const QRect r = ReportRect(element, report);
      frame->RESET(r.left(), r.top(), r.width(), r.height());
    }
  }
  if (style == TFrameStyle::fsNone) SetRectCoord();
  PaintFrames();
  if (style == TFrameStyle::fsMove) {
    SetScreenCursor(Qt::SizeAllCursor);
  } else if (style == TFrameStyle::fsNone) {
    SetScreenCursor(std::nullopt);
  }
}

TFrameStyle TRepoDesigner::GetFrameStyle() const {
  if (overlay_ == nullptr) return TFrameStyle::fsNone;
  for (vcl::TCustomControl* element : FSelectedList.List()) {
    if (const TSelectedFrame* frame = overlay_->FrameOf(element)) return frame->FrameStyle;
  }
  return TFrameStyle::fsNone;
}

void TRepoDesigner::ApplyFrames() {
  report::TQuickRep* report = Report();
  if (report == nullptr || overlay_ == nullptr) return;
  const int zoom = report->Zoom();
  PaintFrames();
  for (vcl::TCustomControl* element : FSelectedList.List()) {
    const TSelectedFrame* frame = overlay_->FrameOf(element);
    if (frame == nullptr) continue;
    QPoint origin(0, 0);
    QWidget* parent = element->parentWidget();
    if (parent != nullptr && parent != report && report->isAncestorOf(parent)) origin = parent->mapTo(report, origin);
    element->SetBounds(Unzoom(frame->Left - origin.x(), zoom), Unzoom(frame->Top - origin.y(), zoom),
                       Unzoom(frame->Right - frame->Left, zoom), Unzoom(frame->Bottom - frame->Top, zoom));
  }
  PaintFrames();
}

void TRepoDesigner::SelectCOmponents() {
  report::TQuickRep* report = Report();
  if (report == nullptr || SelRegFrame == nullptr) return;
  const QRect band = SelRegFrame->BoundsRect();
  vcl::TComponent* owner = report->Owner();
  if (dynamic_cast<vcl::TForm*>(owner) == nullptr) owner = report;
  BeginSelectionBatch();
  FSelectedList.Clear();
  for (int i = 0; owner != nullptr && i < owner->ComponentCount(); ++i) {
    auto* element = dynamic_cast<report::TQRPrintable*>(owner->Components(i));
    if (element == nullptr || !report->isAncestorOf(element) || !element->isVisibleTo(report)) continue;
    // Both rectangles in the report's own pixels; touching edges overlap.
    const QRect r = ReportRect(element, report);
    const bool overlaps = r.left() <= band.right() && r.left() + r.width() >= band.left() && r.top() <= band.bottom() &&
                          r.top() + r.height() >= band.top();
    if (overlaps) FSelectedList.Add(element);
  }
  SetFrameStyle(TFrameStyle::fsNone);
  EndSelectionBatch();
}

void TRepoDesigner::SetScreenCursor(std::optional<Qt::CursorShape> shape) {
  if (!shape) {
    if (screen_cursor_set_) QGuiApplication::restoreOverrideCursor();
    screen_cursor_set_ = false;
    return;
  }
  if (screen_cursor_set_) {
    QGuiApplication::changeOverrideCursor(QCursor(*shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(*shape));
    screen_cursor_set_ = true;
  }
}

}  // namespace tabulon::reports
