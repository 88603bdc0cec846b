// The rich-text element: the Cyrillic fixture printed onto a page and
// replayed into a picture, probed by colour (the red title centred in the
// first line, the blue paragraph at the right edge, the black one at the
// left), the designer's painting, stretching, plain lines, and files that
// cannot be read.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/report/qr_print_context.h"
#include "platform/report/qr_printable.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/report/rtf_fixture.h"

namespace tabulon::report {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The bounding box of the pixels of `image` that `match` picks, and their count.
struct Ink {
  QRect box;
  int count = 0;
};

Ink FindInk(const QImage& image, const std::function<bool(QColor)>& match) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!match(image.pixelColor(x, y))) continue;
      ink.box = ink.box.united(QRect(x, y, 1, 1));
      ++ink.count;
    }
  }
  return ink;
}

bool Red(QColor c) { return c.red() > 180 && c.green() < 100 && c.blue() < 100; }
bool Blue(QColor c) { return c.blue() > 180 && c.red() < 100 && c.green() < 100; }
bool Dark(QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; }

QImage Replay(const TQRPage& page, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  page.Replay(painter, 1.0);
  painter.end();
  return image;
}

class RichTextElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    element_ = std::make_unique<TQRRichText>(nullptr);
    element_->SetBounds(0, 0, kWidth, 160);
    element_->SetTransparent(true);
  }

  static constexpr int kWidth = 400;
  std::unique_ptr<TQRRichText> element_;
};

TEST_F(RichTextElementTest, PrintedFixtureShowsColoursWhereAlignmentPutsThem) {
  element_->SetRichText(CyrillicFixture());
  ASSERT_EQ(element_->Lines(),
            (QStringList{U("Заголовок"), U("Обычный курсив подчёркнутый зачёркнутый"), U("Синий ЁЖ€"), QString()}));
  TQRPage page(QSizeF(600, 300));
  TQRPrintContext context;
  context.Page = &page;
  const QPointF origin(50, 40);
  element_->Print(context, origin, element_->Height());
  const QImage image = Replay(page, QSize(600, 300));

  const Ink red = FindInk(image, Red);
  const Ink blue = FindInk(image, Blue);
  const Ink dark = FindInk(image, Dark);
  ASSERT_GT(red.count, 50);
  ASSERT_GT(blue.count, 50);
  ASSERT_GT(dark.count, 50);
  // The centred title: its ink's middle is the element's middle.
  const double middle = origin.x() + kWidth / 2.0;
  EXPECT_NEAR((red.box.left() + red.box.right() + 1) / 2.0, middle, 3.0);
  EXPECT_GE(red.box.top(), origin.y());
  // Paragraphs follow one another: title, black text, blue text.
  EXPECT_LT(red.box.bottom(), dark.box.top());
  EXPECT_LT(dark.box.bottom(), blue.box.top());
  // The left paragraph starts at the left edge, the right one ends at the right.
  EXPECT_NEAR(dark.box.left(), origin.x(), 3.0);
  EXPECT_NEAR(blue.box.right() + 1, origin.x() + kWidth, 4.0);
  EXPECT_LE(blue.box.bottom(), origin.y() + element_->Height());
  // The bold 20 pt title stands taller than the 12 pt text.
  EXPECT_GT(red.box.height(), 12);
}

TEST_F(RichTextElementTest, RunsKeepFontsAndColours) {
  element_->SetRichText(CyrillicFixture());
  TQRPage page(QSizeF(600, 300));
  element_->AddItems(page, QRectF(0, 0, kWidth, 160), QString());
  QString text;
  bool saw_italic = false;
  bool saw_strike = false;
  for (const TQRPageItem& item : page.Items()) {
    const auto* run = std::get_if<TQRTextRun>(&item);
    if (run == nullptr) continue;
    text += run->Text;
    if (run->Text.contains(U("Заголовок"))) {
      EXPECT_TRUE(run->Font.bold());
      EXPECT_EQ(run->Font.pointSizeF(), 20.0);
      EXPECT_EQ(run->FontColor, vcl::clRed);
    }
    if (run->Text.contains(U("курсив"))) saw_italic = run->Font.italic();
    if (run->Text.contains(U("зачёркнутый"))) saw_strike = run->Font.strikeOut();
    if (run->Text.contains(U("€"))) {
      EXPECT_EQ(run->FontColor, vcl::clBlue);
    }
  }
  EXPECT_TRUE(saw_italic);
  EXPECT_TRUE(saw_strike);
  // Blanks between runs of other formats draw nothing and make no run.
  EXPECT_EQ(text.remove(QLatin1Char(' ')), U("ЗаголовокОбычныйкурсивподчёркнутыйзачёркнутыйСинийЁЖ€"));
}

TEST_F(RichTextElementTest, PlainLinesTakeTheElementsFontAndAlignment) {
  vcl::TFont font = element_->Font();
  font.color = vcl::clRed;
  font.font.setPointSize(14);
  element_->SetFont(font);
  element_->SetLines({U("Итого"), U("за месяц")});
  struct Case {
    TAlignment alignment;
    double left;   // expected left edge of the ink, or -1
    double right;  // expected right edge of the ink, or -1
  };
  const Case cases[] = {{TAlignment::taLeftJustify, 0, -1}, {TAlignment::taRightJustify, -1, kWidth}};
  for (const Case& c : cases) {
    element_->SetAlignment(c.alignment);
    TQRPage page(QSizeF(kWidth, 100));
    element_->AddItems(page, QRectF(0, 0, kWidth, 100), QString());
    const Ink red = FindInk(Replay(page, QSize(kWidth, 100)), Red);
    ASSERT_GT(red.count, 30);
    if (c.left >= 0) {
      EXPECT_NEAR(red.box.left(), c.left, 3.0);
    }
    if (c.right >= 0) {
      EXPECT_NEAR(red.box.right() + 1, c.right, 4.0);
    }
    // Two lines of 14 pt text.
    EXPECT_GT(red.box.height(), 30);
  }
}

TEST_F(RichTextElementTest, NarrowElementWrapsAndCutsLinesBelowItsBottom) {
  element_->SetLines({U("один два три четыре пять шесть семь восемь девять десять")});
  TQRPage wide(QSizeF(600, 300));
  element_->AddItems(wide, QRectF(0, 0, 600, 100), QString());
  TQRPage narrow(QSizeF(600, 300));
  element_->AddItems(narrow, QRectF(0, 0, 80, 300), QString());
  TQRPage short_one(QSizeF(600, 300));
  element_->AddItems(short_one, QRectF(0, 0, 80, 20), QString());
  EXPECT_EQ(wide.Items().size(), 1U);
  EXPECT_GT(narrow.Items().size(), 3U);
  for (const TQRPageItem& item : narrow.Items()) {
    const auto& run = std::get<TQRTextRun>(item);
    EXPECT_LE(run.Rect.left() + TextRunWidth(run.Font, run.Text.trimmed()), 80.5) << run.Text.toStdString();
  }
  ASSERT_EQ(short_one.Items().size(), 1U);
  EXPECT_LE(std::get<TQRTextRun>(short_one.Items()[0]).Rect.bottom(), 20.0);

  // Stretching takes the wrapped height.
  element_->SetBounds(0, 0, 80, 20);
  TQRPrintContext context;
  EXPECT_EQ(element_->NeededHeight(context), 20.0);
  element_->SetAutoStretch(true);
  EXPECT_GT(element_->NeededHeight(context), 40.0);
}

TEST_F(RichTextElementTest, DesignPaintingShowsTheRichContent) {
  element_->SetBounds(0, 0, 300, 120);
  element_->SetRichText(CyrillicFixture());
  const QImage shot = element_->grab().toImage();
  EXPECT_GT(FindInk(shot, Red).count, 30);
  EXPECT_GT(FindInk(shot, Blue).count, 30);
}

TEST_F(RichTextElementTest, FilesReadAsRtfOrPlainText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString rtf = dir.filePath(QStringLiteral("fixture.rtf"));
  const QString txt = dir.filePath(QStringLiteral("plain.txt"));
  QFile rtf_file(rtf);
  ASSERT_TRUE(rtf_file.open(QIODevice::WriteOnly));
  rtf_file.write(CyrillicFixture());
  rtf_file.close();
  QFile txt_file(txt);
  ASSERT_TRUE(txt_file.open(QIODevice::WriteOnly));
  txt_file.write("\xcf\xe5\xf0\xe2\xe0\xff\r\n{\\b second}\r\n");
  txt_file.close();

  element_->LoadFromFile(rtf);
  EXPECT_EQ(element_->Lines().value(0), U("Заголовок"));
  element_->LoadFromFile(txt);
  EXPECT_EQ(element_->Lines(), (QStringList{U("Первая"), U("{\\b second}"), QString()}));
}

TEST_F(RichTextElementTest, UnreadableFileRaisesWithItsNameAndKeepsTheText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("нет такого.rtf"));
  const QString folder = dir.filePath(QStringLiteral("folder.rtf"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.rtf")));
  // A sparse file past the size limit: refused before it is read.
  const QString huge = dir.filePath(QStringLiteral("huge.rtf"));
  QFile huge_file(huge);
  ASSERT_TRUE(huge_file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge_file.resize(qint64{64} * 1024 * 1024 + 1));
  huge_file.close();
  element_->SetLines({U("прежний текст")});
  for (const QString& path : {missing, folder, huge}) {
    try {
      element_->LoadFromFile(path);
      ADD_FAILURE() << "no error for " << path.toStdString();
    } catch (const vcl::Exception& e) {
      EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    EXPECT_EQ(element_->Lines(), QStringList{U("прежний текст")});
    EXPECT_EQ(element_->Document().toPlainText(), U("прежний текст"));
  }
}

}  // namespace
}  // namespace tabulon::report
