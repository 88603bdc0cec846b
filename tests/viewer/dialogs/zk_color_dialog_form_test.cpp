// The colour picker: EditColorDialog answered with OK, Cancel and the
// close box, colours that are not listed, and the platform's colour dialog
// behind "Редактировать".
#include "viewer/dialogs/zk_color_dialog_form.h"
#include "tests/support/qt/qt_print.h"

#include <QColorDialog>
#include <QPushButton>

#include <functional>

#include "platform/vcl/color_boxes.h"
#include "services/gui/modal_responder.h"
#include "tests/support/qt/respond.h"

namespace tabulon::viewer {
namespace {

using testing::Press;
using testing::Respond;

TEST(ZkColorDialogForm, FreshFormSelectsButtonHighlight) {
  TzkColorDialogForm form(nullptr);
  EXPECT_EQ(form.EditColor()->Selected(), vcl::clBtnHighlight);
  EXPECT_EQ(form.Button1()->text(), "Принять");
  EXPECT_EQ(form.Button2()->text(), "Отмена");
  EXPECT_EQ(form.Button3()->text(), "Редактировать");
  const vcl::TColorListBox& list = *form.EditColor();
  // The first entry stands for colours that have no name in the list; the tests below find it
  // current after such a colour is chosen.
  EXPECT_EQ(list.ColorNames(0), "Custom...");
  // The last two entries are counted from the end, so the check does not depend on how many
  // colours come between.
  EXPECT_EQ(list.ColorNames(list.ColorCount() - 2), "clNone");
  EXPECT_EQ(list.ColorNames(list.ColorCount() - 1), "clDefault");
  // A TColor built by RGB has three channels, so an alpha value chosen in the dialog would have
  // nowhere to go.
  EXPECT_FALSE(form.ColorDialog()->testOption(QColorDialog::ShowAlphaChannel));
}

// Adds 1 for each form of the class in the list of existing forms, shown or not, so 0 means that
// none is left.
int CountForms(const QString& class_name) {
  int n = 0;
  for (int i = 0; i < vcl::FormCount(); ++i) n += vcl::Forms(i)->ClassName() == class_name;
  return n;
}

TEST(EditColorDialog, ReturnsTheSelectionOnlyOnOk) {
  struct Case {
    const char* what;
    vcl::TColor start;
    std::function<void(TzkColorDialogForm&)> answer;
    bool result;
    vcl::TColor color;
    vcl::TColor shown;  // what the list showed when the form opened
  };
  // This colour is not among the named ones, so it checks that such a start value survives both OK
  // and Escape.
  const vcl::TColor odd = vcl::RGB(1, 2, 3);
  // Builds an answer that selects navy and then presses the given button. The inner lambda copies
  // the member pointer, since it runs after this call has returned.
  const auto pick_navy_then = [](QPushButton* (TzkColorDialogForm::*button)() const) {
    return [button](TzkColorDialogForm& f) {
      f.EditColor()->SetSelected(vcl::clNavy);
      (f.*button)()->click();
    };
  };
  const Case cases[] = {
      {"OK", vcl::clRed, [](TzkColorDialogForm& f) { f.Button1()->click(); }, true, vcl::clRed, vcl::clRed},
      {"Enter", vcl::clBtnFace, [](TzkColorDialogForm& f) { Press(f, Qt::Key_Return); }, true, vcl::clBtnFace,
       vcl::clBtnFace},
      {"another colour, OK", vcl::clRed, pick_navy_then(&TzkColorDialogForm::Button1), true, vcl::clNavy, vcl::clRed},
      {"unlisted colour, OK", odd, [](TzkColorDialogForm& f) { f.Button1()->click(); }, true, odd, odd},
      {"none, OK", vcl::clNone, [](TzkColorDialogForm& f) { f.Button1()->click(); }, true, vcl::clNone, vcl::clNone},
      {"Cancel", vcl::clRed, [](TzkColorDialogForm& f) { f.Button2()->click(); }, false, vcl::clRed, vcl::clRed},
      {"another colour, Cancel", vcl::clRed, pick_navy_then(&TzkColorDialogForm::Button2), false, vcl::clRed,
       vcl::clRed},
      {"Escape", odd, [](TzkColorDialogForm& f) { Press(f, Qt::Key_Escape); }, false, odd, odd},
      {"close box", vcl::clRed, [](TzkColorDialogForm& f) { f.close(); }, false, vcl::clRed, vcl::clRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Black is not expected in any case, so the check of shown fails if the answer never ran.
    vcl::TColor shown = vcl::clBlack;
    const auto responder = Respond([&](vcl::TForm& f) {
      auto& form = dynamic_cast<TzkColorDialogForm&>(f);
      shown = form.EditColor()->Selected();
      c.answer(form);
    });
    // The argument serves as both start value and result: it changes on OK alone, and keeps
    // c.start after cancel, Escape or the close box, even when navy had been selected.
    vcl::TColor color = c.start;
    EXPECT_EQ(EditColorDialog(color), c.result);
    EXPECT_EQ(color, c.color);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(CountForms("TzkColorDialogForm"), 0) << "the form is freed";
  }
}

TEST(ZkColorDialogForm, EditButtonRunsTheColourDialog) {
  struct Case {
    vcl::TColor start;
    QColor chosen;
    bool accept;
    vcl::TColor selected;
    QString item;
  };
  // A chosen colour that has a name selects its own entry: 0, 0, 255 becomes clBlue. One without a
  // name, such as 10, 20, 30, goes to the custom entry. Rejecting the dialog leaves both the
  // colour and the entry as they were.
  const Case cases[] = {
      {vcl::clRed, QColor(10, 20, 30), true, vcl::RGB(10, 20, 30), "Custom..."},
      {vcl::clRed, QColor(0, 0, 255), true, vcl::clBlue, "clBlue"},
      {vcl::clBtnFace, QColor(192, 220, 192), true, vcl::clMoneyGreen, "clMoneyGreen"},
      {vcl::clRed, QColor(10, 20, 30), false, vcl::clRed, "clRed"},
      {vcl::RGB(5, 6, 7), QColor(8, 9, 10), false, vcl::RGB(5, 6, 7), "Custom..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.toStdString());
    TzkColorDialogForm form(nullptr);
    form.EditColor()->SetSelected(c.start);
    // Starts as an invalid colour, so the comparison below fails if the dialog never opened.
    QColor opened_at;
    // Respond answers a TForm; the platform's colour dialog is a plain QDialog and needs this
    // responder.
    services::ScopedModalResponder responder([&](QDialog& d) {
      auto& dialog = dynamic_cast<QColorDialog&>(d);
      opened_at = dialog.currentColor();
      // Set before a reject as well, so those cases show that the dialog's colour is dropped and
      // not merely left unchanged.
      dialog.setCurrentColor(c.chosen);
      if (c.accept) {
        dialog.accept();
      } else {
        dialog.reject();
      }
    });
    form.Button3()->click();
    EXPECT_EQ(opened_at, vcl::ColorToQColor(c.start));
    EXPECT_EQ(form.EditColor()->Selected(), c.selected);
    EXPECT_EQ(form.EditColor()->ColorNames(form.EditColor()->currentRow()), c.item);
  }
}

TEST(EditColorDialog, ColourFromTheEditButtonComesBack) {
  const vcl::TColor chosen = vcl::RGB(200, 100, 50);
  // Two modal loops are nested here, so both answers are in place before EditColorDialog starts.
  // Button3 returns after the colour dialog has been accepted, and then Button1 accepts the form
  // with the new colour.
  services::ScopedModalResponder dialog_answer([&](QDialog& d) {
    auto& dialog = dynamic_cast<QColorDialog&>(d);
    dialog.setCurrentColor(vcl::ColorToQColor(chosen));
    dialog.accept();
  });
  const auto form_answer = Respond([](vcl::TForm& f) {
    auto& form = dynamic_cast<TzkColorDialogForm&>(f);
    form.Button3()->click();
    form.Button1()->click();
  });
  vcl::TColor color = vcl::clWhite;
  EXPECT_TRUE(EditColorDialog(color));
  EXPECT_EQ(color, chosen);
}

TEST(ZkColorDialogForm, CustomEntryPicksThroughTheColourDialog) {
  TzkColorDialogForm form(nullptr);
  form.EditColor()->SetSelected(vcl::RGB(1, 1, 1));
  services::ScopedModalResponder responder([](QDialog& d) {
    auto& dialog = dynamic_cast<QColorDialog&>(d);
    EXPECT_EQ(dialog.currentColor(), QColor(1, 1, 1));
    dialog.setCurrentColor(QColor(90, 80, 70));
    dialog.accept();
  });
  // Activates entry 0 by sending the list's signal directly, without a double click or a key. The
  // dialog must open at the custom colour set above and its answer must replace it, as with the
  // edit button.
  emit form.EditColor()->itemActivated(form.EditColor()->item(0));
  EXPECT_EQ(form.EditColor()->Selected(), vcl::RGB(90, 80, 70));
}

}  // namespace
}  // namespace tabulon::viewer
