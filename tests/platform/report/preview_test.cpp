// The preview control: page navigation, zoom bounds and fit zooms, the
// printer object's run relayed, a printer cleared or destroyed under the
// control, thumbnails, search marks, the search dialog and its responder,
// and the painted page checked pixel by pixel.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/report/qr_preview.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::report {
namespace {

const QSizeF kPortrait(794, 1123);
const QSizeF kLandscape(1123, 794);

// A text run in Arial 10 on an opaque white background, one per line.
TQRTextRun MakeRun(const QString& text, int line) {
  TQRTextRun run;
  run.Rect = QRectF(40, 40 + line * 30, 400, 24);
  run.Text = text;
  run.Font = QFont(QStringLiteral("Arial"), 10);
  run.Transparent = false;
  run.Background = vcl::clWhite;
  return run;
}

TQRPage TextPage(const std::vector<QString>& texts, QSizeF size = kPortrait) {
  TQRPage page(size);
  for (size_t i = 0; i < texts.size(); ++i) page.Add(MakeRun(texts[i], static_cast<int>(i)));
  return page;
}

// A page with a black rectangle filling `rect`.
TQRPage BlockPage(const QRectF& rect, QSizeF size = kPortrait) {
  TQRPage page(size);
  TQRShapeItem shape;
  shape.Rect = rect;
  shape.Pen = TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 1};
  shape.Brush = TQRBrush{vcl::clBlack, TBrushStyle::bsSolid};
  page.Add(shape);
  return page;
}

void Fill(TQRPrinter& printer, const std::vector<TQRPage>& pages) {
  printer.BeginDoc();
  for (const TQRPage& page : pages) printer.AddPage(page);
  printer.EndDoc();
}

// A shown control of `size` (the frame and scroll bars included).
std::unique_ptr<TQRPreview> ShownPreview(QSize size) {
  auto preview = std::make_unique<TQRPreview>();
  preview->resize(size);
  preview->show();
  QCoreApplication::processEvents();
  return preview;
}

bool IsGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 90 && qRed(c) < 170; }
bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool IsDark(QRgb c) { return qGray(c) < 80; }
bool IsYellowish(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 180; }

TEST(PreviewControlTest, PageNumberStaysWithinThePages) {
  TQRPreview preview;
  preview.SetPageNumber(2);
  EXPECT_EQ(preview.PageNumber(), 0) << "no printer, no page";

  TQRPrinter printer;
  Fill(printer, {TextPage({"a"}), TextPage({"b"}), TextPage({"c"})});
  preview.SetQRPrinter(&printer);
  EXPECT_EQ(preview.PageCount(), 3);
  EXPECT_EQ(preview.PageNumber(), 1) << "a printer with pages shows page 1";
  struct Case {
    int set;
    int expected;
  };
  for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{99, 3}, Case{0, 1}, Case{-5, 1}, Case{1, 1}}) {
    preview.SetPageNumber(c.set);
    EXPECT_EQ(preview.PageNumber(), c.expected) << "set " << c.set;
  }
}

TEST(PreviewControlTest, PageChangeScrollsToTheTop) {
  auto preview = ShownPreview({400, 300});
  TQRPrinter printer;
  Fill(printer, {TextPage({"a"}), TextPage({"b"})});
  preview->SetQRPrinter(&printer);
  preview->SetZoom(100);
  QScrollBar* bar = preview->verticalScrollBar();
  EXPECT_EQ(bar->singleStep(), kPreviewScrollIncrement);
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  const int top = preview->PageRect().top();
  EXPECT_LT(top, 0) << "scrolled down, the page's top is above the view";
  preview->SetPageNumber(2);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(preview->PageRect().top(), kPreviewMargin);
}

TEST(PreviewControlTest, ZoomIsBoundedAndOther) {
  TQRPreview preview;
  struct Case {
    int set;
    int expected;
  };
  for (const Case& c :
       {Case{100, 100}, Case{kMinPreviewZoom, kMinPreviewZoom}, Case{kMinPreviewZoom - 1, kMinPreviewZoom},
        Case{-20, kMinPreviewZoom}, Case{kMaxPreviewZoom, kMaxPreviewZoom}, Case{kMaxPreviewZoom + 1, kMaxPreviewZoom},
        Case{37, 37}}) {
    preview.ZoomToFit();
    preview.SetZoom(c.set);
    EXPECT_EQ(preview.Zoom(), c.expected) << "set " << c.set;
    EXPECT_EQ(preview.ZoomState(), TQRZoomState::qrZoomOther);
  }
}

TEST(PreviewControlTest, ZoomScalesThePageFromNinetySixDpi) {
  auto preview = ShownPreview({300, 300});
  TQRPrinter printer;
  Fill(printer, {TextPage({"a"}, QSizeF(200, 100))});
  preview->SetQRPrinter(&printer);
  struct Case {
    int zoom;
    QSize size;
  };
  for (const Case& c : {Case{100, {200, 100}}, Case{50, {100, 50}}, Case{250, {500, 250}}}) {
    preview->SetZoom(c.zoom);
    EXPECT_EQ(preview->PageRect().size(), c.size) << "zoom " << c.zoom;
    EXPECT_EQ(preview->horizontalScrollBar()->maximum(),
              std::max(0, c.size.width() + 2 * kPreviewMargin - preview->viewport()->width()));
    EXPECT_EQ(preview->verticalScrollBar()->maximum(),
              std::max(0, c.size.height() + 2 * kPreviewMargin - preview->viewport()->height()));
  }
}

TEST(PreviewControlTest, FitZoomsFollowTheViewForBothOrientations) {
  struct Case {
    const char* name;
    QSizeF page;
    QSize control;
  };
  const Case cases[] = {
      {"portrait in a tall view", kPortrait, {500, 900}},   {"portrait in a wide view", kPortrait, {1200, 500}},
      {"landscape in a tall view", kLandscape, {500, 900}}, {"landscape in a wide view", kLandscape, {1200, 500}},
      {"portrait in a big view", kPortrait, {1600, 1400}},  {"landscape in a small view", kLandscape, {160, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = ShownPreview(c.control);
    TQRPrinter printer;
    Fill(printer, {TextPage({"a"}, c.page)});
    preview->SetQRPrinter(&printer);

    preview->ZoomToFit();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->ZoomState(), TQRZoomState::qrZoomToFit);
    const QSize view = preview->viewport()->size();
    QRect page = preview->PageRect();
    EXPECT_TRUE(QRect(QPoint(0, 0), view).contains(page)) << "the whole page is visible";
    EXPECT_EQ(preview->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(preview->horizontalScrollBar()->maximum(), 0);
    const bool width_bound = std::abs(page.width() - (view.width() - 2 * kPreviewMargin)) <= 1;
    const bool height_bound = std::abs(page.height() - (view.height() - 2 * kPreviewMargin)) <= 1;
    EXPECT_TRUE(width_bound || height_bound) << "one side touches the margins";
    EXPECT_NEAR(double(page.width()) / page.height(), c.page.width() / c.page.height(), 0.02);

    preview->ZoomToWidth();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->ZoomState(), TQRZoomState::qrZoomToWidth);
    const QSize wview = preview->viewport()->size();
    page = preview->PageRect();
    EXPECT_NEAR(page.width(), wview.width() - 2 * kPreviewMargin, 1);
    EXPECT_EQ(page.left(), kPreviewMargin);
    EXPECT_EQ(preview->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling at fit width";
  }
}

TEST(PreviewControlTest, FitZoomFollowsResizesAndOtherZoomDoesNot) {
  auto preview = ShownPreview({500, 600});
  TQRPrinter printer;
  Fill(printer, {TextPage({"a"})});
  preview->SetQRPrinter(&printer);
  QSignalSpy resized(preview.get(), &TQRPreview::Resized);

  preview->ZoomToWidth();
  const int narrow = preview->Zoom();
  preview->resize(900, 600);
  QCoreApplication::processEvents();
  EXPECT_GE(resized.count(), 1);
  EXPECT_GT(preview->Zoom(), narrow);
  EXPECT_NEAR(preview->PageRect().width(), preview->viewport()->width() - 2 * kPreviewMargin, 1);

  preview->SetZoom(60);
  preview->resize(400, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(preview->Zoom(), 60);
  EXPECT_EQ(preview->ZoomState(), TQRZoomState::qrZoomOther);
}

TEST(PreviewControlTest, RelaysTheRunAndShowsPageOneAsSoonAsItIsThere) {
  TQRPrinter printer;
  TQRPreview preview;
  preview.SetQRPrinter(&printer);
  QSignalSpy available(&preview, &TQRPreview::PageAvailable);
  QSignalSpy progress(&preview, &TQRPreview::ProgressUpdate);
  QSignalSpy finished(&preview, &TQRPreview::Finished);
  // What a listener of the control sees when a page is announced.
  std::vector<std::pair<int, int>> seen;  // page count, page number
  QObject::connect(&preview, &TQRPreview::PageAvailable,
                   [&](int) { seen.emplace_back(preview.PageCount(), preview.PageNumber()); });

  printer.BeginDoc();
  EXPECT_EQ(preview.PageCount(), 0);
  EXPECT_EQ(preview.PageNumber(), 0);
  printer.AddPage(TextPage({"one"}));
  printer.SetProgress(40);
  printer.AddPage(TextPage({"two"}));
  printer.SetProgress(80);
  printer.AddPage(TextPage({"three"}));
  EXPECT_TRUE(finished.isEmpty());
  printer.EndDoc();

  ASSERT_EQ(available.count(), 3);
  EXPECT_EQ(available.at(2).at(0).toInt(), 3);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
  std::vector<int> percents;
  for (const QList<QVariant>& args : progress) percents.push_back(args.at(0).toInt());
  EXPECT_EQ(percents, (std::vector<int>{40, 80, 100}));
  EXPECT_EQ(finished.count(), 1);

  // A second run starts over on page 1.
  preview.SetPageNumber(3);
  printer.BeginDoc();
  printer.AddPage(TextPage({"again"}));
  EXPECT_EQ(preview.PageNumber(), 1);
  EXPECT_EQ(preview.PageCount(), 1);

  // Another printer replaces the first: the first is no longer relayed.
  TQRPrinter other;
  preview.SetQRPrinter(&other);
  available.clear();
  printer.AddPage(TextPage({"late"}));
  EXPECT_TRUE(available.isEmpty());
  EXPECT_EQ(preview.PageCount(), 0);
}

TEST(PreviewControlTest, SurvivesThePrinterClearedOrDestroyed) {
  auto preview = ShownPreview({400, 500});
  auto printer = std::make_unique<TQRPrinter>();
  Fill(*printer, {BlockPage({0, 0, 794, 1123}), TextPage({"b"})});
  preview->SetQRPrinter(printer.get());
  preview->ZoomToFit();
  ASSERT_FALSE(preview->PageThumbnail(1, {30, 40}).isNull());
  (void)preview->grab();

  // Cleared without a signal, as loading a page file does.
  printer->Clear();
  EXPECT_EQ(preview->PageCount(), 0);
  (void)preview->grab();
  EXPECT_TRUE(preview->PageThumbnail(1, {30, 40}).isNull());
  printer->AddPackedPage(PackPage(TextPage({"loaded"})));
  preview->SetPageNumber(1);
  const QImage thumbnail = preview->PageThumbnail(1, {30, 40});
  EXPECT_EQ(tabulon::testing::InkPixels(thumbnail, thumbnail.rect()), 0) << "not the old black page";

  printer.reset();
  EXPECT_EQ(preview->QRPrinter(), nullptr);
  EXPECT_EQ(preview->PageCount(), 0);
  EXPECT_EQ(preview->PageNumber(), 0);
  preview->SetPageNumber(2);
  EXPECT_EQ(preview->PageNumber(), 0);
  EXPECT_TRUE(preview->PageThumbnail(1, {30, 40}).isNull());
  EXPECT_EQ(preview->SearchPage(1, QStringLiteral("b"), false), 0);
  const QImage shot = preview->grab().toImage();
  const QPoint centre = preview->viewport()->geometry().center();
  EXPECT_TRUE(IsGrey(shot.pixel(centre))) << "only the background is left";
}

// Pages from a damaged file: a size far beyond any paper, a tiny one and
// packed bytes that do not unpack. The view stays usable at every zoom.
TEST(PreviewControlTest, OddPagesKeepTheViewUsable) {
  TQRPrinter printer;
  printer.BeginDoc();
  printer.AddPage(TextPage({"huge"}, QSizeF(1e12, 300)));
  printer.AddPage(TextPage({"tiny"}, QSizeF(1e-6, 1e-6)));
  printer.EndDoc();
  printer.AddPackedPage(QByteArray("QRPG not a page"));
  auto preview = ShownPreview({400, 300});
  preview->SetQRPrinter(&printer);
  ASSERT_EQ(preview->PageCount(), 3);
  for (int page = 1; page <= 3; ++page) {
    preview->SetPageNumber(page);
    for (const int zoom : {kMinPreviewZoom, 100, kMaxPreviewZoom}) {
      preview->SetZoom(zoom);
      const QRect rect = preview->PageRect();
      EXPECT_GE(rect.width(), 1) << page;
      EXPECT_LE(rect.width(), 20000 * kMaxPreviewZoom / 100) << page;
      EXPECT_GE(preview->horizontalScrollBar()->maximum(), 0);
      (void)preview->grab();
    }
    preview->ZoomToFit();
    QCoreApplication::processEvents();
    const QRect view(QPoint(0, 0), preview->viewport()->size());
    EXPECT_TRUE(view.contains(preview->PageRect()) || preview->Zoom() == kMinPreviewZoom) << page;
    EXPECT_EQ(preview->PageThumbnail(page, {20, 30}).size(), QSize(20, 30));
  }
  // The damaged page shows as blank paper of the printer's size.
  preview->SetPageNumber(3);
  preview->SetZoom(100);
  EXPECT_EQ(preview->PageRect().size(), QSize(794, 1123));
  EXPECT_EQ(preview->SearchPage(3, QStringLiteral("a"), false), 0);
}

TEST(PreviewControlTest, ThumbnailsStretchThePageOnWhite) {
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
TEST(PreviewControlTest, ThumbnailsShowSmallTextWhereItIs) {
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

TEST(PreviewControlTest, ThumbnailCacheIsDroppedByANewRun) {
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

TEST(PreviewControlTest, SearchMarksRunsByLetterCase) {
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

TEST(PreviewControlTest, PaintsThePageCentredWithShadowAndMarks) {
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
TEST(PreviewControlTest, PictureKeptForScrollingMatchesTheDirectDrawing) {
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

TEST(PreviewControlTest, MousePressIsReportedAsClicked) {
  auto preview = ShownPreview({300, 300});
  QSignalSpy clicked(preview.get(), &TQRPreview::Clicked);
  QTest::mousePress(preview->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(clicked.count(), 1);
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
