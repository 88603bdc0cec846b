// Cell hints: the fit test, the hint window and its timers.
#include "viewer/grid/cell_hint.h"

#include <QFontMetrics>
#include <QTimer>

#include <algorithm>

#include "platform/vcl/canvas_text.h"
#include "platform/vcl/hint_window.h"
#include "services/gui/cell_drawing.h"

namespace tabulon::viewer {
namespace {

// Tests with font metrics whether a cell's text is cut off, and shows the full text in a hint
// window placed over the cell. CellTextNeedsHint measures on one line first and then, if the cell
// has room for two, wrapped. TzkCellHint::Show sizes and activates the window and starts a timer
// that ends in Hide. The last cell kept here is changed through SetLastCell and plays no part in
// the fit test or in Show.
vcl::TGridCoord g_last_cell;

// The smallest hint width limit, and how many cell widths it may take.
constexpr int kMinHintWidth = 500;
constexpr int kCellWidthsPerHint = 2;

}  // namespace

bool CellTextNeedsHint(const QFont& font, const QString& text, QSize cell_size, vcl::TAlignment alignment) {
  if (text.isEmpty()) return false;
  const int width = QFontMetrics(font).horizontalAdvance(text);
  QRect hg(0, 0, 1000, 0);
  const int line_height = vcl::CalcCanvasText(font, hg, QStringLiteral("Hg"), vcl::DT_CALCRECT | vcl::DT_SINGLELINE);
  if (width <= cell_size.width() - 5 && line_height <= cell_size.height()) return false;
  // With a line height of 16, a cell 40 high gets the wrap test (40 >= 32), while one 30 high
  // needs a hint at once.
  if (cell_size.height() >= 2 * line_height) {
    const QRect wrapped = services::CalcTextRect(font, text, cell_size.width() - 5, alignment).translated(2, 2);
    if (wrapped.x() + wrapped.width() <= cell_size.width() - 2 &&
        wrapped.y() + wrapped.height() <= cell_size.height() - 2) {
      return false;
    }
  }
  return true;
}

TzkCellHint::TzkCellHint(QWidget* grid) : grid_(grid), window_(new vcl::THintWindow(grid)) {}

void TzkCellHint::Show(const QRect& screen_cell, const QString& text, const QFont& font, int interval) {
  window_->setFont(font);
  // A cell 200 wide gives max(400, 500) = 500, one 300 wide gives 600.
  const int max_width = std::max(kCellWidthsPerHint * screen_cell.width(), kMinHintWidth);
  const QRect rect = window_->CalcHintRect(max_width, text).translated(screen_cell.topLeft());
  window_->ActivateHint(rect, text);
  auto* timer = new QTimer(grid_);
  timer->setSingleShot(true);
  // The grid is the connection's context as well as the timer's parent, so a destroyed grid ends
  // the callback. Deletion is deferred because the timer is still emitting its signal.
  QObject::connect(timer, &QTimer::timeout, grid_, [this, timer] {
    Hide();
    timer->deleteLater();
  });
  timer->start(interval);
}

void TzkCellHint::Hide() { window_->ReleaseHandle(); }

vcl::TGridCoord TzkCellHint::LastCell() { return g_last_cell; }

void TzkCellHint::SetLastCell(vcl::TGridCoord cell) { g_last_cell = cell; }

}  // namespace tabulon::viewer
