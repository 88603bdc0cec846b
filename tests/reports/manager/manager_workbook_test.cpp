// The print manager's workbook branch: editing opens the template in the
// desktop's program (a new variant's workbook made first), printing and
// exporting fill it into the export file.
#include <QFileInfo>

#include "platform/workbook/workbook_template.h"
#include "services/gui/shell_open.h"
#include "tests/reports/manager/manager_test_fixture.h"

namespace tabulon::reports {
namespace {

class WorkbookBranchTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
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
  const Case cases[] = {
      {0, {kRepoResultNewXLS}, "Invoice[По умолчанию].XLS"},
      {3, {}, "Invoice[Q].XLS"},
  };
  for (const Case& c : cases) {
    opened_.clear();
    hints_.clear();
    manager_->CurrentReportName.clear();
    const auto answer = Answer(c.results);
    manager_->Execute(c.button);
    EXPECT_TRUE(HintTexts().empty()) << HintTexts().front().toStdString();
    ASSERT_EQ(opened_.size(), 1U) << c.opened.toStdString();
    EXPECT_EQ(QFileInfo(opened_[0]).fileName(), c.opened);
    EXPECT_TRUE(QFileInfo(Folder() + c.opened).isFile());
  }
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(manager_->ComponentCount(), 0);
}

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
