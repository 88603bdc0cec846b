// What the preview control draws: thumbnails (stretched, small text as
// bars, cache dropped by a new run), search marks by letter case, the page
// painted centred with its shadow and marks checked pixel by pixel, the
// kept picture against the direct drawing; the search dialog and its
// responder.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/report/qr_preview.h"
#include "tests/platform/report/preview_fixture.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::report {
namespace {

using namespace preview_fixture;

TEST(PreviewPictureTest, ThumbnailsStretchThePageOnWhite) {
  TQRPrinter printer;
  // Page 1: the left half black; page 2: empty.
  Fill(printer, {BlockPage({0, 0, 397, 1123}), TextPage({})});
  TQRPreview preview;
  preview.SetQRPrinter(&printer);

  for (const QSize size : {QSize(40, 100), QSize(100, 40), QSize(90, 127)}) {
    const QImage image = preview.PageThumbnail(1, size);
    ASSERT_EQ(image.size(), size);
    const int w = size.width();
    const int h = size.height();
    EXPECT_TRUE(IsDark(image.pixel(w / 4, h / 2))) << w << "x" << h;
    EXPECT_TRUE(IsDark(image.pixel(1, h - 2))) << "stretched to the bottom";
    EXPECT_TRUE(IsWhite(image.pixel(w * 3 / 4, h / 2)));
    EXPECT_TRUE(IsWhite(image.pixel(w - 1, 0)));
  }
  const QImage empty = preview.PageThumbnail(2, {50, 70});
  EXPECT_EQ(tabulon::testing::InkPixels(empty, empty.rect()), 0);
  EXPECT_TRUE(IsWhite(empty.pixel(25, 35)));

  struct Bad {
    int page;
    QSize size;
  };
  for (const Bad& b : {Bad{0, {10, 10}}, Bad{3, {10, 10}}, Bad{1, {0, 10}}, Bad{1, {10, 0}}, Bad{1, {-4, 10}}}) {
    EXPECT_TRUE(preview.PageThumbnail(b.page, b.size).isNull()) << b.page;
  }
}

// Text too small to read in a thumbnail is drawn as a bar as long as the
// text, on the side the run is aligned to; larger text is drawn as text.
TEST(PreviewPictureTest, ThumbnailsShowSmallTextWhereItIs) {
  struct Case {
    TAlignment alignment;
    QSize size;
    bool ink_left;
    bool ink_right;
  };
  const Case cases[] = {
      {TAlignment::taLeftJustify, {80, 113}, true, false},
      {TAlignment::taRightJustify, {80, 113}, false, true},
      {TAlignment::taLeftJustify, {794, 1123}, true, false},
      {TAlignment::taRightJustify, {794, 1123}, false, true},
  };
  for (const Case& c : cases) {
    TQRPage page(kPortrait);
    TQRTextRun run = MakeRun(QStringLiteral("WWWWWWWW"), 0);
    run.Rect = QRectF(0, 100, 794, 40);
    run.Font = QFont(QStringLiteral("Arial"), 12);
    run.Flags.Alignment = c.alignment;
    page.Add(run);
    TQRPrinter printer;
    Fill(printer, {page});
    TQRPreview preview;
    preview.SetQRPrinter(&printer);
    const QImage image = preview.PageThumbnail(1, c.size);
    const auto ink = [&](double from, double to) {
      int n = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = int(from * image.width()); x < int(to * image.width()); ++x) n += !IsWhite(image.pixel(x, y));
      }
      return n;
    };
    const int band_top = int(100.0 / 1123 * c.size.height());
    const int band_bottom = int(140.0 / 1123 * c.size.height()) + 1;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
      if (y >= band_top && y <= band_bottom) continue;
      for (int x = 0; x < image.width(); ++x) outside += !IsWhite(image.pixel(x, y));
    }
    EXPECT_EQ(ink(0, 0.2) > 0, c.ink_left) << c.size.width();
    EXPECT_EQ(ink(0.8, 1) > 0, c.ink_right) << c.size.width();
    EXPECT_EQ(ink(0.35, 0.65), 0) << "eight letters stay near their side";
    EXPECT_EQ(outside, 0) << "nothing outside the run's rows";
  }
}

TEST(PreviewPictureTest, ThumbnailCacheIsDroppedByANewRun) {
  TQRPrinter printer;
  Fill(printer, {BlockPage({0, 0, 794, 1123})});
  TQRPreview preview;
  preview.SetQRPrinter(&printer);
  const QImage before = preview.PageThumbnail(1, {20, 28});
  EXPECT_TRUE(IsDark(before.pixel(10, 14)));
  EXPECT_EQ(preview.PageThumbnail(1, {20, 28}), before);

  printer.BeginDoc();
  EXPECT_TRUE(preview.PageThumbnail(1, {20, 28}).isNull()) << "no page during the new run yet";
  printer.AddPage(TextPage({}));
  EXPECT_TRUE(IsWhite(preview.PageThumbnail(1, {20, 28}).pixel(10, 14)));
}

TEST(PreviewPictureTest, SearchMarksRunsByLetterCase) {
  TQRPrinter printer;
  Fill(printer,
       {TextPage({"Итого", "итого по группе", "Total"}), TextPage({"TOTAL sum", "nothing"}), TextPage({"ИТОГО"})});
  TQRPreview preview;
  preview.SetQRPrinter(&printer);
  struct Case {
    const char* text;
    bool match_case;
    std::vector<int> counts;  // per page
    std::vector<int> found;
  };
  const Case cases[] = {
      {"итого", false, {2, 0, 1}, {1, 3}}, {"итого", true, {1, 0, 0}, {1}}, {"ИТОГО", true, {0, 0, 1}, {3}},
      {"total", false, {1, 1, 0}, {1, 2}}, {"Total", true, {1, 0, 0}, {1}}, {"по гр", false, {1, 0, 0}, {1}},
      {"missing", false, {0, 0, 0}, {}},   {"", false, {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    std::vector<int> counts;
    for (int page = 1; page <= 3; ++page) counts.push_back(preview.SearchPage(page, text, c.match_case));
    EXPECT_EQ(counts, c.counts) << c.text << " case " << c.match_case;
    EXPECT_EQ(preview.FoundPages(), c.found) << c.text << " case " << c.match_case;
  }
  // Pages searched out of order are still listed in ascending order.
  for (const int page : {3, 1}) (void)preview.SearchPage(page, QStringLiteral("итого"), false);
  EXPECT_EQ(preview.FoundPages(), (std::vector<int>{1, 3}));
  EXPECT_EQ(preview.SearchPage(4, QStringLiteral("итого"), false), 0);
  EXPECT_EQ(preview.FoundPages(), (std::vector<int>{1, 3}));
}

TEST(PreviewPictureTest, PaintsThePageCentredWithShadowAndMarks) {
  auto preview = ShownPreview({600, 700});
  TQRPrinter printer;
  TQRPage page = TextPage({"Итого", "other"}, QSizeF(400, 500));
  TQRShapeItem block;
  block.Rect = QRectF(300, 400, 60, 60);
  block.Pen = TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 1};
  block.Brush = TQRBrush{vcl::clBlack, TBrushStyle::bsSolid};
  page.Add(block);
  Fill(printer, {page});
  preview->SetQRPrinter(&printer);
  preview->SetZoom(100);
  QCoreApplication::processEvents();  // the scroll bars go away

  const QRect rect = preview->PageRect();
  const QSize view = preview->viewport()->size();
  EXPECT_EQ(rect.size(), QSize(400, 500));
  EXPECT_EQ(rect.center(), QRect(QPoint(0, 0), view).center()) << "centred in the view";
  EXPECT_FALSE(preview->verticalScrollBar()->isVisible());

  const auto shot = [&] { return preview->grab().toImage(); };
  const QPoint origin = preview->viewport()->geometry().topLeft() + rect.topLeft();
  const auto at = [&](double x, double y) { return origin + QPoint(int(x), int(y)); };
  QImage image = shot();
  EXPECT_TRUE(IsGrey(image.pixel(preview->viewport()->geometry().topLeft() + QPoint(2, 2)))) << "background";
  EXPECT_TRUE(IsWhite(image.pixel(at(200, 250)))) << "paper";
  EXPECT_TRUE(IsDark(image.pixel(at(330, 430)))) << "the page's black block";
  EXPECT_TRUE(IsDark(image.pixel(at(402, 250)))) << "shadow on the right";
  EXPECT_TRUE(IsDark(image.pixel(at(200, 502)))) << "shadow below";
  EXPECT_TRUE(IsGrey(image.pixel(at(-3, 250)))) << "no shadow on the left";
  // The first run's right end is blank background: marked, it turns yellow.
  const QPoint in_first_run = at(360, 52);
  const QPoint in_second_run = at(360, 82);
  image.save(tabulon::testing::ScreenshotPath("preview_control.png"));
  EXPECT_TRUE(IsWhite(image.pixel(in_first_run)));
  ASSERT_EQ(preview->SearchPage(1, QStringLiteral("итого"), false), 1);
  image = shot();
  EXPECT_TRUE(IsYellowish(image.pixel(in_first_run)));
  EXPECT_TRUE(IsWhite(image.pixel(in_second_run)));
  // Another text drops the old marks.
  ASSERT_EQ(preview->SearchPage(1, QStringLiteral("other"), true), 1);
  image = shot();
  EXPECT_TRUE(IsWhite(image.pixel(in_first_run)));
  EXPECT_TRUE(IsYellowish(image.pixel(in_second_run)));
  // Also when the other text is searched on another page, after the kept
  // picture of this one was made.
  QCoreApplication::processEvents();
  EXPECT_EQ(preview->SearchPage(2, QStringLiteral("Итого"), true), 0);
  image = shot();
  EXPECT_TRUE(IsWhite(image.pixel(in_second_run)));
}

// A flip draws the exposed part at once; the picture made when idle for
// cheap scrolling must look the same.
TEST(PreviewPictureTest, PictureKeptForScrollingMatchesTheDirectDrawing) {
  auto preview = ShownPreview({500, 400});
  TQRPrinter printer;
  TQRPage page = TextPage({"Итого", "Сумма 1 234,50", "other"});
  page.Add(
      TQRLineItem{QPointF(40, 150), QPointF(700, 150), TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 3}});
  Fill(printer, {page});
  preview->SetQRPrinter(&printer);
  preview->SetZoom(90);
  (void)preview->SearchPage(1, QStringLiteral("сумма"), false);
  const QImage direct = preview->grab().toImage();
  QCoreApplication::processEvents();  // the kept picture is made
  const QImage kept = preview->grab().toImage();
  ASSERT_EQ(direct.size(), kept.size());
  int differing = 0;
  for (int y = 0; y < direct.height(); ++y) {
    for (int x = 0; x < direct.width(); ++x) {
      const QRgb a = direct.pixel(x, y);
      const QRgb b = kept.pixel(x, y);
      differing += std::abs(qGray(a) - qGray(b)) > 40 || std::abs(qBlue(a) - qBlue(b)) > 40;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(tabulon::testing::InkPixels(kept, preview->viewport()->geometry()), 50) << "the text and line show";
}

TEST(SearchDialogTest, ResponderAnswersInsteadOfTheWindow) {
  std::vector<QString> asked;
  const TQRSearchResponder none = SetSearchResponder([&](TQRSearchRequest& request) {
    asked.push_back(request.Text);
    request.Text = QStringLiteral("Итого");
    request.MatchCase = true;
    return true;
  });
  EXPECT_FALSE(none);
  TQRSearchRequest request{QStringLiteral("old"), false};
  EXPECT_TRUE(RunSearchDialog(nullptr, request));
  EXPECT_EQ(request.Text, QStringLiteral("Итого"));
  EXPECT_TRUE(request.MatchCase);
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("old")});

  const TQRSearchResponder previous = SetSearchResponder([](TQRSearchRequest&) { return false; });
  ASSERT_TRUE(previous);
  EXPECT_FALSE(RunSearchDialog(nullptr, request));
  EXPECT_EQ(request.Text, QStringLiteral("Итого")) << "a cancel leaves the request";
  (void)SetSearchResponder(nullptr);
}

// The window itself: its text and check box filled in by a timer while it
// runs modally, then OK or Cancel.
TEST(SearchDialogTest, WindowReturnsTheTextAndCaseOrCancels) {
  struct Case {
    bool ok;
    bool expected_result;
    QString expected_text;
    bool expected_case;
  };
  for (const Case& c :
       {Case{true, true, QStringLiteral("Сумма"), true}, Case{false, false, QStringLiteral("start"), false}}) {
    TQRSearchRequest request{QStringLiteral("start"), false};
    bool prefilled = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"));
      auto* match_case = dialog->findChild<QCheckBox*>(QStringLiteral("MatchCase"));
      ASSERT_NE(text, nullptr);
      ASSERT_NE(match_case, nullptr);
      prefilled = text->text() == QStringLiteral("start") && !match_case->isChecked();
      EXPECT_EQ(match_case->text(), QStringLiteral("Match case"));
      text->setText(QStringLiteral("Сумма"));
      match_case->setChecked(true);
      if (c.ok) {
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    EXPECT_EQ(RunSearchDialog(nullptr, request), c.expected_result);
    EXPECT_TRUE(prefilled) << "the window starts from the request";
    EXPECT_EQ(request.Text, c.expected_text);
    EXPECT_EQ(request.MatchCase, c.expected_case);
  }
}

}  // namespace
}  // namespace tabulon::report
