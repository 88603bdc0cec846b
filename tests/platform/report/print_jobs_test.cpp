// Printers and jobs: the printer list from TABULON_PRINTERS, jobs written as
// PDF files to TABULON_PRINT_TO_PDF with their log lines, copies and
// collation seen in the PDF text order, and WritePdf's paper sizes read
// back by pdfinfo, with hostile sizes kept in bounds. The PDFs are read by
// poppler's pdftotext and pdfinfo.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/report/pdf_reading.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report {
namespace {

using testing::EnvGuard;
using testing::PdfPageSizes;
using testing::PdfText;
using testing::PdfTitle;

// Checks printing from end to end by reading back what was written. Pages carry marker words, so
// the order of the words in a PDF shows which pages were printed, how often and in what order.
// PrintPages turns a job into a numbered PDF and a log line in the folder named by the
// environment, with the printer looked up in the shared list, while JobOf builds such a job from a
// printer object's settings. WritePdf is also driven directly for paper sizes and failures. The
// environment has to be set before the printer list is refreshed, as the list keeps the names it
// has read.
TQRPage PageSaying(const QString& text, QSizeF size = QSizeF(MMToPixels(210), MMToPixels(297))) {
  TQRPage page(size);
  TQRTextRun run;
  run.Rect = QRectF(40, 40, 400, 30);
  run.Text = text;
  run.Font = QFont(QStringLiteral("DejaVu Sans"), 12);
  page.Add(run);
  return page;
}

// The words "PAGE-..." of a PDF's text in reading order.
QStringList PageWords(const QString& path) {
  // Built once and shared by later calls. It takes capitals alone after the dash, so other text on
  // a page cannot slip into the list.
  static const QRegularExpression kWord(QStringLiteral("PAGE-[A-Z]+"));
  QStringList words;
  for (auto it = kWord.globalMatch(PdfText(path)); it.hasNext();) words << it.next().captured(0);
  return words;
}

// Millimetres to PDF points, 72 to the inch: A4, 210 x 297 mm, becomes 595.3 x 841.9.
QSizeF Points(QSizeF mm) { return mm * (72.0 / 25.4); }

// One point, about 0.35 mm, takes up the rounding on the way through pixels and the PDF.
void ExpectNear(QSizeF got, QSizeF want) {
  EXPECT_NEAR(got.width(), want.width(), 1.0);
  EXPECT_NEAR(got.height(), want.height(), 1.0);
}

TEST(PrintersTest, FakePrintersComeFromTheEnvironment) {
  EnvGuard printers("TABULON_PRINTERS", QStringLiteral("Alpha;Beta;;Гамма"));
  TQRPrinters list;
  // The empty name between the two semicolons is dropped and takes no index, so the third name
  // stands at 2.
  EXPECT_EQ(list.Printers(), (QStringList{"Alpha", "Beta", "Гамма"}));
  EXPECT_EQ(list.DefaultPrinter(), QStringLiteral("Alpha"));
  struct Case {
    int index;
    QString name;
  };
  // -1 stands for the default printer, here the first one. Other indexes outside the list give an
  // empty name and not the default.
  for (const Case& c : {Case{-1, "Alpha"}, Case{0, "Alpha"}, Case{2, "Гамма"}, Case{3, ""}, Case{-2, ""}}) {
    EXPECT_EQ(list.PrinterName(c.index), c.name) << c.index;
  }
  EXPECT_EQ(list.IndexOf(QStringLiteral("Beta")), 1);
  // Names are compared with their case.
  EXPECT_EQ(list.IndexOf(QStringLiteral("beta")), -1);

  // The list is read once and again on Refresh.
  EnvGuard other("TABULON_PRINTERS", QStringLiteral("Delta"));
  EXPECT_EQ(list.Count(), 3);
  list.Refresh();
  EXPECT_EQ(list.Printers(), QStringList{"Delta"});
  EXPECT_EQ(list.PrinterName(-1), QStringLiteral("Delta"));
}

// Gives each test a three-page printer object, two printer names and a folder of its own for PDFs
// and the log. The environment guards are fields, so they are in force before SetUp refreshes the
// shared printer list.
class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QRPrinters().Refresh();
    pages_.SetTitle(QStringLiteral("Счёт 7"));
    pages_.BeginDoc();
    for (const char* word : {"PAGE-ONE", "PAGE-TWO", "PAGE-THREE"}) pages_.AddPage(PageSaying(QString::fromUtf8(word)));
    pages_.EndDoc();
  }

  QString Folder() const { return dir_.filePath(QStringLiteral("out")); }
  // Reads the log afresh at each call. A log that cannot be opened, as before the first job, gives
  // an empty list, so tests can compare its size without a special case.
  QStringList LogLines() const {
    QFile log(Folder() + QStringLiteral("/jobs.log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // Must stay above folder_: fields are built in the order they are declared, and folder_ takes
  // its path from this one.
  QTemporaryDir dir_;
  EnvGuard printers_{"TABULON_PRINTERS", QStringLiteral("Office;Кухня")};
  EnvGuard folder_{"TABULON_PRINT_TO_PDF", dir_.filePath(QStringLiteral("out"))};
  TQRPrinter pages_;
};

TEST_F(PrintJobTest, CopiesAndCollationShowInTheFileAndTheLog) {
  struct Case {
    int copies;
    bool collate;
    int first;
    int last;
    QStringList words;
    QString log;
  };
  const QString p1 = QStringLiteral("PAGE-ONE"), p2 = QStringLiteral("PAGE-TWO"), p3 = QStringLiteral("PAGE-THREE");
  // A range of 0 to 0 means all pages, and a last page of 9 is cut to 3. Copies below 1 print
  // once. The logged page count is the range times the copies: 3 pages in 2 copies make 6.
  // Collated, the copies run 1 2 3 1 2 3; otherwise 1 1 2 2 3 3.
  const Case cases[] = {
      {2,
       true,
       0,
       0,
       {p1, p2, p3, p1, p2, p3},
       "printer=Кухня\ttitle=Счёт 7\tcopies=2\tcollate=1\tduplex=2\tbin=Manual\tpaper=A5 148x210\t"
       "orientation=landscape\trange=1-3\tpages=6\tfile=job-1.pdf"},
      {2,
       false,
       0,
       0,
       {p1, p1, p2, p2, p3, p3},
       "printer=Кухня\ttitle=Счёт 7\tcopies=2\tcollate=0\tduplex=2\tbin=Manual\tpaper=A5 148x210\t"
       "orientation=landscape\trange=1-3\tpages=6\tfile=job-2.pdf"},
      {1,
       false,
       2,
       9,
       {p2, p3},
       "printer=Кухня\ttitle=Счёт 7\tcopies=1\tcollate=0\tduplex=2\tbin=Manual\tpaper=A5 148x210\t"
       "orientation=landscape\trange=2-3\tpages=2\tfile=job-3.pdf"},
      {-5,
       true,
       3,
       3,
       {p3},
       "printer=Кухня\ttitle=Счёт 7\tcopies=1\tcollate=1\tduplex=2\tbin=Manual\tpaper=A5 148x210\t"
       "orientation=landscape\trange=3-3\tpages=1\tfile=job-4.pdf"},
  };
  // The cases share one folder and the job number grows with each, so their order is tied to the
  // file names in the expected log lines.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TQRPrintJob job;
    job.PrinterName = QStringLiteral("Кухня");
    job.Title = pages_.Title();
    job.Copies = c.copies;
    job.Collate = c.collate;
    job.Duplex = 2;
    job.Bin = TQRBin::Manual;
    job.PaperSize = TQRPaperSize::A5;
    job.PaperMM = QSizeF(148, 210);
    job.Orientation = TPrinterOrientation::poLandscape;
    job.FirstPage = c.first;
    job.LastPage = c.last;
    PrintPages(pages_, job);
    const QString file = Folder() + QStringLiteral("/job-%1.pdf").arg(i + 1);
    EXPECT_EQ(PageWords(file), c.words) << i;
    EXPECT_EQ(PdfTitle(file), QStringLiteral("Счёт 7"));
    // Stops on a wrong count, since back() on an empty list is undefined.
    ASSERT_EQ(LogLines().size(), qsizetype(i + 1));
    EXPECT_EQ(LogLines().back(), c.log);
  }
}

TEST_F(PrintJobTest, JobOfTakesThePrinterSettings) {
  // A reference, so the change of PrinterIndex further down reaches pages_ and the next JobOf.
  TQRPrinterSettings& s = pages_.PrinterSettings();
  s.PrinterIndex = 1;
  s.Copies = 3;
  s.Collate = true;
  s.Duplex = true;
  s.OutputBin = TQRBin::Lower;
  s.FirstPage = 2;
  pages_.SetPaperSize(TQRPaperSize::Letter);
  pages_.SetPaperMM(QSizeF(215.9, 279.4));
  const TQRPrintJob job = JobOf(pages_);
  EXPECT_EQ(job.PrinterName, QStringLiteral("Кухня"));
  EXPECT_EQ(job.Title, QStringLiteral("Счёт 7"));
  EXPECT_EQ(job.Copies, 3);
  EXPECT_TRUE(job.Collate);
  EXPECT_EQ(job.Duplex, 1);
  EXPECT_EQ(job.Bin, TQRBin::Lower);
  EXPECT_EQ(job.PaperSize, TQRPaperSize::Letter);
  EXPECT_EQ(job.FirstPage, 2);
  // Left at 0, which prints through to the last page, as the words at the end of this test show.
  EXPECT_EQ(job.LastPage, 0);
  s.PrinterIndex = 7;  // gone from the list: the default printer
  EXPECT_EQ(JobOf(pages_).PrinterName, QString());

  // The default printer prints an unnamed job.
  PrintPages(pages_, JobOf(pages_));
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(LogLines()[0].startsWith(QStringLiteral("printer=Office\t"))) << LogLines()[0].toStdString();
  EXPECT_TRUE(LogLines()[0].contains(QStringLiteral("\tbin=Lower\tpaper=Letter 215.9x279.4\t")));
  // Three collated copies from page 2 on: the pair of pages 2 and 3 comes three times, six pages
  // in all.
  EXPECT_EQ(PageWords(Folder() + QStringLiteral("/job-1.pdf")),
            (QStringList{"PAGE-TWO", "PAGE-THREE", "PAGE-TWO", "PAGE-THREE", "PAGE-TWO", "PAGE-THREE"}));
}

// The print dialog's duplex code (two-sided above 1) wins over the switch.
TEST_F(PrintJobTest, JobDuplexFollowsTheDialogsCode) {
  struct Case {
    bool duplex;
    int extended;
    int sides;
  };
  // At code 0 the switch decides: off gives 0, on gives 1. Code 1 gives 0 even with the switch on,
  // 2 gives 1 and 3 gives 2 with the switch off. With the switch on, the out-of-range code 9 gives
  // 1.
  const Case cases[] = {
      {false, 0, 0}, {true, 0, 1}, {true, 1, 0}, {false, 2, 1},
      {false, 3, 2}, {true, 3, 2}, {true, 9, 1}, {false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.duplex << " " << c.extended);
    pages_.PrinterSettings().Duplex = c.duplex;
    pages_.PrinterSettings().ExtendedDuplex = c.extended;
    EXPECT_EQ(JobOf(pages_).Duplex, c.sides);
  }
}

TEST_F(PrintJobTest, EmptyJobsUnknownPrintersAndExistingFiles) {
  // An empty range writes no file and logs no pages.
  TQRPrintJob empty;
  empty.FirstPage = 3;
  empty.LastPage = 2;
  // The log parts its fields with tabs and its jobs with line ends, so both are written as escapes
  // in a title. The backslash is doubled to keep it apart from those escapes.
  empty.Title = QStringLiteral("a\tb\\c\nd");
  PrintPages(pages_, empty);
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(LogLines()[0].contains(QStringLiteral("\ttitle=a\\tb\\\\c\\nd\t"))) << LogLines()[0].toStdString();
  EXPECT_TRUE(LogLines()[0].endsWith(QStringLiteral("\trange=3-2\tpages=0\tfile="))) << LogLines()[0].toStdString();
  EXPECT_EQ(QDir(Folder()).entryList({QStringLiteral("*.pdf")}), QStringList());

  // A file already there keeps its number; the next job takes the one after.
  QFile old(Folder() + QStringLiteral("/job-4.pdf"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("kept");
  old.close();
  // The number is one above the highest in the folder, not the first free one: with job-4 there
  // the job takes 5, though 1 to 3 are free.
  PrintPages(pages_, TQRPrintJob{});
  EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/job-5.pdf")));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("kept"));
  old.close();
  // Numbers past 32 bits count too.
  QFile big(Folder() + QStringLiteral("/job-9999999999.pdf"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write("kept");
  big.close();
  PrintPages(pages_, TQRPrintJob{});
  EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/job-10000000000.pdf")));
  ASSERT_TRUE(big.open(QIODevice::ReadOnly));
  EXPECT_EQ(big.readAll(), QByteArray("kept"));

  TQRPrintJob unknown;
  unknown.PrinterName = QStringLiteral("Garage");
  try {
    PrintPages(pages_, unknown);
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Garage\""))) << e.Message().toStdString();
  }
  // One line comes from the empty job and two from the jobs that wrote files.
  EXPECT_EQ(LogLines().size(), 3);  // the failed job logs nothing
}

TEST_F(PrintJobTest, WithoutAPdfFolderAFakePrinterIsNotAvailable) {
  // Takes over from folder_ for this test while the fixture's printer names stay in force. The
  // printers are thus listed but have nowhere to print, which must end in an error.
  EnvGuard no_folder("TABULON_PRINT_TO_PDF", QString());
  try {
    PrintPages(pages_, TQRPrintJob{});
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No printer is available"));
  }
}

TEST(WritePdfTest, EveryPaperSizeBothWays) {
  QTemporaryDir dir;
  TQRPrinter pages;
  std::vector<QSizeF> expected;
  for (int i = 0; i < kPaperSizeCount; ++i) {
    const auto size = static_cast<TQRPaperSize>(i);
    if (size == TQRPaperSize::Custom) continue;
    const QSizeF mm = PaperSizeMM(size);
    for (const bool landscape : {false, true}) {
      // Both ways come from the page's own size. The printer object's orientation is left alone,
      // so one PDF can hold upright and turned pages side by side.
      const QSizeF oriented = landscape ? mm.transposed() : mm;
      pages.AddPage(PageSaying(QStringLiteral("SIZE-%1-%2").arg(PaperSizeName(size)).arg(landscape ? "L" : "P"),
                               QSizeF(MMToPixels(oriented.width()), MMToPixels(oriented.height()))));
      expected.push_back(Points(oriented));
    }
  }
  const QString file = dir.filePath(QStringLiteral("sizes.pdf"));
  WritePdf(pages, file);
  const std::vector<QSizeF> sizes = PdfPageSizes(file);
  // The loop below reads both lists by the same index, so a different length must stop the test.
  ASSERT_EQ(sizes.size(), expected.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(sizes[i], expected[i]);
  }
  const QString text = PdfText(file);
  for (const char* word : {"SIZE-Letter-P", "SIZE-A4-L", "SIZE-Env9-L", "SIZE-ESheet-P"}) {
    EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word;
  }
}

TEST(WritePdfTest, HostileSizesStayInBounds) {
  struct Case {
    const char* what;
    QSizeF page_px;
    QSizeF printer_mm;
    TPrinterOrientation orientation;
    QSizeF want_mm;
  };
  const auto L = TPrinterOrientation::poLandscape;
  const auto P = TPrinterOrientation::poPortrait;
  // Comparisons with NaN are false, so a check for "zero or less" alone would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A usable page size comes first, then the printer's paper turned by its orientation, then A4.
  // One bad side spoils the whole size: -5 x 400 is not used for its height. Sides are held
  // between 1 and 10000 mm, so 10^9 mm gives 10000 and a speck gives 1.
  const Case cases[] = {
      {"empty page, printer's paper", QSizeF(0, 0), QSizeF(100, 150), P, QSizeF(100, 150)},
      {"empty page, printer's paper turned", QSizeF(0, 0), QSizeF(100, 150), L, QSizeF(150, 100)},
      {"negative page and printer", QSizeF(-5, 400), QSizeF(-1, -1), P, QSizeF(210, 297)},
      {"zero everywhere, landscape A4", QSizeF(0, 0), QSizeF(0, 0), L, QSizeF(297, 210)},
      {"not a number", QSizeF(nan, 10), QSizeF(nan, nan), P, QSizeF(210, 297)},
      {"10^9 mm", QSizeF(MMToPixels(1e9), MMToPixels(1e9)), QSizeF(210, 297), P, QSizeF(10000, 10000)},
      {"a speck", QSizeF(0.01, 0.01), QSizeF(210, 297), P, QSizeF(1, 1)},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQRPrinter pages;
    pages.SetPaperMM(c.printer_mm);
    pages.SetOrientation(c.orientation);
    pages.AddPage(PageSaying(QStringLiteral("HOSTILE"), c.page_px));
    // The same name in each round, so from the second case on WritePdf also has to replace an
    // existing file.
    const QString file = dir.filePath(QStringLiteral("hostile.pdf"));
    WritePdf(pages, file);
    const std::vector<QSizeF> sizes = PdfPageSizes(file);
    ASSERT_EQ(sizes.size(), 1u);
    ExpectNear(sizes[0], Points(c.want_mm));
  }
}

TEST(WritePdfTest, FailuresNameTheFileAndKeepTheOldOne) {
  QTemporaryDir dir;
  TQRPrinter pages;
  pages.AddPage(PageSaying(QStringLiteral("PAGE-ONE")));
  const QString file = dir.filePath(QStringLiteral("kept.pdf"));
  {
    // The file is closed when the block ends, which puts "old" on disk before WritePdf is called.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  struct Case {
    QString target;
    int first;
    int last;
  };
  // The first target lies in a folder that does not exist. The second asks for page 2 of a
  // one-page printer: an empty range is an error for WritePdf, while PrintPages logs such a job
  // with no pages.
  for (const Case& c : {Case{dir.filePath(QStringLiteral("no/such/folder/x.pdf")), 0, 0}, Case{file, 2, 0}}) {
    try {
      WritePdf(pages, c.target, c.first, c.last);
      ADD_FAILURE() << "no error for " << c.target.toStdString();
    } catch (const vcl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(c.target)) << e.Message().toStdString();
    }
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
  // The folder holds the old file and nothing else, so a failed write must leave no partial file
  // behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.pdf"});
}

}  // namespace
}  // namespace tabulon::report
