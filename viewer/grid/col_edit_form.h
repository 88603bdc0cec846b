// TColEditForm: the table editor behind the grid popup item "Редактор
// таблицы". In one modal dialog it edits the grid's columns (the column
// table SGFields: field, title, width, visibility, alignment, read-only,
// title alignment, fonts and colours per column, added columns) and the
// grid-wide options, reading every value through the layout saver's
// properties and writing them back through the same properties on
// "Принять", so the saver applies them and keeps them in the layout. The
// editor keeps only its own column widths, in "GridSaver.ini".
//
// Ownership: the form belongs to the saver given (a component owner), which
// creates, shows and frees it; the saver and its grid must outlive the
// form. Each table row's TMyOBJ is owned by the form and freed with its row
// or at the form's destruction. Returned widget pointers live as long as
// the form. GUI thread only.
#pragma once

#include <QPoint>

#include <utility>
#include <vector>

#include "platform/grids/grid_types.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/font.h"
#include "viewer/dialogs/modal_dialog_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tabulon::vcl {
class TColorBox;
class TDBGrid;
class TMenuItem;
class TPopupMenu;
class TStringGrid;
}  // namespace tabulon::vcl

namespace tabulon::viewer {

class TDBGridSaver;
class TzkDBGrid;

// What a table row keeps beside its texts: the column's fonts and colours.
struct TMyOBJ {
  vcl::TFont Font;
  vcl::TFont TitleFont;
  vcl::TColor Color = vcl::clNone;
  vcl::TColor TitleColor = vcl::clNone;
};

// The column table's columns.
enum TColEditColumn : int {
  kColId = 0,
  kColField = 1,
  kColTitle = 2,
  kColWidth = 3,
  kColVisible = 4,
  kColAlignment = 5,
  kColReadOnly = 6,
  kColTitleAlignment = 7,
  kColFont = 8,
  kColTitleFont = 9,
  kColEditColumnCount = 10,
};

class TColEditForm : public TModalDialogForm {
  Q_OBJECT

 public:
  // Builds the form and runs FormCreate on the saver's grid.
  explicit TColEditForm(TDBGridSaver& saver);
  ~TColEditForm() override;

  // ---- Handlers (bound to the controls; public so that callers and tests
  // can run them as the controls would).
  void FormCreate();
  // Frees the row objects and writes the table's column widths.
  void FormDestroy();
  // Checks every width and the hint interval first (raising EConvertError,
  // with nothing applied, when one is no integer), then writes the options
  // and the columns through the saver and has it rebuild the grid. The
  // button closes the form only when this succeeds.
  void BitBtnOkClick();
  // Deletes the saved layout and tells that it takes effect at the next
  // opening of the form.
  void BBDefaultClick();
  // Sets the full-row selection colour to none.
  void Button1Click();
  void BitBtnDeleteClick();
  void BitBtnInsertClick();
  // A click on the current cell: toggles columns 4 and 6, opens the
  // alignment popup (columns 5, 7) or the parameter popup (8, 9) at
  // `global_pos`.
  void SGFieldsClick(QPoint global_pos);
  void SGFieldsSelectCell(int col, int row, bool& can_select);
  void SGFieldsSetEditText(int col, int row, const QString& value);
  void SGFieldsDrawCell(QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state);
  void EditFontClick();
  void EditTitleFontClick();
  // The parameter popup: font, background colour, default.
  void N1Click();
  void N2Click();
  void N3Click();
  // The alignment popup's items (their Tag is the alignment's ordinal).
  void NAlignmentLeftJustifyClick(vcl::TComponent* sender);
  void SpeedButtonIncFontClick();
  void SpeedButtonDecFontClick();
  void EditColorSelect();
  void EditFixedColorSelect();
  void EditDrawingStyleChange();

  // ---- State.
  // The row's object (null for a row without one).
  [[nodiscard]] TMyOBJ* RowObject(int row) const;
  // Rows that show a grid column (the blank row of an empty table is none).
  [[nodiscard]] int DataRowCount() const;
  // The editor's font and title font (the ones "Увеличить шрифт" changes).
  [[nodiscard]] const vcl::TFont& EditorFont() const { return editor_font_; }
  [[nodiscard]] const vcl::TFont& EditorTitleFont() const { return editor_title_font_; }
  // The grid colour and fixed colour as chosen in the boxes.
  [[nodiscard]] vcl::TColor ChosenColor() const;
  [[nodiscard]] vcl::TColor ChosenFixedColor() const;

  // ---- Components.
  QTabWidget* PageControl1() const { return page_control_; }
  vcl::TStringGrid* SGFields() const { return sg_fields_; }
  QPushButton* BitBtnOk() const { return bit_btn_ok_; }
  QPushButton* BBDefault() const { return bb_default_; }
  QPushButton* BitBtnCancel() const { return bit_btn_cancel_; }
  QPushButton* BitBtnInsert() const { return bit_btn_insert_; }
  QPushButton* BitBtnDelete() const { return bit_btn_delete_; }
  QToolButton* SpeedButtonIncFont() const { return speed_inc_font_; }
  QToolButton* SpeedButtonDecFont() const { return speed_dec_font_; }
  vcl::TPopupMenu* PopupMenuParams() const { return popup_params_; }
  vcl::TPopupMenu* PopupMenuAlignment() const { return popup_alignment_; }

  QComboBox* EditDrawingStyle() const { return edit_drawing_style_; }
  vcl::TColorBox* EditGradientStartColor() const { return edit_gradient_start_; }
  vcl::TColorBox* EditGradientEndColor() const { return edit_gradient_end_; }
  vcl::TColorBox* EditLineColor() const { return edit_line_color_; }
  vcl::TColorBox* EditFixedColor() const { return edit_fixed_color_; }
  vcl::TColorBox* EditHighlightColor() const { return edit_highlight_color_; }
  vcl::TColorBox* EditGradientHighlightStartColor() const { return edit_gradient_highlight_start_; }
  vcl::TColorBox* EditGradientHighlightEndColor() const { return edit_gradient_highlight_end_; }
  vcl::TColorBox* EditHighlightTextColor() const { return edit_highlight_text_color_; }

  QPushButton* EditFont() const { return edit_font_; }
  QPushButton* EditTitleFont() const { return edit_title_font_; }
  vcl::TColorBox* EditColor() const { return edit_color_; }
  QComboBox* EditCellLayout() const { return edit_cell_layout_; }
  QComboBox* EditTitleLayout() const { return edit_title_layout_; }
  QSpinBox* EditHintInterval() const { return edit_hint_interval_; }
  QSpinBox* EditMaxColumnWidth() const { return edit_max_column_width_; }
  QSpinBox* EditCellRows() const { return edit_cell_rows_; }
  QSpinBox* EditTitleMinHeight() const { return edit_title_min_height_; }
  QSpinBox* EditColCount() const { return edit_col_count_; }
  QSpinBox* EditGridLineWidth() const { return edit_grid_line_width_; }
  QCheckBox* CheckCELLHint() const { return check_cell_hint_; }
  QCheckBox* CheckAutoSizeColumns() const { return check_auto_size_columns_; }
  QCheckBox* CheckColmoving() const { return check_col_moving_; }
  QCheckBox* CheckColSizing() const { return check_col_sizing_; }
  QCheckBox* CheckRowSizing() const { return check_row_sizing_; }
  QCheckBox* CheckTabStop() const { return check_tab_stop_; }
  QCheckBox* CheckAlwaysShowEditor() const { return check_always_show_editor_; }
  QCheckBox* CheckIndicator() const { return check_indicator_; }
  QCheckBox* CheckTitle() const { return check_title_; }
  QCheckBox* CheckEnter2Tab() const { return check_enter2tab_; }
  QCheckBox* CHECKVertLine() const { return check_vert_line_; }
  QCheckBox* CheckHORZLINE() const { return check_horz_line_; }
  QCheckBox* CheckReadOnly() const { return check_read_only_; }
  QCheckBox* CheckTitleHotTrack() const { return check_title_hot_track_; }

  QSpinBox* EditStrippedRows() const { return edit_stripped_rows_; }
  QSpinBox* EditStrippedRowShadowLumi() const { return edit_stripped_row_shadow_lumi_; }
  QCheckBox* CheckSelectROws() const { return check_select_rows_; }
  vcl::TColorBox* EditFullRowSelectionColor() const { return edit_full_row_selection_color_; }
  QPushButton* Button1() const { return button1_; }
  QCheckBox* CheckAlwaysShowSelection() const { return check_always_show_selection_; }
  QCheckBox* CheckMultiSelect() const { return check_multi_select_; }

 private:
  // ---- Construction (col_edit_form.cpp).
  void CreatePages();
  QWidget* CreateColumnsPage();
  QWidget* CreateStylePage();
  QWidget* CreateMiscPage();
  QWidget* CreateSelectionPage();
  void CreatePopups();
  void BindHandlers();
  void PutTexts();
  // A colour box listing "none" and the default-colour entry beside the
  // named colours; SetBoxDefault says what the default entry stands for.
  vcl::TColorBox* NewColorBox(QWidget* parent, const char* name);
  // Enables a control together with the labels that name it.
  void SetControlEnabled(QWidget* control, bool on);
  // "GridSaver.ini": the table's column widths.
  void ReadColumnWidths();
  void WriteColumnWidths();

  // ---- Options (col_edit_options.cpp).
  void ReadOptions();
  void CheckNumbers() const;
  void WriteOptions();
  void WriteZkOptions();
  // A box's colour with its default-colour entry (and none) resolved.
  [[nodiscard]] vcl::TColor BoxColor(const vcl::TColorBox* box) const;
  void SetBoxDefault(vcl::TColorBox* box, vcl::TColor default_color);

  // ---- The column table (col_edit_table.cpp).
  void FillTable();
  void WriteColumns();
  void SetRowTexts(int row, const QStringList& texts, TMyOBJ* object);
  // Row height and column 0's width from the table's font.
  void FitTableToFont();
  // Every row's font and title font, and the editor's, by `points`.
  void GrowFonts(int points);
  void UpdateDeleteButton(int row);
  [[nodiscard]] bool RowDeletable(int row) const;
  [[nodiscard]] vcl::TDBGrid* Grid() const;
  [[nodiscard]] TzkDBGrid* ZkGrid() const;

  TDBGridSaver& saver_;
  vcl::TFont editor_font_;
  vcl::TFont editor_title_font_;
  // The colours rows compare with when the grid or fixed colour changes.
  vcl::TColor grid_color_ = vcl::clWindow;
  vcl::TColor fixed_color_ = vcl::clBtnFace;
  std::vector<std::pair<const vcl::TColorBox*, vcl::TColor>> box_defaults_;
  bool destroyed_ = false;

  QTabWidget* page_control_ = nullptr;
  vcl::TStringGrid* sg_fields_ = nullptr;
  QPushButton* bit_btn_ok_ = nullptr;
  QPushButton* bb_default_ = nullptr;
  QPushButton* bit_btn_cancel_ = nullptr;
  QPushButton* bit_btn_insert_ = nullptr;
  QPushButton* bit_btn_delete_ = nullptr;
  QToolButton* speed_inc_font_ = nullptr;
  QToolButton* speed_dec_font_ = nullptr;
  vcl::TPopupMenu* popup_params_ = nullptr;
  vcl::TPopupMenu* popup_alignment_ = nullptr;

  QComboBox* edit_drawing_style_ = nullptr;
  vcl::TColorBox* edit_gradient_start_ = nullptr;
  vcl::TColorBox* edit_gradient_end_ = nullptr;
  vcl::TColorBox* edit_line_color_ = nullptr;
  vcl::TColorBox* edit_fixed_color_ = nullptr;
  vcl::TColorBox* edit_highlight_color_ = nullptr;
  vcl::TColorBox* edit_gradient_highlight_start_ = nullptr;
  vcl::TColorBox* edit_gradient_highlight_end_ = nullptr;
  vcl::TColorBox* edit_highlight_text_color_ = nullptr;
  QLabel* label_gradient_ = nullptr;
  QLabel* label_gradient_highlight_ = nullptr;
  QLabel* label_classic_ = nullptr;

  QPushButton* edit_font_ = nullptr;
  QPushButton* edit_title_font_ = nullptr;
  vcl::TColorBox* edit_color_ = nullptr;
  QComboBox* edit_cell_layout_ = nullptr;
  QComboBox* edit_title_layout_ = nullptr;
  QSpinBox* edit_hint_interval_ = nullptr;
  QSpinBox* edit_max_column_width_ = nullptr;
  QSpinBox* edit_cell_rows_ = nullptr;
  QSpinBox* edit_title_min_height_ = nullptr;
  QSpinBox* edit_col_count_ = nullptr;
  QSpinBox* edit_grid_line_width_ = nullptr;
  QCheckBox* check_cell_hint_ = nullptr;
  QCheckBox* check_auto_size_columns_ = nullptr;
  QCheckBox* check_col_moving_ = nullptr;
  QCheckBox* check_col_sizing_ = nullptr;
  QCheckBox* check_row_sizing_ = nullptr;
  QCheckBox* check_tab_stop_ = nullptr;
  QCheckBox* check_always_show_editor_ = nullptr;
  QCheckBox* check_indicator_ = nullptr;
  QCheckBox* check_title_ = nullptr;
  QCheckBox* check_enter2tab_ = nullptr;
  QCheckBox* check_vert_line_ = nullptr;
  QCheckBox* check_horz_line_ = nullptr;
  QCheckBox* check_read_only_ = nullptr;
  QCheckBox* check_title_hot_track_ = nullptr;

  QSpinBox* edit_stripped_rows_ = nullptr;
  QSpinBox* edit_stripped_row_shadow_lumi_ = nullptr;
  QCheckBox* check_select_rows_ = nullptr;
  vcl::TColorBox* edit_full_row_selection_color_ = nullptr;
  QPushButton* button1_ = nullptr;
  QCheckBox* check_always_show_selection_ = nullptr;
  QCheckBox* check_multi_select_ = nullptr;
};

}  // namespace tabulon::viewer
