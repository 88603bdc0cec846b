// The RTF writer and export filter: seeded random pages of runs (text with
// Cyrillic, escapes, characters outside windows-1251 and surrogate pairs;
// sizes, styles, colours, alignments) written and read back by our reader
// give the same paragraphs; the filter's file of a small report read by
// unrtf holds the Cyrillic text; the library holds the filter once.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_rtf_reader.h"
#include "platform/report/qr_rtf_writer.h"
#include "tests/platform/report/report_layout_fixture.h"
#include "tests/platform/report/rtf_fixture.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::report {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Justify wins over Alignment. The random paragraphs set both independently, so a centred
// paragraph with Justify on must read back as justified.
Qt::Alignment QtAlignment(const TRtfParagraph& p) {
  if (p.Justify) return Qt::AlignJustify;
  switch (p.Alignment) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    case TAlignment::taLeftJustify: break;
  }
  return Qt::AlignLeft;
}

// Pieces of text runs are made of: letters of both alphabets, characters
// RTF escapes, a tab and a line break, characters outside windows-1251
// (one with a "?" after it, as a \uN fallback would be), and a surrogate pair.
const char* const kPieces[] = {"abc", " ",  "Привет", "ёЁ", "\\", "{", "}", "\t", "\u2028",
                               "€",   "é?", "中文",   "😀",  "№",  "—", "?", "0"};
// Only the names are compared, and QFont::family() returns the name asked for, so these fonts need
// not be installed.
const char* const kFamilies[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Mono"};

// All choices come from the generator passed in, so in one build the seed printed with a failure
// is enough to make the same pages again. pick(n) gives 0 to n - 1.
std::vector<TRtfPage> RandomPages(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<TRtfPage> pages(static_cast<size_t>(1 + pick(3)));
  for (TRtfPage& page : pages) {
    page.Paragraphs.resize(static_cast<size_t>(1 + pick(4)));
    for (TRtfParagraph& p : page.Paragraphs) {
      // The cast needs the three alignments to be numbered 0 to 2.
      p.Alignment = static_cast<TAlignment>(pick(3));
      p.Justify = pick(5) == 0;
      const int runs = pick(5);  // an empty paragraph now and then
      for (int r = 0; r < runs; ++r) {
        TRtfRun run;
        // The loop takes one to four pieces, so a run's text is not empty.
        for (int k = 1 + pick(4); k > 0; --k) run.Text += U(kPieces[pick(static_cast<int>(std::size(kPieces)))]);
        run.Font = QFont(U(kFamilies[pick(3)]));
        // Sizes run from 1 to 70.5 points in steps of a half, since (2 + 139) / 2.0 is 70.5. RTF
        // stores half points, so a finer step could not be read back exactly.
        run.Font.setPointSizeF((2 + pick(140)) / 2.0);
        run.Font.setBold(pick(2) == 1);
        run.Font.setItalic(pick(2) == 1);
        run.Font.setUnderline(pick(2) == 1);
        run.Font.setStrikeOut(pick(2) == 1);
        // About one run in four keeps an invalid colour, which must come back as no colour set.
        if (pick(4) != 0) run.Color = QColor(pick(256), pick(256), pick(256));
        p.Runs.push_back(run);
      }
    }
  }
  return pages;
}

// The expected paragraphs are built from the pages themselves and compared with what ReadRtf makes
// of the written bytes, so writer and reader must agree on every run.
TEST(RtfWriter, RandomPagesReadBackTheSame) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const std::vector<TRtfPage> pages = RandomPages(random);
    const QByteArray rtf = WriteRtf(pages);
    for (const char c : rtf) ASSERT_GT(static_cast<uint8_t>(c), 0) << "seed " << seed;
    // The cast matters where char is signed: a byte E9 would be -23 there and pass as less than
    // 0x80.
    for (const char c : rtf) ASSERT_LT(static_cast<uint8_t>(c), 0x80) << "seed " << seed;

    std::vector<TFormattedParagraph> expected;
    for (const TRtfPage& page : pages) {
      for (const TRtfParagraph& p : page.Paragraphs) {
        TFormattedParagraph e;
        e.alignment = QtAlignment(p);
        for (const TRtfRun& run : p.Runs) {
          // Neighbouring runs of equal format leave no boundary to read back, so the expected runs
          // are merged by the same helper that Paragraphs uses. The values are positional and must
          // follow the field order of TFormattedRun.
          AppendMerged(e.runs, TFormattedRun{run.Text, run.Font.family(), run.Font.pointSizeF(), run.Font.bold(),
                                             run.Font.italic(), run.Font.underline(), run.Font.strikeOut(), run.Color});
        }
        // Pages are flattened into one list, and a paragraph without runs is added too, so empty
        // paragraphs must survive the round trip.
        expected.push_back(e);
      }
    }
    QTextDocument document;
    ReadRtf(rtf, document);
    const std::vector<TFormattedParagraph> read = Paragraphs(document);
    // A closing \par after the last paragraph would fail here, because the reader opens a new
    // paragraph for it.
    ASSERT_EQ(read.size(), expected.size()) << "seed " << seed << "\n" << rtf.toStdString();
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].alignment, expected[i].alignment) << "seed " << seed << " paragraph " << i;
      ASSERT_EQ(read[i].runs.size(), expected[i].runs.size()) << "seed " << seed << " paragraph " << i;
      for (size_t k = 0; k < read[i].runs.size(); ++k) {
        const TFormattedRun& a = read[i].runs[k];
        const TFormattedRun& b = expected[i].runs[k];
        EXPECT_EQ(a.text, b.text) << "seed " << seed;
        EXPECT_TRUE(a.SameFormat(b)) << "seed " << seed << " paragraph " << i << " run " << k << ": "
                                     << a.family.toStdString() << " " << a.points << " / " << b.family.toStdString()
                                     << " " << b.points;
      }
    }
  }
}

TEST(RtfWriter, AnsiCharactersAsHexOthersAsUnicode) {
  TRtfRun run{U("Яa€é"), QFont(U("Arial")), QColor()};
  run.Font.setPointSize(10);
  // A hex escape takes exactly two digits, so in \'dfa the "a" is already the next letter. The
  // code of é is 233, written with "?" as its one fallback character.
  const QByteArray rtf = WriteRtf({TRtfPage{{TRtfParagraph{TAlignment::taLeftJustify, false, {run}}}}});
  // Я and € are in windows-1251 (DF and 88); é is not.
  EXPECT_TRUE(rtf.contains("\\'dfa\\'88\\u233?")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("\\fcharset204 Arial;")) << rtf.toStdString();
  // 10 points are 20 half points.
  EXPECT_TRUE(rtf.contains("\\fs20 ")) << rtf.toStdString();
}

// unrtf's plain-text output with characters above ASCII as "&#N;" (its
// stock text configuration drops them), decoded.
QString UnrtfText(const QString& rtf_path, const QString& config_folder) {
  QFile stock(QStringLiteral("/usr/share/unrtf/text.conf"));
  // Without the stock file the configuration consists of the lines added below.
  QByteArray config = stock.open(QIODevice::ReadOnly) ? stock.readAll() : QByteArray();
  config += "\nunisymbol_print\n\t&#%;\n";
  QFile own(QDir(config_folder).filePath(QStringLiteral("text.conf")));
  EXPECT_TRUE(own.open(QIODevice::WriteOnly));
  own.write(config);
  // Closing flushes the file, which must be complete on disk before unrtf starts and reads it.
  own.close();
  const auto result = testing::RunProgram(QStringLiteral("unrtf"),
                                          {QStringLiteral("-P"), config_folder, QStringLiteral("--text"), rtf_path});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  QString text = QString::fromUtf8(result.out);
  static const QRegularExpression entity(QStringLiteral("&#(\\d+);"));
  QString decoded;
  qsizetype last = 0;
  // Copies the text between entities and puts a character in place of each. For "a&#1071;b" the
  // match spans 1 to 8: "a" is copied, "Я" added, and last becomes 8.
  for (auto it = entity.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    decoded += text.mid(last, m.capturedStart() - last);
    const char32_t code = m.captured(1).toUInt();
    // fromUcs4 makes a surrogate pair of a code above FFFF, which a single QChar could not hold.
    decoded += QString::fromUcs4(&code, 1);
    last = m.capturedEnd();
  }
  // The tail after the last entity, or the whole text when there was none.
  decoded += text.mid(last);
  return decoded;
}

// Gives the test its own suite name while it uses the helpers and the report of ReportLayoutTest.
class RtfFilterTest : public ReportLayoutTest {};

TEST_F(RtfFilterTest, SmallReportReadByUnrtf) {
  // The filter must be in the library before Create can find it.
  AddRTFExportFilter();
  TQRCustomBand* title = AddBand(TQRBandType::rbTitle, 180);
  AddLabel(title, U("Итого по складу"), 0, 0);
  auto* rich = AddElement<TQRRichText>(title, 0, 20, 400, 150);
  rich->SetRichText(CyrillicFixture());
  TQRCustomBand* detail = AddBand(TQRBandType::rbDetail, 20);
  AddField(detail, QStringLiteral("NAME"));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(U("отчёт.rtf"));
  // The lower-case "rtf" must find the entry whose extension is "RTF".
  std::unique_ptr<TQRPagesFilter> filter = QRExportFilterLibrary().Create(QStringLiteral("rtf"), path);
  ASSERT_NE(filter, nullptr);
  ExportReport(*report_, *filter);

  const QString text = UnrtfText(path, dir.path());
  // "Apple" and "Coconut" are not set in this test: they are printed by the detail band's NAME
  // field.
  for (const char* expected :
       {"Итого по складу", "Заголовок", "Обычный курсив подчёркнутый зачёркнутый", "Синий ЁЖ€", "Apple", "Coconut"}) {
    EXPECT_TRUE(text.contains(U(expected))) << expected << "\n" << text.toStdString();
  }

  // Our reader finds the title's format again.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QTextDocument document;
  ReadRtf(file.readAll(), document);
  bool red_bold_title = false;
  for (const TFormattedParagraph& p : Paragraphs(document)) {
    for (const TFormattedRun& run : p.runs) {
      // The text must match in full, so the title has to come back as one run; if it is split or
      // missing, the flag stays false.
      if (run.text == U("Заголовок")) red_bold_title = run.bold && run.color == QColor(255, 0, 0) && run.points == 20;
    }
  }
  EXPECT_TRUE(red_bold_title);
}

// The library is shared by the tests of the program, so the filter may have been added before this
// one runs. The count must be one in any order of tests.
TEST(RtfFilterLibrary, AddedOnceWithItsDescription) {
  AddRTFExportFilter();
  AddRTFExportFilter();
  TQRExportFilterComponent component(nullptr, QStringLiteral("TQRRTFFilter"), QStringLiteral("RTF"));
  TQRExportFilterLibrary& library = QRExportFilterLibrary();
  int count = 0;
  // Walks all entries because IndexOf gives a single index and would not show a duplicate.
  for (int i = 0; i < library.Count(); ++i) {
    if (library.Entry(i).Extension == QStringLiteral("RTF")) ++count;
  }
  EXPECT_EQ(count, 1);
  const int index = library.IndexOf(QStringLiteral("RTF"));
  ASSERT_GE(index, 0);
  EXPECT_EQ(library.Entry(index).Description, QStringLiteral("Rich Text Format"));
}

}  // namespace
}  // namespace tabulon::report
