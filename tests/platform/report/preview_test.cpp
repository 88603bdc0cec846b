// The preview control's view: page navigation, zoom bounds and fit zooms
// for both orientations, the printer object's run relayed, a printer
// cleared or destroyed under the control, damaged pages, mouse presses.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/report/qr_preview.h"
#include "tests/platform/report/preview_fixture.h"
#include "tests/support/qt/screenshots.h"

namespace tabulon::report {
namespace {

using namespace preview_fixture;

// Drives the preview control as a host window would: a TQRPrinter is filled with finished pages or
// run step by step, handed over with SetQRPrinter, and the control's page number, zoom, page
// rectangle and scroll bars are read back. The control keeps no ownership of the printer. In
// several tests the printer is declared after the control and so destroyed first, which makes
// losing the printer a normal event. Checks that hang on a fit zoom or a resize process pending
// events before they measure, because the size of the viewport decides the result.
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
  // Out-of-range numbers go to the nearest page: of three pages, 99 gives 3 and -5 gives 1. The
  // order matters, since 0 is set while page 3 shows, and a control that ignored a bad number
  // would still stand on 3.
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
  // Stops here when there is nothing to scroll: the bar would stand at 0 all along and the checks
  // below would pass without proving anything.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  const int top = preview->PageRect().top();
  EXPECT_LT(top, 0) << "scrolled down, the page's top is above the view";
  preview->SetPageNumber(2);
  EXPECT_EQ(bar->value(), 0);
  // With the bar at 0 the page starts one margin below the viewport's upper edge, as PageRect
  // counts in viewport coordinates.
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
    // Leaves the "other" state first, so that SetZoom has to bring it back itself, also when the
    // value gets clamped.
    preview.ZoomToFit();
    preview.SetZoom(c.set);
    EXPECT_EQ(preview.Zoom(), c.expected) << "set " << c.set;
    EXPECT_EQ(preview.ZoomState(), TQRZoomState::qrZoomOther);
  }
}

TEST(PreviewControlTest, ZoomScalesThePageFromNinetySixDpi) {
  auto preview = ShownPreview({300, 300});
  TQRPrinter printer;
  // The page size is in pixels at 96 dpi, so zoom 100 shows 200 x 100 as it is and zoom 250 gives
  // 500 x 250.
  Fill(printer, {TextPage({"a"}, QSizeF(200, 100))});
  preview->SetQRPrinter(&printer);
  struct Case {
    int zoom;
    QSize size;
  };
  for (const Case& c : {Case{100, {200, 100}}, Case{50, {100, 50}}, Case{250, {500, 250}}}) {
    preview->SetZoom(c.zoom);
    EXPECT_EQ(preview->PageRect().size(), c.size) << "zoom " << c.zoom;
    // The range is the page plus a margin on both sides, less what the viewport shows, and 0 when
    // all of it fits. The viewport is asked after the zoom, since a scroll bar that appears takes
    // room from it.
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
    // Scroll bars that come or go change the viewport, and the fit has to follow, so the events
    // are delivered before measuring.
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->ZoomState(), TQRZoomState::qrZoomToFit);
    const QSize view = preview->viewport()->size();
    QRect page = preview->PageRect();
    EXPECT_TRUE(QRect(QPoint(0, 0), view).contains(page)) << "the whole page is visible";
    EXPECT_EQ(preview->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(preview->horizontalScrollBar()->maximum(), 0);
    // The tighter side decides the fit and the other keeps spare room, so it is enough that one
    // side matches. One pixel is allowed for rounding.
    const bool width_bound = std::abs(page.width() - (view.width() - 2 * kPreviewMargin)) <= 1;
    const bool height_bound = std::abs(page.height() - (view.height() - 2 * kPreviewMargin)) <= 1;
    EXPECT_TRUE(width_bound || height_bound) << "one side touches the margins";
    EXPECT_NEAR(double(page.width()) / page.height(), c.page.width() / c.page.height(), 0.02);

    preview->ZoomToWidth();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->ZoomState(), TQRZoomState::qrZoomToWidth);
    // Read again, because at fit width a tall page may need a vertical scroll bar, which narrows
    // the viewport.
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
  // One resize may be announced more than once, so the exact count is left open.
  EXPECT_GE(resized.count(), 1);
  EXPECT_GT(preview->Zoom(), narrow);
  EXPECT_NEAR(preview->PageRect().width(), preview->viewport()->width() - 2 * kPreviewMargin, 1);

  // A zoom set by number ends the fit mode, so the narrower view that follows must leave 60 alone.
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
  // The pair is taken inside the handler, so it shows the control's state during the signal. A
  // first pair of {1, 1} means that count and number were both up to date before listeners were
  // told.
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
  // The run begins at progress 0, so BeginDoc adds no value to the list, while EndDoc adds the
  // closing 100.
  EXPECT_EQ(percents, (std::vector<int>{40, 80, 100}));
  EXPECT_EQ(finished.count(), 1);

  // A second run starts over on page 1; until it is there, no page.
  preview.SetPageNumber(3);
  printer.BeginDoc();
  // The control was left on page 3, so a number carried over from the first run would show here.
  EXPECT_EQ(preview.PageNumber(), 0);
  EXPECT_EQ(preview.PageCount(), 0);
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
  // A block as large as the page gives a dark picture that cannot be mistaken for the text page
  // loaded later.
  Fill(*printer, {BlockPage({0, 0, 794, 1123}), TextPage({"b"})});
  preview->SetQRPrinter(printer.get());
  preview->ZoomToFit();
  // Asking for the thumbnail now lets the control keep a picture of page 1, which must not outlive
  // the page.
  ASSERT_FALSE(preview->PageThumbnail(1, {30, 40}).isNull());
  (void)preview->grab();

  // Cleared without a signal, as loading a page file does.
  printer->Clear();
  EXPECT_EQ(preview->PageCount(), 0);
  (void)preview->grab();
  EXPECT_TRUE(preview->PageThumbnail(1, {30, 40}).isNull());
  // The loaded page takes number 1 again, so a thumbnail kept by page number alone would come back
  // black.
  printer->AddPackedPage(PackPage(TextPage({"loaded"})));
  preview->SetPageNumber(1);
  const QImage thumbnail = preview->PageThumbnail(1, {30, 40});
  EXPECT_EQ(tabulon::testing::InkPixels(thumbnail, thumbnail.rect()), 0) << "not the old black page";

  // Nobody calls SetQRPrinter(nullptr) here: the control has to notice the destruction and let go
  // of its pointer.
  printer.reset();
  EXPECT_EQ(preview->QRPrinter(), nullptr);
  EXPECT_EQ(preview->PageCount(), 0);
  EXPECT_EQ(preview->PageNumber(), 0);
  preview->SetPageNumber(2);
  EXPECT_EQ(preview->PageNumber(), 0);
  EXPECT_TRUE(preview->PageThumbnail(1, {30, 40}).isNull());
  EXPECT_EQ(preview->SearchPage(1, QStringLiteral("b"), false), 0);
  const QImage shot = preview->grab().toImage();
  // The viewport's geometry is in the control's coordinates, which are also those of the grabbed
  // picture.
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
  // These bytes count as page 3 although they hold no page, so the control meets the damage while
  // showing it.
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
      // Paper is held to 20000 pixels at zoom 100 and scaled from there. A width of 1e12 would not
      // fit an int.
      EXPECT_LE(rect.width(), 20000 * kMaxPreviewZoom / 100) << page;
      EXPECT_GE(preview->horizontalScrollBar()->maximum(), 0);
      (void)preview->grab();
    }
    preview->ZoomToFit();
    QCoreApplication::processEvents();
    const QRect view(QPoint(0, 0), preview->viewport()->size());
    // The fit cannot go below the smallest zoom, so a page still too large at that zoom may reach
    // past the view.
    EXPECT_TRUE(view.contains(preview->PageRect()) || preview->Zoom() == kMinPreviewZoom) << page;
    EXPECT_EQ(preview->PageThumbnail(page, {20, 30}).size(), QSize(20, 30));
  }
  // The damaged page shows as blank paper of the printer's size.
  preview->SetPageNumber(3);
  preview->SetZoom(100);
  // This is A4 at 96 dpi: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5, rounded to whole
  // pixels.
  EXPECT_EQ(preview->PageRect().size(), QSize(794, 1123));
  EXPECT_EQ(preview->SearchPage(3, QStringLiteral("a"), false), 0);
}

TEST(PreviewControlTest, MousePressIsReportedAsClicked) {
  auto preview = ShownPreview({300, 300});
  QSignalSpy clicked(preview.get(), &TQRPreview::Clicked);
  // In a scroll area the viewport is the widget that gets the mouse, so the control has to pass
  // the press on. No release follows: the press alone must raise Clicked.
  QTest::mousePress(preview->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace tabulon::report
