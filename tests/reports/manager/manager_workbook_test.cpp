// The print manager's workbook branch: editing opens the template in the
// desktop's program (a new variant's workbook made first), printing and
// exporting fill it into the export file.
#include <QFileInfo>

#include <QLineEdit>

#include "platform/workbook/workbook_template.h"
#include "reports/manager/forms/get_xls_repo_name_dialog_form.h"
#include "services/gui/shell_open.h"
#include "tests/reports/manager/manager_test_fixture.h"

namespace tabulon::reports {
namespace {

// Adds a recording shell opener to the common fixture. The base is set up first and torn down
// last, so the opener is in place only while the rest of the fixture is.
class WorkbookBranchTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // Reports success without starting a program, so the manager goes on as if the workbook had
    // opened.
    previous_opener_ = services::SetShellOpener([this](const services::ShellOpenRequest& request) {
      opened_.push_back(request.file_name);
      return services::kShellOpenOk;
    });
  }
  void TearDown() override {
    (void)services::SetShellOpener(std::move(previous_opener_));
    ManagerTest::TearDown();
  }

  std::vector<QString> opened_;

 private:
  services::ShellOpener previous_opener_;
};

TEST_F(WorkbookBranchTest, EditingOpensTheTemplateAndANewOneIsMadeFirst) {
  workbook::CreateEmptyWorkbook(Folder() + QStringLiteral("Invoice[Q].XLS"));
  struct Case {
    int button;
    std::vector<int> results;
    QString opened;
  };
  // Button 0 brings up the dialog, whose "new workbook" answer yields the default variant name.
  // Button 3 edits the existing template with no dialog, hence its empty list of results.
  const Case cases[] = {
      {0, {kRepoResultNewXLS}, "Invoice[По умолчанию].XLS"},
      {3, {}, "Invoice[Q].XLS"},
  };
  for (const Case& c : cases) {
    opened_.clear();
    hints_.clear();
    // The manager is shared by both cases, so the variant chosen in the first must not decide the
    // second.
    manager_->CurrentReportName.clear();
    const auto answer = Answer(c.results);
    manager_->Execute(c.button);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(HintTexts().empty()) << HintTexts().front().toStdString();
    ASSERT_EQ(opened_.size(), 1U) << c.opened.toStdString();
    EXPECT_EQ(QFileInfo(opened_[0]).fileName(), c.opened);
    EXPECT_TRUE(QFileInfo(Folder() + c.opened).isFile());
  }
  // Workbooks bypass the second engine's front end, and nothing the manager created for the run
  // may stay behind as its component.
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(manager_->ComponentCount(), 0);
}

// Both a cancelled name and one leading out of the folder end in a single alert, open nothing and
// bring the manager's dialog back; a good name opens the new workbook at once.
TEST_F(WorkbookBranchTest, NewVariantsNameIsAskedWhenNoneIsRemembered) {
  workbook::CreateEmptyWorkbook(Folder() + QStringLiteral("Invoice[Q].XLS"));
  struct Case {
    const char* typed;  // null: the name dialog is cancelled
    QString alert;
    services::TMsgDlgType kind;
    QString opened;
  };
  const Case cases[] = {
      {"Новый", "", services::TMsgDlgType::mtInformation, "Invoice[Новый].XLS"},
      {"../Новый", QString::fromUtf8(kUnsafeNameMessage), services::TMsgDlgType::mtError, ""},
      {nullptr, "Не выбран вариант отчета", services::TMsgDlgType::mtWarning, ""},
  };
  for (const Case& c : cases) {
    // A remembered empty name leaves the name to be asked.
    WriteIni(QStringLiteral("Invoice"), QString());
    // Variant and kind are cleared along with the stored name, since a value left by the previous
    // case could be used instead of asking.
    manager_->CurrentReportName.clear();
    manager_->CurrentReportType = TReportTypes::rtNone;
    opened_.clear();
    hints_.clear();
    int manager_shows = 0;
    // One responder serves two dialogs, told apart by their type: the name question is answered
    // and left early, and whatever else comes up must be the manager's dialog.
    const services::ScopedModalFormResponder answer([&](vcl::TForm& form) {
      if (auto* ask = dynamic_cast<TGetXLSRepoNameDialogForm*>(&form)) {
        if (c.typed != nullptr) ask->EditName->setText(QString::fromUtf8(c.typed));
        ask->SetModalResult(c.typed != nullptr ? vcl::mrOk : vcl::mrCancel);
        return;
      }
      auto* dialog = dynamic_cast<TzkRepoManagerForm*>(&form);
      ASSERT_NE(dialog, nullptr);
      ++manager_shows;
      // The first showing asks for a new workbook and later ones cancel. Without the cancel a
      // refused name would bring the dialog back endlessly. This is why failed cases count 2
      // showings and the good one 1.
      dialog->SetModalResult(manager_shows == 1 ? kRepoResultNewXLS : kRepoResultCancel);
    });
    manager_->Execute(0);
    if (c.opened.isEmpty()) {
      EXPECT_TRUE(opened_.empty()) << c.alert.toStdString();
      EXPECT_EQ(manager_shows, 2);
      ASSERT_EQ(hints_.size(), 1U) << c.alert.toStdString();
      EXPECT_EQ(hints_[0].message, c.alert);
      EXPECT_EQ(hints_[0].kind, c.kind);
    } else {
      EXPECT_TRUE(hints_.empty());
      ASSERT_EQ(opened_.size(), 1U);
      EXPECT_EQ(opened_[0], Folder() + c.opened);
      EXPECT_EQ(manager_shows, 1);
    }
  }
}

// Button 5 exports to the preset ExportFileName. The one message names the created file, and the
// empty list of opened files shows that exporting does not launch it.
TEST_F(WorkbookBranchTest, ExportFillsTheTemplateIntoTheExportFile) {
  workbook::CreateEmptyWorkbook(Folder() + QStringLiteral("Invoice[Q].XLS"));
  const QString target = dir_.filePath(QStringLiteral("out.xlsx"));
  manager_->ExportFileName = target;
  manager_->Execute(5);
  ASSERT_EQ(hints_.size(), 1U);
  EXPECT_EQ(hints_[0].message, QStringLiteral("Файл ") + target + QStringLiteral(" создан"));
  EXPECT_TRUE(QFileInfo(target).isFile());
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace tabulon::reports
