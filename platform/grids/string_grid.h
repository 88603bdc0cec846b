// TStringGrid: the grid of text cells: a text and an object pointer per
// cell, kept with their cells when rows or columns move (by mouse with
// goRowMoving / goColMoving, or by MoveRow / MoveColumn). As the
// framework's string grid it starts with 5 x 5 cells, one fixed column and
// one fixed row. Default drawing fills fixed cells in the drawing style's
// colours and writes each cell's text; OnDrawCell then draws over it (or
// alone, with DefaultDrawing off). With goEditing the in-place editor
// edits the current cell's text, reporting every change through
// OnSetEditText.
//
// Ownership: cell objects are not owned; they are the holder's to free.
// Cells beyond a shrunk row or column count are dropped. GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/grids/custom_grid.h"

namespace tabulon::vcl {

class TStringGrid : public TCustomGrid {
  Q_OBJECT

 public:
  using TDrawCellEvent =
      std::function<void(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state)>;
  using TSelectCellEvent = std::function<void(int col, int row, bool& can_select)>;
  using TSetEditEvent = std::function<void(int col, int row, const QString& value)>;
  using TMovedEvent = std::function<void(int from, int to)>;

  explicit TStringGrid(QWidget* parent = nullptr);

  // Cells outside the grid read as empty (and null); writing one outside
  // is ignored.
  [[nodiscard]] QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);
  [[nodiscard]] void* Objects(int col, int row) const;
  void SetObjects(int col, int row, void* object);
  // All texts of a row or a column.
  [[nodiscard]] QStringList Rows(int row) const;
  [[nodiscard]] QStringList Cols(int col) const;

  // Moves a row (texts and objects) from one index to another and reports
  // it; out-of-range indexes do nothing. As with moves by mouse, the
  // current cell follows its row or column.
  void MoveRow(int from, int to);

  bool DefaultDrawing() const { return default_drawing_; }
  void SetDefaultDrawing(bool on) { Repainting(default_drawing_, on); }

  // The owner's handlers.
  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  // After a mouse press or a key made a cell current, and after a press on
  // the current cell.
  TNotifyEvent OnClick;
  TMovedEvent OnRowMoved;
  TMovedEvent OnColumnMoved;

 protected:
  void DrawCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  void ClickCell(TGridCoord cell, Qt::KeyboardModifiers shift) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  QString GetEditText(int col, int row) override { return Cells(col, row); }
  void SetEditText(int col, int row, const QString& text) override;
  void RowMoved(int from, int to) override;
  void ColumnMoved(int from, int to) override;
  void SizeChanged(int old_col_count, int old_row_count) override;

 private:
  struct Cell {
    QString text;
    void* object = nullptr;
  };
  // rows_[row][col]; sized to the grid at every size change.
  std::vector<std::vector<Cell>> cells_;
  bool default_drawing_ = true;
};

}  // namespace tabulon::vcl
