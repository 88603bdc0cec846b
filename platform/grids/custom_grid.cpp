// The grid base: geometry, painting of the cells in view, keyboard and
// mouse handling, scroll bars and the in-place editor.
#include "platform/grids/custom_grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "platform/grids/inplace_edit.h"
#include "platform/vcl/color_shades.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"

namespace tabulon::vcl {

// Draws a scrollable grid of cells and handles its current cell, dragging, wheel, keys and
// in-place editor. Sizes and scroll positions live in two axes, one for columns and one for rows,
// and changes to them pass through GeometryChanged, which brings the current cell, scroll bars,
// editor and picture back in line. Keyboard and mouse moves end in FocusCell, which asks
// SelectCell before SetCurrent and then scrolls the cell into view. Qt events run their handlers
// through RunGuarded, and painting has its own error path. The scroll bars follow the axes and
// hold no position of their own.
TCustomGrid::TCustomGrid(QWidget* parent)
    : QAbstractScrollArea(parent),
      options_(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine),
      gradient_start_(clWhite),
      gradient_end_(GetShadowColor(RGB(0xF0, 0xF0, 0xF0), -25)) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves must arrive without a button held, for the hot cell and the cursor shape over borders.
  viewport()->setMouseTracking(true);
  // Paint fills the whole viewport itself, so Qt need not fill it first.
  viewport()->setAutoFillBackground(false);
  cols_.SetCount(5, default_col_width_);
  rows_.SetCount(5, default_row_height_);
  tab_stops_.assign(5, true);
  cols_.SetFixed(1);
  rows_.SetFixed(1);
  // The first scrolling cell, just past the one fixed column and one fixed row.
  current_ = {1, 1};
  UpdateLineWidths();
  // The scroll bars' actions move the grid; the bars then show where it is.
  const auto follow = [this](QScrollBar* bar, void (TCustomGrid::*scroll)(int, int)) {
    // Qt emits this after moving the slider position but before the value changes. Setting the
    // bars from the grid afterwards also corrects a position the grid did not accept.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, scroll](int action) {
      RunGuarded([&] { (this->*scroll)(action, bar->sliderPosition()); });
      UpdateScrollBars();
    });
  };
  follow(verticalScrollBar(), &TCustomGrid::ScrollVertical);
  follow(horizontalScrollBar(), &TCustomGrid::ScrollHorizontal);
}

TCustomGrid::~TCustomGrid() = default;

// The current cell is clamped first, because the editor's place is computed from it.
void TCustomGrid::GeometryChanged() {
  ClampCurrent();
  UpdateScrollBars();
  UpdateEditorPlace();
  InvalidateGrid();
}

// ---- Dimensions

void TCustomGrid::SetColCount(int count) {
  count = std::max(count, 1);
  if (count == ColCount()) return;
  const int old_count = ColCount();
  cols_.SetCount(count, default_col_width_);
  // `tab_stops_` runs parallel to the columns and must keep their count; added columns start as
  // tab stops.
  tab_stops_.resize(static_cast<size_t>(count), true);
  // SizeChanged runs before the current cell is clamped, so an override may still see one beyond
  // the new end.
  SizeChanged(old_count, RowCount());
  GeometryChanged();
}

void TCustomGrid::SetRowCount(int count) {
  count = std::max(count, 1);
  if (count == RowCount()) return;
  const int old_count = RowCount();
  rows_.SetCount(count, default_row_height_);
  SizeChanged(ColCount(), old_count);
  GeometryChanged();
}

void TCustomGrid::SetFixedCols(int count) {
  cols_.SetFixed(count);
  GeometryChanged();
}

void TCustomGrid::SetFixedRows(int count) {
  rows_.SetFixed(count);
  GeometryChanged();
}

// Overwrites the widths of all existing columns, also those set one by one, and serves for columns
// added later.
void TCustomGrid::SetDefaultColWidth(int width) {
  default_col_width_ = width;
  cols_.SetAllSizes(width);
  ColWidthsChanged();
  GeometryChanged();
}

void TCustomGrid::SetDefaultRowHeight(int height) {
  default_row_height_ = std::max(height, 1);
  rows_.SetAllSizes(default_row_height_);
  RowHeightsChanged();
  GeometryChanged();
}

// An unchanged width returns early, so ColWidthsChanged reports real changes only.
void TCustomGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= ColCount() || ColWidths(col) == width) return;
  SetColWidthSilently(col, width);
  ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= RowCount() || RowHeights(row) == height) return;
  SetRowHeightSilently(row, height);
  RowHeightsChanged();
}

// Updates the layout without calling ColWidthsChanged. The range check is in SetColWidths, so a
// direct caller must pass a valid column.
void TCustomGrid::SetColWidthSilently(int col, int width) {
  cols_.SetSize(col, width);
  GeometryChanged();
}

void TCustomGrid::SetRowHeightSilently(int row, int height) {
  rows_.SetSize(row, height);
  GeometryChanged();
}

void TCustomGrid::SetGridLineWidth(int width) {
  line_width_ = std::max(width, 0);
  UpdateLineWidths();
}

void TCustomGrid::SetGridOptions(TGridOptions options) {
  if (options == options_) return;
  options_ = options;
  UpdateLineWidths();
  // An open editor closes when the new options forbid editing. The always-shown editor opens here
  // only if the grid has the focus, so that setting an option does not pull the focus over.
  if (EditorMode() && !CanEditShow()) {
    HideEditor();
  } else if ((options & goAlwaysShowEditor) && !EditorMode() && hasFocus()) {
    ShowEditor();
  }
}

// A line that is switched off gets width 0 in the axis, so it takes no space between cells and is
// not painted.
void TCustomGrid::UpdateLineWidths() {
  cols_.SetLineWidths((options_ & goFixedVertLine) ? line_width_ : 0, (options_ & goVertLine) ? line_width_ : 0);
  rows_.SetLineWidths((options_ & goFixedHorzLine) ? line_width_ : 0, (options_ & goHorzLine) ? line_width_ : 0);
  GeometryChanged();
}

void TCustomGrid::UpdateExtents() {
  cols_.SetExtent(viewport()->width());
  rows_.SetExtent(viewport()->height());
}

// ---- Colours and fonts

void TCustomGrid::SetColor(TColor color) { Repainting(color_, color); }

void TCustomGrid::SetFixedColor(TColor color) { Repainting(fixed_color_, color); }

void TCustomGrid::SetDrawingStyle(TGridDrawingStyle style) { Repainting(drawing_style_, style); }

void TCustomGrid::SetGradientStartColor(TColor color) { Repainting(gradient_start_, color); }

void TCustomGrid::SetGradientEndColor(TColor color) { Repainting(gradient_end_, color); }

void TCustomGrid::SetFont(const TFont& font) {
  // QFont has no colour or charset, so these two are kept beside it.
  font_color_ = font.color;
  font_charset_ = font.charset;
  setFont(font.font);
  InvalidateGrid();
}

// ---- The current cell and the view

void TCustomGrid::ClampCurrent() {
  current_.X = std::clamp(current_.X, FixedCols(), ColCount() - 1);
  current_.Y = std::clamp(current_.Y, FixedRows(), RowCount() - 1);
}

// Moves the current cell without asking SelectCell and without scrolling; FocusCell does both. The
// limits start at 0, so a fixed cell can become current, and CanEditShow then refuses the editor.
void TCustomGrid::SetCurrent(int col, int row) {
  col = std::clamp(col, 0, ColCount() - 1);
  row = std::clamp(row, 0, RowCount() - 1);
  if (current_ == TGridCoord{col, row}) return;
  // Whole rows are repainted, since with goRowSelect the selection spans the row. The old row must
  // be marked before `current_` changes.
  InvalidateRow(current_.Y);
  current_ = {col, row};
  InvalidateRow(row);
  if (!(options_ & goAlwaysShowEditor) || !CanEditShow()) {
    HideEditor();
  } else if (EditorMode()) {
    // An editor that stays open moves to the new cell and takes over its text.
    UpdateEditorPlace();
    UpdateEditorText();
  } else if (hasFocus()) {
    ShowEditor();
  }
}

// A position outside the grid is ignored, and SelectCell may refuse the move. A cell that is
// already current is still scrolled into view.
void TCustomGrid::FocusCell(int col, int row) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
  if (!(current_ == TGridCoord{col, row})) {
    if (!SelectCell(col, row)) return;
    SetCurrent(col, row);
  }
  ScrollColIntoView(col);
  ScrollRowIntoView(row);
}

// The basic rule for a selectable cell: it scrolls and neither its column nor its row is hidden.
// Overrides can narrow it.
bool TCustomGrid::SelectCell(int col, int row) {
  return col >= FixedCols() && row >= FixedRows() && !cols_.Hidden(col) && !rows_.Hidden(row);
}

void TCustomGrid::SetLeftCol(int col) { ScrollAxisTo(cols_, col); }

void TCustomGrid::SetTopRow(int row) { ScrollAxisTo(rows_, row); }

void TCustomGrid::ScrollAxisTo(TGridAxis& axis, int first) {
  // When everything fits, MaxFirst may lie below the fixed count; the inner max then keeps the
  // range valid and the first item at the fixed count.
  first = std::clamp(first, axis.Fixed(), std::max(axis.MaxFirst(), axis.Fixed()));
  // TopLeftChanged is called for a real move only.
  if (first == axis.First()) return;
  axis.SetFirst(first);
  TopLeftChanged();
  GeometryChanged();
}

void TCustomGrid::ScrollColIntoView(int col) { ScrollAxisToShow(cols_, col); }

void TCustomGrid::ScrollRowIntoView(int row) { ScrollAxisToShow(rows_, row); }

void TCustomGrid::ScrollAxisToShow(TGridAxis& axis, int index) {
  // Fixed items do not scroll, so there is nothing to bring into view for them.
  if (index >= axis.Fixed() && index < axis.Count()) ScrollAxisTo(axis, axis.FirstToShow(index));
}

QRect TCustomGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
  const int x = cols_.Start(col);
  const int y = rows_.Start(row);
  // A negative start means the item is not in view; callers get an empty rectangle.
  if (x < 0 || y < 0) return {};
  return QRect(x, y, ColWidths(col), RowHeights(row));
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
  const int col = cols_.ItemAt(x);
  const int row = rows_.ItemAt(y);
  if (col < 0 || row < 0) return {};
  return {col, row};
}

void TCustomGrid::MoveColumn(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount()) return;
  cols_.MoveItem(from, to);
  // The tab stop flag travels with its column, otherwise it would stay at the old index.
  MoveElement(tab_stops_, from, to);
  ColumnMoved(from, to);
  InvalidateGrid();
}

void TCustomGrid::MoveGridRow(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= RowCount() || to >= RowCount()) return;
  rows_.MoveItem(from, to);
  RowMoved(from, to);
  InvalidateGrid();
}

void TCustomGrid::InvalidateGrid() { viewport()->update(); }

void TCustomGrid::InvalidateCell(int col, int row) {
  const QRect rect = CellRect(col, row);
  // The area is widened by the line width so that the lines right of and below the cell are
  // repainted too.
  if (!rect.isEmpty()) viewport()->update(rect.adjusted(0, 0, line_width_, line_width_));
}

void TCustomGrid::InvalidateRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  const int y = rows_.Start(row);
  if (y >= 0) viewport()->update(QRect(0, y, viewport()->width(), RowHeights(row) + line_width_));
}

// ---- Painting

TColor TCustomGrid::GridLineColor(bool fixed_cell) const { return fixed_cell ? clBtnShadow : clSilver; }

// A fixed cell is never marked selected, even in the current row. Pressed and hot are added
// independently of that choice.
TGridDrawState TCustomGrid::CellState(int col, int row) const {
  TGridDrawState state = 0;
  if (col < FixedCols() || row < FixedRows()) {
    state |= gdFixed;
  } else if (row == current_.Y && (col == current_.X || (options_ & goRowSelect))) {
    state |= gdSelected;
    // The open editor takes the focus from the grid, yet the cell should still look focused.
    if (hasFocus() || (editor_ != nullptr && editor_->hasFocus())) state |= gdFocused;
  }
  if (drag_.Held() == TGridCoord{col, row} && drag_.State() == TGridState::gsNormal) state |= gdPressed;
  if (hot_ == TGridCoord{col, row}) state |= gdHotTrack;
  return state;
}

void TCustomGrid::paintEvent(QPaintEvent*) {
  QPainter canvas(viewport());
  canvas.setFont(font());
  try {
    Paint(canvas);
  } catch (const std::exception& error) {
    // Shown after the paint (a message box would paint the grid again), and
    // once while it is up.
    if (!paint_error_.isEmpty()) return;
    paint_error_ = ExceptionMessage(error);
    QTimer::singleShot(0, this, [this] {
      HandleException(paint_error_);
      paint_error_.clear();
    });
  }
}

void TCustomGrid::Paint(QPainter& canvas) {
  canvas.fillRect(viewport()->rect(), ColorToQColor(color_));
  // The columns in view are the same for each row, so they are gathered once.
  const std::vector<int> cols = cols_.ItemsInView();
  const TColor line_color = GridLineColor(false);
  for (const int row : rows_.ItemsInView()) {
    for (const int col : cols) {
      const QRect rect(cols_.Start(col), rows_.Start(row), ColWidths(col), RowHeights(row));
      const TGridDrawState state = CellState(col, row);
      DrawCell(canvas, col, row, rect, state);
      // Fixed cells draw their own borders (DrawCell); lines run over the
      // scrolling area only.
      if (!(state & gdFixed)) PaintLines(canvas, col, row, rect, line_color);
    }
  }
  // Drawn last so that the mark lies over the cells.
  PaintDragMark(canvas);
}

void TCustomGrid::PaintLines(QPainter& canvas, int col, int row, const QRect& rect, TColor line_color) {
  FillCellLines(canvas, rect, cols_.LineAfter(col), rows_.LineAfter(row), line_color);
}

// The right line also covers the corner. A 64 by 24 cell at 0,0 with lines of 1 gets a right line
// of 1 by 25 at x 64 and a bottom line of 64 by 1 at y 24, with no overlap.
void FillCellLines(QPainter& canvas, const QRect& cell, int right, int bottom, TColor color) {
  if (right <= 0 && bottom <= 0) return;
  const QColor fill = ColorToQColor(color);
  if (right > 0) canvas.fillRect(QRect(cell.x() + cell.width(), cell.y(), right, cell.height() + bottom), fill);
  if (bottom > 0) canvas.fillRect(QRect(cell.x(), cell.y() + cell.height(), cell.width(), bottom), fill);
}

void FillVerticalGradient(QPainter& canvas, const QRect& rect, TColor top, TColor bottom) {
  if (rect.isEmpty()) return;
  // The end point is top plus height because QRect::bottom() lies one pixel higher.
  QLinearGradient gradient(rect.topLeft(), QPointF(rect.left(), rect.top() + rect.height()));
  gradient.setColorAt(0, ColorToQColor(top));
  gradient.setColorAt(1, ColorToQColor(bottom));
  canvas.fillRect(rect, gradient);
}

void TCustomGrid::PaintDragMark(QPainter& canvas) {
  const QColor color = ColorToQColor(clHighlight);
  switch (drag_.State()) {
    case TGridState::gsColSizing:
    // The mark is two pixels wide around the drag position: at 100 it covers 99 and 100.
    case TGridState::gsColMoving: canvas.fillRect(QRect(drag_.Pos() - 1, 0, 2, viewport()->height()), color); break;
    case TGridState::gsRowSizing:
    case TGridState::gsRowMoving: canvas.fillRect(QRect(0, drag_.Pos() - 1, viewport()->width(), 2), color); break;
    default: break;
  }
}

// ---- Keyboard

bool TCustomGrid::FirePopupShortCut(const QKeyEvent& event) {
  bool fired = false;
  // If the shortcut's handler fails, `fired` stays false and the key goes on to the grid.
  RunGuarded([&] { fired = FireShortCut(popup_menu_, ShortCutOfKey(event.key(), event.modifiers())); });
  return fired;
}

void TCustomGrid::keyPressEvent(QKeyEvent* event) {
  // The popup menu's shortcuts come before the grid's own keys.
  if (FirePopupShortCut(*event)) {
    event->accept();
    return;
  }
  int key = event->key();
  Qt::KeyboardModifiers shift = event->modifiers();
  // Qt reports Shift+Tab as a key of its own; it is turned back into Tab with Shift so that
  // handlers see one form.
  if (key == Qt::Key_Backtab) {
    key = Qt::Key_Tab;
    shift |= Qt::ShiftModifier;
  }
  const bool ok = RunGuarded([&] { KeyDown(key, shift); });
  // Key 0 means that KeyDown used the key. A failed handler also ends the key here, so it is
  // neither typed nor passed to the parent.
  if (key == 0 || !ok) {
    event->accept();
    return;
  }
  const QString text = event->text();
  // Ctrl and Alt combinations are commands, not text for the editor.
  if (text.size() == 1 && text[0].isPrint() && !(shift & (Qt::ControlModifier | Qt::AltModifier))) {
    RunGuarded([&] { KeyPress(text[0]); });
    event->accept();
    return;
  }
  event->ignore();
}

void TCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // The handler may set `key` to 0, and HandleGridKey then finds nothing to do.
  if (OnKeyDown) OnKeyDown(key, shift);
  HandleGridKey(key, shift);
}

// Leaving the switch with `break` marks the key as used by setting it to 0; `return` leaves it for
// KeyPress or the parent widget.
void TCustomGrid::HandleGridKey(int& key, Qt::KeyboardModifiers shift) {
  const bool ctrl = (shift & Qt::ControlModifier) != 0;
  // At least one row, so that the page keys still move in a very low grid.
  const int page = std::max(1, VisibleRowCount());
  switch (key) {
    case Qt::Key_Up: MoveRowsBy(-1, shift); break;
    case Qt::Key_Down: MoveRowsBy(1, shift); break;
    case Qt::Key_PageUp: MoveRowsBy(-page, shift); break;
    case Qt::Key_PageDown: MoveRowsBy(page, shift); break;
    // Plain Home and End move along the columns; with Ctrl they move along the rows.
    case Qt::Key_Home: ctrl ? MoveToRowEnd(false, shift) : MoveToColEnd(false); break;
    case Qt::Key_End: ctrl ? MoveToRowEnd(true, shift) : MoveToColEnd(true); break;
    case Qt::Key_Left: StepCol(-1); break;
    case Qt::Key_Right: StepCol(1); break;
    case Qt::Key_Tab:
      if (!(options_ & goTabs)) return;
      TabCol((shift & Qt::ShiftModifier) != 0);
      break;
    case Qt::Key_F2:
      if (CanEditShow()) ShowEditor();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is used up even when the cell cannot be edited, unlike Escape, which passes on
      // without an open editor.
      if (EditorMode()) {
        EditorCommit();
      } else if (CanEditShow()) {
        ShowEditor();
      }
      break;
    case Qt::Key_Escape:
      if (!EditorMode()) return;
      EditorCancel();
      break;
    default: return;
  }
  key = 0;
}

// Typing opens the editor. ShowEditor leaves the text selected, so the typed character replaces
// it.
void TCustomGrid::KeyPress(QChar ch) {
  if (EditorMode() || !CanEditShow()) return;
  ShowEditor();
  if (editor_ != nullptr) editor_->insert(QString(ch));
}

bool TCustomGrid::MoveRowsBy(int delta, Qt::KeyboardModifiers) {
  // With 100 rows, moving 20 down from row 95 gives 115, which is cut to 99.
  const int target = std::clamp(Row() + delta, FixedRows(), RowCount() - 1);
  // Hidden rows are skipped in the direction of the move; a negative result means none was found
  // and the cell stays.
  const int row = rows_.NextShown(target, delta < 0 ? -1 : 1);
  const int old_row = Row();
  if (row >= 0) FocusCell(Col(), row);
  // SelectCell may have refused the move, so the rows are compared; TabCol relies on this answer.
  return Row() != old_row;
}

void TCustomGrid::MoveToRowEnd(bool last, Qt::KeyboardModifiers) {
  const int row = last ? rows_.NextShown(RowCount() - 1, -1) : rows_.NextShown(FixedRows(), 1);
  if (row >= 0) FocusCell(Col(), row);
}

void TCustomGrid::StepCol(int step) {
  // With whole rows selected there is no column to step to, so the view scrolls sideways instead.
  if (options_ & goRowSelect) {
    SetLeftCol(LeftCol() + step);
    return;
  }
  const int col = cols_.NextShown(Col() + step, step);
  if (col >= 0) FocusCell(col, Row());
}

void TCustomGrid::MoveToColEnd(bool last) {
  if (options_ & goRowSelect) {
    SetLeftCol(last ? cols_.MaxFirst() : FixedCols());
    return;
  }
  const int col = last ? cols_.NextShown(ColCount() - 1, -1) : cols_.NextShown(FixedCols(), 1);
  if (col >= 0) FocusCell(col, Row());
}

// Looks for the next visible tab stop in the row, then continues in the neighbouring row. With
// columns 1 to 4 scrolling and all of them stops, Tab in column 4 goes to column 1 one row down.
void TCustomGrid::TabCol(bool backwards) {
  const int step = backwards ? -1 : 1;
  const auto next_stop = [&](int from) {
    for (int col = from; col >= FixedCols() && col < ColCount(); col += step) {
      if (!cols_.Hidden(col) && TabStops(col)) return col;
    }
    return -1;
  };
  int col = next_stop(Col() + step);
  if (col < 0) {
    // On the last row, or the first when going backwards, the cell stays where it is.
    if (!MoveRowsBy(step, Qt::NoModifier)) return;
    col = next_stop(backwards ? ColCount() - 1 : FixedCols());
  }
  if (col >= 0) FocusCell(col, Row());
}

// ---- Mouse

void TCustomGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  RunGuarded([&] { MouseDown(event->button(), event->modifiers(), pos.x(), pos.y()); });
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  RunGuarded([&] {
    const TGridCoord cell = MouseCoord(pos.x(), pos.y());
    // No cell is hot during a drag; an empty coordinate clears the mark.
    SetHotCell(drag_.State() == TGridState::gsNormal && HotTrackCell(cell) ? cell : TGridCoord{});
    MouseMove(event->modifiers(), pos.x(), pos.y());
  });
}

// Repaints just the cell that loses the mark and the one that gains it, which keeps mouse moves
// cheap.
void TCustomGrid::SetHotCell(TGridCoord cell) {
  if (cell == hot_) return;
  const TGridCoord old = std::exchange(hot_, cell);
  if (old.X >= 0) InvalidateCell(old.X, old.Y);
  if (cell.X >= 0) InvalidateCell(cell.X, cell.Y);
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  RunGuarded([&] { MouseUp(event->button(), event->modifiers(), pos.x(), pos.y()); });
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  RunGuarded([&] {
    if (event->button() == Qt::LeftButton) DblClick();
    // Qt sends the double click in place of the second press, so the press is handled here as
    // well.
    MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
  });
}

void TCustomGrid::wheelEvent(QWheelEvent* event) {
  // A notch is 120 units; finer wheels and touch pads add up to one.
  constexpr int kNotch = 120;
  // Three turns of -50 add up to -150: one step down is made and -30 remains for the next event.
  wheel_rest_ += event->angleDelta().y();
  const QPoint pos = event->position().toPoint();
  bool handled = true;
  RunGuarded([&] {
    for (; wheel_rest_ <= -kNotch; wheel_rest_ += kNotch)
      handled = DoMouseWheelDown(event->modifiers(), pos) && handled;
    for (; wheel_rest_ >= kNotch; wheel_rest_ -= kNotch) handled = DoMouseWheelUp(event->modifiers(), pos) && handled;
  });
  event->setAccepted(handled);
}

void TCustomGrid::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  SetHotCell({});
  RunGuarded([&] { MouseLeave(); });
}

void TCustomGrid::contextMenuEvent(QContextMenuEvent* event) {
  if (popup_menu_.isNull()) {
    event->ignore();
    return;
  }
  popup_menu_->popup(event->globalPos());
  event->accept();
}

void TCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (button == Qt::LeftButton && drag_.State() == TGridState::gsNormal) {
    const auto can_size = [this](int col) { return CanSizeColumn(col); };
    // Press decides whether a border, a fixed cell or a normal cell was hit; a plain cell click
    // alone moves the current cell.
    if (drag_.Press(cols_, rows_, options_, can_size, QPoint(x, y)) == TGridDrag::TPress::kCellClick) {
      ClickCell(MouseCoord(x, y), shift);
    }
    InvalidateGrid();
  }
  // Called for any button, after the current cell has moved, so the handler sees the new one.
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
}

void TCustomGrid::ClickCell(TGridCoord cell, Qt::KeyboardModifiers) {
  // The first click selects a cell and a further click on it opens the editor.
  if (cell == current_ && CanEditShow()) {
    ShowEditor();
    return;
  }
  FocusCell(cell.X, cell.Y);
}

void TCustomGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  const auto can_move = [this](int col) { return CanMoveColumn(col); };
  if (drag_.Move(rows_, options_, can_move, QPoint(x, y), QApplication::startDragDistance())) {
    // During a drag the cursor keeps its shape; it is chosen anew only while no drag is under way.
    InvalidateGrid();
  } else if (drag_.State() == TGridState::gsNormal) {
    const auto can_size = [this](int col) { return CanSizeColumn(col); };
    viewport()->setCursor(TGridDrag::HoverShape(cols_, rows_, options_, can_size, QPoint(x, y)));
  }
  if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (button == Qt::LeftButton) FinishDrag(x, y);
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

void TCustomGrid::FinishDrag(int x, int y) {
  const auto can_move = [this](int col) { return CanMoveColumn(col); };
  const TGridDrag::TEnd end = drag_.Release(cols_, rows_, can_move, QPoint(x, y));
  // Ends the drag on each way out. If a setter or handler throws, the grid would otherwise remain
  // in the dragging state.
  struct Reset {
    TCustomGrid* grid;
    ~Reset() {
      grid->drag_.Reset();
      grid->InvalidateGrid();
    }
  } reset{this};
  using Kind = TGridDrag::TEnd::Kind;
  // `end.value` is the new size for the sizing kinds and the target index for the moving kinds.
  switch (end.kind) {
    case Kind::kSizeCol: SetColWidths(end.index, end.value); break;
    case Kind::kSizeRow: SetRowHeights(end.index, end.value); break;
    case Kind::kMoveCol: MoveColumn(end.index, end.value); break;
    case Kind::kMoveRow: MoveGridRow(end.index, end.value); break;
    case Kind::kFixedClick:
      // Reset before the call, so that code run by FixedCellClick finds no drag under way.
      drag_.Reset();
      FixedCellClick(end.cell);
      break;
    case Kind::kNothing: break;
  }
}

void TCustomGrid::DblClick() {
  if (OnDblClick) OnDblClick();
}

bool TCustomGrid::DoMouseWheelDown(Qt::KeyboardModifiers shift, QPoint) {
  // The wheel moves the current row, and the view follows it through FocusCell.
  MoveRowsBy(1, shift);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(Qt::KeyboardModifiers shift, QPoint) {
  MoveRowsBy(-1, shift);
  return true;
}

void TCustomGrid::resizeEvent(QResizeEvent*) {
  // The axes need the new extent before Resize computes the scroll ranges and the editor's place.
  UpdateExtents();
  RunGuarded([&] { Resize(); });
}

void TCustomGrid::Resize() {
  UpdateScrollBars();
  UpdateEditorPlace();
}

void TCustomGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The current row looks different with and without the focus, so it is repainted.
  InvalidateRow(Row());
  if ((options_ & goAlwaysShowEditor) && !EditorMode()) RunGuarded([&] { ShowEditor(); });
}

void TCustomGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  InvalidateRow(Row());
}

bool TCustomGrid::focusNextPrevChild(bool next) {
  // Refusing the focus change makes Qt deliver Tab as an ordinary key press, which then reaches
  // TabCol.
  if (options_ & goTabs) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

// Qt calls this when a bar's value changes. The whole grid is repainted instead of shifting
// pixels, because the fixed cells must stay in place.
void TCustomGrid::scrollContentsBy(int, int) { InvalidateGrid(); }

// ---- Scroll bars

void TCustomGrid::UpdateScrollBars() {
  QScrollBar* h = horizontalScrollBar();
  h->setRange(FixedCols(), std::max(FixedCols(), cols_.MaxFirst()));
  h->setPageStep(std::max(1, VisibleColCount()));
  h->setValue(LeftCol());
  QScrollBar* v = verticalScrollBar();
  v->setRange(FixedRows(), std::max(FixedRows(), rows_.MaxFirst()));
  v->setPageStep(std::max(1, VisibleRowCount()));
  v->setValue(TopRow());
}

// The kind of action is ignored here, as the slider position already includes its effect; an
// override can use it.
void TCustomGrid::ScrollVertical(int, int position) { SetTopRow(position); }

void TCustomGrid::ScrollHorizontal(int, int position) { SetLeftCol(position); }

// ---- Editor

bool TCustomGrid::CanEditShow() const {
  return (options_ & goEditing) && !(options_ & goRowSelect) && Col() >= FixedCols() && Row() >= FixedRows();
}

// A closed editor is kept hidden for reuse, so a non-null pointer alone does not mean editing.
bool TCustomGrid::EditorMode() const { return editor_ != nullptr && editor_->Shown(); }

void TCustomGrid::SetEditorMode(bool on) { on ? ShowEditor() : HideEditor(); }

void TCustomGrid::ShowEditor() {
  if (!CanEditShow()) return;
  if (editor_ == nullptr) editor_ = new TInplaceEdit(this);
  PrepareEditor(*editor_);
  // Must come before the text and place updates, which do nothing while EditorMode is false.
  editor_->SetShown(true);
  UpdateEditorText();
  UpdateEditorPlace();
  editor_->setFocus(Qt::OtherFocusReason);
  editor_->selectAll();
}

// Does not call EditorCommit itself.
void TCustomGrid::HideEditor() {
  if (!EditorMode()) return;
  // Read before hiding, since a hidden widget loses the focus. The grid takes it back only if the
  // editor had it.
  const bool had_focus = editor_->hasFocus();
  editor_->SetShown(false);
  if (had_focus) setFocus(Qt::OtherFocusReason);
  InvalidateRow(Row());
}

void TCustomGrid::UpdateEditorPlace() {
  // For a current cell scrolled out of view, CellRect gives an empty rectangle and Place receives
  // that.
  if (EditorMode()) editor_->Place(CellRect(Col(), Row()));
}

void TCustomGrid::UpdateEditorText() {
  if (EditorMode()) editor_->LoadText(GetEditText(Col(), Row()));
}

}  // namespace tabulon::vcl
