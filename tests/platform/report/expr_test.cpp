// Report expressions through the evaluator: literals and operators, field
// forms over client datasets, letter case of Cyrillic names, IF, the
// aggregates over records and their reset, named constants of the report
// and global environments, library calls, and the errors each can give.
#include <gtest/gtest.h>

#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/engine_entry.h"
#include "platform/report/qr_expr.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/report/expr_result_text.h"

namespace tabulon::report {
namespace {

using db::TClientDataSet;
using db::TFieldType;
using testing::KindAndText;

// Both strings are UTF-8, since field and function names may be Cyrillic; expected holds the kind
// as well as the value, so "int 2" and "float 2" count as different results.
struct Case {
  const char* text;
  const char* expected;
};

// Runs each text through the caller's evaluator, so its datasets, environment and the current
// record all shape the results. EXPECT rather than ASSERT lets the remaining cases run after a
// failure, and the expression text labels the one that failed.
void ExpectCases(TQREvaluator& ev, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(KindAndText(ev.Calculate(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected)) << c.text;
  }
}

// Needs no datasets or constants, so Foo is unknown. Division gives a float even when it comes out
// whole (6 / 3), and integer addition past the 64-bit range moves to float. NOT covers a whole
// comparison: NOT 1 = 1 is a bool, while NOT 5 is a type error. Error positions count from 1, and
// a text that ends too early is reported one past its end: "(1 + 2" has 6 characters, so position
// 7. A nested aggregate is reported where the inner one starts, position 9 in MAX(1 + COUNT).
TEST(ExprTest, LiteralsOperatorsAndErrors) {
  TQREvaluator ev;
  ExpectCases(ev, {
                      {"1 + 2", "int 3"},
                      {"2 * 3 - 4", "int 2"},
                      {"-(2 + 3) * 2", "int -10"},
                      {"7 / 2", "float 3,5"},
                      {"6 / 3", "float 2"},
                      {"1.5 + 1", "float 2,5"},
                      {"1E3", "float 1000"},
                      {"9223372036854775807 + 1", "float 9,22337203685478E18"},
                      {"'It''s'", "string It's"},
                      {"\"say \"\"hi\"\"\"", "string say \"hi\""},
                      {"\"it's\" + 'a \"b\"'", "string it'sa \"b\""},
                      {"'a' + \"b\"", "string ab"},
                      {"3 > 2", "bool True"},
                      {"'a' < 'b'", "bool True"},
                      {"2 <> 2.0", "bool False"},
                      {"1 <= 1", "bool True"},
                      {"2 >= 3", "bool False"},
                      {"TRUE = false", "bool False"},
                      {"NOT (1 = 2) AND TRUE", "bool True"},
                      {"FALSE OR 1 = 1", "bool True"},
                      {"NOT 1 = 1 OR 2 > 1 AND 1 > 2", "bool False"},
                      {"IF(2 > 1, 'yes', 'no')", "string yes"},
                      {"if(FALSE, 1, 2.5)", "float 2,5"},
                      {"IF(TRUE, 1, 1 / 0)", "int 1"},  // the branch not taken is not evaluated
                      // type mismatches
                      {"'a' + 1", "error Incompatible types"},
                      {"NOT 5", "error Incompatible types"},
                      {"-'x'", "error Incompatible types"},
                      {"1 AND TRUE", "error Incompatible types"},
                      {"'1' = 1", "error Incompatible types"},
                      {"IF(1, 2, 3)", "error Incompatible types"},
                      {"1 / 0", "error Division by zero"},
                      // an error operand makes the result that error
                      {"(1 / 0) + 'a'", "error Division by zero"},
                      {"NOT ('a' + 1 = 2)", "error Incompatible types"},
                      // syntax and names
                      {"(1 + 2", "error Syntax error at position 7"},
                      {"1 +", "error Syntax error at position 4"},
                      {"'open", "error Syntax error at position 1"},
                      {"1 2", "error Syntax error at position 3"},
                      {"2 # 3", "error Syntax error at position 3"},
                      {"", "error Syntax error at position 1"},
                      {"Foo + 1", "error Unknown identifier: Foo"},
                      {"NOSUCH(1)", "error Unknown function: NOSUCH"},
                      {"IF(TRUE, 2)", "error Wrong arguments for IF"},
                      {"SUM(1, 2)", "error Wrong arguments for SUM"},
                      {"SUM(SUM(1))", "error Syntax error at position 5"},
                      {"MAX(1 + COUNT)", "error Syntax error at position 9"},
                  });
}

// The limit has to leave room for ordinary long texts: 150 nested parentheses and a chain of 901
// ones still evaluate. Both deep nesting and long flat chains of 100000 steps are refused. The
// unclosed IF( chain must report the complexity error, not a syntax error, so the limit has to act
// before the parser reaches the end of the text.
TEST(ExprTest, HostileTextsGiveAnErrorInsteadOfExhaustingTheStack) {
  const auto repeat = [](const char* part, int times) { return QString::fromLatin1(part).repeated(times); };
  const struct {
    QString text;
    const char* expected;
  } cases[] = {
      {repeat("(", 150) + "1" + repeat(")", 150), "int 1"},
      {"1" + repeat(" + 1", 900), "int 901"},
      {repeat("(", 100000) + "1" + repeat(")", 100000), "error Expression too complex"},
      {repeat("-", 100000) + "1", "error Expression too complex"},
      {repeat("NOT ", 100000) + "TRUE", "error Expression too complex"},
      {"1" + repeat(" + 1", 100000), "error Expression too complex"},
      {repeat("IF(TRUE, ", 100000), "error Expression too complex"},
  };
  TQREvaluator ev;
  for (const auto& c : cases) {
    // Only the first 20 characters go into the failure message, because some of these texts run to
    // hundreds of thousands.
    EXPECT_EQ(KindAndText(ev.Calculate(c.text)), QString::fromUtf8(c.expected)) << c.text.left(20).toStdString();
  }
}

TEST(ExprTest, ConstantsThatDoubleEachOtherStayBounded) {
  // Each constant names the one before twice: the text of C30 stands for
  // 2^30 leaves, which must be refused instead of built.
  TQREvEnvironment environment;
  // C0 is the single leaf that all the later constants come down to.
  environment.AddFunction(QStringLiteral("C0"), QStringLiteral("1"));
  for (int i = 1; i <= 30; ++i) {
    // arg() replaces both %1 marks with the same number, so i = 1 defines C1 as "C0 + C0", and C2
    // then stands for four ones.
    environment.AddFunction(QStringLiteral("C%1").arg(i), QStringLiteral("C%1 + C%1").arg(i - 1));
  }
  TQREvaluator ev;
  ev.SetEnvironment(&environment);
  // C10 comes to 2^10 = 1024. The last case fails although IF would never take the C30 branch: the
  // size limit covers the whole expression, unlike an evaluation error such as 1 / 0, which an
  // untaken branch hides.
  ExpectCases(ev, {
                      {"C10", "int 1024"},
                      {"C30", "error Expression too complex"},
                      {"IF(TRUE, 1, C30)", "error Expression too complex"},
                  });
}

// Two datasets under one evaluator. Orders has four records in two adjacent NAME groups, A and B;
// Lines has one record and shares the field name ID, so that lookup order shows in the results.
class ExprFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test of the fixture, so this registration is repeated within one
    // process; it comes ahead of the first CreateDataSet.
    db::RegisterEngineEntry(&DllGetClassObject);
    // The qualifier in Orders.ID is this name, not the variable's.
    orders_.SetName(QStringLiteral("Orders"));
    orders_.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    orders_.FieldDefs().Add(QStringLiteral("NAME"), TFieldType::ftString, 20);
    // A Cyrillic name shows that matching ignores letter case beyond ASCII too.
    orders_.FieldDefs().Add(QStringLiteral("Сумма"), TFieldType::ftFloat);
    orders_.FieldDefs().Add(QStringLiteral("PAID"), TFieldType::ftBoolean);
    orders_.FieldDefs().Add(QStringLiteral("DAY"), TFieldType::ftDate);
    // The loop below never sets NOTE, so it stays null in all four records for the null string
    // cases.
    orders_.FieldDefs().Add(QStringLiteral("NOTE"), TFieldType::ftString, 20);
    orders_.FieldDefs().Add(QStringLiteral("Full Name"), TFieldType::ftString, 20);
    orders_.CreateDataSet();
    // The aggregate expectations come from these rows: Сумма gives 10.5 + 4.5 = 15 for A and 7 - 1
    // = 6 for B. Keep the records of one NAME together, because the group loop detects a new group
    // by a change of name.
    const struct {
      int id;
      const char* name;
      double sum;
      bool paid;
    } rows[] = {{1, "A", 10.5, true}, {2, "A", 4.5, false}, {3, "B", 7, true}, {4, "B", -1, false}};
    for (const auto& r : rows) {
      orders_.Append();
      orders_.FieldByName(QStringLiteral("ID")).SetAsInteger(r.id);
      orders_.FieldByName(QStringLiteral("NAME")).SetAsString(QString::fromUtf8(r.name));
      orders_.FieldByName(QStringLiteral("Сумма")).SetAsFloat(r.sum);
      orders_.FieldByName(QStringLiteral("PAID")).SetAsBoolean(r.paid);
      // The id doubles as the day of February 2024, so the first record is 1 February.
      orders_.FieldByName(QStringLiteral("DAY")).SetAsDateTime(vcl::EncodeDateTime(2024, 2, r.id));
      orders_.FieldByName(QStringLiteral("Full Name")).SetAsString(QStringLiteral("Иван"));
      orders_.Post();
    }
    lines_.SetName(QStringLiteral("Lines"));
    lines_.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    lines_.FieldDefs().Add(QStringLiteral("QTY"), TFieldType::ftInteger);
    lines_.CreateDataSet();
    lines_.Append();
    // 70 lies outside the order IDs 1 to 4, so a result shows which dataset a name was taken from.
    lines_.FieldByName(QStringLiteral("ID")).SetAsInteger(70);
    lines_.FieldByName(QStringLiteral("QTY")).SetAsInteger(5);
    lines_.Post();
    // Appending leaves the cursor on the last record; the tests that do not move it expect the
    // values of record 1.
    orders_.First();
    // The order matters: Orders comes first, so a bare ID reads Orders, while QTY is found in
    // Lines because Orders has no such field.
    ev_.SetDataSets({&orders_, &lines_});
  }

  TClientDataSet orders_;
  TClientDataSet lines_;
  // Declared after the datasets whose addresses it is given, so it is destroyed before them.
  TQREvaluator ev_;
};

// All cases read record 1 of Orders. A qualified name is looked up only in the dataset named, so
// Orders.QTY fails though Lines has QTY. Errors quote the name without its brackets.
TEST_F(ExprFieldsTest, FieldFormsAndKinds) {
  ExpectCases(ev_, {
                       {"ID", "int 1"},
                       {"[ID] + 1", "int 2"},
                       {"Orders.ID", "int 1"},
                       {"orders.id", "int 1"},
                       {"[Orders.NAME]", "string A"},
                       {"[Full Name] + '!'", "string Иван!"},
                       {"Lines.ID", "int 70"},  // a bare name takes the first dataset that has it
                       {"QTY * 2", "int 10"},
                       {"Сумма", "float 10,5"},
                       {"СУММА", "float 10,5"},
                       {"сумма / 2", "float 5,25"},
                       {"[сУммА] > 10", "bool True"},
                       {"Orders.СУММА", "float 10,5"},
                       {"PAID AND NOT FALSE", "bool True"},
                       {"DAY", "float 45323"},  // 01.02.2024 as days since 30.12.1899
                       {"NOTE", "string "},     // a null string field reads as ""
                       {"NOTE = ''", "bool True"},
                       {"ID + NAME", "error Incompatible types"},
                       {"Other.ID", "error Unknown identifier: Other.ID"},
                       {"Orders.QTY", "error Unknown identifier: Orders.QTY"},
                       {"[No Such]", "error Unknown identifier: No Such"},
                       {"Orders.", "error Syntax error at position 8"},
                   });
}

TEST_F(ExprFieldsTest, PreparedOnceValuesFollowTheCurrentRecord) {
  ev_.Prepare(QStringLiteral("IF(PAID, NAME + ':' + 'paid', 'open')"));
  EXPECT_TRUE(ev_.Prepared());
  EXPECT_FALSE(ev_.IsAggreg());
  QStringList seen;
  // Value() evaluates the prepared expression again at each record, with no new Prepare; records 2
  // and 4 are unpaid and take the other branch.
  for (orders_.First(); !orders_.Eof(); orders_.Next()) seen << ResultText(ev_.Value());
  EXPECT_EQ(seen, (QStringList{"A:paid", "open", "B:paid", "open"}));
  // A dataset made anew has new fields; preparing again takes them.
  orders_.Close();
  orders_.CreateDataSet();
  orders_.Append();
  orders_.FieldByName(QStringLiteral("ID")).SetAsInteger(9);
  orders_.Post();
  ev_.Prepare(QStringLiteral("ID * 10"));
  EXPECT_EQ(KindAndText(ev_.Value()), QStringLiteral("int 90"));
  ev_.Unprepare();
  EXPECT_FALSE(ev_.Prepared());
  // With nothing prepared, Value() returns an error result instead of the earlier 90.
  EXPECT_TRUE(ev_.Value().IsError());
}

// Walks Orders as a report with group totals would. Operators outside an aggregate work on the
// finished totals: SUM(ID) * 2 + COUNT gives 3 * 2 + 2 = 8 for A and 7 * 2 + 2 = 16 for B.
TEST_F(ExprFieldsTest, AggregatesGatherPerGroupAndReset) {
  struct Aggregate {
    const char* text;
    const char* group_a;  // after the records of NAME "A"
    const char* group_b;
  };
  const Aggregate cases[] = {
      {"SUM(Сумма)", "float 15", "float 6"},
      {"SUM(ID)", "int 3", "int 7"},
      {"COUNT", "int 2", "int 2"},
      {"count()", "int 2", "int 2"},
      {"MIN(ID)", "int 1", "int 3"},
      {"MAX(сумма)", "float 10,5", "float 7"},
      {"MAX(NAME + 'x')", "string Ax", "string Bx"},
      {"AVERAGE(ID)", "float 1,5", "float 3,5"},
      {"SUM(ID) * 2 + COUNT", "int 8", "int 16"},
      {"SUM(IF(PAID, Сумма, 0))", "float 10,5", "float 7"},
      {"SUM(NAME)", "error Incompatible types", "error Incompatible types"},
  };
  for (const Aggregate& c : cases) {
    SCOPED_TRACE(c.text);
    TQREvaluator ev;
    ev.SetDataSets({&orders_});
    ev.Prepare(QString::fromUtf8(c.text));
    EXPECT_TRUE(ev.IsAggreg());
    QStringList totals;
    QString group;
    for (orders_.First(); !orders_.Eof(); orders_.Next()) {
      const QString name = orders_.FieldByName(QStringLiteral("NAME")).AsString();
      // The cursor already stands on the first record of the new group here. The total must be
      // read and reset before DoAggregate() takes that record in, or B's first record would count
      // towards A. The empty group skips this on the very first record.
      if (!group.isEmpty() && name != group) {
        totals << KindAndText(ev.Value());
        ev.Reset();
      }
      group = name;
      ev.DoAggregate();
    }
    // No later record closes the last group, so its total is read after the loop.
    totals << KindAndText(ev.Value());
    EXPECT_EQ(totals, (QStringList{QString::fromUtf8(c.group_a), QString::fromUtf8(c.group_b)}));
  }
  TQREvaluator ev;
  ev.SetDataSets({&orders_});
  ev.Prepare(QStringLiteral("SUM(ID)"));
  ev.DoAggregate();
  ev.Reset();
  // A reset sum is the integer 0, and an average over no records is 0 as a float, not a division
  // by zero.
  EXPECT_EQ(KindAndText(ev.Value()), QStringLiteral("int 0"));
  ev.Prepare(QStringLiteral("AVERAGE(ID)"));
  EXPECT_EQ(KindAndText(ev.Value()), QStringLiteral("float 0"));
}

// The arguments are constants, so no dataset is needed and each DoAggregate() call stands for one
// record. A single largest integer stays exact; the second one moves the sum to float. The lowest
// integer is written as a subtraction because its digits without the sign exceed the range.
// AVERAGE divides the float sum by 2 and returns to about 9.22E18.
TEST(ExprTest, SumsPastTheIntegerRangeGoOnAsFloats) {
  const struct {
    const char* text;
    int records;
    const char* expected;
  } cases[] = {
      {"SUM(9223372036854775807)", 1, "int 9223372036854775807"},
      {"SUM(9223372036854775807)", 2, "float 1,84467440737096E19"},
      {"SUM(9223372036854775807)", 3, "float 2,76701161105643E19"},
      {"SUM(-9223372036854775807 - 1)", 2, "float -1,84467440737096E19"},
      {"AVERAGE(9223372036854775807)", 2, "float 9,22337203685478E18"},
  };
  for (const auto& c : cases) {
    TQREvaluator ev;
    ev.Prepare(QString::fromUtf8(c.text));
    for (int i = 0; i < c.records; ++i) ev.DoAggregate();
    EXPECT_EQ(KindAndText(ev.Value()), QString::fromUtf8(c.expected)) << c.text << " x" << c.records;
  }
}

// Title exists in both environments and the report's wins; Rate is only global, yet the report's
// Twice can use it: 2.5 * 2 = 5. A constant may also read fields, so Ставка gives 10 on record 1.
// The position reported for Broken counts within its own text, "1 +".
TEST_F(ExprFieldsTest, NamedConstantsOfTheReportBeforeTheGlobalOnes) {
  TQREvEnvironment report;
  report.AddFunction(QStringLiteral("Start"), QStringLiteral("'01.02.2024'"));
  report.AddFunction(QStringLiteral("Title"), QStringLiteral("'report'"));
  report.AddFunction(QStringLiteral("Twice"), QStringLiteral("Rate * 2"));
  report.AddFunction(QStringLiteral("Ставка"), QStringLiteral("ID * 10"));
  report.AddFunction(QStringLiteral("Loop"), QStringLiteral("Loop + 1"));
  report.AddFunction(QStringLiteral("Broken"), QStringLiteral("1 +"));
  QRGlobalEnvironment().AddFunction(QStringLiteral("Rate"), QStringLiteral("2.5"));
  QRGlobalEnvironment().AddFunction(QStringLiteral("Title"), QStringLiteral("'global'"));
  ev_.SetEnvironment(&report);
  ExpectCases(ev_, {
                       {"Start", "string 01.02.2024"},
                       {"TITLE", "string report"},
                       {"rate + 1", "float 3,5"},
                       {"Twice", "float 5"},
                       {"СТАВКА + 1", "int 11"},
                       {"Loop", "error Circular reference: Loop"},
                       {"Broken", "error Syntax error at position 4"},
                   });
  // Replacing a constant's expression keeps one entry.
  report.AddFunction(QStringLiteral("START"), QStringLiteral("1"));
  // START matches Start regardless of case, so the six entries stay six.
  EXPECT_EQ(report.Count(), 6);
  // The new text takes effect without another SetEnvironment() call.
  EXPECT_EQ(KindAndText(ev_.Calculate(QStringLiteral("start"))), QStringLiteral("int 1"));
  // Without a report environment, the lookup still reaches the global one.
  ev_.SetEnvironment(nullptr);
  EXPECT_EQ(KindAndText(ev_.Calculate(QStringLiteral("Title"))), QStringLiteral("string global"));
  // The global environment outlives this test, so Rate and Title must be removed or they would
  // resolve in later tests.
  QRGlobalEnvironment().Clear();
  EXPECT_EQ(KindAndText(ev_.Calculate(QStringLiteral("Title"))), QStringLiteral("error Unknown identifier: Title"));
}

// Returns the number of arguments it received, which makes visible what the evaluator passes; a
// first argument of 'raise' makes it throw instead.
class CountArguments : public TQREvElementFunction {
 public:
  TQREvResult Calculate(const std::vector<TQREvResult>& args) override {
    // The emptiness check must come first, since a call without arguments is valid and args[0]
    // would not exist.
    if (!args.empty() && args[0].Kind == TQREvResultType::resString && args[0].strResult == u"raise") {
      throw vcl::EConvertError(QStringLiteral("'raise' is not a valid integer value"));
    }
    return TQREvResult::Int(static_cast<int64_t>(args.size()));
  }
};

TEST(ExprLibraryTest, CallsGetEvaluatedArgumentsAndExceptionsBecomeErrors) {
  // The library takes a factory, not an instance, together with the name that expressions call it
  // by.
  RegisterQRFunction([] { return std::make_unique<CountArguments>(); }, QStringLiteral("ЧИСЛОАРГ"),
                     QStringLiteral("ЧИСЛОАРГ(...)|count"), QStringLiteral("Test"), QStringLiteral("2N"));
  const TQRLibraryEntry* entry = QRFunctionLibrary().Find(QStringLiteral("числоарг"));
  // ASSERT stops the test here, because the next line dereferences the entry.
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Vendor, QStringLiteral("Test"));
  TQREvaluator ev;
  // In the nested call the inner result, 2, is a single argument, so the outer call returns 1. An
  // argument that is an error becomes the result in place of the count. Position 11 follows the 10
  // characters of the unclosed call, so positions count characters, not UTF-8 bytes.
  ExpectCases(ev, {
                      {"ЧИСЛОАРГ()", "int 0"},
                      {"числоарг(1, 'a', TRUE) * 2", "int 6"},
                      {"ЧислоАрг(ЧИСЛОАРГ(1, 2))", "int 1"},
                      {"ЧИСЛОАРГ('raise')", "error 'raise' is not a valid integer value"},
                      {"ЧИСЛОАРГ(1, 1 / 0)", "error Division by zero"},
                      {"ЧИСЛОАРГ(1", "error Syntax error at position 11"},
                  });
}

}  // namespace
}  // namespace tabulon::report
