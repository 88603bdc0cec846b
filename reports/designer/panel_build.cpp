// The tool window's construction: its tool bars with captions, hints and
// controls, the insert menu, the main menu and the "Панели" list.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>

#include "platform/vcl/color_boxes.h"
#include "platform/vcl/control_bar.h"
#include "platform/vcl/exception_handler.h"
#include "platform/vcl/menus.h"
#include "reports/designer/panel_spin_box.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/zk_controls.h"

namespace tabulon::reports {
namespace {

// Creates the tool window's widgets and menus in four steps that share the form's fields.
// NewToolBar records each bar in tool_bars_ and gives it a Tag, through which the entries made by
// BuildPanelsList later find their bar. BuildToolBars has to come before BuildInsertMenu, which
// hangs its menu on SpButtonPlus, and before BuildPanelsList, which walks tool_bars_.
// BuildMainMenu also has to precede BuildPanelsList, because it creates the NPanelsList item that
// gets filled. Click handlers are set here just for the insert menu and the panels list; the other
// controls are only created and given their starting state.
QString U(const char* text) { return QString::fromUtf8(text); }

// Tool bar rows are 23 pixels high; a bar taller than a row takes several.
constexpr int kRowHeight = 23;
// Width at which the initial arrangement starts a new row.
constexpr int kRowWidth = 1000;
// Controls on the bars fit a row: their height, and the widths of the
// boxes that would otherwise stretch a bar.
constexpr int kControlHeight = 21;
constexpr int kPositionBoxWidth = 64;
constexpr int kColorBoxWidth = 112;

// Sizes a control to fit a tool bar row.
void FitRow(QWidget* control, int width) {
  control->setFixedHeight(kControlHeight);
  // A width of 0 leaves the width to the control's own size hint; NewCombo and NewButton rely on
  // this.
  if (width > 0) control->setFixedWidth(width);
}

// The bar is the parent of the box and deletes it, so the pointer returned to the form's fields is
// not an owning one. The same holds for the other controls placed on bars.
QComboBox* NewCombo(QToolBar* bar, const QString& hint, bool editable) {
  auto* box = new QComboBox(bar);
  box->setToolTip(hint);
  box->setEditable(editable);
  FitRow(box, 0);
  bar->addWidget(box);
  return box;
}

vcl::TColorBox* NewColorBox(QToolBar* bar, const QString& hint) {
  auto* box = new vcl::TColorBox(bar);
  // Adds the custom colour flag to the default style instead of replacing it, so the default flags
  // stay set.
  box->SetStyle(vcl::kDefaultColorBoxStyle | vcl::cbCustomColor);
  box->setToolTip(hint);
  FitRow(box, kColorBoxWidth);
  bar->addWidget(box);
  return box;
}

// The sign of step differs by axis: BuildToolBars passes 1 for the Left and Width boxes and -1 for
// Top and Height.
TPanelSpinBox* NewPositionBox(QToolBar* bar, const QString& hint, int step) {
  auto* box = new TPanelSpinBox(bar);
  box->SetStep(step);
  box->setToolTip(hint);
  FitRow(box, kPositionBoxWidth);
  bar->addWidget(box);
  return box;
}

// The item is in no menu yet; the caller has to add it to one.
vcl::TMenuItem* NewItem(vcl::TComponent* owner, const QString& name, const QString& caption) {
  auto* item = new vcl::TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  return item;
}

}  // namespace

QToolBar* TQREditPanelForm::NewToolBar(const QString& caption) {
  // ControlBarTop11 becomes the parent, so it must exist before the first call.
  auto* bar = new QToolBar(caption, ControlBarTop11);
  // The size is read before push_back, so names count from 1 while Tags count from 0: the first
  // bar is ToolBar1 with Tag 0.
  bar->setObjectName(QStringLiteral("ToolBar%1").arg(tool_bars_.size() + 1));
  bar->setProperty("Tag", static_cast<int>(tool_bars_.size()));
  bar->setMovable(false);
  bar->setContentsMargins(0, 0, 0, 0);
  // Without margins, the size hint used by the arrangement in BuildToolBars stays close to what
  // the controls themselves need.
  bar->layout()->setContentsMargins(0, 0, 0, 0);
  bar->layout()->setSpacing(1);
  tool_bars_.push_back(bar);
  return bar;
}

// Connects no handler and joins no group, so a checkable button made here toggles on its own
// unless the caller groups it.
QToolButton* TQREditPanelForm::NewButton(QToolBar* bar, const QString& text, const QString& hint, bool checkable) {
  auto* button = new QToolButton(bar);
  button->setText(text);
  button->setToolTip(hint);
  button->setCheckable(checkable);
  FitRow(button, 0);
  bar->addWidget(button);
  return button;
}

void TQREditPanelForm::BuildToolBars() {
  ControlBarTop11 = new vcl::TControlBar(this, this);
  ControlBarTop11->SetName(QStringLiteral("ControlBarTop11"));
  control_bar_guard_ = ControlBarTop11;

  // The order of the NewToolBar calls decides each bar's object name, Tag, place in the first
  // arrangement and place in the panels list. A bar inserted between two others shifts the numbers
  // of all that follow.
  QToolBar* bar = NewToolBar(U("Выход"));
  BtnCancel = NewButton(bar, U("Выход"), U("Отвалиться"), false);

  // Buttons without a caption carry a short text in place of a picture.
  bar = NewToolBar(U("Шрифт"));
  BtnFont = NewButton(bar, U("Aa"), U("Шрифт"), false);
  EditFont = NewCombo(bar, U("Наименование шрифта"), true);
  EditFontSize = NewCombo(bar, U("Размер шрифта"), true);
  BtnFontBold = NewButton(bar, U("Ж"), U("Жирный шрифт"), true);
  BtnFontItalic = NewButton(bar, U("К"), U("Наклонный шрифт"), true);
  BtnFontUnderline = NewButton(bar, U("Ч"), U("Подчеркивание"), true);
  BtnFontStrikeOut = NewButton(bar, U("З"), U("Зачеркнутый"), true);
  BtnAlignLeft = NewButton(bar, U("⇤"), U("Выравнивание текста слева"), true);
  BtnAlignCenter = NewButton(bar, U("↔"), U("Выравнивание текста по середине"), true);
  BtnAlignRight = NewButton(bar, U("⇥"), U("Выравнивание текста справа"), true);
  text_align_group_ = new QButtonGroup(this);
  // Checking one alignment button unchecks the other two, and a click cannot uncheck the one that
  // is on. The bold, italic, underline and strikeout buttons stay outside the group because they
  // may be combined.
  text_align_group_->setExclusive(true);
  text_align_group_->addButton(BtnAlignLeft);
  text_align_group_->addButton(BtnAlignCenter);
  text_align_group_->addButton(BtnAlignRight);
  EditFontColor = NewColorBox(bar, U("Цвет шрифта"));

  bar = NewToolBar(U("Размеры"));
  // The arrow button is a visible label for the box beside it and carries the same hint; the other
  // three pairs on this bar follow the same pattern.
  ImageLeft = NewButton(bar, U("←"), U("Отступ слева"), false);
  EditLeft = NewPositionBox(bar, U("Отступ слева"), 1);
  ImageTop = NewButton(bar, U("↑"), U("Отступ сверху"), false);
  EditTop = NewPositionBox(bar, U("Отступ сверху"), -1);
  ImageHeight = NewButton(bar, U("↕"), U("Высота"), false);
  EditHeight = NewPositionBox(bar, U("Высота"), -1);
  ImageWidth = NewButton(bar, U("↔"), U("Ширина"), false);
  EditWidth = NewPositionBox(bar, U("Ширина"), 1);

  bar = NewToolBar(U("Содержимое"));
  EditCaption = new QLineEdit(bar);
  EditCaption->setToolTip(U("Текст"));
  FitRow(EditCaption, 160);
  bar->addWidget(EditCaption);
  BtnEditCaption = NewButton(bar, U("…"), U("Редактор заголовка"), false);
  BtnDopParams = NewButton(bar, U("⚙"), U("Редактор дополнительных свойств"), false);

  bar = NewToolBar(U("Обрамление объекта, панели."));
  BtnFrameLeft = NewButton(bar, U("▏"), U("Обрамление слева"), true);
  BtnFrameRight = NewButton(bar, U("▕"), U("Обрамление справа"), true);
  BtnFrameTop = NewButton(bar, U("▔"), U("Обрамление сверху"), true);
  BtnFrameBottom = NewButton(bar, U("▁"), U("Обрамление снизу"), true);
  EditFrameWidth = new QSpinBox(bar);
  // A spin box starts at 0, so this range also raises its initial value to 1. Values set later
  // from code are clamped to 1..100 too.
  EditFrameWidth->setRange(1, 100);
  EditFrameWidth->setToolTip(U("Ширина рамки"));
  FitRow(EditFrameWidth, 48);
  bar->addWidget(EditFrameWidth);
  EditFrameColor = NewColorBox(bar, U("Цвет рамки"));
  EditFrameStyle = NewCombo(bar, U("Стиль рамки"), false);
  // Rows are numbered from Solid at 0 to InsideFrame at 6. Any code that uses the row number
  // depends on this order, and the same goes for the brush, band type and system data lists below.
  EditFrameStyle->addItems(
      {U("Solid"), U("Dash"), U("Dot"), U("DashDot"), U("DashDotDot"), U("Clear"), U("InsideFrame")});

  bar = NewToolBar(U("Активность компонента"));
  EditEnabled = new QCheckBox(U("Активен"), bar);
  EditEnabled->setToolTip(U("Активность компонента (неактивные не печатаются)"));
  bar->addWidget(EditEnabled);

  bar = NewToolBar(U("Компоненты"));
  BtnParam = NewButton(bar, U("Общие"), U("Параметры принтера, страницы,\r\nОбщие параметры отчета."), false);
  BtnSeeAll = NewButton(bar, U("Компоненты.."), U("Список всех доступных в отчете компонент"), false);
  // Gets its drop-down menu in BuildInsertMenu.
  SpButtonPlus = NewButton(bar, U("+"), U("Добавить компонент"), false);
  BtnMinus = NewButton(bar, U("−"), U("Удалить компонент"), false);
  EditHideDisabled = NewButton(bar, U("◌"), U("Показать / скрыть отключенные объекты"), true);
  // Starts checked, as does NShowEnabled in the main menu; change the two starting states
  // together.
  EditHideDisabled->setChecked(true);

  bar = NewToolBar(U("Увеличение"));
  BtnZoomIn = NewButton(bar, U("⊕"), U("Увеличить масштаб"), false);
  btnZoomOut = NewButton(bar, U("⊖"), U("Уменьшить масштаб"), false);

  bar = NewToolBar(U("Размещение"));
  BtnBringToFront = NewButton(bar, U("▲"), U("Перенести на передний план"), false);
  BtnSendToBack = NewButton(bar, U("▼"), U("Перенести на задний план"), false);

  bar = NewToolBar(U("Видимость, перенос и т.д."));
  BtnTransparent = NewButton(bar, U("▢"), U("Прозрачность"), true);
  BtnWordWrap = NewButton(bar, U("↵"), U("Перенос слова"), true);
  BtnAutosize = NewButton(bar, U("A"), U("Авторазмер"), true);
  BtnAutoStretch = NewButton(bar, U("⇕"), U("Расширять панель, если нужно"), true);
  BtnImageCenter = NewButton(bar, U("◎"), U("Центрирование картинки"), true);

  bar = NewToolBar(U("Маска"));
  // Editable, so the listed masks are suggestions and the user can type another.
  EditMask = NewCombo(bar, U("Маска текста"), true);
  EditMask->addItems({QString(), U("#.00"), U("#.00; ; ;"), U("#.00;-#.00; ;"), U("#.#"), U("#.#;-#.#; ;"),
                      U("### ### ###.00"), U("dd.mm.yy"), U("dd.mm.yyyy")});
  BtnResetAfterPrint = NewButton(bar, U("R"), U("Очищать после печати (для выражений)."), true);

  // Four bars carry this caption, so a caption does not identify a bar; the Tag does.
  bar = NewToolBar(U("Цвет"));
  EditColor = NewColorBox(bar, U("Цвет"));

  bar = NewToolBar(U("Цвет"));
  EditBrushColor = NewColorBox(bar, U("Цвет фона"));
  EditBrushStyle = NewCombo(bar, U("Стиль фона"), false);
  EditBrushStyle->addItems({U("Solid"), U("Clear"), U("Horizontal"), U("Vertical"), U("FDiagonal"), U("BDiagonal"),
                            U("Cross"), U("DragCross")});

  bar = NewToolBar(U("Цвет"));
  EditBandType = NewCombo(bar, U("Тип панели"), false);
  // Title is row 0 and Child is row 10. Adding a type anywhere but at the end renumbers the rows
  // after it.
  EditBandType->addItems({U("Заголовок (Title)"), U("Верхник колонтитул (Pageheader)"), U("Детализация (Detail)"),
                          U("Нижний колонтитул (PageFooter)"), U("Конец отчета (Summary)"),
                          U("Заголовок группы (Groupheader)"), U("Конец группы (GroupFooter)"),
                          U("Доп. детализация (SubDetail)"), U("Заголовок для детализации (ColumnHeader)"),
                          U("Overlay"), U("Подчиненная (Child)")});
  BtnForceNewColumn = NewButton(
      bar, U("║"),
      U("Направление печати в несколько колонок\r\nЕсли включено, то горизонтально, иначе - вертикальное."), true);
  BtnForceNewPage = NewButton(bar, U("¶"), U("Для каждой записи - новую страницу"), true);
  BtnAlignToBottom = NewButton(bar, U("⤓"), U("Записи выравнивать книзу страницы"), true);

  bar = NewToolBar(U("Цвет"));
  EditSysDATA = NewCombo(bar, U("Тип системных данных"), false);
  EditSysDATA->addItems({U("Время"), U("Дата"), U("Дата-Время"), U("Номер страницы"), U("Заголовок отчета"),
                         U("Количество записей"), U("Номер записи")});

  bar = NewToolBar(U("Выравнивание"));
  BtnAlLeft = NewButton(bar, U("|◧"), U("Выравнивание по левому краю первого компонента"), false);
  BtnAlRight = NewButton(bar, U("◨|"), U("Выравнивание по правому краю первого компонента"), false);
  BtnAlTop = NewButton(bar, U("⊤"), U("Выравнивание по верхнему краю первого компонента"), false);
  BtnAlBottom = NewButton(bar, U("⊥"), U("выравнивание по нижнему краю"), false);
  BtnAlHorSpace = NewButton(bar, U("⇹"), U("Распределить компоненты равномерно по горизонтали"), false);
  BtnAlVertSpace = NewButton(bar, U("⇳"), U("Разместить компоненты равномерно по вертикали"), false);
  BtnAlHorCenter = NewButton(bar, U("┼"), U("Выравнивание компонентов по центру (горизонталь) первого"), false);
  BtnAlVertCenter = NewButton(bar, U("╪"), U("Выравнивание компонентов по центру (вертикаль) первого"), false);
  BtnAlHORWIndCENTER = NewButton(bar, U("⊞"), U("Выравнивание компонентов по центру окна (горизонталь)"), false);
  btnAlVertWindCenter = NewButton(bar, U("⊟"), U("Выравнивание компонентов по центру окна (вертикль)"), false);

  // The first arrangement: bars side by side in rows of 23 pixels.
  int x = 0;
  // Positions are relative to ControlBarTop11, the parent of the bars; y is the top of the current
  // row.
  int y = 0;
  int row_height = kRowHeight;
  for (QToolBar* tool_bar : tool_bars_) {
    // The bars have not been laid out yet, so their size hints are used, not their current sizes.
    const QSize size = tool_bar->sizeHint();
    // A bar that ends exactly at 1000 still fits: at x = 700, a width of 300 stays and 350 starts
    // a new row. The x > 0 test keeps a bar wider than a whole row from leaving an empty row above
    // it.
    if (x > 0 && x + size.width() > kRowWidth) {
      x = 0;
      // Moves down by the tallest bar of the finished row, so this must come before row_height is
      // reset.
      y += row_height;
      row_height = kRowHeight;
    }
    // Rounds the height up to whole rows: a hint of 23 gives 23, 24 gives 46 and 50 gives 69. The
    // max keeps one row even for a hint of 0.
    const int height = std::max(kRowHeight, (size.height() + kRowHeight - 1) / kRowHeight * kRowHeight);
    tool_bar->setGeometry(x, y, size.width(), height);
    row_height = std::max(row_height, height);
    x += size.width();
  }
  // Here y is the top of the last row, so its height is added: two single rows give 23 + 23 = 46.
  ControlBarTop11->setMinimumHeight(y + row_height);
}

void TQREditPanelForm::BuildInsertMenu() {
  PopupMenuAddButton = new vcl::TPopupMenu(this);
  PopupMenuAddButton->SetName(QStringLiteral("PopupMenuAddButton"));
  // One row of the menu table. The field member points at the form's own item pointer, which the
  // loop below fills in; class_name is what a click passes to the designer.
  struct Entry {
    vcl::TMenuItem** field;
    const char* name;
    const char* caption;
    const char* hint;
    const char* class_name;
  };
  // Table order is menu order. The size has to match the number of rows: with fewer rows the
  // leftover entries would hold a null field, which the loop writes through.
  const std::array<Entry, 14> entries = {{
      {&NExpression, "NExpression", "Выражение",
       "Универсальная компонента для вставки\r1) строки (через \"\"), \r2) поля таблицы (с указанием поля\r   "
       "-просто именем, или через [], или через ИМЯ_ТАБЛ.ИМЯ_ПОЛЯ)\r3) функции - см.список функций",
       "TQRExpr"},
      {&NLabel, "NLabel", "Текст", "Вставка текста (кавычки не нужны)", "TQRLabel"},
      {&NField, "NField", "Поле таблицы", "Вставка поля (кавычки не нужны)", "TQRDBText"},
      {&NSysDATA, "NSysDATA", "Системные данные",
       "Вставка системных данных (время,дата, тек.запись, тек.страница, кол-во записей и т.д.)", "TQRSysData"},
      {&Nmemo, "Nmemo", "Обычный текст из файла",
       "Вставка обычного текста из файла, содержимое которого\rнаходится во внешнем файле", "TQRMemo"},
      {&NImage, "NImage", "Картинка из файла", "Вставка картинки, которая находится во внешнем файле", "TQRImage"},
      {&NDBImage, "NDBImage", "Картинка из таблицы",
       "Вставка картинки, находящейся в таблице (для таблиц,\rподдерживающих хранение картинок)", "TQRDBImage"},
      {&NRichText, "NRichText", "Форматированный текст",
       "Вставка текста в Rich-формате,\rкоторый находится во внешнем файле", "TQRRichText"},
      {&NShape, "NShape", "Фигура", "Окружность, прямоугольник, линия и др.", "TQRShape"},
      {&NShapeAH, "NShapeAH", "Вертикальная линия",
       "Линия от верха до низу панели с целью нарисовать\rвертикальные линии в таблицах", "TQRShapeAH"},
      {&NBarcode, "NBarcode", "Штрих-код", "Штрих-код", "TREBarcode"},
      {&N1, "N1", "-", "", ""},
      {&NPanel, "NPanel", "Панель", "Панели разных типов", "TQRBand"},
      {&NGroup, "NGroup", "Панель группы", "Панель групповая", "TQRGroup"},
  }};
  for (const Entry& entry : entries) {
    vcl::TMenuItem* item = NewItem(this, U(entry.name), U(entry.caption));
    item->setToolTip(U(entry.hint));
    item->setStatusTip(U(entry.hint));
    // A QString copy is made for the handler to capture by value, since the handler runs long
    // after this loop and its entry are gone.
    const QString class_name = U(entry.class_name);
    // N1, the "-" separator, has no class to create and so gets no handler.
    if (!class_name.isEmpty()) {
      item->OnClick.Code = [this, class_name](vcl::TComponent*) {
        // Designer() is called at each click, not while the menu is built, so no designer needs to
        // be ready at this point.
        vcl::RunGuarded([&] { Designer().CreateNewAPPENDOBJ(class_name); });
      };
    }
    PopupMenuAddButton->Add(item);
    *entry.field = item;
  }
  // Qt menus do not show the tool tips of their items by default, so without this the hints set
  // above would not pop up.
  PopupMenuAddButton->setToolTipsVisible(true);
  SpButtonPlus->setMenu(PopupMenuAddButton);
  // Pressing the button opens the menu at once, and the button's own action is not triggered;
  // inserting goes through the menu items.
  SpButtonPlus->setPopupMode(QToolButton::InstantPopup);
}

void TQREditPanelForm::BuildMainMenu() {
  MainMenuEditor = new QMenuBar(this);
  MainMenuEditor->setObjectName(QStringLiteral("MainMenuEditor"));
  menu_bar_guard_ = MainMenuEditor;
  QMenu* report_menu = MainMenuEditor->addMenu(U("Отчет"));
  N6 = NewItem(this, QStringLiteral("N6"), U("Свойства"));
  NSave = NewItem(this, QStringLiteral("NSave"), U("Сохранить вариант отчета"));
  NChangeVariantName = NewItem(this, QStringLiteral("NChangeVariantName"), U("Изменить имя варианта"));
  NClearVariant =
      NewItem(this, QStringLiteral("NClearVariant"), U("Очистить все настройки для данного варианта, не удаляя его."));
  NDeleteVariant = NewItem(this, QStringLiteral("NDeleteVariant"), U("Удалить данный вариант отчета"));
  N5 = NewItem(this, QStringLiteral("N5"), U("Выход"));
  N5->SetShortCut(QKeySequence(Qt::ALT | Qt::Key_F4));
  // The order in this list is the order in the menu, whatever the order of creation above. A new
  // item has to be added here as well, or it never appears. The two lists below work the same way.
  for (vcl::TMenuItem* item : {N6, NSave, NChangeVariantName, NClearVariant, NDeleteVariant, N5}) {
    vcl::AddMenuItem(*report_menu, item);
  }

  QMenu* edit_menu = MainMenuEditor->addMenu(U("Редактирование"));
  N10 = NewItem(this, QStringLiteral("N10"), U("Добавить"));
  NMinus = NewItem(this, QStringLiteral("NMinus"), U("Удалить"));
  N19 = NewItem(this, QStringLiteral("N19"), U("Выделить все"));
  N14 = NewItem(this, QStringLiteral("N14"), U("Список компонентов"));
  N11 = NewItem(this, QStringLiteral("N11"), U("Увеличить масштаб"));
  N21 = NewItem(this, QStringLiteral("N21"), U("Уменьшить масштаб"));
  NShowEnabled = NewItem(this, QStringLiteral("NShowEnabled"), U("Показать отлюченные компоненты"));
  NShowEnabled->setCheckable(true);
  // Matches the initial checked state of EditHideDisabled on the tool bar.
  NShowEnabled->setChecked(true);
  for (vcl::TMenuItem* item : {N10, NMinus, N19, N14, N11, N21, NShowEnabled}) vcl::AddMenuItem(*edit_menu, item);

  QMenu* bars_menu = MainMenuEditor->addMenu(U("Панели кнопок"));
  N16 = NewItem(this, QStringLiteral("N16"), U("Восстановить"));
  N15 = NewItem(this, QStringLiteral("N15"), U("По-умолчанию"));
  NHideButtons = NewItem(this, QStringLiteral("NHideButtons"), U("Скрыть"));
  NHideButtons->setCheckable(true);
  // Still empty here; BuildPanelsList adds one entry for each tool bar.
  NPanelsList = NewItem(this, QStringLiteral("NPanelsList"), U("Панели"));
  for (vcl::TMenuItem* item : {N16, N15, NHideButtons, NPanelsList}) vcl::AddMenuItem(*bars_menu, item);
}

void TQREditPanelForm::BuildPanelsList() {
  for (QToolBar* tool_bar : tool_bars_) {
    auto* item = new vcl::TMenuItem(this);
    item->SetCaption(tool_bar->windowTitle());
    item->setCheckable(true);
    // isHidden() is used because isVisible() is also false for a bar whose window has not been
    // shown yet, which would leave the entries unchecked during construction.
    item->setChecked(!tool_bar->isHidden());
    const int tag = tool_bar->property("Tag").toInt();
    item->SetTag(tag);
    // The handler keeps the Tag, not the bar pointer, and searches tool_bars_ at each click. It
    // then gives the matching bar the item's check state, so the item has to be toggled before the
    // handler runs.
    item->OnClick.Code = [this, item, tag](vcl::TComponent*) {
      for (QToolBar* bar : tool_bars_) {
        if (bar->property("Tag").toInt() == tag) bar->setVisible(item->isChecked());
      }
    };
    NPanelsList->Add(item);
  }
}

}  // namespace tabulon::reports
