// The page writers' table and their drawings read back: slides counted in
// a tested zip, the XML spreadsheet through xmllint, GIF pictures through
// Qt's reader, SVG through Qt's renderer, PostScript through ghostscript
// and pdftotext, metafile records walked from header to end, golden label
// printer text; and failed writes that leave earlier files as they were.
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "tests/platform/reportfilters/page_writers_fixture.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::reportfilters {
namespace {

using testing::ExportPages;
using testing::FillDocument;
using testing::FolderNames;
using testing::RunProgram;

// Exports documents into fresh temporary folders and examines the files that come out.
// FillDocument supplies the same layout for every page, so the picture formats are sampled at
// shared points: (430, 180) is the middle of the red picture, (80, 170) lies in the yellow
// rectangle and (700, 1000) is bare paper. PageFiles names the files of formats that write one
// file a page, Near compares colours after lossy conversion, and WalkEmf parses metafiles without
// outside tools. The failure tests at the end check folder contents as well as the exception.
TEST(ReportFilterTable, ListsItsFormatsInOrderAndFindsThemInAnyCase) {
  EXPECT_EQ(ReportFilterExtensions(), (QStringList{"XLSX", "ODS", "ODT", "ODF", "DOCX", "PPTX", "XML", "DBF", "SVG",
                                                   "PS", "ZPL", "GIF", "EMF", "BIFF"}));
  for (const QString& extension : ReportFilterExtensions()) {
    EXPECT_NE(MakeReportFilter(extension.toLower(), QStringLiteral("x")), nullptr) << extension.toStdString();
  }
  // A name has to match as a whole: neither a beginning such as "X", nor a leading dot, nor the
  // related "XLS" finds a writer.
  for (const char* other : {"", "PDF", "XLS", "X", "DOC", ".ZPL"}) {
    EXPECT_EQ(MakeReportFilter(QString::fromLatin1(other), QStringLiteral("x")), nullptr) << other;
  }
}

TEST(PageWriters, PptxIsATestedZipWithASlideAndPictureAPage) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  const QString path = dir.filePath(QStringLiteral("slides.pptx"));
  ExportPages(printer, QStringLiteral("PPTX"), path);
  // With -t, unzip unpacks each entry in memory and checks its checksum, so a damaged archive
  // gives a nonzero exit code.
  const testing::TProgramResult tested = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
  EXPECT_EQ(tested.exit_code, 0) << tested.out.toStdString();
  const testing::TProgramResult listed = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
  const QString names = QString::fromUtf8(listed.out);
  // The listing has one name a line, and the multiline anchors match whole lines. An entry such as
  // a slide's relationships file, in another folder and with a longer ending, is therefore not
  // counted.
  EXPECT_EQ(names.count(QRegularExpression(QStringLiteral("^ppt/slides/slide\\d+\\.xml$"),
                                           QRegularExpression::MultilineOption)),
            3);
  EXPECT_EQ(names.count(
                QRegularExpression(QStringLiteral("^ppt/media/image\\d+\\.png$"), QRegularExpression::MultilineOption)),
            3);
  // The slide is as large as the first page (9525 EMU a design pixel).
  const testing::TProgramResult presentation =
      RunProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("ppt/presentation.xml")});
  // The 794 by 1123 page gives 794 * 9525 = 7562850 and 1123 * 9525 = 10696575.
  EXPECT_TRUE(presentation.out.contains("<p:sldSz cx=\"7562850\" cy=\"10696575\"/>")) << presentation.out.toStdString();
  // Page 2's picture shows the red picture of the page.
  const testing::TProgramResult picture =
      RunProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("ppt/media/image2.png")});
  const QImage image = QImage::fromData(picture.out, "PNG");
  // The size is asserted first, so the pixels below are read only from an image that was decoded
  // at the expected size.
  ASSERT_EQ(image.size(), QSize(794, 1123));
  EXPECT_EQ(image.pixelColor(430, 180), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(700, 1000), QColor(Qt::white));
}

TEST(PageWriters, XmlSpreadsheetIsWellFormed) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  const QString path = dir.filePath(QStringLiteral("sheet.xml"));
  ExportPages(printer, QStringLiteral("xml"), path);
  const testing::TProgramResult lint = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
  EXPECT_EQ(lint.exit_code, 0) << lint.err.toStdString();
  // The text is looked for in its escaped form inside a string cell, which well-formedness alone
  // would not prove.
  EXPECT_TRUE(testing::ReadAll(path).contains("<Data ss:Type=\"String\">O&apos;Brien &amp; &lt;Co&gt;</Data>"));
}

// Page 1 in the file named, page n beside it as "<stem>_<n>.<suffix>".
QStringList PageFiles(const QString& dir, const QString& stem, const QString& suffix) {
  // The names are fixed at three, to go with documents of three pages; the first page's file
  // carries no number.
  return {dir + "/" + stem + "." + suffix, dir + "/" + stem + "_2." + suffix, dir + "/" + stem + "_3." + suffix};
}

TEST(PageWriters, GifIsAPictureAPageAtDesignResolution) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  ExportPages(printer, QStringLiteral("GIF"), dir.filePath(QStringLiteral("page.gif")));
  // Exact listing of the folder: page 1 takes the name asked for, later pages get numbers, and
  // nothing else is left beside them.
  EXPECT_EQ(FolderNames(dir.path()), (QStringList{"page.gif", "page_2.gif", "page_3.gif"}));
  for (const QString& file : PageFiles(dir.path(), QStringLiteral("page"), QStringLiteral("gif"))) {
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("gif")) << file.toStdString();
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(794, 1123)) << file.toStdString() << reader.errorString().toStdString();
    EXPECT_EQ(image.pixelColor(430, 180), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(700, 1000), QColor(Qt::white));
    // The point lies inside the filled rectangle, which spans x 40 to 140 and y 150 to 200, so it
    // checks the brush and not the pen.
    EXPECT_EQ(image.pixelColor(80, 170), QColor(Qt::yellow));
  }
}

TEST(PageWriters, SvgIsADrawingAPageWithItsText) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  ExportPages(printer, QStringLiteral("SVG"), dir.filePath(QStringLiteral("page.svg")));
  const QStringList files = PageFiles(dir.path(), QStringLiteral("page"), QStringLiteral("svg"));
  EXPECT_EQ(FolderNames(dir.path()), (QStringList{"page.svg", "page_2.svg", "page_3.svg"}));
  for (int n = 1; n <= 3; ++n) {
    const QString& file = files[n - 1];
    QSvgRenderer renderer(file);
    ASSERT_TRUE(renderer.isValid()) << file.toStdString();
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 794, 1123));
    const QByteArray svg = testing::ReadAll(file);
    // Each file must hold its own page's heading, which catches pages written in the wrong order
    // or one page written three times.
    EXPECT_TRUE(svg.contains(QStringLiteral("Page %1").arg(n).toUtf8())) << n;
    // XML allows an apostrophe in text either as it is or as an entity, so both spellings are
    // accepted.
    EXPECT_TRUE(svg.contains("O&apos;Brien &amp; &lt;Co&gt;") || svg.contains("O'Brien &amp; &lt;Co&gt;")) << n;
    QImage drawn(794, 1123, QImage::Format_RGB32);
    // The image starts black so that the white found at (700, 1000) can only come from the drawing
    // painting its own paper.
    drawn.fill(Qt::black);
    {
      // The inner block ends the painter before the image's pixels are read.
      QPainter painter(&drawn);
      renderer.render(&painter);
    }
    EXPECT_EQ(drawn.pixelColor(430, 180), QColor(Qt::red)) << n;
    EXPECT_EQ(drawn.pixelColor(700, 1000), QColor(Qt::white)) << n;
  }
}

// Compares red, green and blue separately and allows each to differ by up to 8; alpha is ignored.
// (250, 4, 3) is near pure red, (246, 0, 0) is not, as its red is off by 9.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 && std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// Ghostscript reads the PostScript back into a PDF of as many pages of the
// first page's paper, each showing its drawing. (Its text cannot be
// compared: the PostScript keeps the PDF's subset fonts without their
// character map, so pdftotext sees glyph numbers.)
TEST(PageWriters, PostScriptConvertsBackToThePages) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  const QString ps = dir.filePath(QStringLiteral("pages.ps"));
  ExportPages(printer, QStringLiteral("PS"), ps);
  EXPECT_TRUE(testing::ReadAll(ps).startsWith("%!PS"));
  const QString pdf = dir.filePath(QStringLiteral("back.pdf"));
  // Converting back makes ghostscript interpret the whole file, so broken PostScript shows as a
  // nonzero exit code.
  const testing::TProgramResult converted = RunProgram(QStringLiteral("ps2pdf"), {ps, pdf});
  ASSERT_EQ(converted.exit_code, 0) << converted.err.toStdString();
  const testing::TProgramResult info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
  const QString described = QString::fromUtf8(info.out);
  EXPECT_TRUE(described.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.out.toStdString();
  // At 96 pixels an inch the page's 794 by 1123 pixels are 595.5 by 842.25 points, which appear
  // here as whole points.
  EXPECT_TRUE(described.contains(QStringLiteral("595 x 842 pts"))) << info.out.toStdString();
  const testing::TProgramResult text = RunProgram(QStringLiteral("pdftotext"), {pdf, "-"});
  // pdftotext ends every page with a form feed, so the count gives the pages even though the text
  // itself is not usable.
  EXPECT_EQ(text.out.count('\f'), 3);
  for (int n = 1; n <= 3; ++n) {
    const QString prefix = dir.filePath(QStringLiteral("page%1").arg(n));
    // Draws page n alone at 96 dots an inch, which brings the coordinates back to the design
    // pixels used by the samples below. With -singlefile the output is the prefix plus ".png",
    // without a page number.
    const testing::TProgramResult drawn =
        RunProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                                QString::number(n), QStringLiteral("-l"), QString::number(n),
                                                QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.err.toStdString();
    const QImage image(prefix + QStringLiteral(".png"));
    // 595 by 842 points at 96 dots an inch are about 793.3 by 1122.7 pixels, which fill an image
    // of 794 by 1123.
    ASSERT_EQ(image.size(), QSize(794, 1123)) << n;
    // Pictures go through ghostscript's lossy compression.
    EXPECT_TRUE(Near(image.pixel(430, 180), qRgb(255, 0, 0))) << n;
    EXPECT_TRUE(Near(image.pixel(80, 170), qRgb(255, 255, 0))) << n;
    EXPECT_TRUE(Near(image.pixel(700, 1000), qRgb(255, 255, 255))) << n;
    // Ink where the heading's text stands.
    int dark = 0;
    // The heading's run starts at (40, 20) and is 16 high. The scan covers that height and the
    // first 60 pixels of its width, and counts pixels darker than middle grey; more than 20 of
    // them means that glyphs were drawn.
    for (int y = 20; y < 36; ++y) {
      for (int x = 40; x < 100; ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 20) << n;
  }
}

// A longer document is converted in parts and joined: one document whose
// comments count and number every page in order, one prolog, one trailer,
// and ghostscript reads back every page.
TEST(PageWriters, PostScriptOfManyPagesIsOneDocument) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 11);
  const QString ps = dir.filePath(QStringLiteral("many.ps"));
  ExportPages(printer, QStringLiteral("PS"), ps);
  const QByteArray written = testing::ReadAll(ps);
  EXPECT_TRUE(written.startsWith("%!PS"));
  // The line breaks in the pattern make it match a whole comment line, so a count that belongs to
  // only one part of the document would not pass.
  EXPECT_TRUE(written.contains("\n%%Pages: 11\n"));
  // A part joined in with its own prolog or trailer would raise these counts above one.
  EXPECT_EQ(written.count("\n%%EndProlog\n"), 1);
  EXPECT_EQ(written.count("\n%%Trailer\n"), 1);
  EXPECT_TRUE(written.endsWith("%%EOF\n") || written.endsWith("%%EOF"));
  QStringList numbers;
  // A page comment holds a label and an ordinal, and both are captured. If the parts kept their
  // own numbering, the list would start again at 1/1 somewhere instead of running through to
  // 11/11.
  const QRegularExpression page_comment(QStringLiteral("^%%Page: (\\d+) (\\d+)$"), QRegularExpression::MultilineOption);
  // Latin-1 turns every byte into one character, so binary data between the comments cannot upset
  // the decoding.
  for (QRegularExpressionMatchIterator it = page_comment.globalMatch(QString::fromLatin1(written)); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    numbers << match.captured(1) + QLatin1Char('/') + match.captured(2);
  }
  EXPECT_EQ(numbers, (QStringList{"1/1", "2/2", "3/3", "4/4", "5/5", "6/6", "7/7", "8/8", "9/9", "10/10", "11/11"}));
  const QString pdf = dir.filePath(QStringLiteral("back.pdf"));
  const testing::TProgramResult converted = RunProgram(QStringLiteral("ps2pdf"), {ps, pdf});
  ASSERT_EQ(converted.exit_code, 0) << converted.err.toStdString();
  const testing::TProgramResult info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression(QStringLiteral("Pages:\\s+11\\n"))))
      << info.out.toStdString();
  // Only the last page is drawn: it comes from the end of the joined document, so resources lost
  // in joining would show there.
  const QString prefix = dir.filePath(QStringLiteral("last"));
  const testing::TProgramResult drawn =
      RunProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                              QStringLiteral("11"), QStringLiteral("-l"), QStringLiteral("11"),
                                              QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err.toStdString();
  const QImage image(prefix + QStringLiteral(".png"));
  ASSERT_EQ(image.size(), QSize(794, 1123));
  EXPECT_TRUE(Near(image.pixel(430, 180), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(image.pixel(80, 170), qRgb(255, 255, 0)));
}

// ---- EMF: the record chain.

struct EmfWalk {
  // True only when the walk reached the end record exactly at the end of the data and the header's
  // counts agree.
  bool chain_ok = false;
  // The reason the chain was rejected, empty when chain_ok is true.
  QString problem;
  int records = 0;
  QStringList texts;  // of EMR_EXTTEXTOUTW records
};

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmrEof = 14;
constexpr quint32 kEmrExtTextOutW = 84;

// Reads a little-endian value at a byte offset, whatever the host's byte order. It does not check
// the range: the caller must know that four bytes are there.
quint32 U32(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

// Follows the records from the start of the data by their own sizes, collecting texts on the way.
// A malformed record or a missing header ends the walk at once with the reason; the texts found up
// to then are still returned.
EmfWalk WalkEmf(const QByteArray& bytes) {
  EmfWalk walk;
  qsizetype at = 0;
  quint32 type = 0;
  // A record begins with its type and its size, four bytes each, so fewer than eight remaining
  // bytes cannot hold another one.
  while (at + 8 <= bytes.size()) {
    type = U32(bytes, at);
    const quint32 size = U32(bytes, at + 4);
    // The size includes these eight bytes, so a smaller one is invalid, and a size of 0 would keep
    // the walk on the same record for good. Records are multiples of four bytes long. The sum is
    // taken in 64 bits so that a huge size cannot wrap round and pass.
    if (size < 8 || size % 4 != 0 || static_cast<quint64>(at) + size > static_cast<quint64>(bytes.size())) {
      walk.problem = QStringLiteral("bad size %1 at %2").arg(size).arg(at);
      return walk;
    }
    if (walk.records == 0) {
      // The first record starts at 0, so the fixed offsets are also offsets into the file.
      // Requiring 88 bytes covers the signature at 40, the file size at 48 and the record count at
      // 52.
      if (type != kEmrHeader || size < 88 || U32(bytes, 40) != 0x464D4520) {
        walk.problem = QStringLiteral("no header");
        return walk;
      }
      // A wrong file size is noted but does not stop the walk, so the texts are still gathered for
      // the test's other checks.
      if (U32(bytes, 48) != static_cast<quint32>(bytes.size())) walk.problem = QStringLiteral("header size");
    }
    // The fixed part of a text record takes 76 bytes, which include the character count and the
    // string's offset read below.
    if (type == kEmrExtTextOutW && size >= 76) {
      const quint32 chars = U32(bytes, at + 44);
      // The offset counts from the start of the record, not of the file, and the string takes two
      // bytes a character.
      const quint32 offset = U32(bytes, at + 48);
      if (offset + chars * 2 <= size) {
        walk.texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + at + offset),
                                         static_cast<qsizetype>(chars));
      }
    }
    ++walk.records;
    at += size;
    // The end record closes the walk even if data follows; at then falls short of the size and the
    // chain is rejected below.
    if (type == kEmrEof) break;
  }
  // The header's record count includes the header and the end record, as walk.records does. The
  // order of the tests matters: for empty input type is still 0, so the comparison stops before
  // offset 52 is read.
  walk.chain_ok = walk.problem.isEmpty() && type == kEmrEof && at == bytes.size() &&
                  U32(bytes, 52) == static_cast<quint32>(walk.records);
  // Covers the cases without a reason of their own, such as empty data, a missing end record or a
  // wrong record count.
  if (!walk.chain_ok && walk.problem.isEmpty()) walk.problem = QStringLiteral("chain ends badly");
  return walk;
}

TEST(PageWriters, EmfRecordsRunFromHeaderToEndWithThePagesTexts) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  ExportPages(printer, QStringLiteral("EMF"), dir.filePath(QStringLiteral("page.emf")));
  const QStringList files = PageFiles(dir.path(), QStringLiteral("page"), QStringLiteral("emf"));
  EXPECT_EQ(FolderNames(dir.path()), (QStringList{"page.emf", "page_2.emf", "page_3.emf"}));
  for (int n = 1; n <= 3; ++n) {
    const EmfWalk walk = WalkEmf(testing::ReadAll(files[n - 1]));
    EXPECT_TRUE(walk.chain_ok) << walk.problem.toStdString();
    // The heading is the first item added to a page, so it has to be the first text in the file.
    EXPECT_EQ(walk.texts.value(0), QStringLiteral("Page %1").arg(n));
    EXPECT_TRUE(walk.texts.contains(QStringLiteral("O'Brien & <Co>")));
    EXPECT_TRUE(walk.texts.contains(QString::fromUtf8("Москва")));
    // The amount in the third row differs by page, 302 on page 3 for instance, so it ties the data
    // rows to their own page.
    EXPECT_TRUE(walk.texts.contains(QString::number(n * 100 + 2)));
  }
}

// ---- ZPL

TEST(PageWriters, ZplOfASmallPageIsGolden) {
  QTemporaryDir dir;
  report::TQRPrinter printer;
  printer.BeginDoc();
  report::TQRPage page(QSizeF(96, 48));
  // The text holds the two characters that begin ZPL commands and the underscore that marks an
  // escape; all three have to come out as hex codes.
  page.Add(testing::PageRun(10, 5, 60, QStringLiteral("A^B~C_D")));
  page.Add(report::TQRLineItem{QPointF(0, 40), QPointF(96, 40), report::TQRPen{}});
  page.Add(report::TQRLineItem{QPointF(0, 0), QPointF(10, 20), report::TQRPen{}});
  // A clear brush leaves only the outline, which becomes a box with a border 2 dots thick.
  page.Add(report::TQRShapeItem{report::TQRShapeKind::Rectangle, QRectF(50, 10, 20, 10), report::TQRPen{},
                                report::TQRBrush{vcl::clWhite, report::TBrushStyle::bsClear}, 0});
  // With a clear pen and a solid brush, only the fill is drawn: the expected box has a border of
  // 21 dots, as thick as the box is wide.
  page.Add(report::TQRShapeItem{report::TQRShapeKind::Rectangle, QRectF(0, 0, 10, 10),
                                report::TQRPen{vcl::clBlack, report::TPenStyle::psClear, report::TPenMode::pmCopy, 1},
                                report::TQRBrush{vcl::clBlack, report::TBrushStyle::bsSolid}, 0});
  page.Add(report::TQRShapeItem{report::TQRShapeKind::Ellipse, QRectF(20, 20, 10, 5), report::TQRPen{},
                                report::TQRBrush{vcl::clWhite, report::TBrushStyle::bsClear}, 0});
  // Eight by two pixels, with the first row all black and the left half of the second: one byte a
  // row, FF and then F0 in the expected output.
  QImage picture(8, 2, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int x = 0; x < 8; ++x) picture.setPixel(x, 0, qRgb(0, 0, 0));
  for (int x = 0; x < 4; ++x) picture.setPixel(x, 1, qRgb(0, 0, 0));
  // The rectangle is sized so that a picture pixel is one printer dot: 8 * 96 / 203.2 design
  // pixels scale back to 8 dots.
  page.Add(report::TQRImageItem{QRectF(80, 20, 8 * 96 / 203.2, 2 * 96 / 203.2), picture});
  printer.AddPage(page);
  // A page without items must still come out as a label of its own with its size.
  printer.AddPage(report::TQRPage(QSizeF(96, 48)));
  printer.EndDoc();
  const QString path = dir.filePath(QStringLiteral("label.zpl"));
  ExportPages(printer, QStringLiteral("ZPL"), path);
  // Design pixels become dots by 203.2 / 96, about 2.117, rounded: the width 96 gives 203, the
  // height 48 gives 102, the line at y 40 lands on 85 and the picture at x 80 on 169. The 10 point
  // font is 10 / 72 * 203.2, so 28 dots. Commands follow the order in which the items were added.
  EXPECT_EQ(QString::fromUtf8(testing::ReadAll(path)), QStringLiteral("^XA\n^CI28\n^PW203\n^LL102\n"
                                                                      "^FO21,11^A0N,28,28^FH^FDA_5EB_7EC_5FD^FS\n"
                                                                      "^FO0,85^GB203,2,2,B^FS\n"
                                                                      "^FO0,0^GD21,42,2,B,L^FS\n"
                                                                      "^FO106,21^GB42,21,2,B^FS\n"
                                                                      "^FO0,0^GB21,21,21,B^FS\n"
                                                                      "^FO42,42^GE21,11,2,B^FS\n"
                                                                      "^FO169,42^GFA,2,2,1,FFF0^FS\n"
                                                                      "^XZ\n"
                                                                      "^XA\n^CI28\n^PW203\n^LL102\n^XZ\n"));
}

// ---- Failures

TEST(PageWriters, NoPagesIsAnErrorAndWritesNothing) {
  // The printer is never filled, so every writer gets a document with no pages at all.
  for (const QString& extension : ReportFilterExtensions()) {
    QTemporaryDir dir;
    report::TQRPrinter printer;
    const QString path = dir.filePath(QStringLiteral("empty.") + extension.toLower());
    EXPECT_THROW(ExportPages(printer, extension, path), vcl::Exception) << extension.toStdString();
    // The folder must be empty, hidden entries included, so not even a started file may remain.
    EXPECT_TRUE(FolderNames(dir.path()).isEmpty()) << extension.toStdString();
  }
}

TEST(PageWriters, ATargetInAMissingFolderFailsAndLeavesNothing) {
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  for (const QString& extension : ReportFilterExtensions()) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/out.") + extension.toLower());
    // Caught by hand because the message is checked too: it has to mention the folder that is
    // missing. ADD_FAILURE does not end the test, so the other formats still get their turn.
    try {
      ExportPages(printer, extension, path);
      ADD_FAILURE() << extension.toStdString() << ": no error";
    } catch (const vcl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("missing"))) << e.Message().toStdString();
    }
    // The missing folder must not have been created either, since the listing would show it.
    EXPECT_TRUE(FolderNames(dir.path()).isEmpty()) << extension.toStdString();
  }
}

// A page file that cannot be replaced (a folder in its place) fails the
// export after the earlier pages were written: every earlier file stays
// as it was and nothing new is left behind.
TEST(PageWriters, AFailureMidWayLeavesEarlierFilesAsTheyWere) {
  report::TQRPrinter printer;
  FillDocument(printer, 3);
  // These formats write one file a page, so an export can fail with some pages already done.
  for (const char* suffix : {"gif", "svg", "emf"}) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("page.") + QLatin1String(suffix));
    testing::WriteAll(target, "earlier");
    // Page 1's name is taken by an earlier file, page 2's is free and page 3's is blocked by the
    // folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("page_3.") + QLatin1String(suffix)));
    EXPECT_THROW(ExportPages(printer, QString::fromLatin1(suffix), target), vcl::Exception) << suffix;
    EXPECT_EQ(testing::ReadAll(target), QByteArray("earlier")) << suffix;
    // The listing holds folders too, so page_3 is expected in it, while a page_2 file would mean
    // that the failed export left a page behind.
    EXPECT_EQ(FolderNames(dir.path()),
              (QStringList{QStringLiteral("page.") + suffix, QStringLiteral("page_3.") + suffix}))
        << suffix;
  }
}

}  // namespace
}  // namespace tabulon::reportfilters
