// TzkDBGrid: the program's data grid, built on the platform data grid. It
// adds frozen data columns (FixedCols, the indicator not counted), row and
// title heights as percentages of a standard row height (CellHeights,
// TitleMinHeight), a largest column width and fitting the columns to the
// client width (MaxColumnWidth, AutoSizeColumns), cell hints for text that
// does not fit, Enter as Tab, guards on inserting and deleting rows by key
// with a delete confirmation, multi-select helpers, and a store of named
// cell display rules.
//
// Painting (zk_db_grid_paint.cpp): grid lines over the scrolling area in
// the drawing style's colour; fixed cells in the classic, gradient or
// themed style with their own borders; indicator images; column captions
// cut at "|" into title levels, equal neighbours joined within the window
// the levels above leave; data cells with highlight, full-row colour,
// stripes and the per-cell hook OnGetCellParams. Only the cells in view are
// read, each by pointing the data link's active record at its row for the
// moment. A cell whose painting raises gets one error alert while it keeps
// failing with the same message; the others are painted.
//
// The grid creates and owns its finder, bookmarks, table saver and layout
// saver companions, which build its popup menu at the first Loaded (the
// layout saver then restores the saved layout); the grid's destruction
// saves the layout. TableSaverAutoPopup is the table saver's AutoPopup.
//
// Ownership: the grid owns its columns, the display-rule store and the
// cell-hint window; the data source, the popup menu and the dataset are
// not owned. The grid is a component of its form (name, owner, class name
// "TzkDBGrid"). The owner calls Loaded once it has set the properties. GUI
// thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/dbctrls/db_grid.h"
#include "platform/rtl/component.h"
#include "services/gui/cell_drawing.h"
#include "viewer/grid/cell_hint.h"
#include "viewer/grid/show_column_properties.h"
#include "viewer/grid/title_levels.h"

namespace tabulon::viewer {

// The companions' classes (finder, bookmarks, table saver, layout saver).
class TzkFinder;
class TzkBookMark;
class TDBTableSaver;
class TDBGridSaver;

// 3-D line kinds; kept and saved with the layout, no effect on drawing.
enum class Lines3dTYPE : uint8_t { c3dNONE, c3dOUTER, c3dINNER };

class TzkDBGrid : public vcl::TDBGrid, public vcl::TComponent {
  Q_OBJECT

 public:
  // Pixels between a cell's edge and the rectangle its text is drawn in by
  // DrawTextInRect, on each side.
  static constexpr int kCellInset = 1;

  using TGetCellParamsEvent = std::function<void(TzkDBGrid* sender, db::TField* field, vcl::TFont& font,
                                                 vcl::TColor& background, bool highlight)>;
  using TRestoreEvent = std::function<void(TDBGridSaver* sender)>;

  // `owner` is the component that frees the grid (usually its form); null
  // leaves it to its Qt parent or its creator.
  explicit TzkDBGrid(QWidget* parent = nullptr, vcl::TComponent* owner = nullptr);
  ~TzkDBGrid() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TzkDBGrid"); }
  void SetName(const QString& name) override;
  QObject* AsObject() override { return this; }

  // Applies the loaded colour and CellHeights; the first call loads the
  // companions.
  void Loaded() override;

  // ---- Companions (owned by the grid) and the settings forwarded to
  // them.
  TDBGridSaver* Saver() const { return saver_; }
  TzkFinder* Finder() const { return finder_; }
  TzkBookMark* zkBookMark() const { return bookmark_; }
  TDBTableSaver* TableSaver() const { return table_saver_; }
  bool SaverEnabled() const;
  void SetSaverEnabled(bool on);
  bool SaverAutoPopup() const;
  void SetSaverAutoPopup(bool on);
  bool SaverWidthOnly() const;
  void SetSaverWidthOnly(bool on);
  bool SaverCannotAddColumns() const;
  void SetSaverCannotAddColumns(bool on);
  bool TableSaverAutoPopup() const;
  void SetTableSaverAutoPopup(bool on);
  bool FinderAutoPopup() const;
  void SetFinderAutoPopup(bool on);
  bool BookMarkAutoPopup() const;
  void SetBookMarkAutoPopup(bool on);
  // Fired by the layout saver after it has applied a saved layout.
  TRestoreEvent AfterRestore;

  // ---- Columns and rows.
  // Largest width of a visible column (at least 1); setting re-runs the
  // width check.
  int MaxColumnWidth() const { return max_column_width_; }
  void SetMaxColumnWidth(int width);
  // Frozen data columns: negative values are 0; with an open link and more
  // than one data column, at most all but the last grid column are frozen
  // and they lose their tab stop.
  int FixedCols() const;
  void SetFixedCols(int count);
  // Never below FixedCols.
  void SetSelectedIndex(int index) override;
  // Row height in percent of GetSTDdefaultRowHeight (values below 1 are
  // 1), rounded halves to even.
  int CellHeights() const { return cell_heights_; }
  void SetCellHeights(int percent);
  // Least height of the title in percent of the standard row height
  // (values below 1 are 1); setting rechecks the title height.
  int TitleMinHeight() const { return title_min_height_; }
  void SetTitleMinHeight(int percent);
  bool AutoSizeColumns() const { return auto_size_columns_; }
  void SetAutoSizeColumns(bool on);
  bool CheckTitle() const { return check_title_; }
  void SetCheckTitle(bool on);
  bool RowSizing() const { return (GridOptions() & vcl::goRowSizing) != 0; }
  void SetRowSizing(bool on);
  bool ColSizing() const { return (Options() & vcl::dgColumnResize) != 0; }
  void SetColSizing(bool on);
  bool ColMoving() const { return col_moving_; }
  void SetColMoving(bool on);
  bool LinesV() const { return (Options() & vcl::dgColLines) != 0; }
  void SetLinesV(bool on);
  bool LinesH() const { return (Options() & vcl::dgRowLines) != 0; }
  void SetLinesH(bool on);
  int CurrentRow() const { return Row(); }
  int CurrentCol() const { return Col(); }

  // ---- Keys and hints.
  bool Enter2Tab() const { return enter2tab_; }
  void SetEnter2Tab(bool on) { enter2tab_ = on; }
  bool CanInsert() const { return can_insert_; }
  void SetCanInsert(bool on) { can_insert_ = on; }
  bool CanDelete() const { return can_delete_; }
  void SetCanDelete(bool on) { can_delete_ = on; }
  bool FullRefresh() const { return full_refresh_; }
  void SetFullRefresh(bool on) { full_refresh_ = on; }
  bool HintCells() const { return hint_cells_; }
  void SetHintCells(bool on) { hint_cells_ = on; }
  int HintInterval() const { return hint_interval_; }
  void SetHintInterval(int ms) { hint_interval_ = ms; }
  vcl::THintWindow* CellHintWindow() const { return cell_hint_.Window(); }
  int CellTextMargins() const override { return 2 * (kCellInset + services::kTextInRectMargin); }
  void HideCellHint() { cell_hint_.Hide(); }

  // ---- Painting values.
  int StrippedRows() const { return stripped_rows_; }
  void SetStrippedRows(int period);  // negative: 0; 1: 2
  int StrippedRowShadowLumi() const { return stripped_row_shadow_lumi_; }
  void SetStrippedRowShadowLumi(int lumi);
  vcl::TColor FullRowSelectionColor() const { return full_row_selection_color_; }
  void SetFullRowSelectionColor(vcl::TColor color);
  vcl::TTextLayout CellLayout() const { return cell_layout_; }
  void SetCellLayout(vcl::TTextLayout layout);
  vcl::TTextLayout TitleLayout() const { return title_layout_; }
  void SetTitleLayout(vcl::TTextLayout layout);
  Lines3dTYPE Lines3dV() const { return lines3d_v_; }
  void SetLines3dV(Lines3dTYPE kind);
  Lines3dTYPE Lines3dH() const { return lines3d_h_; }
  void SetLines3dH(Lines3dTYPE kind);
  vcl::TColor ColorLine() const { return color_line_; }
  void SetColorLine(vcl::TColor color);
  vcl::TColor ColorFixedLine() const { return color_fixed_line_; }
  void SetColorFixedLine(vcl::TColor color);
  bool IsDottedLine() const { return is_dotted_line_; }
  void SetIsDottedLine(bool on) { is_dotted_line_ = on; }
  vcl::TColor ThisDefaultColor() const { return this_default_color_; }
  vcl::TColor HighlightColor() const { return highlight_color_; }
  void SetHighlightColor(vcl::TColor color);
  vcl::TColor HighlightTextColor() const { return highlight_text_color_; }
  void SetHighlightTextColor(vcl::TColor color);
  vcl::TColor GradientHighlightStartColor() const { return gradient_highlight_start_; }
  void SetGradientHighlightStartColor(vcl::TColor color);
  vcl::TColor GradientHighlightEndColor() const { return gradient_highlight_end_; }
  void SetGradientHighlightEndColor(vcl::TColor color);
  // Asked for every data cell before it is filled, by the cell painting
  // rules.
  TGetCellParamsEvent OnGetCellParams;

  // ---- Operations.
  void SelectAll();
  void UnselectAll();
  void GotoSelection(int index);
  // The first grid column after the frozen area whose width is above 0;
  // ColCount when none.
  int CalcLeftColumn() const;
  // The title row's height: the tallest column title, its levels stacked
  // (each word-wrapped in the width of the columns it spans, at least the
  // standard row height x TitleMinHeight / 100) with a row line between
  // levels.
  void CheckTitleHeight();
  // Text height of "Wg" in the grid font, plus 3, plus the line width with
  // row lines.
  int GetSTDdefaultRowHeight() const;
  QRect SelectedCoord() const { return CellRect(Col(), Row()); }
  int GetRowHeights(int index) const { return RowHeights(index); }
  void StartLayout() { BeginLayout(); }
  // Rebuilds the grid columns and rows from the columns and the view (the
  // finder calls it after a search has moved the dataset).
  void LayoutChanged() override;
  void StopLayout() { EndLayout(); }
  // Triggers the popup menu's default item when it is visible and enabled.
  void ClickDefaultPopup();

  TShowColumnProperties& ShowColumnProperties() { return show_column_properties_; }
  void SetShowColumnProperty(const QString& name, const QString& fields, vcl::TColor color, vcl::TColor color_bg,
                             TBoldValue bold);
  void SetShowColumnProperty(const QString& name, const QString& fields, vcl::TColor color, vcl::TColor color_bg,
                             bool is_bold);
  void DeleteShowColumnProperty(const QString& name);
  void GetShowColumnProperty(const QString& name, const db::TField* field, vcl::TFont& font,
                             vcl::TColor& color_bg) const;

 protected:
  std::unique_ptr<vcl::TDBGridColumns> CreateColumns() override;
  void SetColumnAttributes() override;
  // The platform's painting, with the columns' title levels taken once for
  // all title cells; then the failing cells whose records left the view
  // are forgotten (they alert again when they come back failing).
  void Paint(QPainter& canvas) override;
  void DrawCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state) override;
  // The cell less 1 pixel on every side, through DrawTextInRect (which
  // takes 2 more at the left and at the right).
  void DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, vcl::TAlignment alignment,
                    bool title) override;
  vcl::TColor GridLineColor(bool fixed_cell) const override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseLeave() override { HideCellHint(); }
  void DblClick() override;
  bool DoMouseWheelDown(Qt::KeyboardModifiers shift, QPoint pos) override;
  bool DoMouseWheelUp(Qt::KeyboardModifiers shift, QPoint pos) override;
  void Resize() override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;

 private:
  // ---- Painting (zk_db_grid_paint.cpp). Cells take column and row
  // relative to the data: the indicator is col < 0, title rows row < 0.
  void PaintCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state);
  // A fixed cell's borders and background; the cell's inner rectangle.
  QRect DrawFixedCell(QPainter& canvas, int col, int row, const QRect& rect);
  void DrawIndicatorCell(QPainter& canvas, int data_row, const QRect& rect);
  void DrawTitleCell(QPainter& canvas, int col, const QRect& rect, vcl::TGridDrawState state);
  void DrawDataCell(QPainter& canvas, int col, int data_row, const QRect& rect, vcl::TGridDrawState state);
  // The fixed-cell border colour of the drawing style.
  vcl::TColor FixedLineColor() const;
  // Shows one alert per failing cell and message; forgets a cell that paints.
  void CellPainted(int col, int row, const QString* error);

  void ApplyCellHeights();
  // Caps the visible columns at MaxColumnWidth, then, unless nested,
  // fits them with AutoSizeColumns.
  void CheckColumnWidths();
  void AutoSize(int start);
  void DeleteByKey();
  void RefreshAfterMove();

  // Companions.
  bool is_loaded_ = false;
  TzkFinder* finder_ = nullptr;
  TDBGridSaver* saver_ = nullptr;
  TzkBookMark* bookmark_ = nullptr;
  TDBTableSaver* table_saver_ = nullptr;

  vcl::TColor color_line_ = vcl::clBtnFace;
  vcl::TColor color_fixed_line_ = vcl::clBtnShadow;
  bool is_dotted_line_ = false;
  vcl::TColor highlight_color_ = vcl::clBtnFace;
  vcl::TColor highlight_text_color_ = vcl::clNone;
  vcl::TColor gradient_highlight_start_;
  vcl::TColor gradient_highlight_end_;
  vcl::TColor this_default_color_;
  bool can_insert_ = true;
  bool can_delete_ = true;
  bool auto_size_columns_ = false;
  int in_col_width_changed_ = 0;
  int in_row_height_changed_ = 0;
  Lines3dTYPE lines3d_v_ = Lines3dTYPE::c3dNONE;
  Lines3dTYPE lines3d_h_ = Lines3dTYPE::c3dNONE;
  bool check_title_ = true;
  int fixed_cols_ = 0;
  int stripped_rows_ = 0;
  int stripped_row_shadow_lumi_ = 10;
  vcl::TColor full_row_selection_color_ = vcl::clNone;
  // Cells whose painting raised (column id or grid column, record number
  // or grid row) with the message last shown for them.
  std::map<std::pair<int, int>, QString> failing_cells_;
  // The columns' title levels as of the paint under way: taken once at the
  // start of every paint for all its title cells (cells are drawn only
  // there).
  std::vector<TitleColumn> painted_titles_;
  TzkCellHint cell_hint_;
  bool hint_cells_ = true;
  int hint_interval_ = 5000;
  int cell_heights_ = 100;
  int title_min_height_ = 100;
  vcl::TTextLayout cell_layout_ = vcl::TTextLayout::tlCenter;
  vcl::TTextLayout title_layout_ = vcl::TTextLayout::tlCenter;
  bool col_moving_ = true;
  int max_column_width_ = 1000;
  bool enter2tab_ = false;
  bool full_refresh_ = false;
  TShowColumnProperties show_column_properties_;
};

}  // namespace tabulon::viewer
