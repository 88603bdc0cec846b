// TDBGrid: the data-aware grid of the desktop-framework stand-in. It shows
// the records of a data source's dataset through a data link whose window
// holds exactly the data rows in view: the grid has a title row, an
// indicator column and one grid column per TColumn, and only as many data
// rows as fit. Moving, paging and clicking move the dataset, never copy its
// records; the vertical scroll bar shows the record number. Cells are
// edited in place: typed text goes into the field through its text setter
// and Enter posts the record, Escape cancels it. With multi-select the
// selected records are kept as bookmarks (SelectedRows).
//
// Deleting records by key is left to subclasses (they ask their own
// question); DeleteRecords does the deletion.
//
// Ownership: the grid owns its columns, data link and selection list; the
// data source and the dataset are not owned (the link detaches itself when
// the grid goes). GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/db/data_source.h"
#include "platform/dbctrls/bookmark_list.h"
#include "platform/dbctrls/grid_columns.h"
#include "platform/dbctrls/grid_data_link.h"
#include "platform/grids/custom_grid.h"

namespace tabulon::vcl {

// The data grid's options (bits).
using TDBGridOptions = uint32_t;
constexpr TDBGridOptions dgEditing = 1u << 0;
constexpr TDBGridOptions dgAlwaysShowEditor = 1u << 1;
constexpr TDBGridOptions dgTitles = 1u << 2;
constexpr TDBGridOptions dgIndicator = 1u << 3;
constexpr TDBGridOptions dgColumnResize = 1u << 4;
constexpr TDBGridOptions dgColLines = 1u << 5;
constexpr TDBGridOptions dgRowLines = 1u << 6;
constexpr TDBGridOptions dgTabs = 1u << 7;
constexpr TDBGridOptions dgRowSelect = 1u << 8;
constexpr TDBGridOptions dgAlwaysShowSelection = 1u << 9;
constexpr TDBGridOptions dgConfirmDelete = 1u << 10;
constexpr TDBGridOptions dgMultiSelect = 1u << 12;
constexpr TDBGridOptions dgTitleClick = 1u << 13;
constexpr TDBGridOptions dgTitleHotTrack = 1u << 14;
constexpr TDBGridOptions kDefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                                 dgRowLines | dgTabs | dgConfirmDelete | dgTitleClick | dgTitleHotTrack;

// What the indicator cell of a row shows.
enum class TIndicatorMark : uint8_t { imNone, imArrow, imEdit, imInsert, imMultiDot, imMultiArrow };

class TDBGrid : public TCustomGrid {
  Q_OBJECT

 public:
  using TDBGridClickEvent = std::function<void(TColumn* column)>;
  // After the default drawing of a data cell (or instead of it without
  // DefaultDrawing): the canvas with the cell's font and brush, the cell,
  // the column's index in Columns() and the cell's state.
  using TDrawColumnCellEvent =
      std::function<void(QPainter& canvas, const QRect& rect, int data_col, TColumn* column, TGridDrawState state)>;
  using TDrawDataCellEvent =
      std::function<void(QPainter& canvas, const QRect& rect, db::TField* field, TGridDrawState state)>;

  // Width of the indicator column in pixels.
  static constexpr int kIndicatorWidth = 11;

  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  db::TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(db::TDataSource* source);
  TGridDataLink* DataLink() const { return link_.get(); }

  TDBGridOptions Options() const { return db_options_; }
  void SetOptions(TDBGridOptions options);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  TFont TitleFont() const { return title_font_; }
  void SetTitleFont(const TFont& font);
  TDBGridColumns& Columns();
  const TDBGridColumns& Columns() const { return const_cast<TDBGrid*>(this)->Columns(); }

  // The current column as an index into Columns(); the field it shows.
  int SelectedIndex() const;
  virtual void SetSelectedIndex(int index);
  db::TField* SelectedField() const;
  TBookmarkList& SelectedRows() { return selected_rows_; }

  // Horizontal pixels a cell leaves free beside its text (both sides
  // together), as DrawCellText draws it.
  virtual int CellTextMargins() const { return 4; }

  int IndicatorOffset() const { return (db_options_ & dgIndicator) ? 1 : 0; }
  int TitleOffset() const { return (db_options_ & dgTitles) ? 1 : 0; }
  // Data rows in view (the data link's window).
  int VisibleDataRows() const { return link_->BufferCount(); }

  // Column changes between these reach the grid's layout once, at the end.
  void BeginLayout();
  void EndLayout();

  // Deletes the selected records, or the current one when none is selected.
  void DeleteRecords();

  // Clicks on a column title (with the title-click option).
  TDBGridClickEvent OnTitleClick;
  // Whether data cells get their background and text drawn before the
  // drawing events run (true by default).
  bool DefaultDrawing() const { return default_drawing_; }
  void SetDefaultDrawing(bool on) { Repainting(default_drawing_, on); }
  // Run for every data cell drawn: OnDrawDataCell only while the columns
  // follow the dataset (no persistent columns), then OnDrawColumnCell.
  TDrawDataCellEvent OnDrawDataCell;
  TDrawColumnCellEvent OnDrawColumnCell;

 protected:
  friend class TGridDataLink;
  friend class TDBGridColumns;

  // ---- Layout. LayoutChanged rebuilds the grid columns from Columns()
  // (through SetColumnAttributes) and the rows from the view's height.
  virtual void LayoutChanged();
  virtual void SetColumnAttributes();
  virtual std::unique_ptr<TDBGridColumns> CreateColumns();
  void UpdateRowCount();
  void ColumnsChanged();
  // The column of a grid column, or null (indicator, no columns).
  TColumn* ColumnAt(int grid_col) const;

  // ---- Notices of the data link.
  virtual void LinkActive(bool active);
  virtual void DataChanged();
  virtual void Scroll(int distance);
  virtual void RecordChanged(db::TField* field);
  virtual void EditingChanged();
  virtual void DataLayoutChanged();
  virtual void UpdateData();

  virtual void TitleClick(TColumn* column);

  // ---- Painting. DrawCell draws the indicator, title and data cells;
  // their text goes through DrawCellText.
  void DrawCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) override;
  virtual void DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, TAlignment alignment, bool title);
  virtual void DrawIndicatorMark(QPainter& canvas, const QRect& rect, TIndicatorMark mark);
  // The mark of a data row of the window.
  TIndicatorMark IndicatorMark(int data_row);
  // The display text of a column's field in a data row of the window.
  QString CellText(const TColumn& column, int data_row);
  // Whether a data cell is drawn highlighted: the current cell (or row with
  // row select) while focused or always shown, or a selected record.
  bool HighlightCell(int data_row, TGridDrawState state);
  // Whether the record of a data row of the window is in the
  // multi-selection (the active record is pointed at it for the moment).
  bool RowSelected(int data_row);
  // Runs the drawing events for a data cell of `column` (see
  // OnDrawColumnCell).
  void DrawColumnCellEvents(QPainter& canvas, const QRect& rect, TColumn& column, TGridDrawState state);

  // ---- Grid hooks.
  bool SelectCell(int col, int row) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void ColumnMoved(int from, int to) override;
  bool CanSizeColumn(int col) const override { return col >= IndicatorOffset(); }
  bool CanMoveColumn(int col) const override { return col >= FixedCols() && ColumnAt(col) != nullptr; }
  // Column titles light up under the mouse with the title hot-track option.
  bool HotTrackCell(TGridCoord cell) const override {
    return (db_options_ & dgTitleHotTrack) && cell.Y >= 0 && cell.Y < TitleOffset() && ColumnAt(cell.X) != nullptr;
  }
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  bool MoveRowsBy(int delta, Qt::KeyboardModifiers shift) override;
  void MoveToRowEnd(bool last, Qt::KeyboardModifiers shift) override;
  bool DoMouseWheelDown(Qt::KeyboardModifiers shift, QPoint pos) override;
  bool DoMouseWheelUp(Qt::KeyboardModifiers shift, QPoint pos) override;
  void ClickCell(TGridCoord cell, Qt::KeyboardModifiers shift) override;
  void FixedCellClick(TGridCoord cell) override;
  void Resize() override;
  void UpdateScrollBars() override;
  void ScrollVertical(int action, int position) override;
  bool CanEditShow() const override;
  QString GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const QString& text) override;
  void EditorCommit() override;
  void EditorCancel() override;
  void PrepareEditor(TInplaceEdit& editor) override;

  // Whether keys may work on the data: an open link with columns.
  bool CanGridAcceptKey() const;
  // Whether records may be added or changed by key: editing option, not
  // read-only, a dataset that can be modified.
  bool CanModifyByKey() const;

 private:
  int ColumnCount() const { return columns_ ? columns_->Count() : 0; }
  bool InsertingUnmodified() const;
  void SyncCurrentRow();
  void AfterMove();
  void ApplyOptions();

  std::unique_ptr<TGridDataLink> link_;
  std::unique_ptr<TDBGridColumns> columns_;
  TBookmarkList selected_rows_;
  TDBGridOptions db_options_ = kDefaultDBGridOptions;
  bool read_only_ = false;
  TFont title_font_;
  int layout_lock_ = 0;
  bool layout_pending_ = false;
  bool editor_modified_ = false;
  bool in_layout_ = false;
  bool default_drawing_ = true;
};

}  // namespace tabulon::vcl
