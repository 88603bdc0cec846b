// The frame the three dialogs share: window settings, captions, client
// sizes, component names, a layout that keeps every control inside the
// form and clear of the others, and the modal results of buttons, keys and
// the close box.
#include "viewer/dialogs/modal_dialog_form.h"
#include "tests/support/qt/qt_print.h"
#include "viewer/dialogs/new_field_form.h"
#include "viewer/dialogs/zk_color_dialog_form.h"
#include "viewer/dialogs/zk_font_dialog_form.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>

#include "tests/support/qt/respond.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::viewer {
namespace {

using testing::Press;
using testing::Respond;

// One row per dialog. It holds a factory instead of a form, so each test gets a fresh form that no
// other test has shown or changed.
struct FormCase {
  const char* screenshot;
  std::function<std::unique_ptr<TModalDialogForm>()> make;
  QString class_name;
  QString caption;
  QSize client;
  QStringList components;  // the named widgets, in declaration order
};

std::vector<FormCase> FormCases() {
  return {
      {"zk_font_dialog_form.png",
       [] { return std::make_unique<TzkFontDialogForm>(nullptr); },
       "TzkFontDialogForm",
       "Редактор шрифта:",
       QSize(345, 216),
       {"EditFontName", "Bevel1", "Label1", "EditFontSize", "EditFontColor", "Label2", "Label3", "CheckFontIsBold",
        "CheckFontIsStrikeOut", "CheckFontIsUnderline", "CheckFontIsItalic", "Bevel2", "ButtonOk", "ButtonCancel",
        "Button1", "FontDialog"}},
      {"zk_color_dialog_form.png",
       [] { return std::make_unique<TzkColorDialogForm>(nullptr); },
       "TzkColorDialogForm",
       "Редактор цвета:",
       QSize(283, 276),
       {"EditColor", "Bevel1", "Bevel2", "Button1", "Button2", "ColorDialog", "Button3"}},
      {"new_field_form.png",
       [] { return std::make_unique<TNewFieldForm>(nullptr); },
       "TNewFieldForm",
       "Новая колонка",
       QSize(248, 95),
       {"EditField", "LabelChoiceField", "BitBtnOk", "BitBtnCancel", "Bevel1"}},
  };
}

TEST(ModalDialogForm, EachFormIsACentredDialogInTahoma) {
  for (const FormCase& c : FormCases()) {
    SCOPED_TRACE(c.class_name.toStdString());
    const std::unique_ptr<TModalDialogForm> form = c.make();
    EXPECT_EQ(form->ClassName(), c.class_name);
    EXPECT_EQ(form->windowTitle(), c.caption);
    EXPECT_EQ(form->size(), c.client);
    EXPECT_EQ(form->minimumSize(), c.client) << "the size is fixed";
    EXPECT_EQ(form->maximumSize(), c.client);
    EXPECT_EQ(form->Position(), vcl::TPosition::poScreenCenter);
    EXPECT_EQ(form->BorderStyle(), vcl::TFormBorderStyle::bsDialog);
    // pixelSize() is -1 for a font set in points, so this also pins the unit, and the layout does
    // not grow with the screen's resolution.
    EXPECT_EQ(form->font().pixelSize(), 11);
    // family() gives the requested name, not the font found for it, so this holds on a machine
    // without Tahoma.
    EXPECT_EQ(form->font().family(), "Tahoma");
    for (const QString& name : c.components) {
      // Looks among the form's direct children, so a part of the same name inside a control does
      // not count. The order of the names is not checked.
      EXPECT_NE(form->findChild<QObject*>(name, Qt::FindDirectChildrenOnly), nullptr) << name.toStdString();
    }
  }
}

// Texts must fit their controls and no control may cover another: the
// positions are hand-made, and Tahoma falls back to a wider font here.
TEST(ModalDialogForm, ControlsFitTheFormAndEachOther) {
  for (const FormCase& c : FormCases()) {
    SCOPED_TRACE(c.class_name.toStdString());
    const std::unique_ptr<TModalDialogForm> form = c.make();
    std::vector<QWidget*> controls;
    for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // The colour and font dialogs are children of their forms but windows of their own, with no
      // place in the layout, so they are left out.
      if (!w->isWindow()) controls.push_back(w);
    }
    ASSERT_FALSE(controls.empty());
    for (QWidget* w : controls) {
      const std::string name = w->objectName().toStdString();
      EXPECT_TRUE(form->rect().contains(w->geometry())) << name;
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Leaves 8 pixels of the button's width for its frame and margins: a button 75 wide can
        // take a text of at most 67.
        const int text_width = QFontMetrics(button->font()).horizontalAdvance(button->text());
        EXPECT_LE(text_width, button->width() - 8) << name;
      }
      if (auto* label = qobject_cast<QLabel*>(w)) {
        // A label's size hint covers its text, so a narrower label would cut it off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
      }
    }
    // Starting j at i + 1 compares each pair once and no control with itself. Rectangles that
    // merely touch do not intersect, so controls may stand edge to edge.
    for (size_t i = 0; i < controls.size(); ++i) {
      for (size_t j = i + 1; j < controls.size(); ++j) {
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << controls[i]->objectName().toStdString() << " and " << controls[j]->objectName().toStdString();
      }
    }
    // The picture is for looking at; a failed save does not fail the test.
    form->grab().save(tabulon::testing::ScreenshotPath(c.screenshot));
  }
}

TEST(ModalDialogForm, ShownCentredOnTheScreen) {
  for (const FormCase& c : FormCases()) {
    SCOPED_TRACE(c.class_name.toStdString());
    const std::unique_ptr<TModalDialogForm> form = c.make();
    QRect shown;
    // The geometry is read while the form is open, because its position is settled by showing it.
    // The answer presses nothing, and the show is expected to end with mrCancel.
    const auto responder = Respond([&](vcl::TForm& f) { shown = f.frameGeometry(); });
    EXPECT_EQ(form->ShowModal(), vcl::mrCancel);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of play is needed for rounding: a frame of odd width cannot stand exactly in the
    // middle of a screen of even width.
    EXPECT_LE(std::abs(shown.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(shown.center().y() - screen.center().y()), 1);
  }
}

TEST(ModalDialogForm, ButtonsKeysAndCloseBoxGiveTheirResults) {
  struct Case {
    const char* what;
    std::function<void(TNewFieldForm&)> answer;
    vcl::TModalResult result;
  };
  // Both Enter keys press OK while the list has the focus, but a focused cancel button takes the
  // key for itself. The last case uses no control at all: setting a modal result is enough to end
  // ShowModal().
  const Case cases[] = {
      {"OK button", [](TNewFieldForm& f) { f.BitBtnOk()->click(); }, vcl::mrOk},
      {"cancel button", [](TNewFieldForm& f) { f.BitBtnCancel()->click(); }, vcl::mrCancel},
      {"Enter in the list",
       [](TNewFieldForm& f) {
         f.EditField()->setFocus();
         Press(f, Qt::Key_Return);
       },
       vcl::mrOk},
      {"keypad Enter in the list",
       [](TNewFieldForm& f) {
         f.EditField()->setFocus();
         Press(f, Qt::Key_Enter);
       },
       vcl::mrOk},
      {"Enter on the focused cancel button",
       [](TNewFieldForm& f) {
         f.BitBtnCancel()->setFocus();
         Press(f, Qt::Key_Return);
       },
       vcl::mrCancel},
      {"Escape", [](TNewFieldForm& f) { Press(f, Qt::Key_Escape); }, vcl::mrCancel},
      {"close box", [](TNewFieldForm& f) { f.close(); }, vcl::mrCancel},
      {"a result set by code", [](TNewFieldForm& f) { f.SetModalResult(vcl::mrIgnore); }, vcl::mrIgnore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNewFieldForm form(nullptr);
    form.EditField()->addItems({"A", "B"});
    // The cast throws if the form that came up is not a TNewFieldForm.
    const auto responder = Respond([&](vcl::TForm& f) { c.answer(dynamic_cast<TNewFieldForm&>(f)); });
    EXPECT_EQ(form.ShowModal(), c.result);
    // The result can still be read after ShowModal() has returned; closing hides the form and does
    // not delete it.
    EXPECT_EQ(form.ModalResult(), c.result);
    EXPECT_FALSE(form.isVisible());
  }
}

TEST(ModalDialogForm, RefusedCloseKeepsTheFormOpen) {
  TNewFieldForm form(nullptr);
  bool allow = false;
  // The handler reads allow through a reference, so the answer below can change its verdict while
  // the form is open. It refuses the first attempt and lets the second through.
  form.OnCloseQuery = vcl::TCloseQueryEvent{[&](vcl::TComponent*, bool& can_close) { can_close = allow; }, &form};
  const auto responder = Respond([&](vcl::TForm&) {
    form.BitBtnOk()->click();
    EXPECT_TRUE(form.isVisible());
    // A refused close also takes back the mrOk the button had set. If it stayed, the form would be
    // open with an answer already given; instead the later cancel decides the result.
    EXPECT_EQ(form.ModalResult(), vcl::mrNone);
    allow = true;
    form.BitBtnCancel()->click();
  });
  EXPECT_EQ(form.ShowModal(), vcl::mrCancel);
}

}  // namespace
}  // namespace tabulon::viewer
