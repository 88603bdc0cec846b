// The text, CSV, workbook, metafile and HTML filters on a three-page
// document of hand-built pages: golden bytes of the text files, the
// workbook read back by xlrd, metafiles read by wmf2svg, the HTML's runs,
// escaping and positions, and failed writes that leave no file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/xls/xls_file.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::report {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

TQRTextRun MakeRun(double x, double y, double w, double h, const char* text,
                   TAlignment alignment = TAlignment::taLeftJustify) {
  TQRTextRun run;
  run.Rect = QRectF(x, y, w, h);
  run.Text = U(text);
  run.Font = QFont(QStringLiteral("DejaVu Sans"));
  run.Font.setPointSizeF(10);
  run.Flags.Alignment = alignment;
  return run;
}

// A finished document of `pages`.
void SetPages(TQRPrinter& printer, const std::vector<TQRPage>& pages) {
  printer.BeginDoc();
  for (const TQRPage& page : pages) printer.AddPage(page);
  printer.EndDoc();
}

// Writes `printer` to `path` through the library's filter of `extension`.
void ExportTo(const TQRPrinter& printer, const char* extension, const QString& path) {
  std::unique_ptr<TQRPagesFilter> filter = QRExportFilterLibrary().Create(QString::fromLatin1(extension), path);
  ASSERT_NE(filter, nullptr);
  filter->Export(printer);
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// Three pages: a heading with a separator and quotes, detail rows (one run
// a little lower and right of its column), a run of two lines, text to
// escape, a column that only page 3 has, and two runs sharing a cell.
void FillDocument(TQRPrinter& printer) {
  printer.SetTitle(U("Ведомость"));
  printer.BeginDoc();
  TQRPage one(QSizeF(794, 1123));
  one.Add(MakeRun(10, 10, 300, 20, "Ведомость; \"итог\""));
  one.Add(MakeRun(10, 40, 180, 16, "Иванов"));
  one.Add(MakeRun(200, 40, 150, 16, "Москва"));
  one.Add(MakeRun(400, 40, 100, 16, "12,50", TAlignment::taRightJustify));
  one.Add(MakeRun(10, 60, 180, 16, "Петров"));
  one.Add(MakeRun(201, 62, 150, 16, "Тверь"));
  one.Add(MakeRun(400, 60, 100, 16, "7", TAlignment::taRightJustify));
  one.Add(TQRLineItem{QPointF(10, 80), QPointF(500, 80), TQRPen{vcl::clNavy, TPenStyle::psDash, TPenMode::pmCopy, 2}});
  one.Add(TQRShapeItem{TQRShapeKind::Rectangle, QRectF(10, 100, 100, 50), TQRPen{},
                       TQRBrush{vcl::clYellow, TBrushStyle::bsSolid}, 0});
  one.Add(TQRShapeItem{TQRShapeKind::Ellipse, QRectF(120, 100, 100, 50),
                       TQRPen{vcl::clRed, TPenStyle::psSolid, TPenMode::pmCopy, 1},
                       TQRBrush{vcl::clBlue, TBrushStyle::bsDiagCross}, 0});
  one.Add(TQRShapeItem{TQRShapeKind::RoundRect, QRectF(230, 100, 100, 50), TQRPen{},
                       TQRBrush{vcl::clWhite, TBrushStyle::bsClear}, 0.2});
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::green);
  one.Add(TQRImageItem{QRectF(340, 100, 40, 30), picture});
  printer.AddPage(one);

  TQRPage two(QSizeF(794, 1123));
  two.Add(MakeRun(10, 40, 180, 16, "Сидоров"));
  two.Add(MakeRun(200, 38, 150, 32, "Омск\nул. Ленина"));
  two.Add(MakeRun(400, 40, 100, 16, "3", TAlignment::taRightJustify));
  TQRTextRun escaped = MakeRun(10, 80, 180, 16, "Ёлка & <ель>");
  escaped.Transparent = false;
  escaped.Background = vcl::clSilver;
  two.Add(escaped);
  printer.AddPage(two);

  TQRPage three(QSizeF(794, 1123));
  three.Add(MakeRun(600, 10, 100, 16, "стр. 3", TAlignment::taCenter));
  three.Add(MakeRun(10, 40, 180, 16, "Всего"));
  three.Add(MakeRun(400, 40, 100, 16, "19,50", TAlignment::taRightJustify));
  three.Add(MakeRun(10, 60, 50, 16, "Итого"));
  three.Add(MakeRun(12, 60, 50, 16, "строк"));
  printer.AddPage(three);
  printer.EndDoc();
}

class ExportFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    FillDocument(printer_);
  }

  // Exports the document through the library's filter of `extension`.
  QString Export(const char* extension, const QString& name) {
    const QString path = dir_.filePath(name);
    ExportTo(printer_, extension, path);
    return path;
  }

  QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

  QTemporaryDir dir_;
  TQRPrinter printer_;
};

// A file's bytes decoded by Python as windows-1251 (strict), shown as
// UTF-8: text in another encoding fails or reads differently.
QString Windows1251Text(const QString& path) {
  const auto result = testing::RunProgram(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral(
           "import sys; sys.stdout.buffer.write(open(sys.argv[1],'rb').read().decode('cp1251').encode('utf-8'))"),
       path});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return QString::fromUtf8(result.out);
}

TEST_F(ExportFiltersTest, CsvAndTextGoldenFiles) {
  struct Golden {
    const char* extension;
    const char* text;
  };
  const Golden goldens[] = {
      {"CSV",
       "\"Ведомость; \"\"итог\"\"\";;;\r\n"
       "Иванов;Москва;12,50;\r\n"
       "Петров;Тверь;7;\r\n"
       "Сидоров;\"Омск\nул. Ленина\";3;\r\n"
       "Ёлка & <ель>;;;\r\n"
       ";;;стр. 3\r\n"
       "Всего;;19,50;\r\n"
       "Итого строк;;;\r\n"},
      {"TXT",
       "Ведомость; \"итог\"\r\n"
       "Иванов            Москва          12,50\r\n"
       "Петров            Тверь           7\r\n"
       "\f\r\n"
       "Сидоров           Омск ул. Ленина 3\r\n"
       "Ёлка & <ель>\r\n"
       "\f\r\n"
       "                                        стр. 3\r\n"
       "Всего                             19,50\r\n"
       "Итого строк\r\n"},
  };
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.extension);
    const QString path = Export(golden.extension, QStringLiteral("out.") + QString::fromLatin1(golden.extension));
    EXPECT_EQ(Windows1251Text(path), U(golden.text));
    // "Ведомость", one byte a letter in windows-1251.
    EXPECT_TRUE(FileBytes(path).contains("\xC2\xE5\xE4\xEE\xEC\xEE\xF1\xF2\xFC"));
  }
}

// A character the code page lacks, outside the 16-bit range, takes one
// byte in the file, and the columns after it stay in line.
TEST(ExportFiltersTextTest, ColumnsArePaddedByTheBytesWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TQRPage page(QSizeF(794, 1123));
  page.Add(MakeRun(10, 10, 100, 16, "ab\xF0\x9F\x98\x80"));
  page.Add(MakeRun(200, 10, 100, 16, "x"));
  page.Add(MakeRun(10, 40, 100, 16, "abcd"));
  page.Add(MakeRun(200, 40, 100, 16, "y"));
  TQRPrinter printer;
  SetPages(printer, {page});
  const QString path = dir.filePath(QStringLiteral("wide.txt"));
  ExportTo(printer, "TXT", path);
  EXPECT_EQ(FileBytes(path), QByteArray("ab?  x\r\nabcd y\r\n"));
}

TEST_F(ExportFiltersTest, WorkbookHoldsTheGridAsText) {
  const QString path = Export("XLS", QStringLiteral("out.xls"));
  const auto result = testing::RunProgram(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys, json, xlrd\n"
                      "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                      "rows = [[[c.ctype, c.value] for c in sheet.row(r)] for r in range(sheet.nrows)]\n"
                      "sys.stdout.write(json.dumps(rows))"),
       path});
  ASSERT_EQ(result.exit_code, 0) << result.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(result.out).array();
  const std::vector<std::vector<const char*>> expected = {
      {"Ведомость; \"итог\""},  {"Иванов", "Москва", "12,50"},
      {"Петров", "Тверь", "7"}, {"Сидоров", "Омск\nул. Ленина", "3"},
      {"Ёлка & <ель>"},         {"", "", "", "стр. 3"},
      {"Всего", "", "19,50"},   {"Итого строк"},
  };
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size())) << result.out.toStdString();
  for (size_t r = 0; r < expected.size(); ++r) {
    const QJsonArray cells = rows[static_cast<qsizetype>(r)].toArray();
    for (size_t c = 0; c < 4; ++c) {
      SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
      const QString want = c < expected[r].size() ? U(expected[r][c]) : QString();
      const QJsonArray cell = cells.at(static_cast<qsizetype>(c)).toArray();
      // xlrd: 0 empty, 1 text. Numbers stay text ("7", "12,50").
      EXPECT_EQ(cell.at(0).toInt(), want.isEmpty() ? 0 : 1);
      EXPECT_EQ(cell.at(1).toString(), want);
    }
  }
}

// wmf2svg's picture of a metafile (pictures inline). wmf2svg copies the
// text's bytes as they are, so the SVG is read as windows-1251.
QString WmfAsSvg(const QString& path) {
  const QString svg = path + QStringLiteral(".svg");
  const auto result =
      testing::RunProgram(QStringLiteral("wmf2svg"), {QStringLiteral("--inline"), QStringLiteral("-o"), svg, path});
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  return Windows1251Text(svg);
}

TEST_F(ExportFiltersTest, MetafilePerPageReadByWmf2svg) {
  const QString path = Export("WMF", QStringLiteral("out.wmf"));
  const struct {
    QString file;
    std::vector<const char*> texts;
    std::vector<const char*> absent;
  } pages[] = {
      {path, {"Иванов", "Москва", "12,50", "Тверь"}, {"Сидоров"}},
      {dir_.filePath(QStringLiteral("out_2.wmf")), {"Сидоров", "Омск", "ул. Ленина", "Ёлка & <ель>"}, {"Иванов"}},
      {dir_.filePath(QStringLiteral("out_3.wmf")), {"стр. 3", "Всего", "Итого", "строк"}, {"Сидоров"}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.file.toStdString());
    const QString svg = WmfAsSvg(page.file);
    for (const char* text : page.texts) EXPECT_TRUE(svg.contains(U(text))) << text << "\n" << svg.toStdString();
    for (const char* text : page.absent) EXPECT_FALSE(svg.contains(U(text))) << text;
  }
  // Page 1's shapes and picture, and a run where the page has it: 10 of
  // the page's 794 units from the left edge, 40 of 1123 from the top (the
  // reference point is the text's top, wmf2svg's is its baseline).
  const QString svg = WmfAsSvg(path);
  EXPECT_TRUE(svg.contains(QStringLiteral("<ellipse"))) << svg.toStdString();
  EXPECT_TRUE(svg.contains(QStringLiteral("<image"))) << svg.toStdString();
  const QRegularExpression size(QStringLiteral("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
  const QRegularExpression place(U("matrix\\([^ ]+ [^ ]+ [^ ]+ [^ ]+ ([0-9.]+) ([0-9.]+)\\)\"\\s*>Иванов<"));
  const auto svg_size = size.match(svg);
  const auto run_place = place.match(svg);
  ASSERT_TRUE(svg_size.hasMatch() && run_place.hasMatch()) << svg.toStdString();
  EXPECT_NEAR(run_place.captured(1).toDouble() / svg_size.captured(1).toDouble(), 10.0 / 794, 0.002);
  const double top = run_place.captured(2).toDouble() / svg_size.captured(2).toDouble();
  EXPECT_GT(top, 40.0 / 1123);
  EXPECT_LT(top, 56.0 / 1123);

  // The placeable header: key, 960 units per inch (ten per page unit), the
  // page's box, and the checksum over its first ten words.
  const QByteArray head = FileBytes(path).left(22);
  ASSERT_EQ(head.size(), 22);
  const auto word = [&](int i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(head[2 * i]) | (static_cast<uint8_t>(head[2 * i + 1]) << 8));
  };
  EXPECT_EQ(word(0), 0xCDD7);
  EXPECT_EQ(word(1), 0x9AC6);
  EXPECT_EQ(word(5), 7940);
  EXPECT_EQ(word(6), 11230);
  EXPECT_EQ(word(7), 960);
  uint16_t checksum = 0;
  for (int i = 0; i < 10; ++i) checksum ^= word(i);
  EXPECT_EQ(word(10), checksum);
  EXPECT_EQ(Files(),
            QStringList({"out.wmf", "out.wmf.svg", "out_2.wmf", "out_2.wmf.svg", "out_3.wmf", "out_3.wmf.svg"}));
}

TEST_F(ExportFiltersTest, HtmlPlacesEscapedRunsOnPageBlocks) {
  const QString html = QString::fromUtf8(FileBytes(Export("HTM", QStringLiteral("out.html"))));
  const char* wanted[] = {
      "<meta charset=\"utf-8\">",
      "<title>Ведомость</title>",
      "id=\"page1\" style=\"width:794px;height:1123px\"",
      "id=\"page3\"",
      "left:10px;top:40px;width:180px;height:16px",
      ">Иванов</div>",
      "left:201px;top:62px;width:150px;height:16px",
      "text-align:right",
      "text-align:center",
      "font-family:'DejaVu Sans';font-size:10pt",
      ">Ведомость; &quot;итог&quot;</div>",
      "background:#c0c0c0",
      ">Ёлка &amp; &lt;ель&gt;</div>",
      ">Омск<br>ул. Ленина</div>",
      "stroke=\"#000080\" stroke-width=\"2\" stroke-dasharray=",
      "<ellipse cx=\"170\" cy=\"125\" rx=\"50\" ry=\"25\"",
      "fill=\"#ffff00\"",
      "<pattern",
      "rx=\"10\"",
      "src=\"data:image/png;base64,",
  };
  for (const char* text : wanted) EXPECT_TRUE(html.contains(U(text))) << text;
  EXPECT_EQ(html.count(QStringLiteral("class=\"page\"")), 3);
  EXPECT_FALSE(html.contains(U("<ель>")));
  // Page 2's runs come after page 2's block starts and before page 3's.
  const qsizetype two = html.indexOf(QStringLiteral("id=\"page2\""));
  EXPECT_LT(two, html.indexOf(U(">Сидоров<")));
  EXPECT_LT(html.indexOf(U(">Сидоров<")), html.indexOf(QStringLiteral("id=\"page3\"")));
}

TEST(ExportFiltersHtmlTest, FarPositionsAreWrittenInFull) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TQRPage page(QSizeF(794, 1123));
  page.Add(MakeRun(1e30, -1e200, 180, 16, "далеко"));
  TQRPrinter printer;
  SetPages(printer, {page});
  const QString path = dir.filePath(QStringLiteral("far.htm"));
  ExportTo(printer, "HTM", path);
  const QString html = QString::fromUtf8(FileBytes(path));
  const QRegularExpression box(QStringLiteral("left:(-?[0-9]+)px;top:(-?[0-9]+)px;width:180px;height:16px"));
  const QRegularExpressionMatch match = box.match(html);
  ASSERT_TRUE(match.hasMatch()) << html.toStdString();
  EXPECT_EQ(match.captured(1), QStringLiteral("1000000000000000019884624838656"));
  EXPECT_EQ(match.captured(2).size(), 201);
}

TEST(ExportFiltersHtmlTest, HatchPatternsHaveIdsOfTheirOwn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TQRShapeItem hatched{TQRShapeKind::Rectangle, QRectF(10, 10, 50, 50), TQRPen{},
                             TQRBrush{vcl::clBlue, TBrushStyle::bsCross}, 0};
  // Page 1's shape is its item 100001, page 2's its item 1.
  TQRPage one(QSizeF(794, 1123));
  for (int i = 0; i < 100000; ++i) one.Add(MakeRun(10, 10, 1, 1, ""));
  one.Add(hatched);
  TQRPage two(QSizeF(794, 1123));
  two.Add(hatched);
  TQRPrinter printer;
  SetPages(printer, {one, two});
  const QString path = dir.filePath(QStringLiteral("hatched.htm"));
  ExportTo(printer, "HTM", path);
  const QString html = QString::fromUtf8(FileBytes(path));
  QStringList ids;
  const QRegularExpression pattern(QStringLiteral("<pattern id=\"([^\"]+)\""));
  for (auto it = pattern.globalMatch(html); it.hasNext();) ids.append(it.next().captured(1));
  ASSERT_EQ(ids.size(), 2);
  EXPECT_NE(ids[0].toStdString(), ids[1].toStdString());
  for (const QString& id : ids) EXPECT_EQ(html.count(QStringLiteral("url(#%1)").arg(id)), 1) << id.toStdString();
}

TEST_F(ExportFiltersTest, FailedWriteLeavesNoFile) {
  // A target in a missing folder, for every filter here.
  for (const char* extension : {"CSV", "TXT", "XLS", "WMF", "HTM"}) {
    SCOPED_TRACE(extension);
    const QString path = dir_.filePath(QStringLiteral("missing/out.") + QString::fromLatin1(extension));
    std::unique_ptr<TQRPagesFilter> filter = QRExportFilterLibrary().Create(QString::fromLatin1(extension), path);
    ASSERT_NE(filter, nullptr);
    EXPECT_THROW(filter->Export(printer_), vcl::Exception);
    EXPECT_FALSE(QFileInfo::exists(path));
  }
  EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();

  // The metafile of page 3 cannot be written (a folder holds its name):
  // neither page 1 nor page 2 is left, nor any temporary file.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out_3.wmf")));
  EXPECT_THROW((void)Export("WMF", QStringLiteral("out.wmf")), vcl::Exception);
  EXPECT_EQ(Files(), QStringList({"out_3.wmf"}));

  // The workbook writer refusing to save.
  const xls::TOperationFaultHook previous = xls::SetOperationFaultHook([](std::string_view operation) {
    if (operation == "Save") throw vcl::Exception(QStringLiteral("disk full"));
  });
  EXPECT_THROW((void)Export("XLS", QStringLiteral("out.xls")), vcl::Exception);
  xls::SetOperationFaultHook(previous);
  EXPECT_EQ(Files(), QStringList({"out_3.wmf"}));
}

TEST(ExportFiltersLimitTest, WorkbookPastTheSheetRowsWritesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TQRPrinter printer;
  printer.BeginDoc();
  constexpr int kRowsPerPage = 1000;
  for (int row = 0; row < xls::kBiff8MaxRows + 1;) {
    TQRPage page(QSizeF(794, 1123));
    for (int i = 0; i < kRowsPerPage && row < xls::kBiff8MaxRows + 1; ++i, ++row) {
      page.Add(MakeRun(10, i, 100, 1, "ряд"));
    }
    printer.AddPage(page);
  }
  printer.EndDoc();
  const QString path = dir.filePath(QStringLiteral("big.xls"));
  try {
    ExportTo(printer, "XLS", path);
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("65537 rows"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
}  // namespace tabulon::report
