// The expression builder: descriptions split in syntax and help, how
// fields are referred to (and that each offered reference compiles), the
// lists of fields, functions and constants, inserting at the cursor, and
// the text returned on OK only.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/report/qr_expr.h"
#include "platform/vcl/form.h"
#include "reports/designer/forms/expression_builder.h"
#include "reports/designer/forms/expression_builder_form.h"
#include "tests/support/qt/respond.h"

#include <gtest/gtest.h>

namespace tabulon::reports {
namespace {

using db::TClientDataSet;
using db::TFieldType;
using viewer::testing::Respond;

// Checks the expression builder from its text helpers up to the modal dialog. The two plain tests
// feed literal tables to the functions that split a description and spell a field reference. The
// fixture then builds a small data form, a report environment and two registered functions, and
// passes them to the dialog through Options(). Most fixture tests construct the form directly and
// read its lists, while the last one runs ExecuteExpressionBuilder with a responder standing in
// for the user. The global environment and the function library are shared by the whole process,
// so the fixture clears the environment after each test.
TEST(ExpressionBuilderTextTest, DescriptionSplitsIntoSyntaxAndHelp) {
  struct Case {
    const char* description;
    TFunctionDescription expected;
  };
  // Only the first bar separates: "A(x)|one|two" gives the syntax "A(x)" and keeps "one|two" whole
  // as help. Without a bar everything is syntax, and a leading bar leaves the syntax empty.
  const Case cases[] = {
      {"ROUND(<Exp>[,<n>])|Округление", {"ROUND(<Exp>[,<n>])", "Округление"}},
      {"NOHELP(<X>)", {"NOHELP(<X>)", ""}},
      {"A(x)|one|two", {"A(x)", "one|two"}},
      {"|help only", {"", "help only"}},
      {"", {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitFunctionDescription(QString::fromUtf8(c.description)), c.expected) << c.description;
  }
}

TEST(ExpressionBuilderTextTest, FieldReference) {
  struct Case {
    const char* dataset;
    const char* field;
    const char* expected;
  };
  // One pair of brackets goes round the whole dotted reference, not round the part that needs it:
  // a space in either name or a leading digit, as in "1st", is enough. Cyrillic letters,
  // underscores and later digits need no brackets. An empty dataset name drops the dot as well.
  const Case cases[] = {
      {"Orders", "NAME", "Orders.NAME"},       {"", "NAME", "NAME"},
      {"Заказы", "Сумма_1", "Заказы.Сумма_1"}, {"Orders", "Full Name", "[Orders.Full Name]"},
      {"", "Full Name", "[Full Name]"},        {"My set", "ID", "[My set.ID]"},
      {"Orders", "1st", "[Orders.1st]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldReference(QString::fromUtf8(c.dataset), QString::fromUtf8(c.field)), QString::fromUtf8(c.expected))
        << c.dataset << "." << c.field;
  }
}

// A data form owning two datasets (one open, one only defined) and a
// component that is no dataset; a report environment with a constant that
// hides a global one; a function with help and one without.
class ExpressionBuilderTest : public ::testing::Test {
 protected:
  // The order in which the components are created matters: the list test expects Orders as the
  // first row and Lines as the second.
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    orders_ = new TClientDataSet(&data_form_);
    orders_->SetName(QStringLiteral("Orders"));
    orders_->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    orders_->FieldDefs().Add(QStringLiteral("Full Name"), TFieldType::ftString, 20);
    orders_->CreateDataSet();
    // Placed between the two datasets, so a list that took in every component of the data form
    // would show three rows and move Lines out of second place.
    auto* other = new vcl::TForm(&data_form_);
    other->SetName(QStringLiteral("NotADataSet"));
    // CreateDataSet is not called for this one, so QTY exists only as a field definition.
    lines_ = new TClientDataSet(&data_form_);
    lines_->SetName(QStringLiteral("Lines"));
    lines_->FieldDefs().Add(QStringLiteral("QTY"), TFieldType::ftInteger);

    report_environment_.AddFunction(QStringLiteral("Start"), QStringLiteral("'01.02.2024'"));
    report_environment_.AddFunction(QStringLiteral("Rate"), QStringLiteral("1.5"));
    // Differs from the report's "Rate" in case only, so the constants test also covers that hiding
    // ignores case.
    report::QRGlobalEnvironment().AddFunction(QStringLiteral("RATE"), QStringLiteral("2"));
    report::QRGlobalEnvironment().AddFunction(QStringLiteral("Company"), QStringLiteral("'Zelkon'"));
    // The factory yields no function object. That is enough here because the tests only list,
    // describe and insert TESTFN and BARE and never evaluate them.
    const auto none = [] { return std::unique_ptr<report::TQREvElementFunction>(); };
    report::RegisterQRFunction(none, QStringLiteral("TESTFN"), QStringLiteral("TESTFN(<X>)|Проверка"),
                               QStringLiteral("Test"), QStringLiteral("1N"));
    report::RegisterQRFunction(none, QStringLiteral("BARE"), QStringLiteral("BARE()"), QStringLiteral("Test"),
                               QStringLiteral("0"));
  }
  // Without this the global constants would carry over into the next test of the process. The
  // registered functions stay, and the next SetUp registers the same names again.
  void TearDown() override { report::QRGlobalEnvironment().Clear(); }

  // The options point at fixture members, so a form built from them must not outlive the test
  // body.
  [[nodiscard]] TExpressionBuilderOptions Options() {
    return TExpressionBuilderOptions{QStringLiteral("Введите выражение"), &data_form_, &report_environment_, nullptr};
  }

  // Gives null both for a missing name and for one listed more than once, so a non-null result
  // also proves that the entry is unique.
  static QListWidgetItem* FunctionItem(const TExpressionBuilderForm& form, const char* name) {
    const QList<QListWidgetItem*> found = form.ListFunctions->findItems(QString::fromLatin1(name), Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
  }

  vcl::TForm data_form_{nullptr};
  // Owned by data_form_, which is passed as the owner in SetUp; the fixture must not delete either
  // dataset.
  TClientDataSet* orders_ = nullptr;
  TClientDataSet* lines_ = nullptr;
  report::TQREvEnvironment report_environment_;
};

TEST_F(ExpressionBuilderTest, ListsTheDatasetsFields) {
  TExpressionBuilderForm form(nullptr, Options());
  ASSERT_EQ(form.ListFields->topLevelItemCount(), 2);
  const QTreeWidgetItem* orders = form.ListFields->topLevelItem(0);
  const QTreeWidgetItem* lines = form.ListFields->topLevelItem(1);
  EXPECT_EQ(orders->text(0), QStringLiteral("Orders"));
  ASSERT_EQ(orders->childCount(), 2);
  EXPECT_EQ(orders->child(0)->text(0), QStringLiteral("ID"));
  EXPECT_EQ(orders->child(1)->text(0), QStringLiteral("Full Name"));
  // A closed dataset shows its defined fields.
  EXPECT_EQ(lines->text(0), QStringLiteral("Lines"));
  ASSERT_EQ(lines->childCount(), 1);
  EXPECT_EQ(lines->child(0)->text(0), QStringLiteral("QTY"));

  // Each field the open dataset offers is a reference the evaluator takes.
  report::TQREvaluator evaluator;
  // Only the open dataset is handed over, which is why the loop below goes through the fields of
  // Orders and leaves Lines.QTY out.
  evaluator.SetDataSets({orders_});
  // The posted record stays current and gives each field a known value, in the order of the tree's
  // children: 7 for ID, then the name for Full Name.
  orders_->Append();
  orders_->FieldByName(QStringLiteral("ID")).SetAsInteger(7);
  orders_->FieldByName(QStringLiteral("Full Name")).SetAsString(QStringLiteral("Иван"));
  orders_->Post();
  const QString expected[] = {QStringLiteral("7"), QStringLiteral("Иван")};
  // InsertionText takes its item from the current page; page 0 holds the fields.
  form.Pages->setCurrentIndex(0);
  for (int i = 0; i < orders->childCount(); ++i) {
    form.ListFields->setCurrentItem(orders->child(i));
    // The reference is judged by the value it evaluates to, not by its spelling. Full Name is the
    // harder case, as its space has to get through the expression parser.
    const QString reference = form.InsertionText();
    EXPECT_EQ(report::ResultText(evaluator.Calculate(reference)), expected[i]) << qPrintable(reference);
  }
  // A dataset line inserts nothing.
  form.ListFields->setCurrentItem(form.ListFields->topLevelItem(0));
  EXPECT_EQ(form.InsertionText(), QString());
}

TEST_F(ExpressionBuilderTest, ShowsEachFunctionsSyntaxAndHelp) {
  TExpressionBuilderForm form(nullptr, Options());
  struct Case {
    const char* name;
    const char* syntax;
    const char* help;
  };
  const Case cases[] = {{"TESTFN", "TESTFN(<X>)", "Проверка"}, {"BARE", "BARE()", ""}};
  for (const Case& c : cases) {
    QListWidgetItem* item = FunctionItem(form, c.name);
    ASSERT_NE(item, nullptr) << c.name;
    form.ListFunctions->setCurrentItem(item);
    EXPECT_EQ(form.LabelSyntax->text(), QString::fromUtf8(c.syntax));
    EXPECT_EQ(form.LabelHelp->text(), QString::fromUtf8(c.help));
  }
  // Nothing is filtered out: the list has one row for each library entry, whatever else is
  // registered besides the two test functions.
  EXPECT_EQ(form.ListFunctions->count(), static_cast<int>(report::QRFunctionLibrary().Entries().size()));
}

TEST_F(ExpressionBuilderTest, ListsTheReportsConstantsThenTheGlobalOnesTheyDoNotHide) {
  TExpressionBuilderForm form(nullptr, Options());
  QStringList rows;
  for (int i = 0; i < form.ListConstants->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = form.ListConstants->topLevelItem(i);
    rows.append(item->text(0) + QStringLiteral(" = ") + item->text(1));
  }
  // The report's own constants come first, in the order they were added. The global RATE is
  // dropped in favour of Rate, which leaves Company as the only global row.
  EXPECT_EQ(rows, QStringList({"Start = '01.02.2024'", "Rate = 1.5", "Company = 'Zelkon'"}));

  // Without a report environment the global ones are all there.
  TExpressionBuilderOptions options = Options();
  options.Environment = nullptr;
  TExpressionBuilderForm global_only(nullptr, options);
  ASSERT_EQ(global_only.ListConstants->topLevelItemCount(), 2);
  // The value tells the two apart: "2" is the global RATE, while the report's Rate would show 1.5.
  EXPECT_EQ(global_only.ListConstants->topLevelItem(0)->text(1), QStringLiteral("2"));
}

TEST_F(ExpressionBuilderTest, InsertPutsTheItemInAtTheCursor) {
  struct Case {
    const char* what;
    int page;
    const char* text;
    int cursor;
    int selected;  // characters selected from the cursor on
    const char* expected;
    int expected_cursor;
  };
  // The expected cursor follows from the lengths. "Orders.ID" has 9 characters, so inserting it at
  // 4 ends at 13. "TESTFN()" has 8, but the cursor stops at 7, between the parentheses. "Start"
  // replaces the selected X at 4 and ends at 9; the constant goes in by name, not by value.
  const Case cases[] = {
      {"field", 0, "A +  + B", 4, 0, "A + Orders.ID + B", 13},
      {"function", 1, "", 0, 0, "TESTFN()", 7},
      {"constant over a selection", 2, "1 + X * 2", 4, 1, "1 + Start * 2", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TExpressionBuilderForm form(nullptr, Options());
    form.show();
    // All three lists get a current item before the page is chosen, so the page alone decides
    // which of them is inserted.
    form.ListFields->setCurrentItem(form.ListFields->topLevelItem(0)->child(0));
    form.ListFunctions->setCurrentItem(FunctionItem(form, "TESTFN"));
    form.ListConstants->setCurrentItem(form.ListConstants->topLevelItem(0));
    form.Pages->setCurrentIndex(c.page);
    form.EditExpression->setText(QString::fromLatin1(c.text));
    form.EditExpression->setSelection(c.cursor, c.selected);
    // Done only when nothing is selected, because setCursorPosition would drop the selection that
    // the third case needs.
    if (c.selected == 0) form.EditExpression->setCursorPosition(c.cursor);
    QTest::mouseClick(form.ButtonInsert, Qt::LeftButton);
    EXPECT_EQ(form.EditExpression->text(), QString::fromLatin1(c.expected));
    EXPECT_EQ(form.EditExpression->cursorPosition(), c.expected_cursor);
    EXPECT_TRUE(form.isVisible());  // inserting does not close the dialog
  }
}

TEST_F(ExpressionBuilderTest, ReturnsTheEditedTextOnOkOnly) {
  enum class Answer { kOk, kCancel, kEscape };
  struct Case {
    Answer answer;
    bool accepted;
    const char* expected;
  };
  const Case cases[] = {{Answer::kOk, true, "ROUND(Orders.ID)"},
                        {Answer::kCancel, false, "Orders.ID"},
                        {Answer::kEscape, false, "Orders.ID"}};
  for (const Case& c : cases) {
    QString expression = QStringLiteral("Orders.ID");
    QString caption;
    QString shown;
    // Must exist before ExecuteExpressionBuilder is called, since that call returns only after the
    // dialog has been answered.
    auto responder = Respond([&](vcl::TForm& form) {
      auto& builder = dynamic_cast<TExpressionBuilderForm&>(form);
      caption = builder.windowTitle();
      shown = builder.EditExpression->text();
      // Typing at both ends turns "Orders.ID" into "ROUND(Orders.ID)". The edit is made for every
      // answer, so Cancel and Escape have a real change to discard.
      builder.EditExpression->setCursorPosition(0);
      QTest::keyClicks(builder.EditExpression, "ROUND(");
      builder.EditExpression->end(false);
      QTest::keyClicks(builder.EditExpression, ")");
      switch (c.answer) {
        case Answer::kOk: QTest::mouseClick(builder.ButtonOk, Qt::LeftButton); break;
        case Answer::kCancel: QTest::mouseClick(builder.ButtonCancel, Qt::LeftButton); break;
        case Answer::kEscape: viewer::testing::Press(builder, Qt::Key_Escape); break;
      }
    });
    // The expression is passed in and out through the same variable: it supplies the initial text
    // and is overwritten only when the call returns true.
    EXPECT_EQ(ExecuteExpressionBuilder(expression, Options()), c.accepted);
    EXPECT_EQ(caption, QStringLiteral("Введите выражение"));
    EXPECT_EQ(shown, QStringLiteral("Orders.ID"));
    EXPECT_EQ(expression, QString::fromLatin1(c.expected));
  }
}

}  // namespace
}  // namespace tabulon::reports
