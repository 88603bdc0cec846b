// The table editor's form: its pages and controls, captions and hints,
// opening and closing, the buttons that are not about the column table,
// and the editor's own column widths in "GridSaver.ini".
#include "viewer/grid/col_edit_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/grids/string_grid.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/color_boxes.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"
#include "services/core/app_data_folder.h"
#include "services/core/user_texts.h"
#include "services/gui/message_form.h"
#include "viewer/grid/db_grid_saver.h"

namespace tabulon::viewer {
namespace {

using services::LoadUserText;

// Builds a modal dialog of four option pages, one of them around an editable string grid, and
// handles its opening and closing. The constructor creates the pages and popup menus, lets
// FormCreate fill and caption them, and connects the controls' signals last, so that filling does
// not set off their handlers. Button work runs inside an exception guard, and accepting or
// resetting closes the form only on success. FormDestroy deletes the objects held in the grid's
// rows and stores the grid's column widths, which FormCreate reads back at the next opening.
constexpr QSize kInitialSize(860, 580);
constexpr QSize kMinimumSize(700, 550);

// Ids handed to LoadUserText at run time; the quoted text beside each is a reminder that the code
// does not use. Some ids serve twice: kTextEnter2Tab, kTextCellLayout and kTextTitleLayout are
// both a caption and a tooltip in PutTexts.
constexpr int kTextLineWidthHint = 64412;  // "Ширина линии в таблице"
constexpr int kTextRestartNeeded = 64458;  // "Данные изменения придут в действие ..."
constexpr int kTextTitleLayout = 64464;    // "Выравнивание заголовков"
constexpr int kTextColor = 64469;          // "Цвет"
constexpr int kTextAlwaysEditorHint = 64470;  // "Всегда показывать редактируемую ячейку"
constexpr int kTextAlwaysSelectHint = 64471;  // "Всегда показывать выделенную ячейку"
constexpr int kTextCellHintHint = 64472;      // "Подсказка для ячеек, ..."
constexpr int kTextHorzLineHint = 64473;  // "Прорисовывать горизонтальные простые линии"
constexpr int kTextVertLineHint = 64474;  // "Прорисовывать вертикальные простые линии"
constexpr int kTextIndicatorHint = 64475;    // "Показывать индикатор"
constexpr int kTextTabStopHint = 64476;      // "Выход при табуляции"
constexpr int kTextMultiSelectHint = 64477;  // "Выделение нескольких линий"
constexpr int kTextSelectRowsHint = 64478;   // "Выделять строку целиком"
constexpr int kTextTitleHint = 64479;        // "Показывать заголовок"
constexpr int kTextTableEditor = 64480;      // "Редактор таблицы"
constexpr int kTextDelete = 64481;           // "Удалить"
constexpr int kTextInsert = 64482;           // "Вставить"
constexpr int kTextIncFont = 64483;          // "Увеличить шрифт"
constexpr int kTextDecFont = 64484;          // "Уменьшить шрифт"
constexpr int kTextDefault = 64485;          // "По умолчанию"
constexpr int kTextTitleMinHeight = 64487;   // "Миним. высота заголовка"
constexpr int kTextMaxColumnWidth = 64488;   // "Максимальная ширина ячейки"
constexpr int kTextRowSizingHint = 64489;    // "Изменение высоты ячейки"
constexpr int kTextColMovingHint = 64490;    // "Перемещение колонок"
constexpr int kTextAutoSizeHint = 64491;     // "Автоматические размеры колонок"
constexpr int kTextColSizingHint = 64492;    // "Изменение ширины ячейки"
constexpr int kTextCellRows = 64493;         // "Высота ячейки"
constexpr int kTextEnter2Tab = 64494;        // "ENTER как TAB"
constexpr int kTextCellLayout = 64495;       // "Выравнивание ячеек"

constexpr char kIniFile[] = "GridSaver.ini";
constexpr char kIniSection[] = "ColumnsEditor";

// Folder and file name are joined with no separator added, so the path relies on the folder string
// ending in one.
QString IniFileName() { return services::GetAppDataFolder() + QLatin1String(kIniFile); }
// Column 3 gives "ColWidth3". The key goes by position, so inserting a column in the middle would
// hand the stored widths of later columns to their neighbours.
QString WidthKey(int col) { return QStringLiteral("ColWidth%1").arg(col); }

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression. The names matter beyond styling: PutTexts finds labels by them. A null name
// gives an empty object name, which is used for labels nobody looks up.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The buddy is more than a keyboard shortcut target: SetControlEnabled uses it to find the labels
// that belong to a control. A label without one keeps its enabled state there.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr) {
  auto* label = Named(new QLabel(text, parent), name);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

// QSpinBox clamps to its range, so a value of 0 set on a box starting at 1 shows as 1.
QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int maximum) {
  auto* spin = Named(new QSpinBox(parent), name);
  spin->setRange(minimum, maximum);
  spin->setMinimumWidth(70);
  return spin;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* check = Named(new QCheckBox(text, parent), name);
  if (!hint.isEmpty()) check->setToolTip(hint);
  return check;
}

}  // namespace

// The saver is both handed to the base form and kept as a reference, so it must outlive the form.
TColEditForm::TColEditForm(TDBGridSaver& saver)
    : TModalDialogForm(&saver, QStringLiteral("TColEditForm"), kInitialSize), saver_(saver) {
  SetName(QStringLiteral("ColEditForm"));
  // The frame is a fixed-size dialog; this one is sized by the user.
  SetBorderStyle(vcl::TFormBorderStyle::bsSizeable);
  // Both bounds are reset because a sizeable border alone would not let the window grow past a
  // fixed maximum. The user can then shrink it to 700 by 550 and enlarge it freely, starting from
  // 860 by 580.
  setMinimumSize(kMinimumSize);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(kInitialSize);
  CreatePages();
  CreatePopups();
  OnDestroy = {[this](vcl::TComponent*) { FormDestroy(); }, this};
  // FormCreate needs the pages and popups to exist, and must run before BindHandlers: the combo
  // and colour boxes report changes made by code too, so loading the options would otherwise call
  // the handlers on a half-filled form.
  FormCreate();
  BindHandlers();
}

// Called here and not left to a base destructor, because FormDestroy, the OnDestroy handler, uses
// members of this class that no longer exist once the base destructors run.
TColEditForm::~TColEditForm() { DoDestroy(); }

// Builds the tabs and the button row below them. The tab widget has the only stretch in the
// vertical layout, so extra height goes to the pages and the buttons keep theirs.
void TColEditForm::CreatePages() {
  auto* layout = new QVBoxLayout(this);
  page_control_ = Named(new QTabWidget(this), "PageControl1");
  page_control_->addTab(CreateColumnsPage(), QStringLiteral("Колонки и содержимое"));
  page_control_->addTab(CreateStylePage(), QStringLiteral("Опции стиля таблицы"));
  page_control_->addTab(CreateMiscPage(), QStringLiteral("Опции - разное"));
  page_control_->addTab(CreateSelectionPage(), QStringLiteral("Опции выделения строк"));
  layout->addWidget(page_control_, 1);

  auto* buttons = new QHBoxLayout;
  bb_default_ = NewButton({"BBDefault", QString(), QRect(0, 0, 110, 25)});
  // Accepting has no modal result of its own: BindHandlers sets mrOk after the work has succeeded.
  // Cancelling has nothing that can fail and carries mrCancel directly.
  bit_btn_ok_ =
      NewButton({"BitBtnOk", QStringLiteral("Принять"), QRect(0, 0, 90, 25), vcl::mrNone, ButtonRole::kDefault});
  bit_btn_cancel_ = NewButton({"BitBtnCancel", QString(), QRect(0, 0, 90, 25), vcl::mrCancel, ButtonRole::kCancel});
  // The layout ignores the rectangles given above, so their sizes are turned into minimums. A
  // longer caption loaded by PutTexts can still widen a button beyond its 90 or 110 pixels.
  for (QPushButton* button : {bb_default_, bit_btn_ok_, bit_btn_cancel_}) button->setMinimumSize(button->size());
  buttons->addWidget(bb_default_);
  buttons->addStretch(1);
  buttons->addWidget(bit_btn_ok_);
  buttons->addWidget(bit_btn_cancel_);
  layout->addLayout(buttons);
}

QWidget* TColEditForm::CreateColumnsPage() {
  // The page starts without a parent; addTab in CreatePages takes it over, and with it the
  // ownership. The other pages work the same way.
  auto* page = Named(new QWidget, "TabSheetColumns");
  auto* layout = new QVBoxLayout(page);
  auto* bar = new QHBoxLayout;
  bit_btn_insert_ = Named(new QPushButton(page), "BitBtnInsert");
  bit_btn_delete_ = Named(new QPushButton(page), "BitBtnDelete");
  speed_inc_font_ = Named(new QToolButton(page), "SpeedButtonIncFont");
  speed_dec_font_ = Named(new QToolButton(page), "SpeedButtonDecFont");
  for (QToolButton* button : {speed_inc_font_, speed_dec_font_}) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(bit_btn_insert_);
  bar->addWidget(bit_btn_delete_);
  bar->addStretch(1);
  bar->addWidget(speed_inc_font_);
  bar->addWidget(speed_dec_font_);
  layout->addLayout(bar);

  sg_fields_ = Named(new vcl::TStringGrid(page), "SGFields");
  sg_fields_->SetColCount(kColEditColumnCount);
  // Rows can be dragged to a new order and cells edited in place. Column sizing is on as well, and
  // the widths the user leaves behind are what WriteColumnWidths stores.
  sg_fields_->SetGridOptions(vcl::goFixedVertLine | vcl::goFixedHorzLine | vcl::goVertLine | vcl::goHorzLine |
                             vcl::goRowSizing | vcl::goColSizing | vcl::goRowMoving | vcl::goEditing);
  sg_fields_->SetDrawingStyle(vcl::TGridDrawingStyle::gdsGradient);
  // Starting widths, which stay in force for columns that have no stored width. The array takes
  // its size from kColEditColumnCount: too many entries do not compile, but a column added without
  // an entry here silently gets width 0.
  static constexpr int kWidths[kColEditColumnCount] = {24, 120, 150, 50, 56, 90, 90, 90, 110, 110};
  for (int col = 0; col < kColEditColumnCount; ++col) sg_fields_->SetColWidths(col, kWidths[col]);
  layout->addWidget(sg_fields_, 1);
  return page;
}

// `row` is the next free grid row. It is advanced by the control placed in column 1, after the
// label in column 0 has used the same value, so a label has to be added before its control.
QWidget* TColEditForm::CreateStylePage() {
  auto* page = Named(new QWidget, "TabSheetStyle");
  auto* grid = new QGridLayout(page);
  int row = 0;
  edit_drawing_style_ = Named(new QComboBox(page), "EditDrawingStyle");
  edit_drawing_style_->addItems(
      {QStringLiteral("Классический"), QStringLiteral("Текущая тема"), QStringLiteral("Градиент")});
  grid->addWidget(NewLabel(page, "LabelDrawingStyle", QStringLiteral("Общий вид (стиль таблицы)"), edit_drawing_style_),
                  row, 0);
  grid->addWidget(edit_drawing_style_, row++, 1);

  edit_gradient_start_ = NewColorBox(page, "EditGradientStartColor");
  edit_gradient_end_ = NewColorBox(page, "EditGradientEndColor");
  label_gradient_ =
      NewLabel(page, "LabelGradient", QStringLiteral("Градиент-цвета для фиксированных \nколонок и заголовков:"),
               edit_gradient_start_);
  // The label spans two rows and does not advance the counter. With row at 1, it covers rows 1 and
  // 2, the start colour goes to row 1, the end colour to row 2, and row ends at 3.
  grid->addWidget(label_gradient_, row, 0, 2, 1);
  grid->addWidget(edit_gradient_start_, row++, 1);
  grid->addWidget(edit_gradient_end_, row++, 1);

  edit_gradient_highlight_start_ = NewColorBox(page, "EditGradientHighlightStartColor");
  edit_gradient_highlight_end_ = NewColorBox(page, "EditGradientHighlightEndColor");
  label_gradient_highlight_ =
      NewLabel(page, "LabelGradientHighlight", QStringLiteral("Градиент-цвета для выделенной ячейки:"),
               edit_gradient_highlight_start_);
  grid->addWidget(label_gradient_highlight_, row, 0, 2, 1);
  grid->addWidget(edit_gradient_highlight_start_, row++, 1);
  grid->addWidget(edit_gradient_highlight_end_, row++, 1);

  label_classic_ = NewLabel(page, "LabelClassic", QStringLiteral("Классический"));
  // The font is copied from the label and changed only in weight, so the heading keeps the family
  // and size of the form.
  QFont bold = label_classic_->font();
  bold.setBold(true);
  label_classic_->setFont(bold);
  grid->addWidget(label_classic_, row++, 0);
  edit_fixed_color_ = NewColorBox(page, "EditFixedColor");
  edit_line_color_ = NewColorBox(page, "EditLineColor");
  edit_highlight_color_ = NewColorBox(page, "EditHighlightColor");
  const std::pair<vcl::TColorBox*, QString> classic[] = {
      {edit_fixed_color_, QStringLiteral("Цвет для колонок и фиксированных ячеек:")},
      {edit_line_color_, QStringLiteral("Цвет разделит.линии:")},
      {edit_highlight_color_, QStringLiteral("Цвет выделенной ячейки:")},
  };
  for (const auto& [box, text] : classic) {
    // These labels have no object name, yet the buddy still ties each to its box, so
    // SetControlEnabled greys them together.
    grid->addWidget(NewLabel(page, nullptr, text, box), row, 0);
    grid->addWidget(box, row++, 1);
  }
  edit_highlight_text_color_ = NewColorBox(page, "EditHighlightTextColor");
  grid->addWidget(
      NewLabel(page, "LabelHighlightTextColor", QStringLiteral("Цвет шрифта выделенной ячейки (для всех стилей):"),
               edit_highlight_text_color_),
      row, 0);
  grid->addWidget(edit_highlight_text_color_, row++, 1);
  // Column 2 and the row after the last control are empty; giving them all the stretch keeps the
  // controls packed at the top left when the window is enlarged.
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* TColEditForm::CreateMiscPage() {
  auto* page = Named(new QWidget, "TabSheetMisc");
  auto* columns = new QHBoxLayout(page);
  auto* left = new QGridLayout;
  int row = 0;
  // Adds one line of caption, control and optional unit. `row` is captured by reference, so each
  // call moves on by one. The unit label has the control as buddy too, so a disabled control greys
  // its "%" along with its caption.
  const auto add_row = [&](QWidget* control, const char* name, const QString& text, const QString& unit = QString()) {
    left->addWidget(NewLabel(page, name, text, control), row, 0);
    left->addWidget(control, row, 1);
    if (!unit.isEmpty()) left->addWidget(NewLabel(page, nullptr, unit, control), row, 2);
    ++row;
  };
  edit_font_ = Named(new QPushButton(page), "EditFont");
  edit_title_font_ = Named(new QPushButton(page), "EditTitleFont");
  edit_color_ = NewColorBox(page, "EditColor");
  edit_cell_layout_ = Named(new QComboBox(page), "EditCellLayout");
  edit_title_layout_ = Named(new QComboBox(page), "EditTitleLayout");
  edit_col_count_ = NewSpin(page, "EditColCount", 0, 1000);
  edit_grid_line_width_ = NewSpin(page, "EditGridLineWidth", 1, 100);
  edit_cell_rows_ = NewSpin(page, "EditCellRows", 1, 1000);
  edit_title_min_height_ = NewSpin(page, "EditTitleMinHeight", 1, 1000);
  edit_max_column_width_ = NewSpin(page, "EditMaxColumnWidth", 1, 10000);
  // The interval is labelled in seconds on this page, whereas TzkCellHint::Show takes
  // milliseconds.
  edit_hint_interval_ = NewSpin(page, "EditHintInterval", 0, 3600);
  add_row(edit_font_, "LabelFont", QStringLiteral("Основной шрифт для содержимого:"));
  add_row(edit_title_font_, "LabelTitleFont", QStringLiteral("Основной шрифт для заголовков:"));
  add_row(edit_color_, "LabelColor", QStringLiteral("Цвет содержимого ячеек:"));
  // Rows given an empty caption here get it in PutTexts, which looks the label up by this name. A
  // name changed here has to be changed there as well, or the lookup returns null.
  add_row(edit_cell_layout_, "LabelCellLayout", QString());
  add_row(edit_title_layout_, "LabelTitleLayout", QString());
  add_row(edit_col_count_, "LabelColCount", QStringLiteral("- закрепленных слева колонок"));
  add_row(edit_grid_line_width_, "LabelGridLineWidth", QStringLiteral("- ширина линии"));
  add_row(edit_cell_rows_, "LabelCellRows", QString(), QStringLiteral("%"));
  add_row(edit_title_min_height_, "LabelTitleMinHeight", QString(), QStringLiteral("%"));
  add_row(edit_max_column_width_, "LabelMaxColumnWidth", QString());
  left->setRowStretch(row, 1);
  columns->addLayout(left);

  auto* right = new QVBoxLayout;
  check_cell_hint_ =
      NewCheck(page, "CheckCELLHint", QStringLiteral("Всплывающая подсказка (когда текст не помещается в ячейке)"));
  right->addWidget(check_cell_hint_);
  auto* interval = new QHBoxLayout;
  // The indent sets the interval visually under the hint check box it belongs to.
  interval->addSpacing(20);
  interval->addWidget(edit_hint_interval_);
  interval->addWidget(
      NewLabel(page, "LabelHintInterval", QStringLiteral("- интервал для отображения (сек)"), edit_hint_interval_), 1);
  right->addLayout(interval);
  check_auto_size_columns_ =
      NewCheck(page, "CheckAutoSizeColumns", QStringLiteral("Автоматическая ширина колонок (на весь экран)"));
  check_col_moving_ = NewCheck(page, "CheckColmoving", QStringLiteral("Разрeшено менять местами колонки"));
  check_col_sizing_ = NewCheck(page, "CheckColSizing", QStringLiteral("Разрешено менять ширину колонок"));
  check_row_sizing_ = NewCheck(page, "CheckRowSizing", QStringLiteral("Разрешено менять высоту ячеек в таблице"));
  check_tab_stop_ = NewCheck(page, "CheckTabStop", QStringLiteral("Кнопка \"Tab\" не переводит на другие объекты"));
  check_always_show_editor_ =
      NewCheck(page, "CheckAlwaysShowEditor", QStringLiteral("Всегда отображать редактор ячейки"));
  check_indicator_ = NewCheck(page, "CheckIndicator", QStringLiteral("Отобразить индикаторы"));
  check_title_ = NewCheck(page, "CheckTitle", QStringLiteral("Отобразить заголовки колонок"));
  check_enter2tab_ = NewCheck(page, "CheckEnter2Tab", QString());
  check_vert_line_ = NewCheck(page, "CHECKVertLine", QStringLiteral("Отображать вертикальные линии"));
  check_horz_line_ = NewCheck(page, "CheckHORZLINE", QStringLiteral("Отображать горизонтальные линии"));
  check_read_only_ = NewCheck(page, "CheckReadOnly", QStringLiteral("Запрещено редактирование данных в таблице"));
  check_title_hot_track_ =
      NewCheck(page, "CheckTitleHotTrack", QStringLiteral("Подсвечивать заголовок под курсором мыши"));
  // This list, not the order of creation, decides the order on screen. The cell hint check box is
  // missing from it because it was already added above, ahead of its interval. A new check box has
  // to be listed here to be placed by the layout.
  for (QCheckBox* check : {check_auto_size_columns_, check_col_moving_, check_col_sizing_, check_row_sizing_,
                           check_tab_stop_, check_always_show_editor_, check_indicator_, check_title_, check_enter2tab_,
                           check_vert_line_, check_horz_line_, check_read_only_, check_title_hot_track_}) {
    right->addWidget(check);
  }
  right->addStretch(1);
  columns->addLayout(right, 1);
  return page;
}

// Uses three columns so that long captions can span the full width while the spin boxes, the
// colour box and its small clear button stay in the narrow columns at the left.
QWidget* TColEditForm::CreateSelectionPage() {
  auto* page = Named(new QWidget, "TabSheetSelection");
  auto* grid = new QGridLayout(page);
  int row = 0;
  edit_stripped_rows_ = NewSpin(page, "EditStrippedRows", 0, 1000);
  edit_stripped_row_shadow_lumi_ = NewSpin(page, "EditStrippedRowShadowLumi", 0, 240);
  // Without a limit the boxes would stretch to the width of column 0, which the wide colour box
  // further down also uses.
  for (QSpinBox* spin : {edit_stripped_rows_, edit_stripped_row_shadow_lumi_}) spin->setMaximumWidth(100);
  grid->addWidget(
      NewLabel(page, "LabelStrippedRows", QStringLiteral("Чересстрочное выделение строк:"), edit_stripped_rows_), row++,
      0, 1, 3);
  grid->addWidget(edit_stripped_rows_, row, 0);
  // This spin box has two labels, the heading above and this one beside it. Both name it as buddy,
  // so both follow its enabled state.
  grid->addWidget(NewLabel(page, "LabelStrippedRowsStep",
                           QStringLiteral("-подсвечивать строки, кратные указанному значению"), edit_stripped_rows_),
                  row++, 1, 1, 2);
  grid->addWidget(edit_stripped_row_shadow_lumi_, row, 0);
  grid->addWidget(NewLabel(page, "LabelStrippedRowShadowLumi", QStringLiteral("- затемнять с указанным шагом"),
                           edit_stripped_row_shadow_lumi_),
                  row++, 1, 1, 2);
  check_select_rows_ =
      NewCheck(page, "CheckSelectROws", QStringLiteral("Выделять строку целиком (стандартное выделение)"));
  grid->addWidget(check_select_rows_, row++, 0, 1, 3);
  edit_full_row_selection_color_ = NewColorBox(page, "EditFullRowSelectionColor");
  grid->addWidget(NewLabel(page, "LabelFullRowSelectionColor",
                           QStringLiteral("Выделять текущую строку цветом (альтернативное выделение):"),
                           edit_full_row_selection_color_),
                  row++, 0, 1, 3);
  grid->addWidget(edit_full_row_selection_color_, row, 0);
  button1_ = Named(new QPushButton(QStringLiteral("x"), page), "Button1");
  button1_->setToolTip(QStringLiteral("Очистить"));
  button1_->setFixedWidth(24);
  grid->addWidget(button1_, row++, 1);
  check_always_show_selection_ = NewCheck(page, "CheckAlwaysShowSelection",
                                          QStringLiteral("Всегда отображать выделение (даже когда окно не активно)"));
  check_multi_select_ =
      NewCheck(page, "CheckMultiSelect", QStringLiteral("Выделение нескольких строк (автоматическое)"));
  grid->addWidget(check_always_show_selection_, row++, 0, 1, 3);
  grid->addWidget(check_multi_select_, row++, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(row, 1);
  return page;
}

// Creates two menus and leaves showing them to other methods. The form is the parent of menus and
// items, and the items get their handlers here, not in BindHandlers, since filling the form does
// not click them.
void TColEditForm::CreatePopups() {
  popup_params_ = new vcl::TPopupMenu(this);
  popup_params_->SetName(QStringLiteral("PopupMenuParams"));
  const std::pair<const char*, void (TColEditForm::*)()> params[] = {
      {"Шрифт", &TColEditForm::N1Click},
      {"Цвет фона", &TColEditForm::N2Click},
      {"По-умолчанию", &TColEditForm::N3Click},
  };
  int n = 0;
  for (const auto& [caption, handler] : params) {
    auto* item = new vcl::TMenuItem(this);
    // The counter is raised before use, giving the names N1, N2 and N3 in step with the methods
    // N1Click to N3Click.
    item->SetName(QStringLiteral("N%1").arg(++n));
    item->SetCaption(QString::fromUtf8(caption));
    // The method pointer is copied into the lambda: a reference into `params` would dangle once
    // this method returns. The explicit `handler = handler` is needed because lambdas could not
    // capture a structured binding by name before C++20.
    item->OnClick = {[this, handler = handler](vcl::TComponent*) { (this->*handler)(); }, this};
    popup_params_->Add(item);
  }

  popup_alignment_ = new vcl::TPopupMenu(this);
  popup_alignment_->SetName(QStringLiteral("PopupMenuAlignment"));
  const std::tuple<const char*, const char*, vcl::TAlignment> alignments[] = {
      {"NAlignmentLeftJustify", "По левому краю", vcl::TAlignment::taLeftJustify},
      {"NAlignmentCenter", "По центру", vcl::TAlignment::taCenter},
      {"NAlignmentRightJustify", "По правому краю", vcl::TAlignment::taRightJustify},
  };
  for (const auto& [name, caption, alignment] : alignments) {
    auto* item = new vcl::TMenuItem(this);
    item->SetName(QString::fromLatin1(name));
    item->SetCaption(QString::fromUtf8(caption));
    // The tag carries the alignment value, so the one handler shared by the three items can tell
    // from its sender which was chosen.
    item->SetTag(static_cast<intptr_t>(alignment));
    item->OnClick = {[this](vcl::TComponent* sender) { NAlignmentLeftJustifyClick(sender); }, this};
    popup_alignment_->Add(item);
  }
}

void TColEditForm::BindHandlers() {
  // Exceptions never cross Qt's event loop: the framework's handler shows
  // them. "Принять" and "По умолчанию" close the form only when their work
  // went through.
  const auto guarded = [](auto work) { return [work] { (void)vcl::RunGuarded(work); }; };
  connect(bit_btn_ok_, &QPushButton::clicked, this, [this] {
    if (vcl::RunGuarded([this] { BitBtnOkClick(); })) SetModalResult(vcl::mrOk);
  });
  connect(bb_default_, &QPushButton::clicked, this, [this] {
    // Resetting ends with mrAbort and not mrOk, so the code that opened the form can tell the two
    // outcomes apart.
    if (vcl::RunGuarded([this] { BBDefaultClick(); })) SetModalResult(vcl::mrAbort);
  });
  connect(button1_, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
  connect(bit_btn_delete_, &QPushButton::clicked, this, guarded([this] { BitBtnDeleteClick(); }));
  connect(bit_btn_insert_, &QPushButton::clicked, this, guarded([this] { BitBtnInsertClick(); }));
  connect(edit_font_, &QPushButton::clicked, this, guarded([this] { EditFontClick(); }));
  connect(edit_title_font_, &QPushButton::clicked, this, guarded([this] { EditTitleFontClick(); }));
  connect(speed_inc_font_, &QToolButton::clicked, this, guarded([this] { SpeedButtonIncFontClick(); }));
  connect(speed_dec_font_, &QToolButton::clicked, this, guarded([this] { SpeedButtonDecFontClick(); }));
  // currentIndexChanged fires for changes made by code as well as by the user. A handler that sets
  // one of these boxes therefore triggers that box's own handler in turn, if the index really
  // changes.
  connect(edit_color_, &QComboBox::currentIndexChanged, this, guarded([this] { EditColorSelect(); }));
  connect(edit_fixed_color_, &QComboBox::currentIndexChanged, this, guarded([this] { EditFixedColorSelect(); }));
  connect(edit_drawing_style_, &QComboBox::currentIndexChanged, this, guarded([this] { EditDrawingStyleChange(); }));
  // The four gradient colours share the handler of the style box, so changing a colour takes the
  // same path as changing the style.
  for (vcl::TColorBox* box :
       {edit_gradient_start_, edit_gradient_end_, edit_gradient_highlight_start_, edit_gradient_highlight_end_}) {
    connect(box, &QComboBox::currentIndexChanged, this, guarded([this] { EditDrawingStyleChange(); }));
  }

  // The grid's handlers run inside its own exception boundary.
  sg_fields_->OnSelectCell = [this](int col, int row, bool& can) { SGFieldsSelectCell(col, row, can); };
  sg_fields_->OnSetEditText = [this](int col, int row, const QString& value) { SGFieldsSetEditText(col, row, value); };
  sg_fields_->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect, vcl::TGridDrawState state) {
    SGFieldsDrawCell(canvas, col, row, rect, state);
  };
  // A click is a press of the left button on the cell that is current
  // after it (the grid has made it current or opened its editor).
  sg_fields_->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton) return;
    // A press on a cell that did not become current, for instance because selecting it was
    // refused, fails this comparison and is not treated as a click. For a real click the viewport
    // point is converted to screen coordinates before it is passed on.
    const vcl::TGridCoord cell = sg_fields_->MouseCoord(x, y);
    if (cell.X == sg_fields_->Col() && cell.Y == sg_fields_->Row()) {
      SGFieldsClick(sg_fields_->viewport()->mapToGlobal(QPoint(x, y)));
    }
  };
}

// Loads the translatable texts over the captions set at creation. It needs the pages to exist, and
// may run after the options are read because it touches only texts and tooltips.
void TColEditForm::PutTexts() {
  setWindowTitle(LoadUserText(kTextTableEditor));
  bb_default_->setText(LoadUserText(kTextDefault));
  bit_btn_cancel_->setText(LoadUserText(services::kTextCancel));
  bit_btn_insert_->setText(LoadUserText(kTextInsert));
  bit_btn_delete_->setText(LoadUserText(kTextDelete));
  speed_inc_font_->setText(LoadUserText(kTextIncFont));
  speed_dec_font_->setText(LoadUserText(kTextDecFont));

  // Searches the whole form, so label names must be unique across the pages. The five names below
  // match the rows that CreateMiscPage adds with an empty caption.
  const auto label_of = [this](const char* name) { return findChild<QLabel*>(QString::fromLatin1(name)); };
  label_of("LabelTitleMinHeight")->setText(LoadUserText(kTextTitleMinHeight));
  label_of("LabelMaxColumnWidth")->setText(LoadUserText(kTextMaxColumnWidth));
  label_of("LabelCellRows")->setText(LoadUserText(kTextCellRows));
  label_of("LabelCellLayout")->setText(LoadUserText(kTextCellLayout));
  label_of("LabelTitleLayout")->setText(LoadUserText(kTextTitleLayout));
  check_enter2tab_->setText(LoadUserText(kTextEnter2Tab));

  // Pairs of control and text id; a new tooltip needs just another line. The cell colour and the
  // fixed colour deliberately share one text.
  const std::pair<QWidget*, int> hints[] = {
      {edit_grid_line_width_, kTextLineWidthHint},
      {check_indicator_, kTextIndicatorHint},
      {check_tab_stop_, kTextTabStopHint},
      {check_always_show_editor_, kTextAlwaysEditorHint},
      {check_always_show_selection_, kTextAlwaysSelectHint},
      {check_multi_select_, kTextMultiSelectHint},
      {check_title_, kTextTitleHint},
      {check_select_rows_, kTextSelectRowsHint},
      {edit_fixed_color_, kTextColor},
      {edit_color_, kTextColor},
      {check_enter2tab_, kTextEnter2Tab},
      {edit_cell_layout_, kTextCellLayout},
      {edit_title_layout_, kTextTitleLayout},
      {check_cell_hint_, kTextCellHintHint},
      {check_vert_line_, kTextVertLineHint},
      {check_horz_line_, kTextHorzLineHint},
      {check_row_sizing_, kTextRowSizingHint},
      {check_col_sizing_, kTextColSizingHint},
      {check_col_moving_, kTextColMovingHint},
      {check_auto_size_columns_, kTextAutoSizeHint},
  };
  for (const auto& [control, text] : hints) control->setToolTip(LoadUserText(text));
}

vcl::TColorBox* TColEditForm::NewColorBox(QWidget* parent, const char* name) {
  auto* box = Named(new vcl::TColorBox(parent), name);
  // The "none" entry must stay: Button1Click clears the row colour by selecting clNone.
  box->SetStyle(vcl::kDefaultColorBoxStyle | vcl::cbIncludeNone | vcl::cbIncludeDefault | vcl::cbCustomColors);
  box->setMinimumWidth(130);
  return box;
}

// Also switches the labels whose buddy is the control. For edit_cell_rows_ that is two, the
// caption and the "%". The gradient captions name their start colour as buddy, so switching an end
// colour leaves them unchanged.
void TColEditForm::SetControlEnabled(QWidget* control, bool on) {
  control->setEnabled(on);
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->buddy() == control) label->setEnabled(on);
  }
}

// Fills the form while the controls' signals are still unconnected, which is why
// EditDrawingStyleChange and UpdateDeleteButton are called by hand. Stored column widths are read
// after the table has been filled and fitted to its font, so that they have the last word.
void TColEditForm::FormCreate() {
  FillTable();
  ReadOptions();
  FitTableToFont();
  EditDrawingStyleChange();
  page_control_->setCurrentIndex(0);
  PutTexts();
  ReadColumnWidths();
  UpdateDeleteButton(sg_fields_->Row());
}

void TColEditForm::FormDestroy() {
  // The flag makes a second call harmless; otherwise the row objects would be deleted and the
  // widths written twice.
  if (destroyed_) return;
  destroyed_ = true;
  // Row 0 holds the headings, so objects are looked for from row 1. A row without one is no
  // problem, as deleting null does nothing. The slot is cleared right after, so the grid keeps no
  // pointer to a deleted object. The guard around the saving below matters because this runs
  // during destruction, where an escaping exception would end the program.
  for (int row = 1; row < sg_fields_->RowCount(); ++row) {
    delete RowObject(row);
    sg_fields_->SetObjects(kColId, row, nullptr);
  }
  (void)vcl::RunGuarded([this] { WriteColumnWidths(); });
}

// The current width is passed as the default, so a missing key leaves its column as it is. With
// only ColWidth2=200 stored, column 2 becomes 200 and the others keep the width they had.
void TColEditForm::ReadColumnWidths() {
  const vcl::TMemIniFile ini(IniFileName());
  for (int col = 0; col < kColEditColumnCount; ++col) {
    sg_fields_->SetColWidths(col,
                             ini.ReadInteger(QLatin1String(kIniSection), WidthKey(col), sg_fields_->ColWidths(col)));
  }
}

void TColEditForm::WriteColumnWidths() {
  const QString file = IniFileName();
  // The folder is created first, since writing a file does not create missing directories; for an
  // existing folder this does nothing.
  QDir().mkpath(QFileInfo(file).path());
  vcl::TMemIniFile ini(file);
  for (int col = 0; col < kColEditColumnCount; ++col) {
    ini.WriteInteger(QLatin1String(kIniSection), WidthKey(col), sg_fields_->ColWidths(col));
  }
  // The values are held in memory until this call writes them out, so leaving it out would lose
  // all the widths without any error.
  ini.UpdateFile();
}

// The message comes after the reset, so it is shown only when SetDefault did not throw. A throw
// leaves through the guard in BindHandlers and the form stays open.
void TColEditForm::BBDefaultClick() {
  saver_.SetDefault();
  services::ShowInfoMessage(LoadUserText(kTextRestartNeeded), QStringLiteral("!"));
}

// Changes only the selection in the box; the table itself is not touched here.
void TColEditForm::Button1Click() { edit_full_row_selection_color_->SetSelected(vcl::clNone); }

}  // namespace tabulon::viewer
