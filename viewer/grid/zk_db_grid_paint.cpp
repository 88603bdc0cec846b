// TzkDBGrid's painting: line colours by drawing style, fixed cells with
// their own borders, indicator images, multi-level titles, data cells
// with highlight, full-row colour, stripes and OnGetCellParams, one alert
// per failing cell, and the title height that follows from the levels.
#include <QPainter>
#include <QPalette>

#include <algorithm>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "platform/vcl/color_shades.h"
#include "services/gui/cell_drawing.h"
#include "services/gui/colour_helpers.h"
#include "services/gui/show_hint.h"
#include "viewer/grid/cell_painter.h"
#include "viewer/grid/grid_sizing.h"
#include "viewer/grid/indicator_images.h"
#include "viewer/grid/title_levels.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {

using vcl::TColor;
using vcl::TGridDrawingStyle;

namespace {

// The line colour of the gradient style.
constexpr TColor kGradientLine = vcl::RGB(0xF0, 0xF0, 0xF0);

// Restores the painter's state on every exit path.
struct SavedCanvas {
  // The painter must outlive this object, which keeps only a reference. Copying is deleted because
  // a copy would restore the painter a second time for one save.
  explicit SavedCanvas(QPainter& c) : canvas(c) { canvas.save(); }
  ~SavedCanvas() { canvas.restore(); }
  SavedCanvas(const SavedCanvas&) = delete;
  SavedCanvas& operator=(const SavedCanvas&) = delete;
  QPainter& canvas;
};

// Hidden columns get an entry too, so an index in the result equals the index in Columns();
// MeasureFor and DrawTitleCell rely on that match.
std::vector<TitleColumn> TitleColumnsOf(const TzkDBGrid& grid) {
  std::vector<TitleColumn> columns;
  columns.reserve(static_cast<size_t>(grid.Columns().Count()));
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    const vcl::TColumn* column = grid.Columns()[i];
    columns.push_back({column->Showing(), column->Width(), SplitTitleLevels(column->Title().Caption())});
  }
  return columns;
}

TitleLineOptions LinesOf(const TzkDBGrid& grid) { return {grid.GridLineWidth(), grid.LinesV(), grid.LinesH()}; }

// Level text heights in the grid's title font, or the column's own title
// font for its last level.
TitleTextHeight MeasureFor(const TzkDBGrid& grid, const std::vector<TitleColumn>& columns) {
  // The returned functor refers to the grid and to columns without copying them, so both must
  // outlive it. The own-font test holds when level equals the number of levels: in a caption of
  // three levels only level 3 can take the column's font, and only if one was assigned.
  return [&grid, &columns](const QString& text, int width, int column, int level) {
    const vcl::TColumnTitle& title = grid.Columns()[column]->Title();
    const bool own =
        level == static_cast<int>(columns[static_cast<size_t>(column)].levels.size()) && title.FontAssigned();
    const QFont font = own ? title.Font().font : grid.TitleFont().font;
    // A column of zero width is still measured in a rectangle one pixel wide.
    return services::CalcTextRect(font, text, std::max(width, 1), title.Alignment()).height();
  };
}

// Both CheckTitleHeight and DrawTitleCell pass this minimum on, so the row height and the levels
// painted in it follow from the same figure. Changing it for one of them would make them disagree.
int LeastLevelHeight(const TzkDBGrid& grid) {
  return RowHeightFromPercent(grid.GetSTDdefaultRowHeight(), grid.TitleMinHeight());
}

}  // namespace

// Works out the title height with the same columns, line options and text measuring that
// DrawTitleCell uses to lay out the levels. Without dgTitles it must not touch row 0, which is
// then not a title row.
void TzkDBGrid::CheckTitleHeight() {
  if (!(Options() & vcl::dgTitles)) return;
  const std::vector<TitleColumn> columns = TitleColumnsOf(*this);
  const int height = TitleRowHeight(columns, LinesOf(*this), MeasureFor(*this, columns), LeastLevelHeight(*this));
  // A height of 0 counts as no result and leaves the row alone. The second test keeps repeated
  // calls from setting a height that is already there.
  if (height != 0 && height != RowHeights(0)) SetRowHeights(0, height);
}

// Fixed cells take their colour from FixedLineColor, whatever the style. The themed style leaves
// the switch and uses the widget's palette, so its lines follow palette changes.
TColor TzkDBGrid::GridLineColor(bool fixed_cell) const {
  if (fixed_cell) return FixedLineColor();
  switch (DrawingStyle()) {
    case TGridDrawingStyle::gdsClassic: return color_line_;
    case TGridDrawingStyle::gdsGradient: return kGradientLine;
    case TGridDrawingStyle::gdsThemed: break;
  }
  return vcl::QColorToColor(palette().color(QPalette::Midlight));
}

TColor TzkDBGrid::FixedLineColor() const {
  switch (DrawingStyle()) {
    case TGridDrawingStyle::gdsClassic: return color_fixed_line_;
    // Derived from kGradientLine, so changing that constant also shifts the borders of the fixed
    // cells.
    case TGridDrawingStyle::gdsGradient: return vcl::GetShadowColor(kGradientLine, -45);
    case TGridDrawingStyle::gdsThemed: break;
  }
  return vcl::QColorToColor(palette().color(QPalette::Mid));
}

// The text area is the cell shrunk by kCellInset on all four sides; title only selects which of
// the two stored layouts is used.
void TzkDBGrid::DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, vcl::TAlignment alignment,
                             bool title) {
  services::DrawTextInRect(canvas, rect.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset), text, alignment,
                           title ? title_layout_ : cell_layout_);
}

void TzkDBGrid::Paint(QPainter& canvas) {
  // Title cells are painted only while the title row is shown.
  painted_titles_ = (Options() & vcl::dgTitles) ? TitleColumnsOf(*this) : std::vector<TitleColumn>{};
  // painted_titles_ has to be filled before this call, because DrawTitleCell reads it while the
  // cells are painted. The captions are thus split once per paint and not once per title cell.
  vcl::TDBGrid::Paint(canvas);
  if (failing_cells_.empty()) return;
  const int first = DataLink()->TopRecNo();
  const int last = first + DataLink()->RecordCount() - 1;
  // Forgets errors of records that are no longer in view, so a cell that still fails alerts again
  // when it scrolls back. With first 21 and 10 records, last is 30: entries for records 20 and 31
  // go and 25 stays. Keys that are not positive belong to title rows and are kept.
  std::erase_if(failing_cells_, [first, last](const auto& cell) {
    const int rec_no = cell.first.second;
    return rec_no > 0 && (rec_no < first || rec_no > last);
  });
}

// Turns grid coordinates into data coordinates, in which indicator columns and title rows are
// negative, and confines a vcl::Exception to the cell that raised it, so the other cells are still
// painted. Exceptions of other types pass through.
void TzkDBGrid::DrawCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state) {
  QString error;
  try {
    // Declared inside the try block, so the painter is already restored when the handler runs. The
    // clip, font and pen set for one cell do not carry over to the next.
    SavedCanvas saved(canvas);
    PaintCell(canvas, col - IndicatorOffset(), row - TitleOffset(), rect, state);
  } catch (const vcl::Exception& failure) {
    error = failure.Message();
    CellPainted(col, row, &error);
    return;
  }
  // A successful paint clears the cell's old error, so the same failure alerts anew if it returns.
  // The test spares the key lookup while no cell is failing.
  if (!failing_cells_.empty()) CellPainted(col, row, nullptr);
}

// Keeps the last error of each failing cell; a null error means that the cell was painted
// successfully.
void TzkDBGrid::CellPainted(int col, int row, const QString* error) {
  const vcl::TColumn* column = ColumnAt(col);
  const int data_row = row - TitleOffset();
  // The key holds a record number and not a screen row, so an entry stays with its record while
  // the grid scrolls. With TopRecNo 21, data row 4 gives 25. Title row 0 gives -1 - 0 = -1, which
  // cannot clash with a positive record number; a grid column without a TColumn is coded the same
  // way.
  const std::pair<int, int> key{column != nullptr ? column->ID() : -1 - col,
                                data_row >= 0 ? DataLink()->TopRecNo() + data_row : -1 - row};
  if (error == nullptr) {
    failing_cells_.erase(key);
    return;
  }
  const auto known = failing_cells_.find(key);
  // Cells are repainted often, so a message already known for the cell is not shown again. A
  // different message replaces the old one and is shown.
  if (known != failing_cells_.end() && known->second == *error) return;
  // Stored before the hint appears, so a repaint during the hint finds the message already known.
  failing_cells_[key] = *error;
  services::ShowErrorHint(*error, QStringLiteral("Ошибка при отрисовке таблицы"), 5);
}

// Takes data coordinates. Loading is tested first, so that no column or record is touched then.
// The column is tested before the row, so the corner cell, negative in both, is drawn as a fixed
// cell and not as a title.
void TzkDBGrid::PaintCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state) {
  if (IsLoading()) {
    canvas.fillRect(rect, vcl::ColorToQColor(Color()));
    return;
  }
  if (col < 0) {
    (void)DrawFixedCell(canvas, col, row, rect);
    if (row >= 0) DrawIndicatorCell(canvas, row, rect);
    return;
  }
  if (row < 0) {
    DrawTitleCell(canvas, col, rect, state);
    return;
  }
  DrawDataCell(canvas, col, row, rect, state);
}

// Paints border and background and returns the area left inside the border, where DrawDataCell
// then puts the text of a fixed column.
QRect TzkDBGrid::DrawFixedCell(QPainter& canvas, int col, int row, const QRect& rect) {
  const int right = ColAxis().LineAfter(col + IndicatorOffset());
  const int below = RowAxis().LineAfter(row + TitleOffset());
  // Without lines after the cell its own last pixel column (row) takes the
  // border.
  const QRect body = rect.adjusted(0, 0, right > 0 ? 0 : -1, below > 0 ? 0 : -1);
  // For a cell 100 pixels wide with no line after it, right is 0, body is 99 wide and the
  // one-pixel border lands in the cell's last column. With a real line, body is the whole cell and
  // the border covers that line.
  vcl::FillCellLines(canvas, body, std::max(right, 1), std::max(below, 1), FixedLineColor());
  switch (DrawingStyle()) {
    case TGridDrawingStyle::gdsGradient:
      vcl::FillVerticalGradient(canvas, body, GradientStartColor(), GradientEndColor());
      break;
    case TGridDrawingStyle::gdsThemed: {
      SavedCanvas saved(canvas);
      // The themed header is drawn one pixel wider and two pixels taller than body; the clip keeps
      // the surplus off the border just painted.
      canvas.setClipRect(body, Qt::IntersectClip);
      DrawThemedHeader(canvas, this, body.adjusted(0, 0, 1, 2));
      break;
    }
    case TGridDrawingStyle::gdsClassic: {
      // Leaves the first pixel column or row free for the raised edge drawn below. The corner cell
      // gets neither edge and is filled completely.
      const QRect fill = body.adjusted(col >= 0 ? 1 : 0, row >= 0 ? 1 : 0, 0, 0);
      canvas.fillRect(fill, vcl::ColorToQColor(FixedColor()));
      if (row >= 0) DrawRaisedInnerEdge(canvas, body.adjusted(0, 0, std::max(right, 1), 0), services::kSideTop);
      if (col >= 0) DrawRaisedInnerEdge(canvas, body, services::kSideLeft);
      break;
    }
  }
  return body;
}

// Rows beyond the loaded records and a link that is not active show no image, nor does a state for
// which the index is negative.
void TzkDBGrid::DrawIndicatorCell(QPainter& canvas, int data_row, const QRect& rect) {
  vcl::TGridDataLink* link = DataLink();
  if (!link->Active() || data_row >= link->RecordCount()) return;
  const bool active = data_row == link->ActiveRecord();
  const bool selected = RowSelected(data_row);
  const int index = IndicatorImageIndex(active, selected, link->DataSet()->State());
  if (index < 0) return;
  const TIndicatorImages& images = TIndicatorImages::Instance();
  const QSize size = images.ImageSize();
  // Centred, but at least one pixel from the left: for a cell width of 20 and an image width of 16
  // the offset is 2, for a cell width of 12 it is 1 and not -2.
  const int x = rect.x() + std::max(1, (rect.width() - size.width()) / 2);
  // The whole sum is halved, not just the difference: y 20, height 15 and image height 16 give 39
  // / 2 = 19, while 20 + (15 - 16) / 2 would give 20.
  const int y = (rect.y() + rect.y() + rect.height() - size.height()) / 2;
  images.Draw(canvas, QPoint(x, y), index, isEnabled());
}

// Walks the column's levels from top to bottom, finds the full span of each on screen, then paints
// border, background and text. Without a column or levels it only fills the cell.
void TzkDBGrid::DrawTitleCell(QPainter& canvas, int col, const QRect& rect, vcl::TGridDrawState state) {
  const int grid_col = col + IndicatorOffset();
  vcl::TColumn* column = ColumnAt(grid_col);
  const std::vector<TitleColumn>& columns = painted_titles_;
  const std::vector<TitleLevel> levels =
      column != nullptr
          ? ColumnTitleLevels(columns, col, LinesOf(*this), MeasureFor(*this, columns), LeastLevelHeight(*this))
          : std::vector<TitleLevel>{};
  if (levels.empty()) {
    canvas.fillRect(rect, vcl::ColorToQColor(FixedColor()));
    return;
  }
  const int line = GridLineWidth();
  const bool col_lines = LinesV();
  const bool row_lines = LinesH();
  const int count = static_cast<int>(levels.size());
  // Each column paints the whole span of a joined level, clipped to its
  // own cell with its lines: the span reads as one title.
  if (count > 1) {
    // The clip stays set on return; the state saved in DrawCell undoes it.
    canvas.setClipRect(rect.adjusted(0, 0, ColAxis().LineAfter(grid_col), RowAxis().LineAfter(TitleOffset() - 1)),
                       Qt::IntersectClip);
  }
  const vcl::TColumnTitle& title = column->Title();
  const TGridDrawingStyle style = DrawingStyle();
  int top = rect.y();
  for (int i = 0; i < count; ++i) {
    const TitleLevel& level = levels[static_cast<size_t>(i)];
    const bool last = i == count - 1;
    if (i > 0 && row_lines) top += line;
    const int offset = IndicatorOffset();
    int left = rect.x();
    if (level.span.first < col) {
      const int start = ColAxis().Start(level.span.first + offset);
      // A negative start means that the span's first column has no position on screen, so the span
      // begins where the fixed columns end.
      left = start >= 0 ? start : ColAxis().FixedExtent();
    }
    int right = left + level.span.width;
    if (level.span.last != level.span.first) {
      const int start = ColAxis().Start(level.span.last + offset);
      // The real position of the last column corrects the width added above, which is too large
      // once leading columns are scrolled out: left 12 and width 300 give 312, but a last column
      // at 150 that is 80 wide ends the span at 230.
      if (start >= 0) right = start + ColWidths(level.span.last + offset);
    }
    // The last level reaches the bottom of the cell and so takes up any height the row has beyond
    // its levels.
    int bottom = last ? rect.y() + rect.height() : top + level.height;
    const int next_top = top + level.height;
    // Without lines the border has to come out of the level's own area. next_top was computed
    // before this, so the following level does not move up.
    if (!row_lines) bottom -= line;
    if (!col_lines) right -= line;
    const QRect area(left, top, right - left, bottom - top);
    top = next_top;

    // Only the last level belongs to this column alone and may use its colour, font and mouse
    // state. Upper levels can be joined, and each column paints its own part of them, so they must
    // look the same from every column.
    TColor brush = last ? title.Color() : FixedColor();
    const vcl::TFont font = last ? title.Font() : TitleFont();
    vcl::FillCellLines(canvas, area, col_lines ? line : 1, row_lines ? line : 1, FixedLineColor());
    const bool pressed = last && (state & vcl::gdPressed) != 0;
    const bool hot = last && (state & vcl::gdHotTrack) != 0;
    switch (style) {
      case TGridDrawingStyle::gdsGradient: {
        TColor from = GradientStartColor();
        TColor to = GradientEndColor();
        // Pressing reverses the gradient, and hot tracking then lightens whichever order results,
        // so both can apply together. In the classic branch pressed takes precedence over hot.
        if (pressed) std::swap(from, to);
        if (hot) {
          from = vcl::GetHighLightColor(from, 19);
          to = vcl::GetHighLightColor(to, 19);
        }
        vcl::FillVerticalGradient(canvas, area, from, to);
        break;
      }
      case TGridDrawingStyle::gdsThemed: DrawThemedHeader(canvas, this, area, {hot, pressed}); break;
      case TGridDrawingStyle::gdsClassic:
        if (pressed) {
          brush = vcl::GetShadowColor(brush, -20);
        } else if (hot) {
          brush = vcl::GetHighLightColor(brush, 10);
        }
        // The first pixel column, and below the first level also the first pixel row, is left for
        // the raised edges.
        canvas.fillRect(area.adjusted(1, i > 0 ? 1 : 0, 0, 0), vcl::ColorToQColor(brush));
        DrawRaisedInnerEdge(canvas, area, services::kSideLeft);
        if (i > 0) DrawRaisedInnerEdge(canvas, area.adjusted(0, 0, col_lines ? line : 1, 0), services::kSideTop);
        break;
    }
    if (last && column->Expandable()) DrawExpandButton(canvas, this, area, column->Expanded());
    QRect text = area.adjusted(1, 1, -1, row_lines ? -1 : 0);
    // Keeps the text of a span that runs past the window inside the visible part; in a viewport
    // 400 pixels wide the text ends at pixel 399 at the latest.
    text.setRight(std::min(text.right(), viewport()->width() - 1));
    canvas.setFont(font.font);
    canvas.setPen(vcl::ColorToQColor(font.color));
    services::DrawTextInRect(canvas, text, level.span.text, last ? title.Alignment() : vcl::TAlignment::taCenter,
                             title_layout_);
  }
}

// The background is chosen in order: highlight, full-row colour of the current record, stripe,
// plain column colour. OnGetCellParams may then change it. Fixed columns skip all of this and keep
// what DrawFixedCell painted.
void TzkDBGrid::DrawDataCell(QPainter& canvas, int col, int data_row, const QRect& rect, vcl::TGridDrawState state) {
  const bool fixed = (state & vcl::gdFixed) != 0;
  const QRect body = fixed ? DrawFixedCell(canvas, col, data_row, rect) : rect;
  const int grid_col = col + IndicatorOffset();
  vcl::TColumn* column = ColumnAt(grid_col);
  vcl::TGridDataLink* link = DataLink();
  if (column == nullptr || !column->Showing() || !link->Active() || data_row >= link->RecordCount()) {
    // A fixed cell already has its background from DrawFixedCell and must not be filled over.
    if (!fixed) canvas.fillRect(rect, vcl::ColorToQColor(column != nullptr ? column->Color() : Color()));
    return;
  }
  db::TField* field = column->Field();
  vcl::TFont font = column->Font();
  if (!isEnabled()) font.color = vcl::clGrayText;
  TColor brush = column->Color();
  // Taken before pointed is set up, as the full-row test needs the grid's current row. pointed has
  // to live to the end of the method, since the field text, RecNo and the event handlers are meant
  // for data_row.
  const int current = link->ActiveRecord();
  const db::TPointedRecord pointed(*link, data_row);
  const QString text = field != nullptr ? field->DisplayText() : QString();
  const bool highlighted = HighlightCell(data_row, state);
  const bool default_drawing = DefaultDrawing();
  const TGridDrawingStyle style = DrawingStyle();
  db::TDataSet* dataset = field != nullptr ? field->DataSet() : nullptr;
  // highlighted steers the drawing below, while highlight is the value given to OnGetCellParams.
  // They differ for the full-row colour, which reports a highlight but gets no themed or gradient
  // one.
  bool highlight = highlighted;
  if (highlighted && default_drawing && !fixed) {
    if (style == TGridDrawingStyle::gdsClassic) {
      brush = services::IsDarkStyle() ? services::DarkStyleColor(highlight_color_) : highlight_color_;
    }
    if (highlight_text_color_ != vcl::clNone) font.color = highlight_text_color_;
  } else if (full_row_selection_color_ != vcl::clNone && !fixed && dataset != nullptr && data_row == current) {
    brush = services::DarkStyleColor(full_row_selection_color_);
    highlight = true;
  } else if (stripped_rows_ > 1 && stripped_row_shadow_lumi_ > 0 && !fixed && dataset != nullptr && dataset->Active() &&
             dataset->RecNo() % stripped_rows_ == 0) {
    // Stripes go by record number and so move with the data: with stripped_rows_ 2, records 2, 4
    // and 6 are shaded.
    TColor shade = vcl::GetShadowColor(brush, -stripped_row_shadow_lumi_);
    if (services::ColorBrightness(brush) < services::ColorBrightness(shade)) {
      // Used when the shade came out brighter than the plain colour. The step is doubled and its
      // sign turned: a setting of 10 passes 20 here instead of -10.
      shade = vcl::GetHighLightColor(brush, 2 * stripped_row_shadow_lumi_);
    }
    brush = shade;
  }
  if (OnGetCellParams && !fixed) {
    TColor background = brush;
    // The handler starts from the colours chosen above. A themed or gradient highlight is painted
    // after it and covers the background it sets.
    OnGetCellParams(this, field, font, background, highlight);
    brush = background;
  }
  if (!fixed) {
    canvas.fillRect(rect, vcl::ColorToQColor(brush));
    if (highlighted && default_drawing && style == TGridDrawingStyle::gdsThemed) {
      QRect item = rect;
      if (Options() & (vcl::dgMultiSelect | vcl::dgRowSelect)) {
        const bool first = grid_col == vcl::TDBGrid::FixedCols();
        const bool last = grid_col == ColCount() - 1;
        // In a row highlight the inner cells get an item 4 pixels wider on each side, so its ends
        // fall outside the cell and the row reads as one bar: a cell from 100 to 180 gets an item
        // from 96 to 184. The outermost cells keep their outer end.
        item.adjust(first ? 0 : -4, 0, last ? 0 : 4, 0);
      }
      DrawThemedHighlight(canvas, this, item, rect);
    } else if (highlighted && default_drawing && style == TGridDrawingStyle::gdsGradient) {
      // Remains visible as a one-pixel frame around the gradient, which is inset by one pixel.
      canvas.fillRect(rect, vcl::ColorToQColor(vcl::clHighlight));
      vcl::FillVerticalGradient(canvas, rect.adjusted(1, 1, -1, -1), gradient_highlight_start_,
                                gradient_highlight_end_);
    }
  }
  // Set even without default drawing, so the column's cell events start with the font, text colour
  // and background of this cell.
  canvas.setFont(font.font);
  canvas.setPen(vcl::ColorToQColor(font.color));
  canvas.setBrush(vcl::ColorToQColor(brush));
  if (default_drawing) DrawCellText(canvas, fixed ? body : rect, text, column->Alignment(), false);
  DrawColumnCellEvents(canvas, rect, *column, state);
  if (default_drawing && (state & vcl::gdSelected) && (hasFocus() || (Options() & vcl::dgAlwaysShowSelection)) &&
      !(Options() & vcl::dgRowSelect) && !IsDesigning()) {
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(vcl::ColorToQColor(font.color), 1, Qt::DotLine));
    // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's width and
    // height; without the reduction it would run onto the grid lines.
    canvas.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

}  // namespace tabulon::viewer
