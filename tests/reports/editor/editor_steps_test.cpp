// The report editor's data step as the report's expressions read it (the
// quoting of typed variables, lines without value or name), the step
// without data handler, the alerts of throwing handlers in the data and
// after-report steps, and the variant name hook.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <memory>
#include <stdexcept>

#include "platform/report/qr_expr.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/form.h"
#include "reports/editor/repo_edit.h"
#include "tests/support/qt/alert_log.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::reports {
namespace {

// A result as "kind text" ("int 3", "string ab"), the kind telling a
// quoted value from a bare one.
QString KindAndText(const report::TQREvResult& r) {
  const char* kind = "";
  // The switch has no default, so a kind not listed here leaves the prefix empty and the result
  // shows as bare text, which matches none of the prefixed expectations.
  switch (r.Kind) {
    case report::TQREvResultType::resInt: kind = "int "; break;
    case report::TQREvResultType::resDouble: kind = "float "; break;
    case report::TQREvResultType::resString: kind = "string "; break;
    case report::TQREvResultType::resBool: kind = "bool "; break;
    case report::TQREvResultType::resError: kind = "error "; break;
  }
  return QLatin1String(kind) + report::ResultText(r);
}

// Members are initialised in declaration order, so form has to stay above report and editor, whose
// initialisers call form.get(). Both are raw pointers handed the form at construction, and nothing
// here deletes them.
struct Editor {
  std::unique_ptr<vcl::TForm> form = std::make_unique<vcl::TForm>(nullptr);
  report::TQuickRep* report = new report::TQuickRep(form.get());
  // Loaded() is called by hand because the editor is built in code rather than streamed from a
  // form description, after which the VCL would call it.
  TRepoEdit* editor = [this] {
    auto* e = new TRepoEdit(form.get());
    e->Loaded();
    return e;
  }();
  TVarStrings vars;
  int data_calls = 0;

  Editor() {
    editor->SetVarList(&vars);
    // The handler captures this, so an Editor has to stay where it was built; a moved one would
    // still count in the old object. Tests that assign their own handler lose this counting.
    editor->OnNeedData.Code = [this](vcl::TComponent* sender) {
      EXPECT_EQ(sender, editor);
      ++data_calls;
    };
  }

  // The expression text stored for `name` ("<none>" when absent).
  QString Stored(const QString& name) const {
    QString expression;
    return report->Functions().Find(name, &expression) ? expression : QStringLiteral("<none>");
  }
  // What a report expression naming `name` evaluates to.
  QString Evaluated(const QString& name) const {
    // A fresh evaluator looks the name up in the report's own function list, so the stored text is
    // itself evaluated: Sum is stored as 1+2 and comes back as "int 3".
    report::TQREvaluator ev;
    ev.SetEnvironment(&report->Functions());
    return KindAndText(ev.Calculate(name));
  }
};

TEST(RepoEditDataStep, TypedVariablesReachExpressionsQuoted) {
  struct Case {
    const char* line;
    QVariant value;  // invalid: the line carries no typed value
    const char* stored;
    const char* evaluated;
  };
  // Where a typed value is present it wins over the text after the equals sign, so "Start=ignored"
  // stores the date. Strings already in quotes stay as they are, even with blanks around them;
  // others are wrapped and inner apostrophes doubled, so it's becomes 'it''s' and a lone quote
  // becomes ''''. Numbers and booleans stay bare. Rate is stored with a point but printed with a
  // comma. Names must be unique, as the checks look entries up by name and count them.
  const Case cases[] = {
      {"Start=ignored", QVariant(QDate(2024, 2, 1)), "'01.02.2024'", "string 01.02.2024"},
      {"Stamp", QVariant(QDateTime(QDate(2023, 12, 31), QTime(17, 5))), "'31.12.2023'", "string 31.12.2023"},
      {"Bare=", QVariant(QStringLiteral("x")), "'x'", "string x"},
      {"Single=", QVariant(QStringLiteral("'x'")), "'x'", "string x"},
      {"Double=", QVariant(QStringLiteral("\"y\"")), "\"y\"", "string y"},
      {"Padded=", QVariant(QStringLiteral(" 'z' ")), " 'z' ", "string z"},
      {"Apostrophe=", QVariant(QStringLiteral("it's")), "'it''s'", "string it's"},
      {"OneQuote=", QVariant(QStringLiteral("'")), "''''", "string '"},
      {"Cyrillic=", QVariant(QStringLiteral("Счёт")), "'Счёт'", "string Счёт"},
      {"Qty=", QVariant(42), "42", "int 42"},
      {"Rate=", QVariant(2.5), "2.5", "float 2,5"},
      {"Flag=", QVariant(true), "True", "bool True"},
      {"Sum=1+2", QVariant(), "1+2", "int 3"},
      {"Title='a=b'", QVariant(), "'a=b'", "string a=b"},
  };
  Editor e;
  for (const Case& c : cases) {
    const QString line = QString::fromUtf8(c.line);
    if (c.value.isValid()) {
      e.vars.AddObject(line, TVarListObject{c.value});
    } else {
      e.vars.Add(line);
    }
  }
  // Three edge lines: a name without equals sign or value is kept with an empty expression, while
  // a line with nothing before the equals sign and an empty line are dropped.
  e.vars.Add(QStringLiteral("NoValue"));
  e.vars.Add(QStringLiteral("=skipped"));
  e.vars.Add(QString());

  e.editor->CheckData();
  EXPECT_EQ(e.data_calls, 1);
  for (const Case& c : cases) {
    // Takes the text before the first equals sign, so "Title='a=b'" gives Title, and "Stamp",
    // which has none, gives the whole line.
    const QString name = QString::fromUtf8(c.line).section(u'=', 0, 0);
    EXPECT_EQ(e.Stored(name), QString::fromUtf8(c.stored)) << c.line;
    EXPECT_EQ(e.Evaluated(name), QString::fromUtf8(c.evaluated)) << c.line;
  }
  EXPECT_EQ(e.Stored(QStringLiteral("NoValue")), QString());
  // Of the 17 lines added, the 14 cases and NoValue are expected, 15 in all.
  EXPECT_EQ(e.report->Functions().Count(), static_cast<int>(std::size(cases)) + 1) << "lines without name skipped";
}

TEST(RepoEditDataStep, NothingReachesTheReportWithoutDataHandler) {
  Editor e;
  // Clears the counting handler the constructor installed, so the step runs with none.
  e.editor->OnNeedData = {};
  e.vars.AddObject(QStringLiteral("Start"), TVarListObject{QVariant(QDate(2024, 2, 1))});
  e.vars.Add(QStringLiteral("Plain=1"));
  e.editor->CheckData();
  EXPECT_EQ(e.report->Functions().Count(), 0);
  // Only the six characters of the kind prefix are compared, leaving the wording of the error
  // open.
  EXPECT_EQ(e.Evaluated(QStringLiteral("Plain")).left(6), QStringLiteral("error "));
}

TEST(RepoEditDataStep, HandlerSeesItsOwnChangesToTheList) {
  // The editor keeps a reference: what the handler adds is handed over.
  Editor e;
  // Late is added while CheckData is already running, so it arrives only if the list is read after
  // the handler returns.
  e.editor->OnNeedData.Code = [&e](vcl::TComponent*) { e.vars.Add(QStringLiteral("Late=7")); };
  e.editor->CheckData();
  EXPECT_EQ(e.Evaluated(QStringLiteral("Late")), QStringLiteral("int 7"));
}

TEST(RepoEditSteps, ThrowingHandlersGiveAlertsAndTheStepEnds) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* message;
  };
  const Case cases[] = {
      {"framework error", [] { throw vcl::Exception(QStringLiteral("Нет данных")); }, "Нет данных"},
      {"standard error", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
      {"any other thrown value", [] { throw 7; }, "Unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log and a new Editor per case keep the expected number of alerts at two.
    testing::AlertLog alerts;
    Editor e;
    e.vars.Add(QStringLiteral("Plain=1"));
    e.editor->OnNeedData.Code = [&c](vcl::TComponent*) { c.raise(); };
    e.editor->AfterReport.Code = [&c](vcl::TComponent*) { c.raise(); };
    EXPECT_NO_THROW(e.editor->CheckData());
    EXPECT_EQ(e.report->Functions().Count(), 0) << "the variables come after the handler";
    EXPECT_NO_THROW(e.editor->AFterREportProc());
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(alerts.requests.size(), 2U);
    EXPECT_EQ(alerts.requests[0].header, QStringLiteral("Ошибка в TRepoEdit"));
    // The data step puts a prefix before the message, whereas the after-report step shows the
    // message alone.
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Ошибка: ") + QString::fromUtf8(c.message));
    EXPECT_EQ(alerts.requests[1].header, QStringLiteral("Ошибка при завершении процедуры печати"));
    EXPECT_EQ(alerts.requests[1].message, QString::fromUtf8(c.message));
    for (const services::HintRequest& r : alerts.requests) EXPECT_EQ(r.kind, services::TMsgDlgType::mtError);
  }
}

TEST(RepoEditSteps, AfterReportRunsItsHandlerOnce) {
  testing::AlertLog alerts;
  Editor e;
  e.editor->AFterREportProc();  // no handler: nothing
  int calls = 0;
  e.editor->AfterReport.Code = [&](vcl::TComponent* sender) {
    EXPECT_EQ(sender, e.editor);
    ++calls;
  };
  e.editor->AFterREportProc();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(alerts.requests.empty());
}

TEST(RepoEditSteps, VariantHookReplacesOrKeepsTheDefault) {
  Editor e;
  EXPECT_EQ(e.editor->GetVariantProc(QStringLiteral("Main")), QStringLiteral("Main"));
  e.editor->OnGetVariant = [](vcl::TComponent*, const QString& default_var) {
    return default_var + QStringLiteral("2");
  };
  EXPECT_EQ(e.editor->GetVariantProc(QStringLiteral("Main")), QStringLiteral("Main2"));
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void, which does not fit a hook that yields a string.
  e.editor->OnGetVariant = [](vcl::TComponent*, const QString&) -> QString {
    throw vcl::Exception(QStringLiteral("no"));
  };
  EXPECT_EQ(e.editor->GetVariantProc(QStringLiteral("Main")), QStringLiteral("Main"));
  // Not only the library's exceptions: anything thrown leaves the default.
  e.editor->OnGetVariant = [](vcl::TComponent*, const QString&) -> QString { throw 42; };
  EXPECT_EQ(e.editor->GetVariantProc(QStringLiteral("Main")), QStringLiteral("Main"));
}

}  // namespace
}  // namespace tabulon::reports
