// The designer's mouse: what a press, a move and a release do on the
// report, its bands, elements and handles (selection, rubber band, move
// and size frames on a five-pixel step, placing a waiting element).
#include <QMenu>
#include <QMouseEvent>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "reports/designer/designer_frames.h"
#include "reports/designer/designer_handles.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {
namespace {

// Handles, markers and the overlay are children of the same widgets but fail this test, so they
// are not taken for something to select.
bool IsDesignItem(const QObject* object) {
  return qobject_cast<const report::TQRCustomBand*>(object) != nullptr ||
         qobject_cast<const report::TQRPrintable*>(object) != nullptr;
}

// The topmost shown band or element among `parent`'s children under `pos`
// (in `parent`'s pixels).
vcl::TCustomControl* TopmostAt(const QWidget* parent, QPoint pos, bool bands) {
  // Qt keeps children in stacking order with the last on top, so the walk goes backwards and the
  // first hit is the topmost.
  const QObjectList& children = parent->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* control = qobject_cast<vcl::TCustomControl*>(*it);
    if (control == nullptr || control->isHidden() || !IsDesignItem(control)) continue;
    if (control->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
    const bool band = qobject_cast<report::TQRCustomBand*>(control) != nullptr;
    // `bands` limits the search to bands; when it is false, bands and elements both match.
    if (bands && !band) continue;
    if (control->geometry().contains(pos)) return control;
  }
  return nullptr;
}

// The nearest multiple of five.
int Snap(int value) {
  // Integer division truncates towards zero, so negative values need their own branch to round
  // down. 12 becomes 14 / 5 = 2 and gives 10, 13 gives 15, and -3 becomes -((1 + 4) / 5) = -1 and
  // gives -5.
  const int shifted = value + 2;
  const int floor_div = shifted >= 0 ? shifted / 5 : -((-shifted + 4) / 5);
  return floor_div * 5;
}

}  // namespace

QPoint TRepoDesigner::ToReport(QWidget* sender, QPoint pos) const {
  report::TQuickRep* report = Report();
  // mapTo needs an ancestor, so a position from the report itself or from a widget outside it is
  // returned unchanged.
  if (report == nullptr || sender == nullptr || sender == report || !report->isAncestorOf(sender)) return pos;
  return sender->mapTo(report, pos);
}

vcl::TCustomControl* TRepoDesigner::ControlAtCursor(QWidget* sender, QPoint report_pos) const {
  // A handle stands for its element, even where it overlaps a neighbour.
  if (auto* handle = qobject_cast<TRectLabel*>(sender)) return handle->Element();
  report::TQuickRep* report = Report();
  if (report == nullptr) return nullptr;
  vcl::TCustomControl* band = TopmostAt(report, report_pos, true);
  // No band here, so an element placed directly on the report may still match.
  if (band == nullptr) return TopmostAt(report, report_pos, false);
  vcl::TCustomControl* element = TopmostAt(band, band->mapFrom(report, report_pos), false);
  return element != nullptr ? element : band;
}

void TRepoDesigner::ReportMouseDown(QWidget* sender, QMouseEvent* event) {
  report::TQuickRep* report = Report();
  if (report == nullptr) return;
  const QPoint pos = ToReport(sender, event->position().toPoint());
  OldX = pos.x();
  OldY = pos.y();
  vcl::TCustomControl* item = ControlAtCursor(sender, pos);
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;

  if (event->button() == Qt::RightButton) {
    // A right press also cancels placing: the waiting element is deleted and the cursor restored.
    if (editor_->FAppendObj != nullptr) {
      delete editor_->FAppendObj;
      editor_->FAppendObj = nullptr;
      SetScreenCursor(std::nullopt);
    }
    // A right press on a selected item keeps the whole selection for the popup menu opened on
    // release. On another item it replaces the selection, or with Shift extends it.
    if (!shift && (item == nullptr || !FSelectedList.Contains(item))) FSelectedList.Clear();
    if (item == nullptr) return;
    FSelectedList.Add(item);
    return;
  }
  if (event->button() != Qt::LeftButton) return;

  // 1. A rubber band.
  if (ctrl || item == nullptr || item == report) {
    // The old band's destructor signs off from the overlay, so it goes before the new one
    // registers.
    delete SelRegFrame;
    SelRegFrame = new TSelectedRegionFrame(editor_, Overlay());
    SelRegFrame->FirstX = SelRegFrame->LastX = pos.x();
    SelRegFrame->FirstY = SelRegFrame->LastY = pos.y();
    SelRegFrame->Paint();
    return;
  }

  // 2. A waiting element goes onto the band clicked.
  if (vcl::TCustomControl* waiting = editor_->FAppendObj) {
    auto* band = qobject_cast<report::TQRCustomBand*>(item);
    if (band != nullptr) {
      const QPoint at = band->mapFrom(report, pos);
      // The click is converted to the 100 percent scale: at zoom 150, x 90 becomes 60. A zoom of
      // zero or less counts as 100, which also avoids dividing by zero.
      const int zoom = report->Zoom() > 0 ? report->Zoom() : 100;
      if (auto* printable = qobject_cast<report::TQRPrintable*>(waiting)) printable->SetParentReport(report);
      waiting->SetParent(band);
      waiting->SetBounds(at.x() * 100 / zoom, at.y() * 100 / zoom, waiting->Width(), waiting->Height());
      waiting->show();
      // The band has the element now; a pointer left here would let the next right press delete
      // it.
      editor_->FAppendObj = nullptr;
      FSelectedList.Clear();
      FSelectedList.Add(waiting);
      if (shift) {
        CreateNewAPPENDOBJ(waiting->ClassName());
      } else {
        SetScreenCursor(std::nullopt);
      }
      // Hooks the new element, so its own mouse events reach the designer, and raises the handles
      // and the overlay again.
      SetEvents(nullptr);
      // Without Shift, the rest of the press treats the new element as the one clicked, so the
      // same drag can move it.
      item = waiting;
    } else {
      delete waiting;
      editor_->FAppendObj = nullptr;
      SetScreenCursor(std::nullopt);
    }
  }

  // 3. Shift toggles; a plain click selects; a handle of the only
  // selected element starts resizing.
  if (shift) {
    if (FSelectedList.Contains(item)) {
      FSelectedList.Remove(item);
      // Returning here keeps a press that deselects an item from starting a move.
      return;
    }
    FSelectedList.Add(item);
  } else if (!FSelectedList.Contains(item)) {
    FSelectedList.Clear();
    FSelectedList.Add(item);
  } else if (qobject_cast<TRectLabel*>(sender) != nullptr && FSelectedList.Count() == 1) {
    // Setting the style here keeps step 4 from choosing fsMove. With several elements selected, a
    // press on a handle does reach step 4 and moves them.
    SetFrameStyle(TFrameStyle::fsSize);
  }

  // 4. Moving.
  if (FSelectedList.Contains(item) && GetFrameStyle() == TFrameStyle::fsNone) SetFrameStyle(TFrameStyle::fsMove);
}

void TRepoDesigner::ReportMouseMove(QWidget* sender, QMouseEvent* event) {
  report::TQuickRep* report = Report();
  if (report == nullptr) return;
  const QPoint pos = ToReport(sender, event->position().toPoint());
  vcl::TCustomControl* under = ControlAtCursor(sender, pos);
  UpdateStatusBar(pos, under);

  if ((event->buttons() & Qt::LeftButton) == 0) {
    if (editor_->FAppendObj != nullptr) SetScreenCursor(under != nullptr ? Qt::CrossCursor : Qt::ForbiddenCursor);
    return;
  }
  if (SelRegFrame != nullptr) {
    SelRegFrame->Paint();
    SelRegFrame->LastX = pos.x();
    SelRegFrame->LastY = pos.y();
    SelRegFrame->Paint();
    return;
  }
  // A move event without movement must not snap: after a press at 12 it would otherwise shift the
  // frames by -2.
  if (pos.x() == OldX && pos.y() == OldY) return;
  // The first step brings the pointer onto the grid: pressed at 12 and moved to 18, Snap gives 20
  // and dx is 8. OldX is then 20, so later steps are multiples of five, and at 19 nothing happens.
  const int dx = Snap(pos.x()) - OldX;
  const int dy = Snap(pos.y()) - OldY;
  if (dx == 0 && dy == 0) return;

  const TFrameStyle style = GetFrameStyle();
  if (style == TFrameStyle::fsMove) {
    PaintFrames();
    for (vcl::TCustomControl* element : FSelectedList.List()) {
      if (TSelectedFrame* frame = overlay_->FrameOf(element)) frame->Move(-dx, -dy);
    }
    OldX += dx;
    OldY += dy;
    PaintFrames();
    return;
  }
  // Qt sends the moves of a drag to the widget that was pressed, so the sender stays the handle
  // even when the pointer leaves it.
  auto* handle = qobject_cast<TRectLabel*>(sender);
  if (style != TFrameStyle::fsSize || handle == nullptr || FSelectedList.Count() != 1) return;
  TSelectedFrame* frame = overlay_->FrameOf(FSelectedList.Items(0));
  if (frame == nullptr) return;
  PaintFrames();
  // Size counts outwards, so the left and top edges take negated distances: dragging rlLeft by dx
  // -10 calls Size(10, 0, 0, 0), which lowers Left and widens the frame.
  switch (handle->ID) {
    case TRectLabType::rlTopLeft: frame->Size(-dx, -dy, 0, 0); break;
    case TRectLabType::rlTop: frame->Size(0, -dy, 0, 0); break;
    case TRectLabType::rlTopRight: frame->Size(0, -dy, dx, 0); break;
    case TRectLabType::rlRight: frame->Size(0, 0, dx, 0); break;
    case TRectLabType::rlBottomRight: frame->Size(0, 0, dx, dy); break;
    case TRectLabType::rlBottom: frame->Size(0, 0, 0, dy); break;
    case TRectLabType::rlBottomLeft: frame->Size(-dx, 0, 0, dy); break;
    case TRectLabType::rlLeft: frame->Size(-dx, 0, 0, 0); break;
  }
  PaintFrames();
  OldX += dx;
  OldY += dy;
}

void TRepoDesigner::ReportMouseUp(QWidget* sender, QMouseEvent* event) {
  if (Report() == nullptr) return;
  if (event->button() == Qt::RightButton) {
    // ApplyFrames is not called here, so a right release ends a drag without applying it.
    SetFrameStyle(TFrameStyle::fsNone);
    if (editor_->ThPopupMenu != nullptr) {
      const QPoint global =
          sender != nullptr ? sender->mapToGlobal(event->position().toPoint()) : event->globalPosition().toPoint();
      // popup returns at once, so RefreshPanel below runs while the menu is still open.
      editor_->ThPopupMenu->popup(global);
    }
  } else if (event->button() == Qt::LeftButton) {
    if (SelRegFrame != nullptr) {
      SelRegFrame->Paint();
      // The band still exists while the selection is made; the pointer is cleared afterwards, or
      // the next drag would be taken for a rubber band.
      SelectCOmponents();
      delete SelRegFrame;
      SelRegFrame = nullptr;
    } else {
      // The frames hold the result of the drag, so they are applied before the style returns to
      // fsNone. A click without movement passes here too.
      ApplyFrames();
      SetFrameStyle(TFrameStyle::fsNone);
    }
  }
  RefreshPanel();
}

}  // namespace tabulon::reports
