// The tool window as built: tool bars, captions and menus; the selection
// loaded into the controls (enabled states and shown values) without
// touching any element; the tool bar layout commands.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include "platform/vcl/color_boxes.h"
#include "platform/vcl/control_bar.h"
#include "platform/vcl/menus.h"
#include "reports/designer/panel_spin_box.h"
#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "tests/reports/designer/panel_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::PanelHost;
using vcl::TCustomControl;

QString U(const char* text) { return QString::fromUtf8(text); }

// The order matters as much as the captions: four bars are all called "Цвет", so a bar can be told
// apart only by its position. Menu items and the tests below use that position.
TEST(PanelBuildTest, ToolBarsByCaptionAndPanelsItems) {
  PanelHost h;
  QStringList captions;
  for (QToolBar* bar : h.panel->ToolBars()) captions.append(bar->windowTitle());
  EXPECT_THAT(captions, ElementsAre(U("Выход"), U("Шрифт"), U("Размеры"), U("Содержимое"),
                                    U("Обрамление объекта, панели."), U("Активность компонента"), U("Компоненты"),
                                    U("Увеличение"), U("Размещение"), U("Видимость, перенос и т.д."), U("Маска"),
                                    U("Цвет"), U("Цвет"), U("Цвет"), U("Цвет"), U("Выравнивание")));
  // One checked item per bar with its caption and tag; clicking hides and shows.
  ASSERT_EQ(h.panel->NPanelsList->Count(), static_cast<int>(h.panel->ToolBars().size()));
  // Relies on the count asserted just before, since the captions are read with the same index as
  // the menu items.
  for (int i = 0; i < h.panel->NPanelsList->Count(); ++i) {
    EXPECT_EQ(h.panel->NPanelsList->Items(i)->Caption(), captions[i]);
    EXPECT_TRUE(h.panel->NPanelsList->Items(i)->isChecked());
    // The tag holds the bar's position, which links the menu item to its bar even where captions
    // repeat.
    EXPECT_EQ(h.panel->NPanelsList->Items(i)->Tag(), i);
  }
  // Position 10 is the bar captioned "Маска". The pointer is taken once, so both clicks are
  // checked on the same bar.
  QToolBar* mask_bar = h.panel->ToolBars()[10];
  h.panel->NPanelsList->Items(10)->Click();
  // isHidden tells whether the bar itself was hidden, so the check holds whether or not the window
  // is on screen; isVisible would also depend on the parents.
  EXPECT_TRUE(mask_bar->isHidden());
  h.panel->NPanelsList->Items(10)->Click();
  EXPECT_FALSE(mask_bar->isHidden());
}

TEST(PanelBuildTest, CaptionsHintsAndCheckButtons) {
  PanelHost h;
  TQREditPanelForm& p = *h.panel;
  EXPECT_EQ(p.windowTitle(), U("Панель управления"));
  EXPECT_EQ(p.BtnCancel->text(), U("Выход"));
  EXPECT_EQ(p.BtnCancel->toolTip(), U("Отвалиться"));
  EXPECT_EQ(p.BtnParam->text(), U("Общие"));
  // The line break inside the hint is a carriage return plus line feed and is part of the expected
  // text.
  EXPECT_EQ(p.BtnParam->toolTip(), U("Параметры принтера, страницы,\r\nОбщие параметры отчета."));
  EXPECT_EQ(p.BtnSeeAll->text(), U("Компоненты.."));
  EXPECT_EQ(p.EditEnabled->text(), U("Активен"));
  EXPECT_EQ(p.BtnAlBottom->toolTip(), U("выравнивание по нижнему краю"));
  EXPECT_EQ(p.btnAlVertWindCenter->toolTip(), U("Выравнивание компонентов по центру окна (вертикль)"));
  // These buttons show a state of the selection as well as change it, so they must be able to stay
  // pressed.
  for (QToolButton* b :
       {p.BtnFontBold, p.BtnFontItalic, p.BtnFontUnderline, p.BtnFontStrikeOut, p.BtnAlignLeft, p.BtnAlignCenter,
        p.BtnAlignRight, p.BtnFrameLeft, p.BtnFrameRight, p.BtnFrameTop, p.BtnFrameBottom, p.EditHideDisabled,
        p.BtnTransparent, p.BtnWordWrap, p.BtnAutosize, p.BtnAutoStretch, p.BtnImageCenter}) {
    EXPECT_TRUE(b->isCheckable()) << qPrintable(b->toolTip());
  }
  // In an exclusive QButtonGroup, checking one button releases the others, so at most one text
  // alignment is shown at a time.
  EXPECT_TRUE(p.TextAlignGroup()->exclusive());
  EXPECT_EQ(p.TextAlignGroup()->buttons().size(), 3);
  // Eleven entries give positions 0 to 10. These are the positions the panel state uses for band
  // types, with -1 for a type that has no entry.
  EXPECT_EQ(p.EditBandType->count(), 11);
  EXPECT_EQ(p.EditBandType->itemText(10), U("Подчиненная (Child)"));
  EXPECT_EQ(p.EditSysDATA->count(), 7);
  EXPECT_EQ(p.EditFrameStyle->count(), 7);
  EXPECT_EQ(p.EditBrushStyle->itemText(7), U("DragCross"));
  EXPECT_EQ(p.EditMask->count(), 9);
  // The first entry is empty, so having no mask is one of the choices.
  EXPECT_EQ(p.EditMask->itemText(0), QString());
  QStringList sizes;
  for (int i = 0; i < p.EditFontSize->count(); ++i) sizes.append(p.EditFontSize->itemText(i));
  // Joining the entries checks their number, text and order in a single comparison.
  EXPECT_EQ(sizes.join(u' '), QStringLiteral("8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72"));
  QStringList fonts;
  for (int i = 0; i < p.EditFont->count(); ++i) fonts.append(p.EditFont->itemText(i));
  // The families depend on the machine that runs the test, so only a non-empty, sorted list can be
  // expected.
  EXPECT_FALSE(fonts.isEmpty());
  // Uses the locale's collation. Comparing by code point could order mixed-case or Cyrillic names
  // differently and reject a correctly sorted list.
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(),
                             [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; }));
  // Vertical positions grow downwards, so with a step of -1 the up arrow moves an element up. The
  // height box is reversed as well, while the left box keeps the usual direction. The static_cast
  // is unchecked and relies on the form having built these boxes as TPanelSpinBox.
  EXPECT_EQ(static_cast<TPanelSpinBox*>(p.EditTop)->Step(), -1);
  EXPECT_EQ(static_cast<TPanelSpinBox*>(p.EditHeight)->Step(), -1);
  EXPECT_EQ(static_cast<TPanelSpinBox*>(p.EditLeft)->Step(), 1);
  EXPECT_EQ(p.EditFrameWidth->minimum(), 1);
  EXPECT_EQ(p.EditFrameWidth->maximum(), 100);
}

TEST(PanelBuildTest, MenusAndInsertItems) {
  PanelHost h;
  TQREditPanelForm& p = *h.panel;
  QStringList menus;
  for (QAction* a : p.MainMenuEditor->actions()) menus.append(a->text());
  EXPECT_THAT(menus, ElementsAre(U("Отчет"), U("Редактирование"), U("Панели кнопок")));
  EXPECT_EQ(p.N5->ShortCut(), QKeySequence(Qt::ALT | Qt::Key_F4));
  EXPECT_TRUE(p.NShowEnabled->isChecked());
  EXPECT_EQ(p.NClearVariant->Caption(), U("Очистить все настройки для данного варианта, не удаляя его."));
  QStringList inserts;
  for (QAction* a : p.PopupMenuAddButton->actions()) {
    // Separators are actions too, but they have no caption worth comparing; one of them is checked
    // on its own below.
    if (!a->isSeparator()) inserts.append(a->text());
  }
  EXPECT_THAT(inserts, ElementsAre(U("Выражение"), U("Текст"), U("Поле таблицы"), U("Системные данные"),
                                   U("Обычный текст из файла"), U("Картинка из файла"), U("Картинка из таблицы"),
                                   U("Форматированный текст"), U("Фигура"), U("Вертикальная линия"), U("Штрих-код"),
                                   U("Панель"), U("Панель группы")));
  EXPECT_TRUE(p.N1->IsLine());
  // The hint breaks its lines with a bare carriage return, unlike the BtnParam hint, and the
  // comparison is exact.
  EXPECT_EQ(p.NExpression->toolTip(),
            U("Универсальная компонента для вставки\r1) строки (через \"\"), \r2) поля таблицы (с указанием поля\r   "
              "-просто именем, или через [], или через ИМЯ_ТАБЛ.ИМЯ_ПОЛЯ)\r3) функции - см.список функций"));
  EXPECT_EQ(p.NShapeAH->toolTip(),
            U("Линия от верха до низу панели с целью нарисовать\rвертикальные линии в таблицах"));
  // The plus button opens the same menu object whose items are listed above, so an item added
  // there is offered by the button too.
  EXPECT_EQ(p.SpButtonPlus->menu(), p.PopupMenuAddButton);
}

// ---- Loading the selection.

TEST(PanelButtonsTest, EmptySelectionDisablesAndEmpties) {
  PanelHost h;
  // Loads a label first so that the controls hold values. Without this step the test could pass on
  // a new window that had never been cleared.
  h.Select({h.host.label});
  h.Select({});
  TQREditPanelForm& p = *h.panel;
  // The element type is written out because the list mixes different widget classes, from which no
  // common pointer type could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{
           p.EditLeft, p.EditTop, p.EditWidth, p.EditHeight, p.EditCaption, p.EditFont, p.EditFontSize, p.BtnMinus,
           p.EditEnabled, p.BtnEditCaption, p.BtnDopParams, p.BtnFont, p.BtnBringToFront, p.BtnSendToBack, p.BtnAlLeft,
           p.btnAlVertWindCenter, p.EditBrushColor, p.EditBandType, p.EditSysDATA}) {
    EXPECT_FALSE(w->isEnabled()) << qPrintable(w->toolTip());
  }
  EXPECT_FALSE(p.NMinus->isEnabled());
  // Compares the text and not the value: a spin box always has a number, and an empty text is what
  // shows that no element is selected.
  EXPECT_EQ(p.EditLeft->text(), QString());
  EXPECT_EQ(p.EditCaption->text(), QString());
  EXPECT_EQ(p.EditFont->currentText(), QString());
  EXPECT_EQ(p.EditFontSize->currentText(), QString());
  EXPECT_FALSE(p.BtnAlignLeft->isChecked());
  EXPECT_FALSE(p.BtnAutosize->isChecked());
  // A colour box has no blank state here, so clearing falls back to fixed colours: black for the
  // element's own colour, white for brush and frame.
  EXPECT_EQ(p.EditColor->Selected(), vcl::clBlack);
  EXPECT_EQ(p.EditBrushColor->Selected(), vcl::clWhite);
  EXPECT_EQ(p.EditFrameColor->Selected(), vcl::clWhite);
  for (QComboBox* box : {p.EditBrushStyle, p.EditFrameStyle, p.EditBandType, p.EditSysDATA}) {
    EXPECT_EQ(box->currentIndex(), -1);
  }
  // Non-zero means that a selection is being loaded. It has to return to zero, or the controls
  // would go on ignoring the user.
  EXPECT_EQ(p.InButtonsSetting, 0);
}

TEST(PanelButtonsTest, MixedSelectionsAgainstControls) {
  using Widgets = std::vector<QWidget*> (*)(TQREditPanelForm&);
  // The widgets are chosen through functions because each row gets its own window, which does not
  // exist yet when the table is built.
  struct Case {
    const char* name;
    std::vector<TCustomControl*> (*pick)(testing::VariantHost&);
    Widgets enabled;
    Widgets disabled;
  };
  const Case cases[] = {
      {"label and shape",
       [](testing::VariantHost& x) -> std::vector<TCustomControl*> {
         return {x.label, x.shape};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.BtnFrameLeft, p.EditFrameColor, p.EditBrushColor, p.EditBrushStyle, p.EditLeft};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.BtnFont, p.EditFont, p.EditMask, p.BtnWordWrap, p.EditCaption, p.BtnEditCaption, p.BtnAlignLeft};
       }},
      {"two bands",
       [](testing::VariantHost& x) -> std::vector<TCustomControl*> {
         // With no group band in the selection the content box is disabled, whereas a group band
         // put first does allow content in the panel rules test.
         return {x.detail, x.footer};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.EditBandType, p.BtnForceNewPage, p.EditColor, p.BtnBringToFront};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.BtnAlLeft, p.BtnTransparent, p.EditCaption, p.EditSysDATA};
       }},
      {"report", [](testing::VariantHost& x) -> std::vector<TCustomControl*> { return {x.report}; },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.BtnFont, p.BtnFrameTop};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.BtnBringToFront, p.BtnAlHORWIndCENTER};
       }},
      {"expression and data text",
       [](testing::VariantHost& x) -> std::vector<TCustomControl*> {
         return {x.expr, x.db_text};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.EditMask, p.BtnWordWrap, p.EditCaption};
       },
       [](TQREditPanelForm& p) -> std::vector<QWidget*> {
         return {p.BtnResetAfterPrint, p.BtnDopParams};
       }},
  };
  for (const Case& c : cases) {
    PanelHost h;
    h.Select(c.pick(h.host));
    // The hint is printed to identify the widget, because the lists hold bare pointers.
    for (QWidget* w : c.enabled(*h.panel)) EXPECT_TRUE(w->isEnabled()) << c.name << " " << qPrintable(w->toolTip());
    for (QWidget* w : c.disabled(*h.panel)) EXPECT_FALSE(w->isEnabled()) << c.name << " " << qPrintable(w->toolTip());
  }
}

TEST(PanelButtonsTest, ValuesOfTheFirstElementShown) {
  PanelHost h;
  report::TQRLabel& label = *h.host.label;
  // With auto size on, the caption and font set later could change the width, and the 130 expected
  // below might be lost.
  label.SetAutoSize(false);
  label.SetBounds(11, 12, 130, 14);
  label.SetCaption(U("Итого"));
  vcl::TFont font = label.Font();
  font.font.setPointSize(14);
  font.font.setItalic(true);
  label.SetFont(font);
  label.SetAlignment(report::TAlignment::taRightJustify);
  // Only the left side is switched on in a new frame, so the top button checked below must stay
  // released.
  report::TQRFrame frame;
  frame.DrawLeft = true;
  frame.Width = 3;
  frame.Style = report::TPenStyle::psDot;
  label.SetFrame(frame);
  label.SetColor(vcl::clYellow);
  // The label is first, so it supplies the values; the data text must not affect them.
  h.Select({&label, h.host.db_text});
  TQREditPanelForm& p = *h.panel;
  EXPECT_EQ(p.EditLeft->text(), QStringLiteral("11"));
  EXPECT_EQ(p.EditWidth->value(), 130);
  EXPECT_EQ(p.EditCaption->text(), U("Итого"));
  EXPECT_EQ(p.EditFontSize->currentText(), QStringLiteral("14"));
  EXPECT_TRUE(p.BtnFontItalic->isChecked());
  EXPECT_FALSE(p.BtnFontBold->isChecked());
  EXPECT_TRUE(p.BtnAlignRight->isChecked());
  EXPECT_FALSE(p.BtnAlignLeft->isChecked());
  EXPECT_TRUE(p.BtnFrameLeft->isChecked());
  EXPECT_FALSE(p.BtnFrameTop->isChecked());
  EXPECT_EQ(p.EditFrameWidth->value(), 3);
  // The list follows the pen style's ordinals: solid 0, dash 1, dot 2.
  EXPECT_EQ(p.EditFrameStyle->currentIndex(), 2);
  EXPECT_EQ(p.EditColor->Selected(), vcl::clYellow);
  EXPECT_TRUE(p.EditEnabled->isChecked());

  // A group band shows the group header position; a child band none.
  h.Select({h.host.group});
  EXPECT_EQ(p.EditBandType->currentIndex(), 5);
  // The group has had no expression set in this test, so its content is empty, and the label's
  // "Итого" must not remain in the box.
  EXPECT_EQ(p.EditCaption->text(), QString());
  h.host.detail->SetBandType(report::TQRBandType::rbChild);
  h.Select({h.host.detail});
  EXPECT_EQ(p.EditBandType->currentIndex(), -1);
  // The stretch button's hint follows the kind.
  h.Select({h.host.image});
  EXPECT_EQ(p.BtnAutoStretch->toolTip(), U("Автоматически сжать картинку до определенных размеров"));
  // Going back to a label shows that the hint is set again on each load and does not keep the
  // image's wording.
  h.Select({h.host.label});
  EXPECT_EQ(p.BtnAutoStretch->toolTip(), U("Расширять панель при расширении текста, если нужно, и если не авторазмер"));
}

TEST(PanelButtonsTest, TwoLabelsOneFromTheDesignCannotBeDeleted) {
  PanelHost h;
  // The "New_" prefix makes this label count as placed in the designer, while the host's own label
  // lacks it.
  auto* placed = h.host.Add<report::TQRLabel>(QStringLiteral("New_TQRLabel1"), h.host.detail);
  h.Select({placed});
  EXPECT_TRUE(h.panel->BtnMinus->isEnabled());
  EXPECT_TRUE(h.panel->NMinus->isEnabled());
  // Adding one element of the original design switches off both the button and the menu item,
  // though the first element alone could be deleted.
  h.Select({placed, h.host.label});
  EXPECT_FALSE(h.panel->BtnMinus->isEnabled());
  EXPECT_FALSE(h.panel->NMinus->isEnabled());
}

// Setting a control's value can fire the same signals as a user's edit, so loading a selection
// could write values back into elements. This test guards against that.
TEST(PanelButtonsTest, LoadingSelectionsChangesNoElement) {
  PanelHost h;
  testing::VariantHost& x = h.host;
  // These values are chosen so that a write-back would show, such as a diagonal shape, which has
  // no name in the panel.
  x.label->SetCaption(QStringLiteral("A"));
  x.label->SetAlignment(report::TAlignment::taCenter);
  x.db_text->SetMask(QStringLiteral("#.00"));
  x.shape->SetShape(report::TQRShapeType::qrsLeftDiagonal);
  x.footer->SetForceNewPage(true);
  x.image->SetEnabled(false);
  // Must be taken after the values above are set, or they would count as changes themselves.
  const auto before = h.Snapshot();
  // The window goes through all of these without being rebuilt, so each load starts from what the
  // previous one left in the controls, including the step to an empty selection and back.
  const std::vector<std::vector<TCustomControl*>> selections = {
      {x.label},   {x.shape, x.label}, {x.db_text, x.expr}, {x.footer, x.group},  {x.report},   {x.image, x.memo},
      {x.barcode}, {x.rich},           {x.sys_data},        {x.label, x.db_text}, {x.db_image}, {},
      {x.group},   {x.shape}};
  for (const auto& selection : selections) {
    h.Select(selection);
    EXPECT_EQ(h.panel->InButtonsSetting, 0);
  }
  EXPECT_THAT(h.ChangedSince(before), ElementsAre());

  // While the selection loads, value controls change nothing.
  h.Select({x.label, x.footer});
  // Set by hand to imitate a load in progress. The edits below run through the real controls and
  // must be ignored, with a label and a band selected so that both kinds of control have a target.
  h.panel->InButtonsSetting = 1;
  h.panel->EditLeft->setValue(333);
  h.panel->BtnFontBold->click();
  h.panel->EditCaption->setText(QStringLiteral("Z"));
  h.panel->EditColor->SetSelected(vcl::clRed);
  h.panel->EditBandType->setCurrentIndex(4);
  // Released before the comparison, so this also shows that the ignored edits are not applied
  // later.
  h.panel->InButtonsSetting = 0;
  EXPECT_THAT(h.ChangedSince(before), ElementsAre());
}

// ---- Tool bar layout.

TEST(PanelToolBarsTest, LayoutSavedOnDestroyRestoredResetForgets) {
  PanelHost h;
  // Two different kinds of change, one bar hidden and another one moved, so both visibility and
  // position have to be saved.
  h.panel->ToolBars()[3]->hide();
  h.panel->ToolBars()[5]->move(300, 46);
  delete h.panel;  // saves the layout
  // The old pointer dangles after the delete. PanelForm builds a new window, and the host needs
  // that pointer for everything that follows.
  h.panel = &h.designer->PanelForm();
  EXPECT_TRUE(h.panel->ToolBars()[3]->isHidden());
  // The menu's check mark has to agree with the restored state, or the first click on the item
  // would go the wrong way.
  EXPECT_FALSE(h.panel->NPanelsList->Items(3)->isChecked());
  EXPECT_EQ(h.panel->ToolBars()[5]->pos(), QPoint(300, 46));

  // Moved again and restored (N16).
  h.panel->ToolBars()[5]->move(0, 0);
  h.panel->ToolBars()[3]->show();
  h.panel->N16->Click();
  EXPECT_EQ(h.panel->ToolBars()[5]->pos(), QPoint(300, 46));
  EXPECT_TRUE(h.panel->ToolBars()[3]->isHidden());

  // N15 forgets the layout, says so and keeps it from being saved again.
  QStringList texts;
  QStringList captions;
  // Must be in place before N15 is clicked, because the command opens a modal message that would
  // otherwise wait for an answer. The reference cast throws if some other dialog appears.
  services::ScopedModalResponder box([&](QDialog& d) {
    texts.append(dynamic_cast<services::TMessageForm&>(d).Labmess()->text());
    captions.append(d.windowTitle());
    d.done(1);
  });
  h.panel->N15->Click();
  EXPECT_THAT(texts, ElementsAre(U("Перезагрузите форму, чтобы восстановить настройки панелей по-умолчанию")));
  EXPECT_THAT(captions, ElementsAre(QStringLiteral("!")));
  // This flag keeps the destructor from writing the current layout back. Without it the delete
  // below would restore what N15 had just removed.
  EXPECT_TRUE(h.panel->NotSaveToolBars);
  delete h.panel;
  h.panel = &h.designer->PanelForm();
  EXPECT_FALSE(h.panel->ToolBars()[3]->isHidden());
  // The default position is not fixed by this test; it is enough that the saved one is no longer
  // used.
  EXPECT_NE(h.panel->ToolBars()[5]->pos(), QPoint(300, 46));
}

// The item's check mark means hidden, not shown: the first click checks it and hides the area, the
// second does the reverse.
TEST(PanelToolBarsTest, HideButtonsHidesTheArea) {
  PanelHost h;
  h.panel->NHideButtons->Click();
  EXPECT_TRUE(h.panel->NHideButtons->isChecked());
  EXPECT_TRUE(h.panel->ControlBarTop11->isHidden());
  h.panel->NHideButtons->Click();
  EXPECT_FALSE(h.panel->ControlBarTop11->isHidden());
}

}  // namespace
}  // namespace tabulon::reports

namespace tabulon::reports {
namespace {

// Once the tool bar area and the menu hang on the host form, Qt's parent ownership would delete
// them with that form and not with the window. The window must therefore remove them itself when
// it is destroyed.
TEST(PanelLifeTest, ToolBarAreaAndMenuGoWithTheWindowFromTheHostForm) {
  testing::PanelHost h;
  // A QPointer turns null when its object is destroyed, so it can be checked after the delete,
  // where a raw pointer would dangle.
  const QPointer<QWidget> bar = h.panel->ControlBarTop11;
  const QPointer<QMenuBar> menu = h.panel->MainMenuEditor;
  bar->setParent(h.host.form.get());
  menu->setParent(h.host.form.get());
  delete h.panel;
  EXPECT_TRUE(bar.isNull());
  EXPECT_TRUE(menu.isNull());
  // The designer must drop its own pointer too, so that it does not hand out a window that no
  // longer exists.
  EXPECT_EQ(h.designer->Panel(), nullptr);
}

}  // namespace
}  // namespace tabulon::reports
