// The column-set variant dialog: its texts, the listed variants and the
// file each choice resolves to, typed names made safe.
#include "viewer/columns/table_saver_read_var_columns_form.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "tests/support/qt/qt_print.h"
#include "tests/viewer/columns/respond.h"

namespace tabulon::viewer {
namespace {

using testing::Respond;

class VariantDialog : public ::testing::Test {
 protected:
  // The files stay empty: the dialog works from their names, and opening them with WriteOnly is
  // enough to create them.
  void SetUp() override {
    folder = dir.path() + u'/';
    for (const char* name :
         {"TMainForm.zkDBGrid1.ini", "TMainForm.zkDBGrid1.month.ini", "TMainForm.zkDBGrid1.year.ini"}) {
      QFile file(folder + QString::fromLatin1(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    default_file = folder + "TMainForm.zkDBGrid1.ini";
  }

  QTemporaryDir dir;
  QString folder;
  QString default_file;
};

TEST_F(VariantDialog, TextsAndList) {
  TTableSaverReadVarColumnsForm form(nullptr);
  EXPECT_EQ(form.windowTitle(), "Вариант:");
  EXPECT_EQ(form.LabelVar()->text(), "Вариант:");
  EXPECT_EQ(form.BtnOk()->text(), "Принять");
  EXPECT_EQ(form.BtnCancel()->text(), "Отменить");

  // Takes the default file's path and lists its neighbours by the part that sets them apart:
  // TMainForm.zkDBGrid1.month.ini appears as month. The default file comes first, under a label
  // instead of a name.
  form.CheckList(default_file);
  QStringList items;
  for (int i = 0; i < form.EditVar()->count(); ++i) items << form.EditVar()->itemText(i);
  EXPECT_EQ(items, QStringList({"{По умолчанию}", "month", "year"}));
  EXPECT_EQ(form.EditVar()->currentIndex(), 0);
  EXPECT_FALSE(form.EditVar()->isEditable()) << "loading offers only the listed names";
  // Result() follows the current entry and needs no ShowModal() before it.
  EXPECT_EQ(form.Result(), default_file);
}

TEST_F(VariantDialog, ChoicesResolveToFiles) {
  struct Case {
    const char* name;
    bool typed_names;
    int pick;  // index chosen, or -1 to type `text`
    QString text;
    bool ok;
    vcl::TModalResult result;
    QString file;  // relative to the folder; "" for none
  };
  // Cancelling leaves Result() at the picked file, so a caller must look at the modal result
  // first. Typed blanks close with mrOk but give an empty Result(), which a caller has to test for
  // as well. In ../x/y the second dot and both slashes become underscores, giving .__x_y.
  const Case cases[] = {
      {"default entry", false, 0, "", true, vcl::mrOk, "TMainForm.zkDBGrid1.ini"},
      {"listed variant", false, 1, "", true, vcl::mrOk, "TMainForm.zkDBGrid1.month.ini"},
      {"cancelled", false, 2, "", false, vcl::mrCancel, "TMainForm.zkDBGrid1.year.ini"},
      {"typed new name", true, -1, "квартал", true, vcl::mrOk, "TMainForm.zkDBGrid1.квартал.ini"},
      {"typed listed name", true, -1, "year", true, vcl::mrOk, "TMainForm.zkDBGrid1.year.ini"},
      {"typed path", true, -1, "../x/y", true, vcl::mrOk, "TMainForm.zkDBGrid1..__x_y.ini"},
      {"typed blanks", true, -1, "  ", true, vcl::mrOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTableSaverReadVarColumnsForm form(nullptr);
    form.CheckList(default_file);
    // Set before the dialog runs, because the combo box has a line edit to type into only while it
    // is editable.
    form.SetTypedNames(c.typed_names);
    EXPECT_EQ(form.EditVar()->isEditable(), c.typed_names);
    // Installed ahead of ShowModal(), which blocks until one of the two buttons is pressed.
    const auto responder = Respond([&](vcl::TForm&) {
      if (c.pick >= 0) {
        form.EditVar()->setCurrentIndex(c.pick);
      } else {
        form.EditVar()->lineEdit()->setText(c.text);
      }
      (c.ok ? form.BtnOk() : form.BtnCancel())->click();
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(form.Result(), c.file.isEmpty() ? QString() : folder + c.file);
  }
}

}  // namespace
}  // namespace tabulon::viewer
