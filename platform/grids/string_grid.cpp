// The string grid: cell texts and objects that move with their rows and
// columns, default cell drawing and editing of the cell texts.
#include "platform/grids/string_grid.h"

#include <QPainter>

#include <algorithm>

#include "platform/vcl/canvas_text.h"

namespace tabulon::vcl {
namespace {

// Where item `index` is after the item at `from` moved to `to`.
int Followed(int index, int from, int to) {
  if (index == from) return to;
  if (from < to && index > from && index <= to) return index - 1;
  if (to < from && index >= to && index < from) return index + 1;
  return index;
}

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : TCustomGrid(parent) {
  // The cells of the base's 5 x 5 grid (one fixed column and row, all
  // lines), which it made before this class could hear of it.
  SizeChanged(0, 0);
}

QString TStringGrid::Cells(int col, int row) const {
  if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size())) return QString();
  const std::vector<Cell>& line = cells_[static_cast<size_t>(row)];
  return col < static_cast<int>(line.size()) ? line[static_cast<size_t>(col)].text : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount()) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].text = text;
  InvalidateCell(col, row);
  if (EditorMode() && col == Col() && row == Row()) UpdateEditorText();
}

void* TStringGrid::Objects(int col, int row) const {
  if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size())) return nullptr;
  const std::vector<Cell>& line = cells_[static_cast<size_t>(row)];
  return col < static_cast<int>(line.size()) ? line[static_cast<size_t>(col)].object : nullptr;
}

void TStringGrid::SetObjects(int col, int row, void* object) {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount()) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].object = object;
}

QStringList TStringGrid::Rows(int row) const {
  QStringList out;
  for (int col = 0; col < ColCount(); ++col) out.append(Cells(col, row));
  return out;
}

QStringList TStringGrid::Cols(int col) const {
  QStringList out;
  for (int row = 0; row < RowCount(); ++row) out.append(Cells(col, row));
  return out;
}

void TStringGrid::MoveRow(int from, int to) { MoveGridRow(from, to); }

void TStringGrid::SizeChanged(int, int) {
  cells_.resize(static_cast<size_t>(RowCount()));
  for (std::vector<Cell>& line : cells_) line.resize(static_cast<size_t>(ColCount()));
}

void TStringGrid::RowMoved(int from, int to) {
  MoveElement(cells_, from, to);
  // The current cell stays with its text, so the editor never writes into
  // the row that took its place.
  if (const int row = Followed(Row(), from, to); row != Row()) SetCurrent(Col(), row);
  if (OnRowMoved) OnRowMoved(from, to);
}

void TStringGrid::ColumnMoved(int from, int to) {
  for (std::vector<Cell>& line : cells_) MoveElement(line, from, to);
  if (const int col = Followed(Col(), from, to); col != Col()) SetCurrent(col, Row());
  if (OnColumnMoved) OnColumnMoved(from, to);
}

bool TStringGrid::SelectCell(int col, int row) {
  bool can = TCustomGrid::SelectCell(col, row);
  if (can && OnSelectCell) OnSelectCell(col, row, can);
  return can;
}

void TStringGrid::ClickCell(TGridCoord cell, Qt::KeyboardModifiers shift) {
  const TGridCoord before{Col(), Row()};
  TCustomGrid::ClickCell(cell, shift);
  // A press that made no cell current (a fixed cell, or one that
  // OnSelectCell refused) is no click.
  if (OnClick && (cell == before || TGridCoord{Col(), Row()} != before)) OnClick();
}

void TStringGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  const TGridCoord before{Col(), Row()};
  TCustomGrid::KeyDown(key, shift);
  if (OnClick && TGridCoord{Col(), Row()} != before) OnClick();
}

void TStringGrid::SetEditText(int col, int row, const QString& text) {
  if (row >= 0 && col >= 0 && row < RowCount() && col < ColCount()) {
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)].text = text;
    InvalidateCell(col, row);
  }
  if (OnSetEditText) OnSetEditText(col, row, text);
}

void TStringGrid::DrawCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) {
  if (default_drawing_ || !OnDrawCell) {
    TColor ink = FontColor();
    if (state & gdFixed) {
      PaintLines(canvas, col, row, rect, GridLineColor(true));
      if (DrawingStyle() == TGridDrawingStyle::gdsGradient) {
        FillVerticalGradient(canvas, rect, GradientStartColor(), GradientEndColor());
      } else {
        canvas.fillRect(rect, ColorToQColor(FixedColor()));
      }
    } else {
      const bool highlight = (state & gdSelected) && !(state & gdFocused && EditorMode());
      canvas.fillRect(rect, ColorToQColor(highlight ? clHighlight : Color()));
      if (highlight) ink = clHighlightText;
    }
    canvas.setPen(ColorToQColor(ink));
    canvas.setFont(font());
    QRect text_rect = rect.adjusted(2, 0, -2, 0);
    DrawCanvasText(canvas, text_rect, Cells(col, row), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (OnDrawCell) OnDrawCell(canvas, col, row, rect, state);
}

}  // namespace tabulon::vcl
