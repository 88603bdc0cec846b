// The table editor's option pages: reading every option from the layout
// saver at opening, the drawing-style rules, the grid and fixed colour that
// rows follow, and writing the options back on "Принять".
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "platform/grids/string_grid.h"
#include "platform/rtl/number_text.h"
#include "platform/vcl/color_boxes.h"
#include "services/core/user_texts.h"
#include "services/gui/colour_helpers.h"
#include "viewer/grid/col_edit_form.h"
#include "viewer/grid/db_grid_saver.h"
#include "viewer/grid/grid_layout_options.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

using vcl::TColor;

// The three captions have consecutive numbers in the order of the layout's ordinals: 64465, 64466
// and 64467 for 0, 1 and 2. FillLayoutList adds i to this base, so the texts must stay adjacent
// and in that order.
constexpr int kTextLayoutTop = 64465;  // "По верхнему краю", then the centre and the bottom

// The values are both the positions in the drawing-style box and the ordinals cast to
// vcl::TGridDrawingStyle in EditDrawingStyleChange. Reordering the box's items would change the
// meaning of the saved number.
enum DrawingStyleIndex : int { kStyleClassic = 0, kStyleThemed = 1, kStyleGradient = 2 };

// Clearing first makes a repeated call rebuild the list instead of doubling it. The ordinal of
// `selected` serves directly as the item index, and LayoutOf turns the index back into the layout.
void FillLayoutList(QComboBox& box, vcl::TTextLayout selected) {
  box.clear();
  for (int i = 0; i < 3; ++i) box.addItem(services::LoadUserText(kTextLayoutTop + i));
  box.setCurrentIndex(static_cast<int>(selected));
}

// An empty box reports index -1; the clamp turns that into 0, so the cast gets one of the three
// listed ordinals.
vcl::TTextLayout LayoutOf(const QComboBox& box) {
  return static_cast<vcl::TTextLayout>(std::clamp(box.currentIndex(), 0, 2));
}

}  // namespace

// A box that has no entry in box_defaults_ falls back to clNone. ReadOptions must therefore fill
// the list before this is first called, or the default-colour entry would resolve to no colour.
TColor TColEditForm::BoxColor(const vcl::TColorBox* box) const {
  TColor default_color = vcl::clNone;
  for (const auto& [known, color] : box_defaults_) {
    if (known == box) default_color = color;
  }
  return services::ColorBoxColor({box->Selected(), default_color}, {.none_as_default = true});
}

// Only appends. ReadOptions empties the list before registering the boxes again, which keeps one
// entry per box.
void TColEditForm::SetBoxDefault(vcl::TColorBox* box, TColor default_color) {
  box_defaults_.emplace_back(box, default_color);
}

TColor TColEditForm::ChosenColor() const { return grid_color_; }
TColor TColEditForm::ChosenFixedColor() const { return fixed_color_; }

// Runs in a fixed order: plain values, then what each default entry means, then the selected
// colours, and only then the preview, whose colours are resolved through BoxColor. Nothing is
// written to the saver here; edits stay in the controls and the form's fields until BitBtnOkClick.
void TColEditForm::ReadOptions() {
  // A negative count means the option is not available: with -1 the box shows 0 and is disabled,
  // and WriteOptions then skips it, so the shown 0 never reaches the saver.
  const int fixed_cols = saver_.FixedCols();
  edit_col_count_->setValue(std::max(fixed_cols, 0));
  SetControlEnabled(edit_col_count_, fixed_cols >= 0);
  edit_grid_line_width_->setValue(saver_.GridLineWidth());
  check_indicator_->setChecked(saver_.Indicator());
  check_title_hot_track_->setChecked(saver_.TitleHotTrack());
  check_tab_stop_->setChecked(saver_.TabStop());
  check_always_show_editor_->setChecked(saver_.AlwaysShowEditor());
  check_always_show_selection_->setChecked(saver_.AlwaysShowSelection());
  check_multi_select_->setChecked(saver_.MultiSelect());
  check_title_->setChecked(saver_.CheckTitle());
  check_select_rows_->setChecked(saver_.SelectRows());
  check_read_only_->setChecked(saver_.ReadOnly());
  // When read-only is the grid's default, the box shows the state but cannot be changed, and
  // BitBtnOkClick leaves the option unwritten.
  SetControlEnabled(check_read_only_, !saver_.DefaultReadOnly());
  edit_stripped_rows_->setValue(saver_.StrippedRows());
  edit_stripped_row_shadow_lumi_->setValue(std::max(saver_.StrippedRowShadowLumi(), 0));
  edit_drawing_style_->setCurrentIndex(std::clamp(saver_.DrawingStyle(), 0, 2));

  // What each box's default-colour entry stands for.
  TzkDBGrid* zk = ZkGrid();
  // The entries hold plain pointers to the boxes and are only appended to, so the old ones go
  // before the defaults are set anew.
  box_defaults_.clear();
  // Only TzkDBGrid has a default colour of its own; for another grid, or none, the window colour
  // stands in.
  SetBoxDefault(edit_color_, zk != nullptr ? zk->ThisDefaultColor() : vcl::clWindow);
  SetBoxDefault(edit_fixed_color_, vcl::clBtnFace);
  SetBoxDefault(edit_line_color_, vcl::clBtnFace);
  SetBoxDefault(edit_highlight_color_, vcl::clBtnFace);
  // The grids' own defaults, as the layout saver reports them without a grid.
  SetBoxDefault(edit_gradient_start_, GridOption(TGridOptionId::GradientStartColor).neutral);
  SetBoxDefault(edit_gradient_end_, GridOption(TGridOptionId::GradientEndColor).neutral);
  SetBoxDefault(edit_gradient_highlight_start_, GridOption(TGridOptionId::GradientHighlightStartColor).neutral);
  SetBoxDefault(edit_gradient_highlight_end_, GridOption(TGridOptionId::GradientHighlightEndColor).neutral);
  SetBoxDefault(edit_highlight_text_color_, vcl::clNone);
  SetBoxDefault(edit_full_row_selection_color_, vcl::clNone);
  const std::pair<vcl::TColorBox*, TColor> colors[] = {
      {edit_color_, saver_.Color()},
      {edit_fixed_color_, saver_.FixedColor()},
      {edit_line_color_, saver_.ColorLine()},
      {edit_highlight_color_, saver_.HighlightColor()},
      {edit_gradient_start_, saver_.GradientStartColor()},
      {edit_gradient_end_, saver_.GradientEndColor()},
      {edit_gradient_highlight_start_, saver_.GradientHighlightStartColor()},
      {edit_gradient_highlight_end_, saver_.GradientHighlightEndColor()},
      {edit_highlight_text_color_, saver_.HighlightTextColor()},
      {edit_full_row_selection_color_, saver_.FullRowSelectionColor()},
  };
  for (const auto& [box, color] : colors) box->SetSelected(color);

  // These are working copies. The font buttons and GrowFonts change them, new and reset rows take
  // their fonts from them, and WriteOptions hands them to the saver.
  editor_font_ = saver_.Font();
  editor_title_font_ = saver_.TitleFont();
  edit_font_->setText(editor_font_.font.family());
  edit_title_font_->setText(editor_title_font_.font.family());

  // The table previews the grid: its colours and font.
  grid_color_ = BoxColor(edit_color_);
  // Together with grid_color_ this is the baseline for the rows: a row whose colour equals it
  // counts as following the grid, and EditColorSelect and EditFixedColorSelect move such rows
  // along.
  fixed_color_ = BoxColor(edit_fixed_color_);
  sg_fields_->SetColor(grid_color_);
  sg_fields_->SetFixedColor(fixed_color_);
  sg_fields_->SetFont(editor_font_);

  // The options only TzkDBGrid has; the saver gives neutral values for
  // another grid, and their controls are off.
  edit_title_min_height_->setValue(saver_.TitleMinHeight());
  edit_max_column_width_->setValue(saver_.MaxColumnWidth());
  edit_hint_interval_->setValue(saver_.HintInterval() / 1000);
  edit_cell_rows_->setValue(saver_.CELLROWS());
  check_enter2tab_->setChecked(saver_.Enter2Tab());
  check_cell_hint_->setChecked(saver_.CellHint());
  check_vert_line_->setChecked(saver_.ColLines());
  check_horz_line_->setChecked(saver_.RowLines());
  check_row_sizing_->setChecked(saver_.RowSizing());
  check_col_sizing_->setChecked(saver_.ColSizing());
  check_col_moving_->setChecked(saver_.ColMoving());
  check_auto_size_columns_->setChecked(saver_.AutoSizeColumns());
  // The same null test decides in BitBtnOkClick whether WriteZkOptions runs, so the neutral values
  // shown for another grid are not written back.
  for (QWidget* control : std::initializer_list<QWidget*>{
           edit_title_min_height_, edit_max_column_width_, edit_hint_interval_, edit_cell_rows_, check_enter2tab_,
           edit_cell_layout_, edit_title_layout_, check_cell_hint_, check_vert_line_, check_horz_line_,
           check_row_sizing_, check_col_sizing_, check_col_moving_, check_auto_size_columns_}) {
    SetControlEnabled(control, zk != nullptr);
  }
  FillLayoutList(*edit_cell_layout_, saver_.CellLayout());
  FillLayoutList(*edit_title_layout_, saver_.TitleLayout());
}

// The enabled states set here also decide what is saved, because WriteOptions skips disabled
// controls. Gradient style enables the four gradient colours, classic style the fixed, line and
// highlight colours, and themed style neither group, so a switch of style leaves the other group's
// stored colours as they were.
void TColEditForm::EditDrawingStyleChange() {
  const int style = edit_drawing_style_->currentIndex();
  const bool gradient = style == kStyleGradient;
  const bool classic = style == kStyleClassic;
  for (QWidget* control : std::initializer_list<QWidget*>{
           edit_gradient_start_, edit_gradient_end_, edit_gradient_highlight_start_, edit_gradient_highlight_end_}) {
    control->setEnabled(gradient);
  }
  // Each of these labels is switched directly, beside the setEnabled calls above; the classic
  // boxes below go through SetControlEnabled, which takes their naming labels along.
  label_gradient_->setEnabled(gradient);
  label_gradient_highlight_->setEnabled(gradient);
  label_classic_->setEnabled(classic);
  for (QWidget* control : std::initializer_list<QWidget*>{edit_fixed_color_, edit_line_color_, edit_highlight_color_}) {
    SetControlEnabled(control, classic);
  }
  // The preview takes the style and the gradient's two ends at once, so it changes before anything
  // is saved. The clamp covers the index -1 of a box with nothing selected.
  sg_fields_->SetDrawingStyle(static_cast<vcl::TGridDrawingStyle>(std::clamp(style, 0, 2)));
  sg_fields_->SetGradientStartColor(BoxColor(edit_gradient_start_));
  sg_fields_->SetGradientEndColor(BoxColor(edit_gradient_end_));
}

// Rows that still have the old grid colour follow the new one; rows with a colour of their own
// keep it. If the grid goes from white to yellow, a white row turns yellow and a red one stays
// red. The comparison is by value, so a row set by hand to the grid's colour follows too.
void TColEditForm::EditColorSelect() {
  const TColor chosen = BoxColor(edit_color_);
  for (int row = 1; row < sg_fields_->RowCount(); ++row) {
    TMyOBJ* object = RowObject(row);
    if (object != nullptr && object->Color == grid_color_) object->Color = chosen;
  }
  // Updated only after the loop, which needs the old colour to recognise the rows that follow. The
  // new value is the baseline for the next change and for N3Click.
  grid_color_ = chosen;
  sg_fields_->SetColor(chosen);
  sg_fields_->InvalidateGrid();
}

// Does for title colours what EditColorSelect does for data colours. WriteColumns later passes
// fixed_color_ as the parent title colour of each record, so it has to be the colour last chosen
// here.
void TColEditForm::EditFixedColorSelect() {
  const TColor chosen = BoxColor(edit_fixed_color_);
  for (int row = 1; row < sg_fields_->RowCount(); ++row) {
    TMyOBJ* object = RowObject(row);
    if (object != nullptr && object->TitleColor == fixed_color_) object->TitleColor = chosen;
  }
  fixed_color_ = chosen;
  sg_fields_->SetFixedColor(chosen);
  sg_fields_->InvalidateGrid();
}

// Converts the texts only for the exception a bad one raises and drops the results. It covers the
// conversions made later in WriteColumns and WriteZkOptions; a new StrToInt on the saving path
// needs its check here as well, or it could fail with half of the options applied.
void TColEditForm::CheckNumbers() const {
  for (int row = 1; row < sg_fields_->RowCount(); ++row) {
    // A row without an object is blank and is not saved, so its empty width must not block the
    // dialog. A negative width passes here and becomes 0 in WriteColumns.
    if (RowObject(row) != nullptr) (void)vcl::StrToInt(sg_fields_->Cells(kColWidth, row));
  }
  if (ZkGrid() != nullptr && edit_hint_interval_->isEnabled()) (void)vcl::StrToInt(edit_hint_interval_->cleanText());
}

void TColEditForm::BitBtnOkClick() {
  // Every number is checked before anything reaches the grid or the layout.
  CheckNumbers();
  // The columns come last because WriteColumns ends by rebuilding the grid, which should happen
  // once all options have reached the saver.
  WriteOptions();
  if (ZkGrid() != nullptr) WriteZkOptions();
  if (check_read_only_->isEnabled()) saver_.SetReadOnly(check_read_only_->isChecked());
  WriteColumns();
}

// A disabled control means that its option does not apply now, and skipping it keeps the stored
// value. Options without such a test are written each time.
void TColEditForm::WriteOptions() {
  if (edit_col_count_->isEnabled()) saver_.SetFixedCols(edit_col_count_->value());
  saver_.SetGridLineWidth(edit_grid_line_width_->value());
  saver_.SetIndicator(check_indicator_->isChecked());
  if (check_title_hot_track_->isEnabled()) saver_.SetTitleHotTrack(check_title_hot_track_->isChecked());
  saver_.SetTabStop(check_tab_stop_->isChecked());
  saver_.SetAlwaysShowEditor(check_always_show_editor_->isChecked());
  if (check_always_show_selection_->isEnabled()) {
    saver_.SetAlwaysShowSelection(check_always_show_selection_->isChecked());
  }
  saver_.SetMultiSelect(check_multi_select_->isChecked());
  saver_.SetCheckTitle(check_title_->isChecked());
  saver_.SetSelectRows(check_select_rows_->isChecked());
  // Enabled in classic style only, so in the other styles the fixed colour chosen earlier survives
  // saving.
  if (edit_fixed_color_->isEnabled()) saver_.SetFixedColor(BoxColor(edit_fixed_color_));
  saver_.SetColor(BoxColor(edit_color_));
  saver_.SetFont(editor_font_);
  saver_.SetTitleFont(editor_title_font_);
  if (edit_stripped_rows_->isEnabled()) saver_.SetStrippedRows(edit_stripped_rows_->value());
  if (edit_drawing_style_->isEnabled()) saver_.SetDrawingStyle(edit_drawing_style_->currentIndex());
  if (edit_gradient_start_->isEnabled()) saver_.SetGradientStartColor(BoxColor(edit_gradient_start_));
  if (edit_gradient_highlight_start_->isEnabled()) {
    saver_.SetGradientHighlightStartColor(BoxColor(edit_gradient_highlight_start_));
  }
  if (edit_gradient_end_->isEnabled()) saver_.SetGradientEndColor(BoxColor(edit_gradient_end_));
  if (edit_gradient_highlight_end_->isEnabled()) {
    saver_.SetGradientHighlightEndColor(BoxColor(edit_gradient_highlight_end_));
  }
  if (edit_stripped_row_shadow_lumi_->isEnabled()) {
    saver_.SetStrippedRowShadowLumi(std::max(edit_stripped_row_shadow_lumi_->value(), 0));
  }
  // The full-row colour is taken as chosen: none switches it off.
  if (edit_full_row_selection_color_->isEnabled()) {
    saver_.SetFullRowSelectionColor(edit_full_row_selection_color_->Selected());
  }
  if (edit_line_color_->isEnabled()) saver_.SetColorLine(BoxColor(edit_line_color_));
  if (edit_highlight_color_->isEnabled()) saver_.SetHighlightColor(BoxColor(edit_highlight_color_));
  saver_.SetHighlightTextColor(BoxColor(edit_highlight_text_color_));
}

// Call only when ZkGrid() is not null; for another grid the controls hold neutral values that are
// not the user's choice.
void TColEditForm::WriteZkOptions() {
  saver_.SetTitleMinHeight(edit_title_min_height_->value());
  saver_.SetMaxColumnWidth(edit_max_column_width_->value());
  saver_.SetCELLROWS(edit_cell_rows_->value());
  saver_.SetEnter2Tab(check_enter2tab_->isChecked());
  if (edit_cell_layout_->isEnabled()) saver_.SetCellLayout(LayoutOf(*edit_cell_layout_));
  if (edit_title_layout_->isEnabled()) saver_.SetTitleLayout(LayoutOf(*edit_title_layout_));
  if (check_cell_hint_->isEnabled()) saver_.SetCellHint(check_cell_hint_->isChecked());
  saver_.SetColLines(check_vert_line_->isChecked());
  saver_.SetRowLines(check_horz_line_->isChecked());
  saver_.SetRowSizing(check_row_sizing_->isChecked());
  saver_.SetColSizing(check_col_sizing_->isChecked());
  saver_.SetColMoving(check_col_moving_->isChecked());
  saver_.SetAutoSizeColumns(check_auto_size_columns_->isChecked());
  if (edit_hint_interval_->isEnabled()) {
    // The saver's value is 1000 times the number shown: 3 in the box is stored as 3000, and
    // ReadOptions divides by 1000 to show 3 again.
    saver_.SetHintInterval(vcl::StrToInt(edit_hint_interval_->cleanText()) * 1000);
  }
}

}  // namespace tabulon::viewer
