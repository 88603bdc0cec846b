// The data grid: layout from the columns and the view, dataset notices,
// dataset movement by key, mouse and scroll bar, in-place editing through
// the fields, and the default cell drawing.
#include "platform/dbctrls/db_grid.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "platform/db/field.h"
#include "platform/grids/inplace_edit.h"
#include "platform/vcl/canvas_text.h"

namespace tabulon::vcl {
namespace {

TextFormat HorizontalFormat(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

Qt::Alignment QtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// selected_rows_ takes the link's pointer, so link_ has to be declared before it in the class. The
// layout call made here runs this class's version, not a subclass's, and works without columns_,
// which does not exist yet.
TDBGrid::TDBGrid(QWidget* parent)
    : TCustomGrid(parent), link_(std::make_unique<TGridDataLink>(this)), selected_rows_(link_.get()) {
  title_font_ = Font();
  ApplyOptions();
  LayoutChanged();
}

TDBGrid::~TDBGrid() = default;

// Created on first use rather than in the constructor, so that a subclass's CreateColumns is the
// one called. Until then ColumnCount() answers 0.
TDBGridColumns& TDBGrid::Columns() {
  if (!columns_) columns_ = CreateColumns();
  return *columns_;
}

std::unique_ptr<TDBGridColumns> TDBGrid::CreateColumns() { return std::make_unique<TDBGridColumns>(this); }

void TDBGrid::SetDataSource(db::TDataSource* source) {
  if (source == DataSource()) return;
  link_->SetDataSource(source);
  LayoutChanged();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  if (options == db_options_) return;
  // The exclusive or leaves just the bits that change. Switching dgTitles moves rows and needs a
  // new layout, while switching dgTabs alone ends in a repaint.
  const bool layout = ((options ^ db_options_) & (dgIndicator | dgTitles | dgRowLines | dgColLines)) != 0;
  db_options_ = options;
  if (!(options & dgMultiSelect)) selected_rows_.Clear();
  ApplyOptions();
  if (layout) {
    LayoutChanged();
  } else {
    InvalidateGrid();
  }
}

void TDBGrid::ApplyOptions() {
  // Three options of the base grid have no counterpart among the data grid's options and are
  // carried over. The other bits are built anew from db_options_, so an option switched off there
  // also disappears here.
  TGridOptions grid = GridOptions() & (goRowSizing | goColMoving | goDrawFocusSelected);
  if (db_options_ & dgColLines) grid |= goVertLine | goFixedVertLine;
  if (db_options_ & dgRowLines) grid |= goHorzLine | goFixedHorzLine;
  if (db_options_ & dgColumnResize) grid |= goColSizing;
  if (db_options_ & dgEditing) grid |= goEditing;
  if (db_options_ & dgAlwaysShowEditor) grid |= goAlwaysShowEditor;
  if (db_options_ & dgTabs) grid |= goTabs;
  if (db_options_ & dgRowSelect) grid |= goRowSelect;
  SetGridOptions(grid);
}

void TDBGrid::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  link_->SetReadOnly(read_only);
  // CanEditShow reads read_only_, so the member has to be set before this test.
  if (EditorMode() && !CanEditShow()) HideEditor();
}

void TDBGrid::SetTitleFont(const TFont& font) {
  title_font_ = font;
  LayoutChanged();
}

int TDBGrid::SelectedIndex() const { return Col() - IndicatorOffset(); }

void TDBGrid::SetSelectedIndex(int index) { FocusCell(index + IndicatorOffset(), Row()); }

db::TField* TDBGrid::SelectedField() const {
  const TColumn* column = ColumnAt(Col());
  return column != nullptr ? column->Field() : nullptr;
}

// Maps a grid column to its TColumn. With the indicator shown, grid column 3 is column 2, and grid
// column 0 gives index -1 and so null. While columns_ does not exist the count is 0, the range
// test fails and the pointer is not followed.
TColumn* TDBGrid::ColumnAt(int grid_col) const {
  const int index = grid_col - IndicatorOffset();
  return index >= 0 && index < ColumnCount() ? columns_->Items(index) : nullptr;
}

// ---- Layout

void TDBGrid::BeginLayout() { ++layout_lock_; }

// Locks nest: only the outermost EndLayout runs the layout, and only if one was asked for
// meanwhile. A surplus call does not take the counter below zero.
void TDBGrid::EndLayout() {
  if (layout_lock_ > 0) --layout_lock_;
  if (layout_lock_ == 0 && layout_pending_) LayoutChanged();
}

void TDBGrid::ColumnsChanged() { LayoutChanged(); }

// Under a lock this only notes the request, and EndLayout carries it out. Otherwise columns are
// laid out before rows, and the current cell is corrected last, when both counts are known.
void TDBGrid::LayoutChanged() {
  if (layout_lock_ > 0) {
    layout_pending_ = true;
    return;
  }
  layout_pending_ = false;
  const int offset = IndicatorOffset();
  // Without columns one blank grid column remains, so there is a scrolling column beside the
  // indicator.
  SetColCount(offset + std::max(ColumnCount(), 1));
  SetFixedCols(offset);
  // Without titles row 0 is a data row, so it must have the common height and not one left from
  // its time as title row.
  if (TitleOffset() == 0) SetRowHeightSilently(0, DefaultRowHeight());
  SetColumnAttributes();
  UpdateRowCount();
  // When the indicator is switched on, the current column may be 0, which is now fixed; it moves
  // to the first scrolling column.
  if (Col() < FixedCols()) SetCurrent(FixedCols(), Row());
  ScrollColIntoView(Col());
  AfterMove();
}

void TDBGrid::SetColumnAttributes() {
  const int offset = IndicatorOffset();
  if (offset > 0) {
    SetColWidthSilently(0, kIndicatorWidth);
    SetTabStops(0, false);
  }
  if (ColumnCount() == 0) SetColWidthSilently(offset, DefaultColWidth());
  for (int i = 0; i < ColumnCount(); ++i) {
    const TColumn* column = columns_->Items(i);
    // A hidden column keeps its place in the grid with width -1, so grid and column indexes differ
    // only by the offset. ColWidthsChanged skips such widths and does not store them in the
    // column.
    SetColWidthSilently(i + offset, column->Showing() ? column->Width() : -1);
    SetTabStops(i + offset, column->Showing());
  }
}

// Fits the link's window to the view's height. With 180 pixels below the title and rows of 17 plus
// a line of 1, the window holds 180 / 18 = 10 records.
void TDBGrid::UpdateRowCount() {
  const int title = TitleOffset();
  // Makes sure that a row exists below the title before the title row is declared fixed.
  if (RowCount() <= title) SetRowCount(title + 1);
  SetFixedRows(title);
  const int per_row = DefaultRowHeight() + ((db_options_ & dgRowLines) ? GridLineWidth() : 0);
  const int room = viewport()->height() - RowAxis().FixedExtent();
  // The window is sized before its record count is read below. Both lower limits of 1 matter in a
  // tiny view: the window keeps one record and the divisor is not zero.
  link_->SetBufferCount(std::max(1, room / std::max(per_row, 1)));
  // A closed or empty dataset still shows one blank data row.
  SetRowCount(title + std::max(1, link_->Active() ? link_->RecordCount() : 0));
  SyncCurrentRow();
}

// The dataset decides the current row: the grid's row follows the link's active record, shifted by
// the title row. ClickCell does the reverse conversion.
void TDBGrid::SyncCurrentRow() {
  const int data_row = link_->Active() ? link_->ActiveRecord() : 0;
  SetCurrent(Col(), TitleOffset() + data_row);
}

void TDBGrid::AfterMove() {
  UpdateScrollBars();
  UpdateEditorPlace();
  InvalidateGrid();
}

void TDBGrid::Resize() {
  UpdateRowCount();
  TCustomGrid::Resize();
}

// ---- Notices of the data link

void TDBGrid::LinkActive(bool active) {
  // The bookmarks and any typed text belong to the dataset's former state. With editor_modified_
  // cleared, UpdateData no longer writes that text to a field.
  selected_rows_.Clear();
  editor_modified_ = false;
  HideEditor();
  // Rebuilding may change many columns, so the lock gathers the changes into one layout.
  BeginLayout();
  if (!active) {
    Columns().ClearFields();
    if (Columns().State() == TDBGridColumnsState::csDefault) Columns().ClearDefaultColumns();
  } else if (Columns().State() == TDBGridColumnsState::csDefault) {
    Columns().RebuildColumns();
  }
  // Set by hand, so that EndLayout lays out the grid even when no column reported a change, as
  // when only the record count differs.
  layout_pending_ = true;
  EndLayout();
}

void TDBGrid::DataChanged() {
  UpdateRowCount();
  // Text the user has typed but not yet stored is left alone; otherwise the editor takes up the
  // field's new value.
  if (EditorMode() && !editor_modified_) UpdateEditorText();
  AfterMove();
}

void TDBGrid::Scroll(int) { DataChanged(); }

void TDBGrid::RecordChanged(db::TField* field) {
  // A null field stands for the whole record, so the editor reloads then too, unless it holds
  // typed text.
  if (EditorMode() && !editor_modified_ && (field == nullptr || field == SelectedField())) UpdateEditorText();
  InvalidateRow(Row());
}

void TDBGrid::EditingChanged() {
  if (!link_->Editing()) {
    // Once the dataset has left its edit state there is nothing to store the typed text into, so
    // it no longer counts as pending.
    editor_modified_ = false;
    if (!(db_options_ & dgAlwaysShowEditor)) HideEditor();
  }
  InvalidateGrid();
}

void TDBGrid::DataLayoutChanged() {
  // Default columns are rebuilt only when FollowDataSet reports that it could not adapt them; in
  // the other cases a new layout is enough.
  if (Columns().State() == TDBGridColumnsState::csDefault && !Columns().FollowDataSet()) {
    Columns().RebuildColumns();
    return;
  }
  LayoutChanged();
}

// Writes the typed text to the current column's field. The flag is cleared after SetText, so if
// the field rejects the text with an exception, the text still counts as pending.
void TDBGrid::UpdateData() {
  if (!editor_modified_ || !EditorMode()) return;
  db::TField* field = SelectedField();
  if (field != nullptr) field->SetText(InplaceEditor()->text());
  editor_modified_ = false;
}

void TDBGrid::TitleClick(TColumn* column) {
  if (OnTitleClick) OnTitleClick(column);
}

// ---- Grid hooks

bool TDBGrid::SelectCell(int col, int row) {
  if (!TCustomGrid::SelectCell(col, row)) return false;
  // UpdateData finds its field through the current column, so the text must be stored before the
  // grid moves to another one.
  if (col != Col()) UpdateData();
  return true;
}

// Takes widths changed in the grid over into the columns. The lock holds back any layout until the
// loop is done, since a layout in between would reset grid widths from columns not yet updated.
// The End guard releases the lock on an exception as well.
void TDBGrid::ColWidthsChanged() {
  BeginLayout();
  struct End {
    TDBGrid* grid;
    ~End() { grid->EndLayout(); }
  } end{this};
  for (int i = 0; i < ColumnCount(); ++i) {
    TColumn* column = columns_->Items(i);
    const int width = ColWidths(i + IndicatorOffset());
    if (column->Showing() && width > 0 && width != column->Width()) column->SetWidth(width);
  }
}

void TDBGrid::RowHeightsChanged() {
  UpdateRowCount();
  AfterMove();
}

void TDBGrid::ColumnMoved(int from, int to) {
  const int offset = IndicatorOffset();
  // The current cell goes along with the column being dragged. Then the grid indexes are turned
  // into column indexes: with the indicator shown, a move from 3 to 1 becomes Move(2, 0).
  if (Col() == from) SetCurrent(to, Row());
  Columns().Move(from - offset, to - offset);
}

bool TDBGrid::CanGridAcceptKey() const { return link_->Active() && ColumnCount() > 0; }

bool TDBGrid::CanModifyByKey() const {
  return (db_options_ & dgEditing) && !read_only_ && link_->Active() && link_->DataSet()->CanModify();
}

// True for a new record into which nothing has been entered. editor_modified_ is asked as well,
// because typed text may not have reached the field yet. The link must have a dataset.
bool TDBGrid::InsertingUnmodified() const {
  const db::TDataSet* ds = link_->DataSet();
  return ds->State() == db::TDataSetState::dsInsert && !ds->Modified() && !editor_modified_;
}

// A key of 0 means it has been dealt with: OnKeyDown can set that to stop the grid, and handled
// keys end at the bottom with 0. The paths that return early leave the key to others.
void TDBGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (OnKeyDown) OnKeyDown(key, shift);
  if (key == 0 || !CanGridAcceptKey()) return;
  db::TDataSet* ds = link_->DataSet();
  const bool ctrl = (shift & Qt::ControlModifier) != 0;
  switch (key) {
    case Qt::Key_Up:
      // Going up from an untouched new record discards it instead of moving off it.
      if (InsertingUnmodified()) {
        ds->Cancel();
      } else {
        MoveRowsBy(-1, shift);
      }
      break;
    case Qt::Key_Down:
      // On an untouched new record at the end, Down does nothing, so holding the key does not pile
      // up blank records. Elsewhere, a move that fails at the end appends a record if modifying is
      // allowed.
      if (InsertingUnmodified() && ds->Eof()) break;
      if (!MoveRowsBy(1, shift) && ds->Eof() && CanModifyByKey()) ds->Append();
      break;
    case Qt::Key_PageUp: MoveRowsBy(-VisibleDataRows(), shift); break;
    case Qt::Key_PageDown: MoveRowsBy(VisibleDataRows(), shift); break;
    case Qt::Key_Insert:
      if (ctrl || (shift & Qt::ShiftModifier) || !CanModifyByKey()) return;
      ds->Insert();
      break;
    case Qt::Key_Escape:
      // Escape works in steps: an open editor is cancelled first, then a pending record edit. With
      // neither, the key stays unhandled.
      if (EditorMode()) {
        EditorCancel();
      } else if (link_->Editing()) {
        ds->Cancel();
      } else {
        return;
      }
      break;
    default: HandleGridKey(key, shift); return;
  }
  key = 0;
}

// Moves the dataset and tells whether it moved at all, which KeyDown uses to notice the end. With
// Shift and multi-select, the record left and the record reached are added: Shift+Down from record
// 5 selects 5 and 6. Without Shift the selection is dropped.
bool TDBGrid::MoveRowsBy(int delta, Qt::KeyboardModifiers shift) {
  if (!link_->Active()) return false;
  const bool extend = (db_options_ & dgMultiSelect) && (shift & Qt::ShiftModifier);
  if (extend) {
    selected_rows_.SetCurrentRowSelected(true);
  } else if (selected_rows_.Count() > 0) {
    selected_rows_.Clear();
    InvalidateGrid();
  }
  const int moved = link_->DataSet()->MoveBy(delta);
  if (extend) {
    selected_rows_.SetCurrentRowSelected(true);
    InvalidateGrid();
  }
  return moved != 0;
}

void TDBGrid::MoveToRowEnd(bool last, Qt::KeyboardModifiers) {
  if (!link_->Active()) return;
  selected_rows_.Clear();
  if (last) {
    link_->DataSet()->Last();
  } else {
    link_->DataSet()->First();
  }
}

// The wheel moves the current record by one and leaves the multi-selection as it is.
bool TDBGrid::DoMouseWheelDown(Qt::KeyboardModifiers, QPoint) {
  if (link_->Active()) link_->DataSet()->MoveBy(1);
  return true;
}

bool TDBGrid::DoMouseWheelUp(Qt::KeyboardModifiers, QPoint) {
  if (link_->Active()) link_->DataSet()->MoveBy(-1);
  return true;
}

void TDBGrid::ClickCell(TGridCoord cell, Qt::KeyboardModifiers shift) {
  if (!link_->Active()) return;
  const int data_row = cell.Y - TitleOffset();
  if (data_row < 0 || data_row >= link_->RecordCount()) return;
  // Has to be determined before the dataset moves, because the move changes Row() through
  // SyncCurrentRow.
  const bool same_cell = cell == TGridCoord{Col(), Row()};
  // The dataset moves relative to the active record: a click on data row 5 while row 2 is active
  // gives MoveBy(3).
  const int delta = data_row - link_->ActiveRecord();
  if (delta != 0) link_->DataSet()->MoveBy(delta);
  if (db_options_ & dgMultiSelect) {
    // Comes after the move, since the selection list works on the dataset's current record. A
    // click on the indicator toggles the record as Ctrl does, a plain click clears the selection,
    // and Shift alone leaves it.
    if ((shift & Qt::ControlModifier) || cell.X < IndicatorOffset()) {
      selected_rows_.SetCurrentRowSelected(!selected_rows_.CurrentRowSelected());
    } else if (!(shift & Qt::ShiftModifier)) {
      selected_rows_.Clear();
    }
    InvalidateGrid();
  }
  if (cell.X < FixedCols()) return;
  // A click on the cell that was already current opens the editor; a first click only makes it
  // current.
  if (same_cell && CanEditShow()) {
    ShowEditor();
    return;
  }
  // Uses Row() rather than cell.Y, because the move above may have put the record on another row.
  FocusCell(cell.X, Row());
}

void TDBGrid::FixedCellClick(TGridCoord cell) {
  // Only title cells count. The corner above the indicator has no column, so a click there does
  // nothing.
  if (cell.Y >= TitleOffset() || !(db_options_ & dgTitleClick)) return;
  if (TColumn* column = ColumnAt(cell.X)) TitleClick(column);
}

// ---- Scroll bars: the vertical one shows the record number.

void TDBGrid::UpdateScrollBars() {
  // The base class sets both bars up first; the vertical one is then overwritten to count records
  // instead of grid rows.
  TCustomGrid::UpdateScrollBars();
  QScrollBar* bar = verticalScrollBar();
  const db::TDataSet* ds = link_->DataSet();
  if (!link_->Active() || ds == nullptr) {
    bar->setRange(0, 0);
    return;
  }
  // A record being inserted is counted in addition to the stored ones.
  const int count = ds->RecordCount() + (ds->State() == db::TDataSetState::dsInsert ? 1 : 0);
  bar->setRange(0, std::max(0, count - 1));
  bar->setPageStep(std::max(1, VisibleDataRows()));
  // The bar counts from 0 and RecNo from 1: 50 records give the range 0 to 49, and record 1 sits
  // at 0. ScrollVertical adds the 1 back. A RecNo below 1 is shown as 0.
  bar->setValue(std::max(0, ds->RecNo() - 1));
}

void TDBGrid::ScrollVertical(int action, int position) {
  if (!link_->Active()) return;
  db::TDataSet* ds = link_->DataSet();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: ds->MoveBy(1); break;
    case QAbstractSlider::SliderSingleStepSub: ds->MoveBy(-1); break;
    case QAbstractSlider::SliderPageStepAdd: ds->MoveBy(VisibleDataRows()); break;
    case QAbstractSlider::SliderPageStepSub: ds->MoveBy(-VisibleDataRows()); break;
    case QAbstractSlider::SliderToMinimum: ds->First(); break;
    case QAbstractSlider::SliderToMaximum: ds->Last(); break;
    case QAbstractSlider::SliderMove: ds->SetRecNo(position + 1); break;
    default: break;
  }
}

// ---- Editing

bool TDBGrid::CanEditShow() const {
  // Grid, link, column and field must all allow editing; a blank column or one without a field
  // refuses it.
  if (!TCustomGrid::CanEditShow() || read_only_ || !link_->Active()) return false;
  const TColumn* column = ColumnAt(Col());
  const db::TField* field = column != nullptr ? column->Field() : nullptr;
  return field != nullptr && !column->ReadOnly() && field->CanModify();
}

QString TDBGrid::GetEditText(int col, int) {
  const TColumn* column = ColumnAt(col);
  const db::TField* field = column != nullptr ? column->Field() : nullptr;
  // The row is ignored: the text comes from the dataset's current record, which is the row being
  // edited.
  return field != nullptr ? field->Text() : QString();
}

// Called as the user types. The text itself is not taken here; UpdateData reads it from the editor
// later.
void TDBGrid::SetEditText(int, int, const QString&) {
  // Set before Edit(), because notices sent while the dataset enters its edit state would
  // otherwise reload the editor and wipe out the typed text. If Edit() throws, the flag is taken
  // back and the exception passed on.
  editor_modified_ = true;
  try {
    if (!link_->Editing()) link_->DataSet()->Edit();
  } catch (...) {
    editor_modified_ = false;
    throw;
  }
}

void TDBGrid::EditorCommit() {
  // If posting throws, the lines below are skipped and the editor stays as it is.
  if (link_->Editing()) link_->DataSet()->Post();
  if (db_options_ & dgAlwaysShowEditor) {
    UpdateEditorText();
  } else {
    HideEditor();
  }
}

void TDBGrid::EditorCancel() {
  // Cleared before Cancel(), so the notices that follow may put the field's restored text into the
  // editor and UpdateData has nothing to store.
  editor_modified_ = false;
  if (link_->Editing()) link_->DataSet()->Cancel();
  if (db_options_ & dgAlwaysShowEditor) {
    UpdateEditorText();
  } else {
    HideEditor();
  }
}

void TDBGrid::PrepareEditor(TInplaceEdit& editor) {
  const TColumn* column = ColumnAt(Col());
  if (column == nullptr) return;
  editor.setFont(column->Font().font);
  editor.setAlignment(QtAlignment(column->Alignment()));
}

void TDBGrid::DeleteRecords() {
  if (!link_->Active()) return;
  if (selected_rows_.Count() > 0) {
    selected_rows_.Delete();
  } else {
    link_->DataSet()->Delete();
  }
  InvalidateGrid();
}

// ---- Painting

QString TDBGrid::CellText(const TColumn& column, int data_row) {
  const db::TField* field = column.Field();
  // The blank row of an empty dataset lies outside the window's records and gets an empty text.
  if (field == nullptr || !link_->Active() || data_row < 0 || data_row >= link_->RecordCount()) return {};
  return link_->DisplayText(data_row, *field);
}

bool TDBGrid::RowSelected(int data_row) {
  // These tests come first so that painting does not point the link at another record for each
  // cell when nothing can be selected.
  if (!(db_options_ & dgMultiSelect) || selected_rows_.Count() == 0 || !link_->Active()) return false;
  // While this object lives, the link's active record is the asked row, so CurrentRowSelected
  // answers for that row and not for the real current one.
  const db::TPointedRecord pointed(*link_, data_row);
  return selected_rows_.CurrentRowSelected();
}

bool TDBGrid::HighlightCell(int data_row, TGridDrawState state) {
  if ((state & gdSelected) && ((state & gdFocused) || (db_options_ & dgAlwaysShowSelection))) return true;
  return RowSelected(data_row);
}

TIndicatorMark TDBGrid::IndicatorMark(int data_row) {
  if (!link_->Active() || data_row < 0 || data_row >= link_->RecordCount()) return TIndicatorMark::imNone;
  const bool selected = RowSelected(data_row);
  // Rows other than the active one can only show the selection dot. On the active row, the edit
  // and insert marks take precedence over the selection.
  if (data_row != link_->ActiveRecord()) return selected ? TIndicatorMark::imMultiDot : TIndicatorMark::imNone;
  switch (link_->DataSet()->State()) {
    case db::TDataSetState::dsEdit: return TIndicatorMark::imEdit;
    case db::TDataSetState::dsInsert: return TIndicatorMark::imInsert;
    default: return selected ? TIndicatorMark::imMultiArrow : TIndicatorMark::imArrow;
  }
}

void TDBGrid::DrawCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) {
  // With titles shown, the title row gives -1 here, and negative values mean a title cell below.
  const int data_row = row - TitleOffset();
  const bool fixed = (state & gdFixed) != 0;
  // Fixed cells draw their own borders; the grid's lines cover only the
  // scrolling area.
  if (fixed) PaintLines(canvas, col, row, rect, GridLineColor(true));
  if (col < IndicatorOffset()) {
    canvas.fillRect(rect, ColorToQColor(FixedColor()));
    // The corner cell above the indicator gets its background only.
    if (data_row >= 0) DrawIndicatorMark(canvas, rect, IndicatorMark(data_row));
    return;
  }
  TColumn* column = ColumnAt(col);
  if (data_row < 0) {
    canvas.fillRect(rect, ColorToQColor(column != nullptr ? column->Title().Color() : FixedColor()));
    if (column == nullptr) return;
    const TFont font = column->Title().Font();
    canvas.setFont(font.font);
    canvas.setPen(ColorToQColor(font.color));
    DrawCellText(canvas, rect, column->Title().Caption(), column->Title().Alignment(), true);
    return;
  }
  // Fixed cells take the fixed colour, others their column's, and the blank column the grid's own.
  // Highlighting then replaces both brush and text colour, but not on fixed cells.
  TColor brush = fixed ? FixedColor() : column != nullptr ? column->Color() : Color();
  TFont font = column != nullptr ? column->Font() : Font();
  if (!fixed && HighlightCell(data_row, state)) {
    brush = clHighlight;
    font.color = clHighlightText;
  }
  // Filled before the column test, so the blank column gets a background too. It is also filled
  // without default drawing, so a handler starts from the cell's brush, font and pen.
  canvas.fillRect(rect, ColorToQColor(brush));
  if (column == nullptr) return;
  canvas.setFont(font.font);
  canvas.setPen(ColorToQColor(font.color));
  if (default_drawing_) DrawCellText(canvas, rect, CellText(*column, data_row), column->Alignment(), false);
  // The blank row of an empty dataset has no record to point at.
  if ((OnDrawDataCell || OnDrawColumnCell) && link_->Active() && data_row < link_->RecordCount()) {
    // Handlers read field values directly, so the link points at the painted row while they run
    // and returns to the current record at the end of this block.
    const db::TPointedRecord pointed(*link_, data_row);
    DrawColumnCellEvents(canvas, rect, *column, state);
  }
  // With row select no single cell is framed. A one-pixel pen draws one pixel beyond the
  // rectangle's width and height, so the frame is shrunk by one to stay inside the cell.
  if (default_drawing_ && (state & gdFocused) && !fixed && !(db_options_ & dgRowSelect)) {
    canvas.setPen(QPen(ColorToQColor(font.color), 1, Qt::DotLine));
    canvas.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

void TDBGrid::DrawColumnCellEvents(QPainter& canvas, const QRect& rect, TColumn& column, TGridDrawState state) {
  if (OnDrawDataCell && Columns().State() == TDBGridColumnsState::csDefault) {
    OnDrawDataCell(canvas, rect, column.Field(), state);
  }
  if (OnDrawColumnCell) OnDrawColumnCell(canvas, rect, column.Index(), &column, state);
}

void TDBGrid::DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, TAlignment alignment, bool) {
  // Two pixels on each side make up the 4 that CellTextMargins reports; change both together.
  // DT_NOPREFIX below makes an ampersand in the data appear as it is.
  QRect r = rect.adjusted(2, 0, -2, 0);
  DrawCanvasText(canvas, r, text, HorizontalFormat(alignment) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TDBGrid::DrawIndicatorMark(QPainter& canvas, const QRect& rect, TIndicatorMark mark) {
  if (mark == TIndicatorMark::imNone) return;
  const QColor ink = ColorToQColor(clWindowText);
  const QPoint c = rect.center();
  // Saved and restored so that the antialiasing, pen and brush set here do not carry over to the
  // cells painted next.
  canvas.save();
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(ink);
  canvas.setBrush(ink);
  switch (mark) {
    case TIndicatorMark::imArrow:
    case TIndicatorMark::imMultiArrow: {
      // A triangle pointing right: around a centre of (5, 8) its corners are (3, 4), (7, 8) and
      // (3, 12). A selected current record gets a small dot at its left edge as well.
      const QPoint arrow[3] = {c + QPoint(-2, -4), c + QPoint(2, 0), c + QPoint(-2, 4)};
      canvas.drawPolygon(arrow, 3);
      if (mark == TIndicatorMark::imMultiArrow) canvas.drawEllipse(c + QPoint(-3, 0), 1, 1);
      break;
    }
    case TIndicatorMark::imMultiDot: canvas.drawEllipse(c, 2, 2); break;
    case TIndicatorMark::imEdit:
      // A vertical stroke with short bars at both ends, in the shape of a text cursor.
      canvas.drawLine(c + QPoint(0, -4), c + QPoint(0, 4));
      canvas.drawLine(c + QPoint(-2, -4), c + QPoint(2, -4));
      canvas.drawLine(c + QPoint(-2, 4), c + QPoint(2, 4));
      break;
    case TIndicatorMark::imInsert: {
      QRect r = rect;
      DrawCanvasText(canvas, r, QStringLiteral("*"), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      break;
    }
    default: break;
  }
  canvas.restore();
}

}  // namespace tabulon::vcl
