// TSaveTableGetColumnsForm: the column picker of the table saver. It lists
// a grid's visible columns (or a dataset's fields) in a string grid where
// the user marks the columns to write, orders them and edits their titles,
// and it loads and stores named column sets (column_sets.h). "Принять"
// (BtnOk) runs the accept handler the caller set (the export) or, without
// one, closes the picker with OK (the clipboard copy).
//
// Grid rows: row 0 holds the heading; rows 1 onward hold in column 0 the
// mark (" v" or empty) and the row's object (a TPickerRowObject owned by
// the picker), in column 1 the title.
//
// Ownership: a modal form (modal_dialog_form.h); the grid, the dataset and
// their columns and fields are not owned and must outlive the picker's
// filled rows. Returned widget pointers live as long as the picker. GUI
// thread only.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

#include "platform/bde/table.h"
#include "platform/grids/grid_types.h"
#include "platform/rtl/string_list.h"
#include "viewer/columns/column_sets.h"
#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QStatusBar;
class QToolButton;

namespace tabulon::db {
class TDataSet;
class TField;
}  // namespace tabulon::db

namespace tabulon::vcl {
class TColumn;
class TDBGrid;
class TMenuItem;
class TPopupMenu;
class TStringGrid;
}  // namespace tabulon::vcl

namespace tabulon::services {
class TzkFormSaver;
}

namespace tabulon::viewer {

// What a picker row lists: a grid column or a dataset field (one of them).
struct TPickerRowObject {
  vcl::TColumn* column = nullptr;
  db::TField* field = nullptr;
};

// The field of a picker grid's row: its column's field, its field, or null
// (no object, a column without a field, a row outside the grid).
[[nodiscard]] db::TField* GetGridRowField(const vcl::TStringGrid& grid, int row);
// The picker rows (rows 1 onward) as column-set rows; `tag` is the row.
[[nodiscard]] std::vector<ColumnSetRow> PickerRows(const vcl::TStringGrid& grid);
// Fills `list` with the writers' column list of a picker grid
// (ColumnSpecList over its rows).
void BuildColumnSpecList(const vcl::TStringGrid& grid, vcl::TStringList& list);

class TSaveTableGetColumnsForm : public TModalDialogForm {
  Q_OBJECT

 public:
  using TAcceptEvent = std::function<void(TSaveTableGetColumnsForm& picker)>;

  explicit TSaveTableGetColumnsForm(vcl::TComponent* owner);
  ~TSaveTableGetColumnsForm() override;

  // Set by the caller before showing.
  vcl::TDBGrid* Grid = nullptr;
  db::TDataSet* ThData = nullptr;
  QString SaverFileName;  // the grid's default column set; empty: none
  bool UseXLSOle = false;
  bool UseFoxPro = false;
  bool UseNativeDBF = false;
  bool UseADODBF = false;
  bool UseTXTBDE = false;
  // The export's target: its table name is the target file for every
  // format; the desktop-engine tables are written through it.
  db::TTable Table;
  // What "Принять" runs (the export); null: it closes the picker with OK.
  TAcceptEvent OnAccept;

  // Fills the rows from Grid (or ThData), sets the version edit by the
  // target's extension and shows the target in the status bar. Runs each
  // time the form is shown.
  void FormShow();
  // Stores every row as a column set in `file_name`; false when the file
  // could not be written (nothing is raised or shown).
  [[nodiscard]] bool SaveVar(const QString& file_name);

  // Button and menu handlers, as the user reaches them.
  void BitBtnOkClick();
  void SpeedButtonUpClick();
  void SpeedButtonDownClick();
  void SpeedButtonRestoreClick();
  void SpeedButtonSaveClick();
  void NPlusClick();
  void NMinusClick();

  // Row state. Rows are numbered as in the grid (data rows from 1).
  [[nodiscard]] bool IsMarked(int row) const;
  void SetMarked(int row, bool marked);
  [[nodiscard]] db::TField* RowField(int row) const;
  [[nodiscard]] const TPickerRowObject* RowObject(int row) const;
  [[nodiscard]] QString StatusPanelText(int panel) const;

  vcl::TStringGrid* FormGrid() const { return form_grid_; }
  QToolButton* SpeedButtonUp() const { return speed_button_up_; }
  QToolButton* SpeedButtonDown() const { return speed_button_down_; }
  QToolButton* SpeedButtonRestore() const { return speed_button_restore_; }
  QToolButton* SpeedButtonSave() const { return speed_button_save_; }
  QCheckBox* CheckShowResult() const { return check_show_result_; }
  QCheckBox* CheckUseBDEDriver() const { return check_use_bde_driver_; }
  // The table level edit; its arrows are the form's up-down (UpDown1).
  QSpinBox* EditVersion() const { return edit_version_; }
  QLabel* LabVersion() const { return lab_version_; }
  QPushButton* BtnOk() const { return btn_ok_; }
  QPushButton* SpeedButtonCancel() const { return speed_button_cancel_; }
  QStatusBar* StatusBar() const { return status_bar_; }
  vcl::TPopupMenu* PopupMenu() const { return popup_menu_; }
  vcl::TMenuItem* NPlus() const { return n_plus_; }
  vcl::TMenuItem* NMinus() const { return n_minus_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The grid's visible columns in order, or (without a grid) the
  // dataset's fields; what a fill or a restore lists.
  std::vector<TPickerRowObject> ListedObjects() const;
  void SetObject(int row, const TPickerRowObject* object);
  void ToggleMark(int row);
  void ShowRowInStatus(int row);
  void SetStatusText(const QString& text);
  void PlaceControls();
  void FitTitleColumn();

  void FormGridDrawCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state);
  void FormGridMouseDown(int x, int y);
  void FormGridMouseUp();
  void FormGridDblClick();

  std::deque<TPickerRowObject> objects_;  // the rows' objects; stable addresses
  vcl::TGridCoord pressed_;               // the cell under the last press
  bool row_dragged_ = false;              // the last press ended in a row move

  vcl::TStringGrid* form_grid_;
  QToolButton* speed_button_up_;
  QToolButton* speed_button_down_;
  QToolButton* speed_button_restore_;
  QToolButton* speed_button_save_;
  QCheckBox* check_show_result_;
  QCheckBox* check_use_bde_driver_;
  QSpinBox* edit_version_;
  QLabel* lab_version_;
  QPushButton* btn_ok_;
  QPushButton* speed_button_cancel_;
  QStatusBar* status_bar_;
  QLabel* status_panels_[2];
  vcl::TPopupMenu* popup_menu_;
  vcl::TMenuItem* n_plus_;
  vcl::TMenuItem* n_minus_;
  services::TzkFormSaver* form_saver_;
};

}  // namespace tabulon::viewer
