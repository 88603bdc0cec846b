// TCustomGrid: the grid base of the desktop-framework stand-in, a scroll
// area that paints only the cells in view. It keeps the column widths and
// row heights, the fixed (non-scrolling) columns and rows, the current
// cell, the first scrolling column and row shown, the grid lines, the
// options, sizing rows and columns and moving columns by mouse, keyboard
// navigation and an in-place editor. Subclasses draw the cells (DrawCell)
// and may take over row movement and the vertical scroll bar (the data
// grid moves its dataset instead of rows).
//
// Virtual hooks are named as the framework names them (KeyDown, MouseDown,
// DrawCell, SelectCell, ColWidthsChanged, ...); the Qt event handlers call
// them and hand any std::exception they raise to HandleException.
// Ownership: the editor is a child widget owned by the grid; the popup
// menu is not owned (its owner frees it). GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <vector>

#include "platform/grids/grid_axis.h"
#include "platform/grids/grid_drag.h"
#include "platform/grids/grid_types.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"

class QKeyEvent;
class QPainter;

namespace tabulon::vcl {

class TInplaceEdit;

// Fills the line space after a cell: `right` pixels at its right (reaching
// `bottom` pixels below it, the corner included) and `bottom` pixels below
// it, in `color`; a width of 0 draws nothing on that side.
void FillCellLines(QPainter& canvas, const QRect& cell, int right, int bottom, TColor color);
// Fills `rect` with a vertical gradient from `top` to `bottom` (fixed
// cells of the gradient style).
void FillVerticalGradient(QPainter& canvas, const QRect& rect, TColor top, TColor bottom);

class TCustomGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using TKeyEvent = std::function<void(int& key, Qt::KeyboardModifiers shift)>;
  using TMouseEvent = std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
  using TMouseMoveEvent = std::function<void(Qt::KeyboardModifiers shift, int x, int y)>;
  using TNotifyEvent = std::function<void()>;

  explicit TCustomGrid(QWidget* parent = nullptr);
  ~TCustomGrid() override;

  // The owner calls Loaded once it has set the grid's properties, as the
  // framework does after reading a form.
  virtual void Loaded() {}

  // ---- Dimensions. FixedCols/FixedRows stay below ColCount/RowCount.
  int ColCount() const { return cols_.Count(); }
  void SetColCount(int count);
  int RowCount() const { return rows_.Count(); }
  void SetRowCount(int count);
  int FixedCols() const { return cols_.Fixed(); }
  void SetFixedCols(int count);
  int FixedRows() const { return rows_.Fixed(); }
  void SetFixedRows(int count);
  int DefaultColWidth() const { return default_col_width_; }
  void SetDefaultColWidth(int width);
  // Setting the default row height (at least 1) gives every row that
  // height and reports the change (RowHeightsChanged).
  int DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(int height);
  // Sizes of single items; a width of 0 or less hides the column. Setting
  // one reports the change (ColWidthsChanged / RowHeightsChanged).
  int ColWidths(int col) const { return cols_.Size(col); }
  void SetColWidths(int col, int width);
  int RowHeights(int row) const { return rows_.Size(row); }
  void SetRowHeights(int row, int height);
  bool TabStops(int col) const { return tab_stops_[static_cast<size_t>(col)]; }
  void SetTabStops(int col, bool stop) { tab_stops_[static_cast<size_t>(col)] = stop; }
  // Whether Tab brings the focus to the grid (the window's tab stop).
  bool TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }
  void SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }
  int GridLineWidth() const { return line_width_; }
  void SetGridLineWidth(int width);

  TGridOptions GridOptions() const { return options_; }
  void SetGridOptions(TGridOptions options);

  // ---- Colours and fonts (framework colour values).
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor FixedColor() const { return fixed_color_; }
  void SetFixedColor(TColor color);
  TGridDrawingStyle DrawingStyle() const { return drawing_style_; }
  void SetDrawingStyle(TGridDrawingStyle style);
  TColor GradientStartColor() const { return gradient_start_; }
  void SetGradientStartColor(TColor color);
  TColor GradientEndColor() const { return gradient_end_; }
  void SetGradientEndColor(TColor color);
  // The grid font with its colour (the widget's font plus a colour).
  TFont Font() const { return TFont{font(), font_color_, font_charset_}; }
  TColor FontColor() const { return font_color_; }
  void SetFont(const TFont& font);

  // ---- The current cell and the view.
  int Col() const { return current_.X; }
  int Row() const { return current_.Y; }
  // Moves the current cell when SelectCell allows it and scrolls it into
  // view.
  void FocusCell(int col, int row);
  int LeftCol() const { return cols_.First(); }
  void SetLeftCol(int col);
  int TopRow() const { return rows_.First(); }
  void SetTopRow(int row);
  // Scrolling columns and rows wholly in view.
  int VisibleColCount() const { return cols_.FullyShownCount(); }
  int VisibleRowCount() const { return rows_.FullyShownCount(); }
  // The cell's rectangle in viewport pixels (its lines not included);
  // empty when the cell is hidden or out of view.
  QRect CellRect(int col, int row) const;
  // The cell under a viewport point; -1 coordinates for none.
  TGridCoord MouseCoord(int x, int y) const;
  TGridState GridState() const { return drag_.State(); }

  // ---- The in-place editor.
  bool EditorMode() const;
  void SetEditorMode(bool on);
  TInplaceEdit* InplaceEditor() const { return editor_; }
  void ShowEditor();
  void HideEditor();

  QMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(QMenu* menu) { popup_menu_ = menu; }
  // Clicks the popup menu item (submenus included) whose shortcut is the
  // key; true when one was clicked.
  bool FirePopupShortCut(const QKeyEvent& event);

  void InvalidateGrid();
  void InvalidateCell(int col, int row);
  void InvalidateRow(int row);

  // The owner's handlers; each runs inside the matching hook.
  TKeyEvent OnKeyDown;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnDblClick;

 protected:
  friend class TInplaceEdit;

  // ---- Painting. Paint draws the cells in view through DrawCell, the
  // grid lines over the scrolling area (from the first scrolling column
  // and row on), then the sizing or moving mark. Fixed cells (title rows,
  // fixed columns) draw their own borders in DrawCell, e.g. through
  // PaintLines with GridLineColor(true).
  virtual void Paint(QPainter& canvas);
  virtual void DrawCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) = 0;
  // The colour of the lines after a cell (fixed or scrolling).
  virtual TColor GridLineColor(bool fixed_cell) const;
  // Fills the line space after the cell (right, and below including the
  // corner) in `line_color`; nothing where the lines are off.
  void PaintLines(QPainter& canvas, int col, int row, const QRect& rect, TColor line_color);

  // ---- Notifications and decisions.
  // Whether the cell may become the current one; the default refuses fixed
  // and hidden cells.
  virtual bool SelectCell(int col, int row);
  virtual void ColWidthsChanged() {}
  virtual void RowHeightsChanged() {}
  virtual void ColumnMoved(int /*from*/, int /*to*/) {}
  virtual void RowMoved(int /*from*/, int /*to*/) {}
  // The column or row count changed (from the counts given).
  virtual void SizeChanged(int /*old_col_count*/, int /*old_row_count*/) {}
  virtual void TopLeftChanged() {}
  // Whether a cell lights up while the mouse is over it (drawn with
  // gdHotTrack); none by default.
  virtual bool HotTrackCell(TGridCoord /*cell*/) const { return false; }
  // Whether a column may be sized or moved by mouse.
  virtual bool CanSizeColumn(int col) const { return col >= 0; }
  virtual bool CanMoveColumn(int col) const { return col >= FixedCols(); }

  // ---- Keyboard. KeyDown first calls OnKeyDown, then handles the keys it
  // knows and sets `key` to 0 for each it handled. Typed characters that
  // no KeyDown handled go to KeyPress.
  virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
  virtual void KeyPress(QChar ch);
  // The grid's own handling of a key, without OnKeyDown.
  void HandleGridKey(int& key, Qt::KeyboardModifiers shift);
  // Row movement by the keyboard: `delta` rows (a page is the rows in
  // view; true when the current row changed), or to the first or last row.
  virtual bool MoveRowsBy(int delta, Qt::KeyboardModifiers shift);
  virtual void MoveToRowEnd(bool last, Qt::KeyboardModifiers shift);
  // Column movement by the keyboard: the next column in view in the
  // direction (+1/-1), or the first or last one; with row select the view
  // scrolls instead. Tab moves through the tab-stop columns and wraps to
  // the next or previous row.
  void StepCol(int step);
  void MoveToColEnd(bool last);
  void TabCol(bool backwards);

  // ---- Mouse. MouseDown sizes and moves by mouse or clicks a cell;
  // MouseUp finishes and reports a click on a fixed cell.
  virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void DblClick();
  // The wheel: true when handled. The default moves by one row.
  virtual bool DoMouseWheelDown(Qt::KeyboardModifiers shift, QPoint pos);
  virtual bool DoMouseWheelUp(Qt::KeyboardModifiers shift, QPoint pos);
  virtual void MouseLeave() {}
  // A press on a cell below the fixed rows (a fixed column's cell
  // included); the default makes it current and opens the editor on a
  // second click.
  virtual void ClickCell(TGridCoord cell, Qt::KeyboardModifiers shift);
  // A press and release on one cell of the fixed rows.
  virtual void FixedCellClick(TGridCoord /*cell*/) {}
  // The viewport changed its size.
  virtual void Resize();

  // ---- Editor hooks. The editor shows GetEditText and reports every change
  // through SetEditText; Enter in it calls EditorCommit, Escape
  // EditorCancel.
  virtual bool CanEditShow() const;
  virtual QString GetEditText(int /*col*/, int /*row*/) { return QString(); }
  virtual void SetEditText(int /*col*/, int /*row*/, const QString& /*text*/) {}
  virtual void EditorCommit() { HideEditor(); }
  virtual void EditorCancel() { HideEditor(); }
  // The font and alignment of the editor for the current cell.
  virtual void PrepareEditor(TInplaceEdit& /*editor*/) {}
  // Puts the editor over the current cell, or hides it when the cell is out
  // of view.
  void UpdateEditorPlace();
  // Reloads the editor's text from GetEditText.
  void UpdateEditorText();

  // ---- Scroll bars. The default maps the horizontal bar to LeftCol and the
  // vertical one to TopRow; the bars show positions, not pixels.
  virtual void UpdateScrollBars();
  virtual void ScrollVertical(int action, int position);
  virtual void ScrollHorizontal(int action, int position);

  // Sets a value that only changes the picture, and repaints.
  template <typename T>
  void Repainting(T& field, T value) {
    field = value;
    InvalidateGrid();
  }

  const TGridAxis& ColAxis() const { return cols_; }
  const TGridAxis& RowAxis() const { return rows_; }

  // Internal moves that ask nobody: the current cell and the sizes.
  void SetCurrent(int col, int row);
  void SetColWidthSilently(int col, int width);
  void SetRowHeightSilently(int row, int height);
  // Moves column `from` to `to` (width and tab stop) and reports it.
  void MoveColumn(int from, int to);
  // Moves row `from` to `to` (its height) and reports it.
  void MoveGridRow(int from, int to);
  void ScrollColIntoView(int col);
  void ScrollRowIntoView(int row);

  // ---- Qt.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateLineWidths();
  void UpdateExtents();
  // After a change of sizes, counts or the view: the current cell kept
  // within the grid, scroll bars, editor and picture brought up to date.
  void GeometryChanged();
  void ScrollAxisTo(TGridAxis& axis, int first);
  void ScrollAxisToShow(TGridAxis& axis, int index);
  TGridDrawState CellState(int col, int row) const;
  void PaintDragMark(QPainter& canvas);
  // The cell under the mouse that lights up (none: -1, -1); repaints the
  // old and the new one.
  void SetHotCell(TGridCoord cell);
  void FinishDrag(int x, int y);
  void ClampCurrent();
  TGridAxis cols_;
  TGridAxis rows_;
  std::vector<bool> tab_stops_;
  int default_col_width_ = 64;
  int default_row_height_ = 24;
  int line_width_ = 1;
  TGridOptions options_;
  TColor color_ = clWindow;
  TColor fixed_color_ = clBtnFace;
  TColor font_color_ = clWindowText;
  TFontCharset font_charset_ = DEFAULT_CHARSET;
  TGridDrawingStyle drawing_style_ = TGridDrawingStyle::gdsThemed;
  TColor gradient_start_;
  TColor gradient_end_;
  TGridCoord current_{0, 0};
  TGridCoord hot_;
  TGridDrag drag_;
  int wheel_rest_ = 0;   // wheel units short of a notch
  QString paint_error_;  // a painting error waiting to be shown
  TInplaceEdit* editor_ = nullptr;
  QPointer<QMenu> popup_menu_;
};

}  // namespace tabulon::vcl
