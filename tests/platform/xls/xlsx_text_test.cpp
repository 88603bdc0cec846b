// Tests of the ".xlsx" text escaping, and cells whose texts need it read
// back by openpyxl as they were.
#include "platform/xls/xlsx_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "platform/xls/xls_file.h"
#include "tests/platform/xls/xls_test_support.h"

namespace tabulon::xls {
namespace {

// Checks the text escaping at two levels. The first test compares the exact bytes AppendXmlText
// adds for element and attribute text; the second saves such texts as cells and compares what an
// outside reader finds. Together they show that the escapes are both as intended and understood by
// another program.
TEST(XlsxText, EscapesWhatXmlCannotHold) {
  struct TCase {
    QString text;
    TXmlTextKind kind;
    std::string expected;
  };
  // In element text a carriage return or control character becomes _xHHHH_; in an attribute, tab,
  // line feed and carriage return become numeric references and \x01 is dropped. A literal
  // "_x0041_" in an element gets its first underscore escaped, or a reader would turn it into "A";
  // "_x00G1_" is not hexadecimal and stays. A lone surrogate becomes U+FFFD.
  const std::vector<TCase> cases = {
      {QStringLiteral("a<b>&\"c\""), TXmlTextKind::Element, "a&lt;b&gt;&amp;\"c\""},
      {QStringLiteral("a<\"b\">"), TXmlTextKind::Attribute, "a&lt;&quot;b&quot;&gt;"},
      {QStringLiteral("t\tn\nr\r\x01\x1F"), TXmlTextKind::Element, "t\tn\nr_x000D__x0001__x001F_"},
      {QStringLiteral("t\tn\nr\r\x01"), TXmlTextKind::Attribute, "t&#9;n&#10;r&#13;"},
      {QStringLiteral("_x0041_ _x00G1_ _x004 _"), TXmlTextKind::Element, "_x005F_x0041_ _x00G1_ _x004 _"},
      {QStringLiteral("_x0041_"), TXmlTextKind::Attribute, "_x0041_"},
      {QStringLiteral("жё€"), TXmlTextKind::Element, "\xD0\xB6\xD1\x91\xE2\x82\xAC"},
      {QString::fromUcs4(U"\U0001F600"), TXmlTextKind::Element, "\xF0\x9F\x98\x80"},
      {QString(QChar(0xD800)) + QChar(u'a'), TXmlTextKind::Element,
       "\xEF\xBF\xBD"
       "a"},
      {QString(QChar(0xFFFE)), TXmlTextKind::Element, "_xFFFE_"},
  };
  for (const TCase& c : cases) {
    // The leading "x" proves that the call appends and keeps what the string already held.
    std::string out = "x";
    AppendXmlText(out, c.text, c.kind);
    EXPECT_EQ(out, "x" + c.expected) << c.text.toStdString();
  }
}

TEST(XlsxText, EscapedCellsReadBackAsWritten) {
  const std::vector<QString> texts = {QStringLiteral("_x0041_"), QStringLiteral("a\rb"), QStringLiteral("<&>\x02"),
                                      QStringLiteral("  spaced  ")};
  TXlsFile sheet;
  for (size_t i = 0; i < texts.size(); ++i) {
    TCell cell;
    cell.kind = TCell::Kind::Text;
    cell.text = texts[i];
    // Rows and columns count from 1, so text i sits in row i + 1, the key looked up below.
    sheet.SetCell(static_cast<int>(i) + 1, 1, cell);
  }
  const QString file = testing::TestFolder("xlsx_text") + QStringLiteral("/escaped.xlsx");
  sheet.Save(file, TXlsFileFormat::Xlsx);
  const testing::TReadBook book = testing::ReadBack(file, TXlsFileFormat::Xlsx);
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::pair<int, int> key(static_cast<int>(i) + 1, 1);
    ASSERT_TRUE(book.cells.count(key)) << i;
    EXPECT_EQ(book.cells.at(key).value.toString(), texts[i]) << i;
  }
}

}  // namespace
}  // namespace tabulon::xls
