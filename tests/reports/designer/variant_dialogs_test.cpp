// The variant commands' dialogs and the caption text editor: captions,
// labels, buttons with their modal results, the default and cancel
// buttons, centring and the dialog border; Enter in the memo.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "reports/designer/forms/get_memo_text_form.h"
#include "reports/designer/forms/get_name_form.h"
#include "reports/designer/forms/new_variant_form.h"
#include "reports/designer/forms/save_var_confirm_form.h"
#include "services/gui/modal_form.h"
#include "tests/support/qt/respond.h"

namespace tabulon::reports {
namespace {

using MakeForm = std::function<std::unique_ptr<viewer::TModalDialogForm>()>;

// One expected button. The name is the Qt object name: findChild looks the button up by it, and
// the tests compare it byte for byte with default_button and cancel_button, so a spelling that
// differs in case finds nothing.
struct ButtonCase {
  const char* name;
  QString text;
  vcl::TModalResult result;
};

// One dialog and all that is expected of it. The make function builds a new form on each call, so
// a test can show one form per button or key without state left from the previous run. Both
// default_button and cancel_button must repeat a name from the buttons list; otherwise the key
// test finds no result to expect.
struct DialogCase {
  MakeForm make;
  QString class_name;
  QString caption;
  QString label;  // empty: the form has no label
  std::vector<ButtonCase> buttons;
  const char* default_button;
  const char* cancel_button;
};

// The table that the first three tests walk through. Results are plain numbers here; the tests
// further down name two of them, 1 as vcl::mrOk and 4 as vcl::mrRetry.
std::vector<DialogCase> Dialogs() {
  return {
      {[] { return std::make_unique<TSaveVarConfirmForm>(nullptr); },
       QStringLiteral("TSaveVarConfirmForm"),
       QStringLiteral("Подтвердите сохранение отчета:"),
       QString(),
       {{"BitBtnOk", QStringLiteral("Сохранить здесь"), 1},
        {"BitBtnCancel", QStringLiteral("Отмена"), 2},
        {"BitBtnNew", QStringLiteral("Новый вариант"), 4}},
       "BitBtnOk",
       "BitBtnCancel"},
      {[] { return std::make_unique<TNewVariantForm>(nullptr); },
       QStringLiteral("TNewVariantForm"),
       QStringLiteral("Введите имя нового варианта:"),
       QStringLiteral("Наименование:"),
       {{"BitBtn1", QStringLiteral("Принять"), 1}, {"BitBtn2", QStringLiteral("Отмена"), 2}},
       "BitBtn1",
       "BitBtn2"},
      {[] { return std::make_unique<TGetNameForm>(nullptr); },
       QStringLiteral("TGetNameForm"),
       QStringLiteral("Выбор имени:"),
       QStringLiteral("Укажите новое имя для выбираемого варианта:"),
       {{"BitBtn1", QStringLiteral("Принять"), 1}, {"BitBtn2", QStringLiteral("Отменить"), 2}},
       "BitBtn1",
       "BitBtn2"},
      {[] { return std::make_unique<TGetMemoTextForm>(nullptr); },
       QStringLiteral("TGetMemoTextForm"),
       QStringLiteral("Ввод текста:"),
       QString(),
       {{"BitBtn1", QStringLiteral("Принять"), 1}, {"BitBtn2", QStringLiteral("Отмена"), 2}},
       "BitBtn1",
       "BitBtn2"},
  };
}

TEST(VariantDialogs, CaptionsLabelsAndButtons) {
  for (const DialogCase& c : Dialogs()) {
    SCOPED_TRACE(c.class_name.toStdString());
    const auto form = c.make();
    EXPECT_EQ(form->ClassName(), c.class_name);
    EXPECT_EQ(form->windowTitle(), c.caption);
    EXPECT_EQ(form->Position(), vcl::TPosition::poScreenCenter);
    EXPECT_EQ(form->BorderStyle(), vcl::TFormBorderStyle::bsDialog);
    // Two of the four dialogs have an empty label and skip this block, so neither Label1 nor
    // EditName is looked for on them.
    if (!c.label.isEmpty()) {
      auto* label = form->findChild<QLabel*>(QStringLiteral("Label1"));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), c.label);
      EXPECT_EQ(label->buddy(), form->findChild<QLineEdit*>(QStringLiteral("EditName")));
    }
    for (const ButtonCase& b : c.buttons) {
      auto* button = form->findChild<QPushButton*>(QString::fromLatin1(b.name));
      ASSERT_NE(button, nullptr) << b.name;
      EXPECT_EQ(button->text(), b.text) << b.name;
      // Checked for each button, not just the default one: on TSaveVarConfirmForm it must be true
      // for BitBtnOk and false for BitBtnCancel and BitBtnNew.
      EXPECT_EQ(button->isDefault(), qstrcmp(b.name, c.default_button) == 0) << b.name;
    }
  }
}

TEST(VariantDialogs, EachButtonClosesWithItsResult) {
  for (const DialogCase& c : Dialogs()) {
    for (const ButtonCase& b : c.buttons) {
      SCOPED_TRACE(c.class_name.toStdString() + " " + b.name);
      const auto form = c.make();
      // The responder has to be in place before ShowModal, which does not return until the form is
      // closed; the click comes from inside that call.
      services::ScopedModalFormResponder click([&b](vcl::TForm& shown) {
        shown.findChild<QPushButton*>(QString::fromLatin1(b.name))->click();
        // The click must hide the form at once, before control goes back to ShowModal's caller.
        EXPECT_FALSE(shown.isVisible());
      });
      EXPECT_EQ(form->ShowModal(), b.result);
    }
  }
}

// Enter presses the default button (in the memo it starts a new line
// instead, see below), Escape the cancel button.
TEST(VariantDialogs, EnterPressesTheDefaultAndEscapeTheCancelButton) {
  struct KeyCase {
    Qt::Key key;
    const char* pressed;  // the button the key stands for
  };
  for (const DialogCase& c : Dialogs()) {
    for (const KeyCase& k : {KeyCase{Qt::Key_Return, c.default_button}, KeyCase{Qt::Key_Escape, c.cancel_button}}) {
      const auto form = c.make();
      // Tells the memo form by its QPlainTextEdit rather than by class name. Only Enter is
      // skipped; Escape is still tested on that form.
      if (k.key == Qt::Key_Return && form->findChild<QPlainTextEdit*>() != nullptr) continue;
      SCOPED_TRACE(c.class_name.toStdString() + " " + k.pressed);
      // Looks up the result of the button the key stands for. For TNewVariantForm, Return gives
      // BitBtn1 and so 1, Escape gives BitBtn2 and so 2.
      vcl::TModalResult expected = vcl::mrNone;
      for (const ButtonCase& b : c.buttons) {
        if (qstrcmp(b.name, k.pressed) == 0) expected = b.result;
      }
      const auto press = viewer::testing::Respond([&k](vcl::TForm& shown) { viewer::testing::Press(shown, k.key); });
      EXPECT_EQ(form->ShowModal(), expected);
    }
  }
}

// On the default variant "Сохранить здесь" is disabled: Enter never
// presses it; the focus is on "Новый вариант", which it presses.
TEST(VariantDialogs, EnterSkipsADisabledSaveHere) {
  TSaveVarConfirmForm form(nullptr);
  form.BitBtnOk->setEnabled(false);
  const auto press = viewer::testing::Respond([](vcl::TForm& shown) { viewer::testing::Press(shown, Qt::Key_Return); });
  // The result listed as 4 for BitBtnNew. Had Enter reached BitBtnOk, it would be 1.
  EXPECT_EQ(form.ShowModal(), vcl::mrRetry);
}

TEST(VariantDialogs, EnterInTheMemoStartsANewLine) {
  TGetMemoTextForm form(nullptr);
  const auto type = viewer::testing::Respond([&form](vcl::TForm& shown) {
    // Focus goes to the memo first, because Return is expected to act on the text and not on a
    // button.
    form.Memo1->setFocus();
    form.Memo1->insertPlainText(QStringLiteral("Итого"));
    viewer::testing::Press(shown, Qt::Key_Return);
    form.Memo1->insertPlainText(QStringLiteral("всего"));
    // Still visible after Return, so the key did not press the default button; the click below is
    // what ends ShowModal.
    EXPECT_TRUE(shown.isVisible());
    form.BitBtn1->click();
  });
  EXPECT_EQ(form.ShowModal(), vcl::mrOk);
  // The form is a local object and outlives its closing, so the memo can still be read. The line
  // break between the two words comes from the key press alone.
  EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("Итого\nвсего"));
}

}  // namespace
}  // namespace tabulon::reports
