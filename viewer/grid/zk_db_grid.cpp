// The program's data grid: properties with their clamping, row, title and
// column sizing, frozen columns, key and mouse rules, cell hints and the
// multi-select helpers.
#include "viewer/grid/zk_db_grid.h"

#include <QAction>
#include <QPainter>

#include <algorithm>

#include "platform/db/field.h"
#include "platform/rtl/modal_result.h"
#include "platform/vcl/canvas_text.h"
#include "platform/vcl/color_shades.h"
#include "services/gui/cell_drawing.h"
#include "services/gui/confirm_form.h"
#include "services/gui/show_hint.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/db_table_saver.h"
#include "viewer/grid/grid_sizing.h"
#include "viewer/grid/zk_book_mark.h"
#include "viewer/grid/zk_columns.h"
#include "viewer/grid/zk_finder.h"
#include "viewer/grid/zk_key_rules.h"

namespace tabulon::viewer {

using vcl::TColor;
using vcl::TGridCoord;

namespace {

// Runs the destructor's work on every exit path.
template <typename F>
struct Finally {
  F work;
  // A destructor is noexcept by default, so work that throws here ends the program instead of
  // reaching a caller.
  ~Finally() { work(); }
};
template <typename F>
Finally(F) -> Finally<F>;

}  // namespace

TzkDBGrid::TzkDBGrid(QWidget* parent, vcl::TComponent* owner)
    : vcl::TDBGrid(parent),
      vcl::TComponent(owner),
      gradient_highlight_start_(vcl::GetShadowColor(vcl::clHighlight, 75)),
      gradient_highlight_end_(vcl::GetShadowColor(vcl::clHighlight, 20)),
      this_default_color_(Color()),
      cell_hint_(this) {
  // Gives the rows their height from the default 100 percent; Loaded repeats this once the
  // properties have been set.
  ApplyCellHeights();
  SetGridOptions(GridOptions() | vcl::goRowSizing | vcl::goColMoving);
  SetDrawingStyle(vcl::TGridDrawingStyle::gdsGradient);
  // The companions, owned by the grid and pointed at it.
  finder_ = new TzkFinder(this);
  table_saver_ = new TDBTableSaver(this);
  saver_ = new TDBGridSaver(this);
  bookmark_ = new TzkBookMark(this);
}

TzkDBGrid::~TzkDBGrid() {
  // The layout is saved first, while the columns and all four companions still exist. The saver is
  // then switched off before the deletions below.
  if (saver_->Enabled()) {
    saver_->SaveAtDestruction();
    saver_->SetEnabled(false);
  }
  // The companions take their items (and a popup of theirs) with them
  // while the grid is whole.
  delete table_saver_;
  delete bookmark_;
  delete saver_;
  delete finder_;
}

void TzkDBGrid::SetName(const QString& name) {
  // Both bases carry a name of their own. Keeping them equal lets the grid be found as a component
  // and by Qt's object name alike.
  vcl::TComponent::SetName(name);
  setObjectName(name);
}

std::unique_ptr<vcl::TDBGridColumns> TzkDBGrid::CreateColumns() { return std::make_unique<TzkDBGridColumns>(this); }

void TzkDBGrid::Loaded() {
  // Neither base knows of the other's Loaded, so both are called. The colour is read again
  // afterwards because the constructor took it before the owner had set the properties.
  vcl::TDBGrid::Loaded();
  vcl::TComponent::Loaded();
  this_default_color_ = Color();
  ApplyCellHeights();
  // The companions are loaded here, once, in the order finder, bookmarks,
  // table saver, layout saver: they build the popup menu, and the layout
  // saver restores the saved layout.
  if (is_loaded_) return;
  // Set before the companions load, so a Loaded call arriving from one of them stops at the test
  // above.
  is_loaded_ = true;
  finder_->Loaded();
  bookmark_->Loaded();
  table_saver_->Loaded();
  saver_->Loaded();
}

bool TzkDBGrid::FinderAutoPopup() const { return finder_->AutoPopup(); }

void TzkDBGrid::SetFinderAutoPopup(bool on) { finder_->SetAutoPopup(on); }

bool TzkDBGrid::BookMarkAutoPopup() const { return bookmark_->AutoPopup(); }

void TzkDBGrid::SetBookMarkAutoPopup(bool on) { bookmark_->SetAutoPopup(on); }

bool TzkDBGrid::TableSaverAutoPopup() const { return table_saver_->AutoPopup(); }

void TzkDBGrid::SetTableSaverAutoPopup(bool on) { table_saver_->SetAutoPopup(on); }

bool TzkDBGrid::SaverEnabled() const { return saver_->Enabled(); }

void TzkDBGrid::SetSaverEnabled(bool on) { saver_->SetEnabled(on); }

bool TzkDBGrid::SaverAutoPopup() const { return saver_->AutoPopup(); }

void TzkDBGrid::SetSaverAutoPopup(bool on) { saver_->SetAutoPopup(on); }

bool TzkDBGrid::SaverWidthOnly() const { return saver_->SaveWidthOnly(); }

void TzkDBGrid::SetSaverWidthOnly(bool on) { saver_->SetSaveWidthOnly(on); }

bool TzkDBGrid::SaverCannotAddColumns() const { return saver_->CannotAddColumns(); }

void TzkDBGrid::SetSaverCannotAddColumns(bool on) { saver_->SetCannotAddColumns(on); }

// ---- Columns and rows

void TzkDBGrid::SetMaxColumnWidth(int width) {
  max_column_width_ = std::max(width, 1);
  // A lower cap narrows wide columns at once, but a higher one does not restore them: with
  // AutoSizeColumns off, a 300 pixel column capped at 200 stays at 200 when the cap rises to 400.
  CheckColumnWidths();
}

int TzkDBGrid::FixedCols() const {
  // With an open link this is the count really frozen, which can be below the count asked for;
  // with a closed one it is the stored request.
  return DataLink()->Active() ? vcl::TDBGrid::FixedCols() - IndicatorOffset() : fixed_cols_;
}

void TzkDBGrid::SetFixedCols(int count) {
  // The request is stored without regard to the number of columns, so that SetColumnAttributes can
  // apply it again when the columns change.
  fixed_cols_ = std::max(count, 0);
  const int offset = IndicatorOffset();
  if (!DataLink()->Active() || ColCount() - offset <= 1) return;
  // At least one column must stay scrollable. With an indicator and 3 data columns ColCount is 4,
  // so a request for 5 gives min(6, 3) = 3 grid columns, which FixedCols reports as 2.
  const int grid_fixed = std::min(fixed_cols_ + offset, ColCount() - 1);
  vcl::TDBGrid::SetFixedCols(grid_fixed);
  for (int col = offset; col < grid_fixed; ++col) SetTabStops(col, false);
}

void TzkDBGrid::SetSelectedIndex(int index) { vcl::TDBGrid::SetSelectedIndex(std::max(index, FixedCols())); }

int TzkDBGrid::CalcLeftColumn() const {
  for (int col = FixedCols() + IndicatorOffset(); col < ColCount(); ++col) {
    if (ColWidths(col) > 0) return col;
  }
  // One past the last column, so not a usable column index; LayoutChanged caps it before moving
  // the cursor there.
  return ColCount();
}

int TzkDBGrid::GetSTDdefaultRowHeight() const {
  QRect rect(0, 0, 1000, 0);
  const int text = vcl::CalcCanvasText(font(), rect, QStringLiteral("Wg"), vcl::DT_CALCRECT | vcl::DT_SINGLELINE);
  return text + 3 + (LinesH() ? GridLineWidth() : 0);
}

void TzkDBGrid::SetCellHeights(int percent) {
  cell_heights_ = std::max(percent, 1);
  ApplyCellHeights();
}

void TzkDBGrid::ApplyCellHeights() {
  // Halves go to the even number: a standard height of 17 at 50 percent is 8.5, which becomes 8.
  const int height = RowHeightFromPercent(GetSTDdefaultRowHeight(), cell_heights_);
  if (height != DefaultRowHeight()) SetDefaultRowHeight(height);
}

void TzkDBGrid::SetTitleMinHeight(int percent) {
  title_min_height_ = std::max(percent, 1);
  CheckTitleHeight();
}

void TzkDBGrid::SetCheckTitle(bool on) {
  check_title_ = on;
  if (on) CheckTitleHeight();
}

// Keeps all data rows at one height. A row the user drags becomes a new CellHeights percentage,
// which is then applied to every data row, and the title height is worked out anew.
void TzkDBGrid::RowHeightsChanged() {
  // The height changes made below can lead back here. Such a nested call skips this block and goes
  // straight to the base.
  if (in_row_height_changed_ == 0) {
    ++in_row_height_changed_;
    Finally done{[this] { --in_row_height_changed_; }};
    if (GridState() == vcl::TGridState::gsRowSizing) {
      for (int row = TitleOffset(); row < RowCount(); ++row) {
        // While a row is being sized, the first data row that differs from the default is taken as
        // the dragged one. With a standard height of 17, a row dragged to 34 sets 200 percent.
        if (RowHeights(row) == DefaultRowHeight()) continue;
        cell_heights_ = std::max(1, PercentFromRowHeight(RowHeights(row), GetSTDdefaultRowHeight()));
        break;
      }
    }
    ApplyCellHeights();
    // Brings the rows that still differ, the dragged one included, to the default height. Starting
    // at TitleOffset leaves the title rows to CheckTitleHeight.
    for (int row = TitleOffset(); row < RowCount(); ++row) {
      if (RowHeights(row) != DefaultRowHeight()) SetRowHeightSilently(row, DefaultRowHeight());
    }
    CheckTitleHeight();
  }
  vcl::TDBGrid::RowHeightsChanged();
}

void TzkDBGrid::SetAutoSizeColumns(bool on) {
  auto_size_columns_ = on;
  CheckColumnWidths();
}

void TzkDBGrid::ColWidthsChanged() {
  vcl::TDBGrid::ColWidthsChanged();
  CheckColumnWidths();
}

void TzkDBGrid::Resize() {
  vcl::TDBGrid::Resize();
  // A resize that arrives while widths are being set is skipped, because the check already under
  // way does the fitting.
  if (in_col_width_changed_ == 0) CheckColumnWidths();
}

void TzkDBGrid::CheckColumnWidths() {
  // Taken before the counter goes up. Setting a width leads back here through ColWidthsChanged; a
  // nested call still caps the columns but leaves AutoSize to the outermost one, otherwise fitting
  // would start itself again.
  const bool nested = in_col_width_changed_ > 0;
  ++in_col_width_changed_;
  Finally done{[this] { --in_col_width_changed_; }};
  {
    // The layout bracket closes with this inner block, so AutoSize starts from capped widths. The
    // counter is still raised at that point, so changes reported by StopLayout count as nested.
    StartLayout();
    Finally stop{[this] { StopLayout(); }};
    for (int i = 0; i < Columns().Count(); ++i) {
      vcl::TColumn* column = Columns()[i];
      if (column->Showing() && column->Width() > max_column_width_) column->SetWidth(max_column_width_);
    }
  }
  if (auto_size_columns_ && !nested) AutoSize(0);
}

void TzkDBGrid::AutoSize(int start) {
  const int room = viewport()->width() - (IndicatorOffset() > 0 ? kIndicatorWidth : 0) -
                   (LinesV() ? ColCount() * GridLineWidth() : 0);
  std::vector<SizedColumn> columns;
  // Hidden columns are listed too, flagged as not showing, so that an index in the result is the
  // same index in Columns().
  for (int i = 0; i < Columns().Count(); ++i) columns.push_back({Columns()[i]->Width(), Columns()[i]->Showing()});
  const std::vector<int> widths = AutoSizeWidths(columns, start, room, max_column_width_);
  StartLayout();
  Finally stop{[this] { StopLayout(); }};
  for (size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] != columns[i].width) Columns()[static_cast<int>(i)]->SetWidth(widths[i]);
  }
}

void TzkDBGrid::SetColumnAttributes() {
  vcl::TDBGrid::SetColumnAttributes();
  // The stored request is applied, not the capped count. A request for 5 cut to 2 by a lack of
  // columns thus becomes 5 again once there are enough.
  SetFixedCols(fixed_cols_);
  CheckTitleHeight();
}

void TzkDBGrid::LayoutChanged() {
  vcl::TDBGrid::LayoutChanged();
  if (!DataLink()->Active() || fixed_cols_ <= 0) return;
  // Moves a cursor that stands in the frozen area to the first scrolling column with a width. The
  // cap covers CalcLeftColumn returning ColCount when there is none.
  const int left = std::min(CalcLeftColumn(), ColCount() - 1);
  if (Col() < left) SetCurrent(left, Row());
}

void TzkDBGrid::SetRowSizing(bool on) {
  SetGridOptions(on ? GridOptions() | vcl::goRowSizing : GridOptions() & ~vcl::goRowSizing);
}

void TzkDBGrid::SetColSizing(bool on) {
  SetOptions(on ? Options() | vcl::dgColumnResize : Options() & ~vcl::dgColumnResize);
}

void TzkDBGrid::SetColMoving(bool on) {
  // ColMoving() answers from this field and not from the grid options, so the two must be changed
  // together.
  col_moving_ = on;
  SetGridOptions(on ? GridOptions() | vcl::goColMoving : GridOptions() & ~vcl::goColMoving);
}

void TzkDBGrid::SetLinesV(bool on) { SetOptions(on ? Options() | vcl::dgColLines : Options() & ~vcl::dgColLines); }

void TzkDBGrid::SetLinesH(bool on) { SetOptions(on ? Options() | vcl::dgRowLines : Options() & ~vcl::dgRowLines); }

// ---- Painting values

void TzkDBGrid::SetStrippedRows(int period) {
  stripped_rows_ = period < 0 ? 0 : period == 1 ? 2 : period;
  InvalidateGrid();
}

void TzkDBGrid::SetStrippedRowShadowLumi(int lumi) { Repainting(stripped_row_shadow_lumi_, lumi); }

void TzkDBGrid::SetFullRowSelectionColor(TColor color) { Repainting(full_row_selection_color_, color); }

void TzkDBGrid::SetCellLayout(vcl::TTextLayout layout) { Repainting(cell_layout_, layout); }

void TzkDBGrid::SetTitleLayout(vcl::TTextLayout layout) { Repainting(title_layout_, layout); }

void TzkDBGrid::SetLines3dV(Lines3dTYPE kind) { Repainting(lines3d_v_, kind); }

void TzkDBGrid::SetLines3dH(Lines3dTYPE kind) { Repainting(lines3d_h_, kind); }

void TzkDBGrid::SetColorLine(TColor color) { Repainting(color_line_, color); }

void TzkDBGrid::SetColorFixedLine(TColor color) { Repainting(color_fixed_line_, color); }

void TzkDBGrid::SetHighlightColor(TColor color) { Repainting(highlight_color_, color); }

void TzkDBGrid::SetHighlightTextColor(TColor color) { Repainting(highlight_text_color_, color); }

void TzkDBGrid::SetGradientHighlightStartColor(TColor color) { Repainting(gradient_highlight_start_, color); }

void TzkDBGrid::SetGradientHighlightEndColor(TColor color) { Repainting(gradient_highlight_end_, color); }

// ---- Keys

void TzkDBGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  HideCellHint();
  // Done before the handler is called, so OnKeyDown sees Tab and never the Enter that was pressed.
  if (enter2tab_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) key = Qt::Key_Tab;
  if (OnKeyDown) OnKeyDown(key, shift);
  db::TDataSet* dataset = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
  // The handler may set the key to 0 to consume it. Without an active link the key also ends here
  // and does not reach the base.
  if (key == 0 || dataset == nullptr || !DataLink()->Active() || !CanGridAcceptKey()) return;
  // A copy, because the key may be zeroed below while the refresh still has to know what was
  // pressed. The refresh runs on every exit, after the base has moved the record.
  const int pressed = key;
  Finally refresh{[&] {
    if (full_refresh_ && (pressed == Qt::Key_Up || pressed == Qt::Key_Down) && dataset->Active()) {
      viewport()->repaint();
    }
  }};
  TzkKeyContext context;
  context.key = key;
  context.ctrl = (shift & Qt::ControlModifier) != 0;
  context.can_insert = can_insert_;
  // Eof comes up only when a step goes past the last record, so standing on that record is
  // recognised by its number.
  context.at_end = dataset->Eof() || dataset->RecNo() == dataset->RecordCount();
  context.editing_cell = EditorMode();
  context.can_delete_record = can_delete_ && !ReadOnly() && !dataset->IsEmpty() && dataset->CanModify();
  // Mind the two ways of counting: frozen_cols and data_cols leave the indicator out, while
  // current_col and left_col are grid columns that include it.
  context.frozen_cols = FixedCols();
  context.data_cols = ColCount() - IndicatorOffset();
  context.row_select = (Options() & vcl::dgRowSelect) != 0;
  context.current_col = Col();
  context.left_col = CalcLeftColumn();
  switch (DecideKey(context)) {
    case TzkKeyAction::kSwallow: key = 0; return;
    case TzkKeyAction::kDeleteRecords:
      key = 0;
      DeleteByKey();
      return;
    case TzkKeyAction::kJumpToLeftColumn:
      key = 0;
      FocusCell(context.left_col, Row());
      return;
    case TzkKeyAction::kPass: break;
  }
  // The handler has already been called above, so it is detached to keep the base from firing it a
  // second time. It comes back even if the base throws, replacing any handler assigned in the
  // meantime.
  TKeyEvent handler = std::move(OnKeyDown);
  OnKeyDown = nullptr;
  Finally reattach{[&] { OnKeyDown = std::move(handler); }};
  vcl::TDBGrid::KeyDown(key, shift);
}

void TzkDBGrid::DeleteByKey() {
  // Without dgConfirmDelete the records go at once. Whether deleting is allowed is gathered in
  // KeyDown and not tested again here.
  if (Options() & vcl::dgConfirmDelete) {
    const QString what = SelectedRows().Count() > 0 ? QStringLiteral("выделенные записи") : QStringLiteral("запись");
    if (services::ConfirmDialog(QStringLiteral("Вы хотите удалить ") + what + QStringLiteral("?")) != vcl::mrOk) {
      return;
    }
  }
  DeleteRecords();
}

// ---- Mouse

void TzkDBGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
  HideCellHint();
  const TGridCoord cell = MouseCoord(x, y);
  // A click on a data row of a frozen column selects the row; the frozen
  // columns' titles work as any other (title click, sizing).
  if (DataLink()->Active() && cell.X >= 0 && cell.X < FixedCols() + IndicatorOffset() && cell.Y >= TitleOffset()) {
    if (IndicatorOffset() > 0) {
      // Passing x = 1 makes the click land on the indicator, so the row is selected without the
      // cursor entering a frozen column.
      vcl::TDBGrid::MouseDown(button, shift, 1, y);
      return;
    }
    const int data_row = cell.Y - TitleOffset();
    // Without an indicator the dataset is moved directly: a click on data row 5 while row 2 is
    // active moves by 3. Rows below the last record are ignored, and the current column stays.
    const int delta = data_row - DataLink()->ActiveRecord();
    if (delta != 0 && data_row < DataLink()->RecordCount()) DataLink()->DataSet()->MoveBy(delta);
    return;
  }
  vcl::TDBGrid::MouseDown(button, shift, x, y);
}

void TzkDBGrid::DblClick() {
  vcl::TDBGrid::DblClick();
  // The menu's default item stands in for a double click only when no handler is assigned.
  if (!OnDblClick && PopupMenu() != nullptr) ClickDefaultPopup();
}

void TzkDBGrid::ClickDefaultPopup() {
  const QMenu* menu = PopupMenu();
  if (menu == nullptr) return;
  QAction* item = menu->defaultAction();
  if (item != nullptr && item->isVisible() && item->isEnabled()) item->trigger();
}

void TzkDBGrid::RefreshAfterMove() {
  HideCellHint();
  if (full_refresh_ && DataLink()->Active()) viewport()->repaint();
}

bool TzkDBGrid::DoMouseWheelDown(Qt::KeyboardModifiers shift, QPoint pos) {
  const bool handled = vcl::TDBGrid::DoMouseWheelDown(shift, pos);
  RefreshAfterMove();
  return handled;
}

bool TzkDBGrid::DoMouseWheelUp(Qt::KeyboardModifiers shift, QPoint pos) {
  const bool handled = vcl::TDBGrid::DoMouseWheelUp(shift, pos);
  RefreshAfterMove();
  return handled;
}

void TzkDBGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  vcl::TDBGrid::MouseMove(shift, x, y);
  if (!hint_cells_ || !DataLink()->Active()) return;
  const TGridCoord cell = MouseCoord(x, y);
  // Within one cell the hint is decided once, on entry. The last cell belongs to TzkCellHint as a
  // class, so it is not kept separately for each grid.
  if (cell.X < 0 || cell.Y < 0 || cell == TzkCellHint::LastCell()) return;
  HideCellHint();
  // Remembers the cell on every exit below, also when no hint is shown, so its text is not fetched
  // and measured at each mouse move.
  Finally remember{[cell] { TzkCellHint::SetLastCell(cell); }};
  if (cell.Y < TitleOffset() || cell.X < IndicatorOffset()) return;
  const vcl::TColumn* column = ColumnAt(cell.X);
  if (column == nullptr) return;
  QString text;
  try {
    text = CellText(*column, cell.Y - TitleOffset());
  } catch (const vcl::Exception&) {  // painting reports it; a hint just is not shown
    return;
  }
  const QRect rect = CellRect(cell.X, cell.Y);
  const QFont font = column->Font().font;
  if (!CellTextNeedsHint(font, text, rect.size(), column->Alignment())) return;
  // The cell's rectangle is relative to the viewport, while the hint window is placed in screen
  // coordinates.
  cell_hint_.Show(QRect(viewport()->mapToGlobal(rect.topLeft()), rect.size()), text, font, hint_interval_);
}

// ---- Multi-select

void TzkDBGrid::SelectAll() {
  db::TDataSet* dataset = DataLink()->DataSet();
  if (!(Options() & vcl::dgMultiSelect) || !DataLink()->Active() || dataset->IsEmpty()) return;
  // Keeps the bound controls from following each step of the walk. They are enabled last, after
  // the return to the starting record, and also when a step throws.
  dataset->DisableControls();
  Finally enable{[dataset] { dataset->EnableControls(); }};
  const db::TBookmark place = dataset->Bookmark();
  dataset->First();
  while (!dataset->Eof()) {
    // Selection acts on the current record, so the dataset itself has to visit every row.
    SelectedRows().SetCurrentRowSelected(true);
    dataset->Next();
  }
  try {
    if (dataset->BookmarkValid(place)) dataset->GotoBookmark(place);
  } catch (const std::exception&) {  // the place is lost: stay where the walk ended
  }
}

void TzkDBGrid::UnselectAll() {
  if (!(Options() & vcl::dgMultiSelect)) return;
  SelectedRows().Clear();
  InvalidateGrid();
}

void TzkDBGrid::GotoSelection(int index) {
  if (!(Options() & vcl::dgMultiSelect) || !DataLink()->Active()) return;
  if (index >= 0 && index < SelectedRows().Count()) DataLink()->DataSet()->GotoBookmark(SelectedRows().Items(index));
}

// ---- Display rules

void TzkDBGrid::SetShowColumnProperty(const QString& name, const QString& fields, TColor color, TColor color_bg,
                                      TBoldValue bold) {
  show_column_properties_.SetValue(name, fields, color, color_bg, bold);
}

void TzkDBGrid::SetShowColumnProperty(const QString& name, const QString& fields, TColor color, TColor color_bg,
                                      bool is_bold) {
  // False passes bvUnassigned; any other bold value needs the overload above.
  SetShowColumnProperty(name, fields, color, color_bg, is_bold ? TBoldValue::bvBold : TBoldValue::bvUnassigned);
}

void TzkDBGrid::DeleteShowColumnProperty(const QString& name) { show_column_properties_.DeleteValue(name); }

void TzkDBGrid::GetShowColumnProperty(const QString& name, const db::TField* field, vcl::TFont& font,
                                      TColor& color_bg) const {
  show_column_properties_.GetValue(name, field, font, color_bg);
}

}  // namespace tabulon::viewer
