// The run-by-name command with the real print manager: settings and reports
// folders in a temporary folder, alerts caught by the hint sink. With no
// variant files the manager remembers the copies in "reports.ini" and
// warns that there are no variants.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <vector>

#include "platform/rtl/ini_file.h"
#include "platform/vcl/application.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/manager/repo_manager.h"
#include "scripting/run/run_command_line.h"
#include "scripting/run/run_environment.h"
#include "services/core/app_data_folder.h"
#include "services/gui/show_hint.h"
#include "tests/support/reports/report_folders.h"

namespace tabulon::scripting {
namespace {

// Sends report commands to the real print manager and checks what it leaves behind: the copies
// count in "reports.ini", the alerts and the manager's own fields. The fixture points the reports
// folder at a temporary one, turns printing on and collects alert messages in hints_. Ini reads a
// value back after a run. TearDown puts back the sink, which captures the fixture, and resets the
// folder.
class RunReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tabulon::testing::UseTemporaryReportFolders(dir_.filePath(QStringLiteral("base")));
    reports::SetPrintSwitch(true);
    previous_sink_ = services::SetHintSink([this](const services::HintRequest& request) {
      hints_.push_back(request.message);
      return true;
    });
  }
  void TearDown() override {
    (void)services::SetHintSink(std::move(previous_sink_));
    reports::SetReportsBaseFolder(QString());
  }

  [[nodiscard]] static QString Ini(const QString& key) {
    const vcl::TIniFile ini(reports::ReportsBaseFolder() + QStringLiteral("/reports.ini"));
    return ini.ReadString(QStringLiteral("current"), key, QStringLiteral("<none>"));
  }

  QTemporaryDir dir_;
  std::vector<QString> hints_;

 private:
  services::HintSink previous_sink_;
};

TEST_F(RunReportTest, PrintsTheGroupNamedByTheCommand) {
  QString result = QStringLiteral("stale");
  RunCommandLine(QStringLiteral("Sales[Short].FR3?print"), 0, true, result);
  EXPECT_EQ(result, "");
  EXPECT_EQ(Ini(QStringLiteral("Sales_count")), "1");
  EXPECT_EQ(hints_, std::vector<QString>{"Нет вариантов печатных форм"});

  // Run type 4 leaves the extension in the group, so the copies are counted under
  // "Sales.FR3_count", apart from the "Sales_count" above.
  RunCommandLine(QStringLiteral("Sales.FR3?print"), 4, true, result);
  EXPECT_EQ(Ini(QStringLiteral("Sales.FR3_count")), "1");

  // The manager has no owner whose class name could stand in for a group.
  hints_.clear();
  // Nothing stands before the "[", so the group is empty and the manager answers with an alert
  // instead of printing.
  RunCommandLine(QStringLiteral("[Short].FR3?print"), 0, true, result);
  EXPECT_EQ(hints_, std::vector<QString>{"Не указано имя отчета"});
}

TEST_F(RunReportTest, TheAdapterStoresTheTargetAndLeavesTheKind) {
  TRunRepoManager run(nullptr);
  run.SetTarget(QStringLiteral("Sales"), QStringLiteral("Short"));
  EXPECT_EQ(run.Manager().GroupName, "Sales");
  EXPECT_EQ(run.Manager().CurrentReportName, "Short");
  // SetTarget hands over only the two names, so the report type keeps its initial rtNone.
  EXPECT_EQ(run.Manager().CurrentReportType, reports::TReportTypes::rtNone);
}

TEST_F(RunReportTest, TheManagerKeepsTargetAndCallerVariables) {
  QString result;
  // The object is left on the application so its manager can be inspected after the run.
  RunCommandLineWithVars(QStringLiteral("Sales[Short].FR3?X=1&print"), 0, {"V:Integer"}, {5}, false, result);
  vcl::TComponent* app = vcl::Application();
  // The run's object was added last, so it is the final component.
  auto* run = dynamic_cast<TRunRepoManager*>(app->Components(app->ComponentCount() - 1));
  ASSERT_NE(run, nullptr);
  const reports::TRepoManager& manager = run->Manager();
  EXPECT_EQ(manager.GroupName, "Sales");
  EXPECT_EQ(manager.CurrentReportName, "Short");
  reports::TVarStrings vars = run->Manager().VarList();
  // Only the caller's V arrives; X=1 from the command text is not passed to the manager.
  ASSERT_EQ(vars.Count(), 1);
  // The string part holds just a space as the value; the real 5 is in the attached object.
  EXPECT_EQ(vars.Strings(0), "V= ");
  ASSERT_NE(vars.Objects(0), nullptr);
  EXPECT_EQ(vars.Objects(0)->Value, QVariant(5));
  // This fixture does not clear the application, so the test deletes the object itself.
  delete run;
}

}  // namespace
}  // namespace tabulon::scripting
