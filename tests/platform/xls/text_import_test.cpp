// The workbook's text import: values as cells by import kind, quoting,
// line ends, empty values, encodings and byte-order marks, placement, and
// texts longer than the reader's buffer.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <vector>

#include "platform/rtl/ansi_text.h"
#include "platform/xls/xls_file.h"
#include "tests/platform/xls/xls_test_support.h"

namespace tabulon::xls {
namespace {

using testing::SheetTexts;
using testing::TextDevice;
using Rows = std::vector<std::vector<QString>>;
using K = TColumnImportKind;

// Feeds raw bytes through a device into a fresh sheet's OpenText and compares the resulting cells
// with expected strings, in which T: marks a text, N: a number and E an empty cell. Two tests run
// tables of cases, one over value parsing and one over encodings; the others check placement and a
// text of several megabytes. Options are filled in before OpenText, since the import happens in
// that call, and a column without an entry in `kinds` is read as general.
struct TImportCase {
  const char* name;
  QByteArray text;
  std::vector<K> kinds;
  Rows expected;
};

// Serials count days from 30.12.1899, so 12.05.2024 is 45424 and 6:00:00 adds 0.25. Dates before
// 01.03.1900 come out one lower than that count: 28.02.1900 is 60 days on but expects 59, which
// leaves 60 unused. A value that fits no form, such as 31.02.2024 or 2e, has to stay text.
TEST(XlsTextImport, ValuesBecomeCellsByKind) {
  const std::vector<TImportCase> cases = {
      {"text keeps leading zeros, general reads them",
       "007\t007\t12345678901234567890\n",
       {K::Text, K::General, K::Text},
       {{"T:007", "N:7", "T:12345678901234567890"}}},
      {"integers and decimals with either separator and a sign",
       "1,5\t-2.25\t+3\t-7\t,5\n",
       {},
       {{"N:1.5", "N:-2.25", "N:3", "N:-7", "N:0.5"}}},
      {"exponent form", "1,5E20\t1E-7\t2e\n", {}, {{"N:1.5e+20", "N:1e-07", "T:2e"}}},
      {"dates, date-times and times as serial days",
       "12.05.2024\t12.05.2024 6:00:00\t18:30:00\t30.12.1899\n",
       {},
       {{"N:45424", "N:45424.25", "N:0.770833333333333", "N:0"}}},
      {"serials of early 1900 skip the leap day 1900 did not have",
       "01.01.1900\t28.02.1900\t01.03.1900\n",
       {},
       {{"N:1", "N:59", "N:61"}}},
      {"a text column keeps dates and numbers as text",
       "12.05.2024\t1,5\n",
       {K::Text, K::Text},
       {{"T:12.05.2024", "T:1,5"}}},
      {"what parses as nothing stays text",
       "abc\t1a\t1.2.3.4\t31.02.2024\t- 1\t25:00:00\n",
       {},
       {{"T:abc", "T:1a", "T:1.2.3.4", "T:31.02.2024", "T:- 1", "T:25:00:00"}}},
      {"quoted values hold the delimiter and doubled quotes",
       "\"a\tb\"\t\"say \"\"hi\"\"\"\t\"\"\tx\"y\n",
       {},
       {{"T:a\tb", "T:say \"hi\"", "E", "T:x\"y"}}},
      {"a quoted value may span lines", "\"two\nlines\"\tb\nc\n", {}, {{"T:two\nlines", "T:b"}, {"T:c", "E"}}},
      {"CR LF line ends", "a\tb\r\n1\t2\r\n", {}, {{"T:a", "T:b"}, {"N:1", "N:2"}}},
      {"CR LF after a quoted value", "\"a\"\r\n\"b\"\r\n", {}, {{"T:a"}, {"T:b"}}},
      {"empty values are empty cells; short rows are padded",
       "\t\tx\n\nlast",
       {},
       {{"E", "E", "T:x"}, {"E", "E", "E"}, {"T:last", "E", "E"}}},
      {"no text, no rows", "", {}, {}},
  };
  for (const TImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    TXlsFile sheet;
    TTextImportOptions options;
    options.kinds = c.kinds;
    sheet.OpenText(TextDevice(c.text), options);
    EXPECT_EQ(SheetTexts(sheet), c.expected);
  }
}

// `encoding` is what the caller asks for; with `honour_bom` set, a mark at the start of `bytes`
// wins over it. `expected` leaves out the T: prefix, which the test adds.
struct TEncodingCase {
  const char* name;
  QByteArray bytes;
  TTextEncoding encoding;
  bool honour_bom;
  QString expected;
};

TEST(XlsTextImport, EncodingsAndByteOrderMarks) {
  const QString hello = QStringLiteral("Привет;Ёж");
  QByteArray utf16le("\xFF\xFE", 2);
  QByteArray utf16be("\xFE\xFF", 2);
  // Each unit goes in low byte first for LE and high byte first for BE: П, U+041F, becomes 1F 04
  // and 04 1F.
  for (const QChar c : hello) {
    utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    utf16be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
  }
  // The ANSI bytes are Windows-1251, where an unhonoured UTF-8 mark reads as the three characters
  // п»ї. The final a is a literal of its own because a hex escape would take it as one more digit.
  const std::vector<TEncodingCase> cases = {
      {"ANSI is the system code page", "\xCF\xF0\xE8\xE2\xE5\xF2;\xA8\xE6", TTextEncoding::Ansi, true, hello},
      {"UTF-8", hello.toUtf8(), TTextEncoding::Utf8, true, hello},
      {"a UTF-8 mark overrides ANSI", "\xEF\xBB\xBF" + hello.toUtf8(), TTextEncoding::Ansi, true, hello},
      {"a UTF-16 LE mark", utf16le, TTextEncoding::Ansi, true, hello},
      {"a UTF-16 BE mark", utf16be, TTextEncoding::Utf8, true, hello},
      {"marks not honoured: ANSI bytes",
       "\xEF\xBB\xBF"
       "a",
       TTextEncoding::Ansi, false, QStringLiteral("п»їa")},
  };
  for (const TEncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TXlsFile sheet;
    TTextImportOptions options;
    // With a tab as delimiter, the semicolon in the text stays inside the one expected cell.
    options.delimiter = u'\t';
    options.encoding = c.encoding;
    options.honour_bom = c.honour_bom;
    sheet.OpenText(TextDevice(c.bytes), options);
    EXPECT_EQ(SheetTexts(sheet), (Rows{{QStringLiteral("T:") + c.expected}}));
  }
}

// `kinds` counts from the first imported column, not from column 1: its one entry keeps 01 as text
// in column 2, while 02 in column 3 becomes the number 2.
TEST(XlsTextImport, PlacedAtTheFirstRowAndColumnWithItsDelimiter) {
  TXlsFile sheet;
  TTextImportOptions options;
  options.delimiter = u';';
  options.first_row = 3;
  options.first_column = 2;
  options.kinds = {K::Text};
  sheet.OpenText(TextDevice("01;02\n"), options);
  EXPECT_EQ(sheet.RowCount(), 3);
  EXPECT_EQ(sheet.ColCount(), 3);
  EXPECT_EQ(SheetTexts(sheet), (Rows{{"E", "E", "E"}, {"E", "E", "E"}, {"E", "T:01", "N:2"}}));
  EXPECT_EQ(testing::CellText(sheet.GetCell(3, 3)), "N:2");
  EXPECT_EQ(testing::CellText(sheet.GetCell(3, 2)), "T:01");
  EXPECT_EQ(testing::CellText(sheet.GetCell(1, 1)), "E");
}

// Records longer than the reader's first buffer, characters of several
// bytes and quoted values across its edges, in ANSI and UTF-8: every row
// reads back the same.
TEST(XlsTextImport, LongTextsReadAcrossBufferEdges) {
  const QString row = QStringLiteral("Привет\t\"a\tb \"\"c\"\"\"\t12,5\n");
  const QString long_value = QString(3 << 20, u'ж');
  for (const TTextEncoding encoding : {TTextEncoding::Ansi, TTextEncoding::Utf8}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    QString text;
    const int rows = 100000;
    for (int i = 0; i < rows; ++i) text += row;
    text += QStringLiteral("\"") + long_value + QStringLiteral("\"\tend\n");
    TTextImportOptions options;
    options.encoding = encoding;
    TXlsFile sheet;
    sheet.OpenText(TextDevice(encoding == TTextEncoding::Utf8 ? text.toUtf8() : vcl::ToAnsi(text)), options);
    // The walk below indexes three cells per row, so a wrong size has to stop the test here. The
    // last record has two values and is padded to three.
    ASSERT_EQ(sheet.RowCount(), rows + 1);
    ASSERT_EQ(sheet.ColCount(), 3);
    // Mismatches are counted and checked once, so a reader that goes wrong early does not print a
    // failure for each of 100,000 rows.
    int wrong = 0;
    sheet.ForEachRow([&](int r, const std::vector<TCell>& cells) {
      if (r <= rows) {
        wrong += cells[0].text != u"Привет" || cells[1].text != u"a\tb \"c\"" || cells[2].number != 12.5;
      } else {
        EXPECT_EQ(cells[0].text, long_value);
        EXPECT_EQ(cells[1].text, u"end");
      }
    });
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace tabulon::xls
