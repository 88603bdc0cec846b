// The RTF reader: a table of small documents and the text they give
// (groups, paragraphs, escapes, code pages of the font table, \uN with its
// skip counts, skipped destinations, damaged and hostile input), plain text
// files, and the Cyrillic fixture's paragraphs with their formats.
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

#include "platform/report/qr_rtf_reader.h"
#include "tests/platform/report/rtf_fixture.h"

namespace tabulon::report {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The table cases go through ReadRichText, which takes both RTF and plain text, while the later
// tests call ReadRtf directly. In an expected text a newline therefore stands for a paragraph
// boundary and U+2028 for a break inside a paragraph, so the table can tell \par from \line.
QString Read(const QByteArray& bytes) {
  QTextDocument document;
  ReadRichText(bytes, document);
  // The raw text keeps line separators and no-break spaces.
  return document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The input must hold no zero byte: a QByteArray made from a literal stops at the first one.
struct TextCase {
  const char* name;
  QByteArray input;
  QString expected;
};

TEST(RtfReader, TextOfDocuments) {
  const QString ls(QChar::LineSeparator);
  const std::vector<TextCase> cases = {
      {"groups", "{\\rtf1 Hello {\\b bold} world}", U("Hello bold world")},
      {"paragraphs", "{\\rtf1 one\\par two\\par\\pard three}", U("one\ntwo\nthree")},
      {"line and tab", "{\\rtf1 a\\line b\\tab c\td}", U("a") + ls + U("b\tc\td")},
      {"escaped symbols", "{\\rtf1 \\\\ \\{ \\}}", U("\\ { }")},
      {"source line ends are no text", "{\\rtf1 a\r\nb\rc}", U("abc")},
      {"escaped line end is a paragraph", "{\\rtf1 a\\\nb}", U("a\nb")},
      {"charset 204 is windows-1251", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cf\\'f0\\'e8}",
       U("При")},
      {"charset 0 is windows-1252",
       "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}"
       "\\f0 caf\\'e9 \\f1\\'e9}",
       U("café й")},
      {"no font: the document's code page", "{\\rtf1\\ansi\\ansicpg1253 \\'e1}", U("α")},
      {"no code page: windows-1251", "{\\rtf1\\ansi \\'c0}", U("А")},
      {"no font named: the default font's code page",
       "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 "
       "B;}}\\'cf\\f0\\'e9\\plain\\'f0}",
       U("Пéр")},
      {"font names with hex and alternatives",
       "{\\rtf1{\\fonttbl{\\f0\\fcharset204{\\*\\panose 02}\\'c0rial{\\*\\falt X};}}\\f0 \\'c0}", U("А")},
      {"unicode with one fallback", "{\\rtf1 \\u1025?\\u8364\\'80x}", U("Ё€x")},
      {"uc2 skips two", "{\\rtf1\\uc2\\u1046??z}", U("Жz")},
      {"uc0 skips none", "{\\rtf1\\uc0\\u1046?}", U("Ж?")},
      {"uc is per group", "{\\rtf1{\\uc3\\u1046abc}\\u1046?d}", U("ЖЖd")},
      {"a control word is one skipped character", "{\\rtf1\\u1046\\tab x}", U("Жx")},
      {"a group ends the skip", "{\\rtf1{\\uc4\\u1046}x}", U("Жx")},
      {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", U("😀")},
      {"out of range unicode is dropped", "{\\rtf1 a\\u99999999999?b\\u-40000?c}", U("abc")},
      {"no control characters or frame marks", "{\\rtf1 a\\u64976?b\\'01\\u0?c\\u65535?}", U("abc")},
      {"a paragraph separator breaks the line", "{\\rtf1 a\\u8233?b}", U("a") + ls + U("b")},
      {"optional destinations skipped", "{\\rtf1 a{\\*\\generator Word;}{\\*\\foo {\\b x}y}b}", U("ab")},
      {"known destinations skipped", "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\pict 0102}x}", U("x")},
      {"unknown words ignored", "{\\rtf1\\foo123 bar\\baz-5 q}", U("barq")},
      {"bad hex", "{\\rtf1 a\\'zzb\\'4}", U("azzb")},
      {"binary data skipped", "{\\rtf1 a\\bin3 x{}b}", U("ab")},
      {"binary data is one skipped character", "{\\rtf1\\u1046\\bin2 xyz}", U("Жz")},
      {"unbalanced braces", "{\\rtf1 a}}}b{", U("ab")},
      {"special characters", "{\\rtf1 a\\~b\\emdash c\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
       U("a\u00a0b—c–•‘’“”")},
      {"huge numbers saturate", "{\\rtf1\\fs999999999999999999999 a{\\uc99999999999\\u65\\'41\\'42 b}c}", U("aAc")},
      {"empty", "{\\rtf1}", U("")},
      {"truncated", "{\\rtf1 ab\\", U("ab")},
      {"plain lines", "line1\r\nline2\rline3\n", U("line1\nline2\nline3\n")},
      {"plain windows-1251", "\xcf\xf0\xe8", U("При")},
      {"plain UTF-8 with a mark", "\xef\xbb\xbf\xd0\x81\x7b\\rtf", U("Ё{\\rtf")},
      {"text before the header is plain", " {\\rtf1 x}", U(" {\\rtf1 x}")},
  };
  for (const TextCase& c : cases) {
    // EXPECT rather than ASSERT, so one failing case does not hide those after it; the name tells
    // which row failed.
    EXPECT_EQ(Read(c.input), c.expected) << c.name;
  }
}

// Each opening brace makes the reader keep one more state to return to. A reader that called
// itself for each group would need 100000 nested calls here and could exhaust the stack.
TEST(RtfReader, DeepNestingReadsWithoutStackGrowth) {
  constexpr int kDepth = 100000;
  QByteArray rtf = "{\\rtf1\\b ";
  rtf += QByteArray(kDepth, '{');
  // Bold goes off in the innermost group only, so "y", read after all of those groups have closed,
  // must be bold again.
  rtf += "\\b0 x";
  rtf += QByteArray(kDepth, '}');
  rtf += "y}";
  QTextDocument document;
  ReadRtf(rtf, document);
  EXPECT_EQ(document.toPlainText(), U("xy"));
  // Leaving the deep groups restores the state of the outer one.
  const std::vector<TFormattedParagraph> paragraphs = Paragraphs(document);
  ASSERT_EQ(paragraphs.size(), 1U);
  // Runs of equal format are merged, so a bold state leaking out of the deep groups would give one
  // run "xy" and fail here already.
  ASSERT_EQ(paragraphs[0].runs.size(), 2U);
  EXPECT_FALSE(paragraphs[0].runs[0].bold);
  EXPECT_TRUE(paragraphs[0].runs[1].bold);
}

// The name of \f1 is given in bytes of its own charset 204, although the document declares 1252:
// D8 F0 E8 F4 F2 must come out as "Шрифт". "x" names no font and takes \deff1, "y" takes \f0, and
// \plain brings "z" back to \f1.
TEST(RtfReader, DefaultFontAndFontNamesInTheirCodePage) {
  QTextDocument document;
  ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}"
      "{\\f1\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2;}}x\\f0 y\\plain z}",
      document);
  const std::vector<TFormattedParagraph> paragraphs = Paragraphs(document);
  ASSERT_EQ(paragraphs.size(), 1U);
  const std::vector<TFormattedRun>& runs = paragraphs[0].runs;
  // The first and last runs share a format but are not neighbours, so they stay apart.
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_EQ(runs[0].text, U("x"));
  EXPECT_EQ(runs[0].family, U("Шрифт"));
  EXPECT_EQ(runs[1].text, U("y"));
  EXPECT_EQ(runs[1].family, U("Arial"));
  EXPECT_EQ(runs[2].text, U("z"));
  EXPECT_EQ(runs[2].family, U("Шрифт"));
}

TEST(RtfReader, SizesAreClampedToDrawableOnes) {
  struct SizeCase {
    const char* input;
    double points;
  };
  // \fs counts half points, so 17 gives 8.5. Zero and negative sizes rise to 1 point, huge ones
  // stop at kRtfMaxPointSize, and a document without \fs gets 12.
  const SizeCase cases[] = {
      {"{\\rtf1\\fs999999999 x}", kRtfMaxPointSize},
      {"{\\rtf1\\fs0 x}", 1.0},
      {"{\\rtf1\\fs-20 x}", 1.0},
      {"{\\rtf1\\fs17 x}", 8.5},
      {"{\\rtf1 x}", 12.0},
  };
  for (const SizeCase& c : cases) {
    QTextDocument document;
    ReadRtf(c.input, document);
    const std::vector<TFormattedParagraph> paragraphs = Paragraphs(document);
    ASSERT_EQ(paragraphs.size(), 1U) << c.input;
    // Checked before the indexing below, which would be undefined on an empty vector.
    ASSERT_EQ(paragraphs[0].runs.size(), 1U) << c.input;
    EXPECT_EQ(paragraphs[0].runs[0].points, c.points) << c.input;
  }
}

TEST(RtfReader, CyrillicFixtureTextAndFormats) {
  QTextDocument document;
  ReadRtf(CyrillicFixture(), document);
  EXPECT_EQ(document.toPlainText(), U("Заголовок\nОбычный курсив подчёркнутый зачёркнутый\nСиний ЁЖ€\n"));

  const std::vector<TFormattedParagraph> p = Paragraphs(document);
  // The fixture has three paragraphs, but its last \par opens a fourth, empty one; the newline at
  // the end of the plain text above comes from the same \par.
  ASSERT_EQ(p.size(), 4U);
  EXPECT_EQ(p[0].alignment, Qt::AlignHCenter);
  EXPECT_EQ(p[1].alignment, Qt::AlignLeft);
  EXPECT_EQ(p[2].alignment, Qt::AlignRight);

  ASSERT_EQ(p[0].runs.size(), 1U);
  const TFormattedRun& title = p[0].runs[0];
  EXPECT_EQ(title.text, U("Заголовок"));
  EXPECT_EQ(title.family, U("DejaVu Sans"));
  EXPECT_EQ(title.points, 20.0);
  EXPECT_TRUE(title.bold);
  // The colour table begins with an empty entry, number 0, so \cf1 is red and \cf2 blue.
  EXPECT_EQ(title.color, QColor(255, 0, 0));

  struct Expected {
    const char* text;
    bool italic;
    bool underline;
    bool strike;
  };
  // The blanks between the styled words stand outside the braces, so each is a run of its own with
  // no style.
  const Expected second[] = {{"Обычный ", false, false, false}, {"курсив", true, false, false},
                             {" ", false, false, false},        {"подчёркнутый", false, true, false},
                             {" ", false, false, false},        {"зачёркнутый", false, false, true}};
  ASSERT_EQ(p[1].runs.size(), std::size(second));
  for (size_t i = 0; i < std::size(second); ++i) {
    const TFormattedRun& run = p[1].runs[i];
    EXPECT_EQ(run.text, U(second[i].text)) << i;
    EXPECT_EQ(run.points, 12.0) << i;
    EXPECT_FALSE(run.bold) << i;
    EXPECT_EQ(run.italic, second[i].italic) << i;
    EXPECT_EQ(run.underline, second[i].underline) << i;
    EXPECT_EQ(run.strike, second[i].strike) << i;
    // \cf0 picks the empty entry, which must leave the colour unset rather than set it to black.
    EXPECT_FALSE(run.color.isValid()) << i;
  }

  ASSERT_EQ(p[2].runs.size(), 1U);
  EXPECT_EQ(p[2].runs[0].text, U("Синий ЁЖ€"));
  EXPECT_EQ(p[2].runs[0].family, U("DejaVu Serif"));
  EXPECT_EQ(p[2].runs[0].points, 16.0);
  EXPECT_EQ(p[2].runs[0].color, QColor(0, 0, 255));
}

}  // namespace
}  // namespace tabulon::report
