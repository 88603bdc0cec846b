// The program's report functions through the engine's library by every
// registered name: rounding, absolute value, the zero and equality tests,
// quoting, date formatting with a text for empty values and the EAN-13
// font text; their registration entries and their errors.
#include <gtest/gtest.h>

#include "platform/report/qr_expr.h"
#include "reports/functions/ean13_font.h"
#include "reports/functions/report_functions.h"
#include "tests/platform/report/expr_result_text.h"

namespace tabulon::reports {
namespace {

using report::testing::KindAndText;

class ReportFunctionsTest : public ::testing::Test {
 protected:
  // Registration runs before each test although the library keeps its entries between them;
  // repeating it has to be harmless, which the first test checks.
  void SetUp() override { RegisterReportFunctions(); }

  // Expressions and expected results are UTF-8 because some function names are Cyrillic. Each
  // expected string begins with the result's kind, so a right number of the wrong type fails too.
  void ExpectCases(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [text, expected] : cases) {
      EXPECT_EQ(KindAndText(evaluator_.Calculate(QString::fromUtf8(text))), QString::fromUtf8(expected)) << text;
    }
  }

  report::TQREvaluator evaluator_;
};

TEST_F(ReportFunctionsTest, EveryNameIsRegisteredWithItsTexts) {
  const struct {
    const char* name;
    const char* description;
    const char* args;
    const char* vendor;
  } entries[] = {
      {"ROUND", "ROUND(<Exp>[,<n>])|Округление <expr> до <n> -(0-по умолчанию)", "2NN", "Zelkon"},
      {"ОКРУГЛ", "ОКРУГЛ(<Exp>[,<n>])|Округление <expr> до <n> -(0-по умолчанию)", "2NN", "Zelkon"},
      {"ABS", "ABS(<Exp>)|АБСОЛЮТНОЕ ЗНАЧЕНИЕ <expr>", "2N", "Zelkon"},
      {"ISNOTNULL", "ISNOTNULL(<Exp>)|=1,если не нуль, иначе =0", "2N", "Zelkon"},
      {"НЕНУЛЬ", "НЕНУЛЬ(<Exp>)|=1,если не нуль, иначе =0", "2N", "Zelkon"},
      {"EQUALS", "EQUALS(<Exp>,<Exp>[,..])|=1,если равны, иначе =0", "2NN", "Zelkon"},
      {"РАВНЫ", "РАВНЫ(<Exp>,<Exp>[,..])|=1,если равны, иначе =0", "2NN", "Zelkon"},
      {"QUOTED", "QUOTED(<EXP>)|Взять <EXP> в кавычки - результат-строка", "7S", "Zelkon"},
      {"КАВЫЧКИ", "КАВЫЧКИ(<EXP>)|Взять <EXP> в кавычки - результат-строка", "7S", "Zelkon"},
      {"zkFormatDateTime",
       "zkFormatDateTime(<FORMAT>,<VALUE> [,<NULLSTR>]|Форматировать дату/время с контролем нулевого значения", "3SNS",
       "Zelkon"},
      {"GZCODEEAN13_A", "GZCodeEAN13_A(<Barcode>)|Returns Code String for barcode Code EAN13", "7S", "String"},
  };
  // SetUp has already registered the functions, so this count includes them and must not grow with
  // the second call.
  const size_t before = report::QRFunctionLibrary().Entries().size();
  RegisterReportFunctions();  // again: nothing is added twice
  EXPECT_EQ(report::QRFunctionLibrary().Entries().size(), before);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    const report::TQRLibraryEntry* entry = report::QRFunctionLibrary().Find(QString::fromUtf8(e.name));
    ASSERT_NE(entry, nullptr);
    // Expressions elsewhere in these tests call functions in another letter case, so finding an
    // entry does not prove its spelling; the registered name is compared exactly.
    EXPECT_EQ(entry->Name, QString::fromUtf8(e.name));
    EXPECT_EQ(entry->Description, QString::fromUtf8(e.description));
    EXPECT_EQ(entry->ArgList, QString::fromUtf8(e.args));
    EXPECT_EQ(entry->Vendor, QString::fromUtf8(e.vendor));
  }
}

// Halves are rounded away from zero: 2.125 to two places gives 2.13 and -2.5 gives -3. A negative
// count rounds before the decimal point: 1250 with -2 is 12.5 hundreds, so 13 hundreds or 1300.
TEST_F(ReportFunctionsTest, RoundAndAbs) {
  // The digit count may run from -9 to 9; 10 and -10 are refused as wrong arguments. Text and
  // Booleans are refused even if they look like numbers, and the Russian name reports its errors
  // under ROUND. Scaling 1E308 by nine places leaves the range of a double and gives an overflow
  // error instead of a value.
  ExpectCases({
      {"ROUND(2.125, 2)", "float 2,13"},
      {"ОКРУГЛ(2.125, 2)", "float 2,13"},
      {"ROUND(-2.5)", "float -3"},
      {"ОКРУГЛ(0.7)", "float 1"},
      {"ROUND(7)", "float 7"},
      {"ROUND(-0.4)", "float 0"},
      {"ROUND(1250, -2)", "float 1300"},
      {"ОКРУГЛ(-1250, -2)", "float -1300"},
      {"ROUND(123456789, -9)", "float 0"},
      {"ROUND(0.1234567894, 9)", "float 0,123456789"},
      {"ROUND(2.5, 0)", "float 3"},
      {"ROUND()", "error Wrong arguments for ROUND"},
      {"ОКРУГЛ()", "error Wrong arguments for ROUND"},
      {"ROUND(1, 10)", "error Wrong arguments for ROUND"},
      {"ОКРУГЛ(1, -10)", "error Wrong arguments for ROUND"},
      {"ROUND('5')", "error Wrong arguments for ROUND"},
      {"ROUND(TRUE)", "error Wrong arguments for ROUND"},
      {"ROUND(5, 'x')", "error Wrong arguments for ROUND"},
      {"ROUND(1E308, 9)", "error ERROR:Floating point overflow"},
      {"ABS(-3)", "float 3"},
      {"abs(2.5)", "float 2,5"},
      {"ABS()", "error Wrong arguments for ABS"},
      {"ABS('x')", "error Wrong arguments for ABS"},
  });
}

// The first argument of EQUALS must be a number, and later numbers are compared with it; one that
// differs gives 0, even if the next one matches again. With one argument or none there is nothing
// to differ, so the result is 1. ISNOTNULL tests a number against zero: 0.01 gives 1, while a
// Boolean or a string is an error.
TEST_F(ReportFunctionsTest, ZeroAndEqualityTests) {
  ExpectCases({
      {"ISNOTNULL(0)", "int 0"},
      {"НЕНУЛЬ(0.01)", "int 1"},
      {"ISNOTNULL(-2)", "int 1"},
      {"НЕНУЛЬ(0.0)", "int 0"},
      {"ISNOTNULL()", "error Wrong arguments for ISNOTNULL"},
      {"НЕНУЛЬ()", "error Wrong arguments for ISNOTNULL"},
      {"ISNOTNULL(FALSE)", "error Wrong arguments for ISNOTNULL"},
      {"НЕНУЛЬ('0')", "error Wrong arguments for ISNOTNULL"},
      {"EQUALS(1, 1.0, 1)", "int 1"},
      {"РАВНЫ(1, 1.0, 1)", "int 1"},
      {"EQUALS(1, 2)", "int 0"},
      {"РАВНЫ(1, 2)", "int 0"},
      {"EQUALS(5)", "int 1"},
      {"EQUALS()", "int 1"},
      {"EQUALS(1, 1, 1.5, 1)", "int 0"},
      {"РАВНЫ(2.5, 'x', TRUE, 2.5)", "int 1"},  // strings and Booleans are not compared
      {"EQUALS('a', 1)", "error Wrong arguments for EQUALS"},
      {"РАВНЫ(TRUE)", "error Wrong arguments for EQUALS"},
  });
}

// QUOTED turns its value into a literal with inner quotes doubled, and numbers get the decimal
// comma first, so 2.5 becomes '2,5'. For zkFormatDateTime a value of 0 counts as empty and gives
// the third argument, or an empty string without one. Otherwise the whole part is the day and the
// fraction the time: 45323.75 is 1 February 2024, and 0.75 of 24 hours is 18:00. A number too
// large for a date is an error.
TEST_F(ReportFunctionsTest, QuotingAndDateFormatting) {
  ExpectCases({
      {"QUOTED('It''s')", "string 'It''s'"},
      {"КАВЫЧКИ('It''s')", "string 'It''s'"},
      {"QUOTED(TRUE)", "string 'TRUE'"},
      {"КАВЫЧКИ(1 = 2)", "string 'FALSE'"},
      {"QUOTED(42)", "string '42'"},
      {"КАВЫЧКИ(2.5)", "string '2,5'"},
      {"QUOTED('')", "string ''"},
      {"QUOTED()", "error Wrong arguments for QUOTED"},
      {"КАВЫЧКИ(1, 2)", "error Wrong arguments for QUOTED"},
      {"zkFormatDateTime('dd.mm.yyyy', 0, '-')", "string -"},
      {"zkFormatDateTime('dd.mm.yyyy', 0)", "string "},
      {"zkFormatDateTime('dd.mm.yyyy', 45323, '-')", "string 01.02.2024"},
      {"ZKFORMATDATETIME('dd mmmm yyyy hh:nn', 45323.75)", "string 01 Февраль 2024 18:00"},
      {"zkFormatDateTime('dd.mm.yyyy')", "error Wrong arguments for zkFormatDateTime"},
      {"zkFormatDateTime('dd', 1, '', '')", "error Wrong arguments for zkFormatDateTime"},
      {"zkFormatDateTime('dd', '01.02.2024')", "error Wrong arguments for zkFormatDateTime"},
      {"zkFormatDateTime('dd', TRUE)", "error Wrong arguments for zkFormatDateTime"},
      {"zkFormatDateTime('dd.mm.yyyy', 1E20)", "error ERROR :Invalid floating point operation"},
  });
}

TEST_F(ReportFunctionsTest, Ean13FontTextForEveryFirstDigit) {
  // Twelve digits: the first one, then zeros; the parity pattern of the
  // first digit picks set A ("A") or B ("K") for digits 2 to 7.
  const char* expected[10] = {"0AAAAAA*aaaaaa+", "1AAKAKK*aaaaaj+", "2AAKKAK*aaaaai+", "3AAKKKA*aaaaah+",
                              "4AKAAKK*aaaaag+", "5AKKAAK*aaaaaf+", "6AKKKAA*aaaaae+", "7AKAKAK*aaaaad+",
                              "8AKAKKA*aaaaac+", "9AKKAKA*aaaaab+"};
  // The eleven zeros add nothing to the checksum and the first digit has weight 1, so the check
  // digit is what is missing to 10: 1 gives 9, written "j", and 9 gives 1, written "b". For 0 it
  // is 0, "a".
  for (int d = 0; d <= 9; ++d) {
    const QString code = QString::number(d) + QString(11, u'0');
    EXPECT_EQ(KindAndText(evaluator_.Calculate(QStringLiteral("GZCODEEAN13_A('%1')").arg(code))),
              QStringLiteral("string ") + QLatin1String(expected[d]))
        << d;
  }
  // In the first code digits 2 to 7 are 0, 0, 6, 3, 8, 1, and the pattern of 4 turns them into A,
  // K, G, D, S, L. Weights 1 and 3 in turn give 20 + 69 = 89, so the check digit is 1, "b". Short
  // codes get zeros on the left. A letter, a blank or a thirteenth digit gives an empty string,
  // while a wrong number of arguments is an error.
  ExpectCases({
      {"GZCODEEAN13_A('400638133393')", "string 4AKGDSL*dddjdb+"},  // check digit 1
      {"gzcodeean13_a('123')", "string 0AAAAAA*aabcdg+"},           // padded to 12
      {"GZCODEEAN13_A(123)", "string 0AAAAAA*aabcdg+"},
      {"GZCODEEAN13_A('')", "string 0AAAAAA*aaaaaa+"},
      {"GZCODEEAN13_A('12345678901A')", "string "},
      {"GZCODEEAN13_A('1234567890123')", "string "},
      {"GZCODEEAN13_A('12 45')", "string "},
      {"GZCODEEAN13_A()", "error Wrong arguments for GZCodeEAN13_A"},
      {"GZCODEEAN13_A('1', '2')", "error Wrong arguments for GZCodeEAN13_A"},
  });
  // The encoder itself does not pad, so three digits give an empty string here; the zeros that
  // make "123" work in an expression come from PadEAN13Code.
  EXPECT_EQ(EncodeEAN13Font(QStringLiteral("123")), QString());
  EXPECT_EQ(PadEAN13Code(QStringLiteral("400638133393")), QStringLiteral("4AKGDSL*dddjdb+"));
}

}  // namespace
}  // namespace tabulon::reports
