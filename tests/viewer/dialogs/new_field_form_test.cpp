// The new-column form: its texts from the shared user texts, and the
// caller's use: fill the list, answer, read the chosen field.
#include "viewer/dialogs/new_field_form.h"
#include "tests/support/qt/qt_print.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "tests/support/qt/respond.h"

namespace tabulon::viewer {
namespace {

using testing::Respond;

TEST(NewFieldForm, TextsAndList) {
  TNewFieldForm form(nullptr);
  EXPECT_EQ(form.windowTitle(), "Новая колонка");
  EXPECT_EQ(form.LabelChoiceField()->text(), "Укажите поле:");
  EXPECT_EQ(form.BitBtnOk()->text(), "Да");
  EXPECT_EQ(form.BitBtnCancel()->text(), "Отменить");
  EXPECT_FALSE(form.EditField()->isEditable()) << "a drop-down list";
  EXPECT_EQ(form.EditField()->maxVisibleItems(), 16);
}

TEST(NewFieldForm, CallerReadsTheChosenField) {
  struct Case {
    int pick;
    bool ok;
    vcl::TModalResult result;
    QString field;
  };
  const Case cases[] = {
      {2, true, vcl::mrOk, "PRICE"},
      {0, true, vcl::mrOk, "ID"},
      {-1, true, vcl::mrOk, "ID"},  // the list's first field stays chosen
      {2, false, vcl::mrCancel, "PRICE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    TNewFieldForm form(nullptr);
    form.EditField()->addItems({"ID", "NAME", "PRICE"});
    const auto responder = Respond([&](vcl::TForm&) {
      if (c.pick >= 0) form.EditField()->setCurrentIndex(c.pick);
      (c.ok ? form.BitBtnOk() : form.BitBtnCancel())->click();
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(form.EditField()->currentText(), c.field);
  }
}

}  // namespace
}  // namespace tabulon::viewer
