// The PDF and page-picture export filters on a small page set (read back
// with pdftotext and Qt's image readers: page texts, picture sizes, a known
// black square per page, the names of later pages), failed exports leaving
// no file behind, and the order and look-up of the filter library.
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/report/pdf_reading.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report {
namespace {

// Portrait and landscape A4 in design pixels.
const QSizeF kPortrait(793.7, 1122.5);
const QSizeF kLandscape(1122.5, 793.7);
constexpr double kSquare = 40;  // side of each page's black square

// Where page `n`'s black square sits (a different place on each page).
QRectF SquareOf(int n) { return {100.0 * n, 60.0 * n, kSquare, kSquare}; }

// Three finished pages: text "Страница n из 3" and a black square each,
// page 2 landscape.
void FillPages(TQRPrinter& printer) {
  printer.SetTitle(QStringLiteral("Отчёт за март"));
  printer.BeginDoc();
  for (int n = 1; n <= 3; ++n) {
    TQRPage page(n == 2 ? kLandscape : kPortrait);
    TQRTextRun run;
    run.Rect = QRectF(40, 500, 500, 24);
    run.Text = QStringLiteral("Страница %1 из 3").arg(n);
    run.Font = QFont(QStringLiteral("DejaVu Sans"), 12);
    page.Add(run);
    page.Add(TQRShapeItem{TQRShapeKind::Rectangle, SquareOf(n),
                          TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 1},
                          TQRBrush{vcl::clBlack, TBrushStyle::bsSolid}, 0});
    printer.AddPage(page);
  }
  printer.EndDoc();
}

QStringList FilesIn(const QString& path) {
  return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void Export(const QString& extension, const QString& file_name, const TQRPrinter& pages) {
  const std::unique_ptr<TQRPagesFilter> filter = QRExportFilterLibrary().Create(extension, file_name);
  ASSERT_NE(filter, nullptr) << extension.toStdString();
  filter->Export(pages);
}

TEST(PageFilters, LibraryListsTheBuiltInFiltersInOrder) {
  const TQRExportFilterLibrary& library = QRExportFilterLibrary();
  QStringList extensions;
  for (int i = 0; i < library.Count(); ++i) extensions << library.Entry(i).Extension;
  const QStringList built_in = {"CSV", "TXT", "XLS", "WMF", "HTM", "PDF", "BMP", "PNG", "JPG", "TIF"};
  ASSERT_GE(extensions.size(), built_in.size());
  EXPECT_EQ(extensions.mid(0, built_in.size()), built_in);

  struct Case {
    const char* extension;
    int index;
  };
  for (const Case& c : {Case{"htm", 4}, Case{"HTM", 4}, Case{"Pdf", 5}, Case{"jpg", 8}, Case{"JPEG", -1},
                        Case{"qrp", -1}, Case{"", -1}, Case{".htm", -1}}) {
    EXPECT_EQ(library.IndexOf(QString::fromLatin1(c.extension)), c.index) << c.extension;
  }
  EXPECT_EQ(library.Create(QStringLiteral("qrp"), QStringLiteral("x.qrp")), nullptr);
  const std::unique_ptr<TQRPagesFilter> pdf = library.Create(QStringLiteral("pdf"), QStringLiteral("x.pdf"));
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->FileName(), QStringLiteral("x.pdf"));
}

TEST(PageFilters, PdfHoldsEveryPageAndTheTitle) {
  TQRPrinter pages;
  FillPages(pages);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Отчёт.pdf"));
  Export(QStringLiteral("PDF"), path, pages);
  const QStringList texts = testing::PdfPageTexts(path);
  ASSERT_EQ(texts.size(), 3);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(texts[n - 1].contains(QStringLiteral("Страница %1 из 3").arg(n)));
  const std::vector<QSizeF> sizes = testing::PdfPageSizes(path);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_GT(sizes[1].width(), sizes[1].height());
  EXPECT_EQ(testing::PdfTitle(path), QStringLiteral("Отчёт за март"));
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Отчёт.pdf")});
}

// Pictures are 150 dots per inch (stored in the file): a design pixel is
// 150/96 picture pixels.
constexpr double kScale = 150.0 / 96.0;

QPoint PictureCentre(const QRectF& r) { return (r.center() * kScale).toPoint(); }

TEST(PageFilters, PicturesHoldOnePagePerFileNamedByPageNumber) {
  struct Case {
    const char* extension;
    const char* format;  // as Qt's reader names it
    const char* suffix;  // of the name given
  };
  const Case cases[] = {
      {"BMP", "bmp", "bmp"}, {"PNG", "png", "png"}, {"JPG", "jpeg", "jpg"}, {"TIF", "tiff", "tif"}, {"png", "png", ""},
  };
  TQRPrinter pages;
  FillPages(pages);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    QTemporaryDir dir;
    const QString dot = *c.suffix ? QStringLiteral(".") + QString::fromLatin1(c.suffix) : QString();
    Export(QString::fromLatin1(c.extension), dir.filePath(QStringLiteral("стр") + dot), pages);
    const QStringList names = {QStringLiteral("стр") + dot, QStringLiteral("стр_2") + dot,
                               QStringLiteral("стр_3") + dot};
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(FilesIn(dir.path()), sorted);
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      QImageReader reader(dir.filePath(names[n - 1]));
      EXPECT_EQ(reader.format(), QByteArray(c.format));
      const QImage image = reader.read();
      ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
      EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 150, 0.5);
      const QSizeF design = n == 2 ? kLandscape : kPortrait;
      EXPECT_EQ(image.size(), QSize(static_cast<int>(std::ceil(design.width() * kScale)),
                                    static_cast<int>(std::ceil(design.height() * kScale))));
      for (int m = 1; m <= 3; ++m) {
        const int grey = qGray(image.pixel(PictureCentre(SquareOf(m))));
        if (m == n) {
          EXPECT_LT(grey, 40) << "the square of page " << m;
        } else {
          EXPECT_GT(grey, 215) << "the place of page " << m << "'s square";
        }
      }
    }
  }
}

// A failed export leaves no file of its own, and files there before as
// they were.
TEST(PageFilters, AFailedExportLeavesNoFile) {
  TQRPrinter pages;
  FillPages(pages);
  TQRPrinter empty;
  empty.BeginDoc();
  empty.EndDoc();
  struct Case {
    const char* name;
    const char* extension;
    const char* target;   // in the folder
    const char* blocker;  // a folder made there first, or ""
    const TQRPrinter* pages;
  };
  const Case cases[] = {
      {"pdf in a missing folder", "PDF", "missing/x.pdf", "", &pages},
      {"png in a missing folder", "PNG", "missing/x.png", "", &pages},
      {"pdf of no pages", "PDF", "x.pdf", "", &empty},
      {"png of no pages", "PNG", "x.png", "", &empty},
      {"csv of no pages", "CSV", "x.csv", "", &empty},
      {"text of no pages", "TXT", "x.txt", "", &empty},
      {"workbook of no pages", "XLS", "x.xls", "", &empty},
      {"metafile of no pages", "WMF", "x.wmf", "", &empty},
      {"html of no pages", "HTM", "x.htm", "", &empty},
      {"third page's name is a folder", "PNG", "x.png", "x_3.png", &pages},
      {"first page's name is a folder", "BMP", "x.bmp", "x.bmp", &pages},
      {"first metafile's name is a folder", "WMF", "x.wmf", "x.wmf", &pages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    if (*c.blocker) {
      ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(c.blocker)));
    }
    const QString earlier = dir.filePath(QStringLiteral("x_2.png"));
    {
      QFile file(earlier);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("earlier");
    }
    const std::unique_ptr<TQRPagesFilter> filter =
        QRExportFilterLibrary().Create(QString::fromLatin1(c.extension), dir.filePath(QString::fromLatin1(c.target)));
    ASSERT_NE(filter, nullptr);
    EXPECT_THROW(filter->Export(*c.pages), vcl::Exception);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("x_2.png")});
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
  }
}

TEST(PageFilters, AFolderWithoutWriteRightsGetsNoFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TQRPrinter pages;
  FillPages(pages);
  for (const char* extension : {"PDF", "TIF"}) {
    SCOPED_TRACE(extension);
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const std::unique_ptr<TQRPagesFilter> filter =
        QRExportFilterLibrary().Create(QString::fromLatin1(extension), dir.filePath(QStringLiteral("x.out")));
    EXPECT_THROW(filter->Export(pages), vcl::Exception);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    ASSERT_TRUE(
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
}

}  // namespace
}  // namespace tabulon::report
