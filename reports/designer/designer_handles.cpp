// The sizing handles and the disabled marker: their size, cursor and
// colour.
#include "reports/designer/designer_handles.h"

#include <QPainter>

namespace tabulon::reports {
namespace {

constexpr int kHandleSize = 5;
constexpr int kMarkerPos = 5;

Qt::CursorShape HandleCursor(TRectLabType id) {
  switch (id) {
    case TRectLabType::rlTopLeft:
    case TRectLabType::rlBottomRight: return Qt::SizeFDiagCursor;
    case TRectLabType::rlTopRight:
    case TRectLabType::rlBottomLeft: return Qt::SizeBDiagCursor;
    case TRectLabType::rlTop:
    case TRectLabType::rlBottom: return Qt::SizeVerCursor;
    case TRectLabType::rlRight:
    case TRectLabType::rlLeft: return Qt::SizeHorCursor;
  }
  // Reached only when `id` holds none of the eight listed values.
  return Qt::ArrowCursor;
}

}  // namespace

// With the report as parent widget, the handle can straddle the element's edge without being
// clipped by it.
TRectLabel::TRectLabel(vcl::TCustomControl* element, QWidget* report, TRectLabType id, TRepoEdit* editor_of)
    : vcl::TCustomControl(element, QStringLiteral("TRectLabel")), ID(id), editor(editor_of), element_(element) {
  // Hiding on both sides of SetParent leaves the handle hidden whatever that call does, and an
  // explicitly hidden child does not appear when its parent is shown.
  hide();
  SetParent(report);
  SetBounds(0, 0, kHandleSize, kHandleSize);
  setCursor(HandleCursor(id));
  hide();
}

void TRectLabel::SetGrey(bool grey) {
  // Setting the same colour again costs no repaint.
  if (grey_ == grey) return;
  grey_ = grey;
  update();
}

void TRectLabel::Paint(QPainter& painter) {
  painter.fillRect(rect(), grey_ ? QColor(128, 128, 128) : QColor(Qt::black));
}

tEnabledLab::tEnabledLab(vcl::TComponent* owner, QWidget* element)
    : vcl::TCustomControl(owner, QStringLiteral("tEnabledLab")) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  SetParent(element);
  SetBounds(kMarkerPos, kMarkerPos, kHandleSize, kHandleSize);
  hide();
}

void tEnabledLab::Paint(QPainter& painter) { painter.fillRect(rect(), QColor(Qt::red)); }

tEnabledLab* EnabledMarkerOf(const QWidget* element) {
  if (element == nullptr) return nullptr;
  // Only direct children count: a band also holds elements with markers of their own, and a deeper
  // search could return one of those for the band.
  return element->findChild<tEnabledLab*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace tabulon::reports
