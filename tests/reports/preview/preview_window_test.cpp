// The preview window on the offscreen platform: a document prepared page by
// page (controls and thumbnail rows follow the run), the progress text,
// held buttons with a hand-fired timer, keys and wheel, thumbnails at
// narrow widths with the width kept in "qrpreview.ini", closing.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "platform/rtl/ini_file.h"
#include "reports/preview/preview_interface.h"
#include "reports/preview/preview_settings.h"
#include "reports/preview/thumb_grid.h"
#include "tests/reports/preview/preview_test_rig.h"

namespace tabulon::reports {
namespace {

using PreviewWindow = PreviewRig;

// Buttons tied to the run: FollowsASlowRunUntilFinished expects them disabled while the document
// is open and enabled after EndDoc. The list is kept by hand, so a button that joins this rule in
// the window is checked once it is added here.
std::vector<QToolButton*> RunGatedButtons(TRepoEditPreview& w) {
  return {w.BtnPrintSetup(),   w.BtnPrint(),           w.SaveReport(),     w.LoadReport(),    w.BtnFind(),
          w.ButtonFirstPage(), w.ButtonPreviousPage(), w.ButtonNextPage(), w.ButtonLastPage()};
}

TEST_F(PreviewWindow, FollowsASlowRunUntilFinished) {
  report_->SetReportTitle(QStringLiteral("Stock"));
  // The document is begun before the window exists and has no pages yet, so the window has to pick
  // up a run already in progress and then see the pages arrive one at a time.
  Printer().BeginDoc();
  TRepoEditPreview& w = Open();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Предварительный просмотр: Stock"));
  EXPECT_EQ(PreviewReportTitle(), QStringLiteral("Stock"));
  for (int n = 1; n <= 3; ++n) {
    AddPages(Printer(), 1);
    QCoreApplication::processEvents();
    SCOPED_TRACE(n);
    EXPECT_EQ(w.ThumbRows(), n - 1);  // the page being filled has no thumbnail yet
    for (QToolButton* b : RunGatedButtons(w)) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w.ProgressBar()->isVisible());
    // The progress bar and the first panel's frame are opposites: no frame while the bar shows, a
    // Panel frame once the bar is hidden after EndDoc.
    EXPECT_EQ(w.StatusPanel0()->frameShape(), QFrame::NoFrame);
  }
  EXPECT_EQ(Page(), 1);
  Printer().EndDoc();
  QCoreApplication::processEvents();
  // During the run the rows lag one behind, 2 rows for 3 pages. EndDoc completes page 3, which
  // brings the missing row.
  EXPECT_EQ(w.ThumbRows(), 3);
  for (QToolButton* b : RunGatedButtons(w)) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_FALSE(w.ProgressBar()->isVisible());
  EXPECT_EQ(w.StatusPanel0()->frameShape(), QFrame::Panel);
  EXPECT_EQ(PageText(), QStringLiteral("Стр.  1  из  3"));
  EXPECT_EQ(w.UpDownPageNum()->maximum(), 3);
  // At 100 % on page 1 the finish fits the page to the width.
  EXPECT_TRUE(w.ZoomToWidth()->isChecked());
}

// The report asks for a normal window 500 wide. The width is taken over into the normal bounds,
// but the state reported by both getters stays maximized. The settings are made before Open so
// that they are in place when the window is constructed.
TEST_F(PreviewWindow, ReportsWindowStateDoesNotBecomeTheClosingState) {
  report_->PreviewSettings().WindowState = vcl::TWindowState::wsNormal;
  report_->PreviewSettings().Width = 500;
  Prepared(1);
  TRepoEditPreview& w = Open();
  EXPECT_EQ(w.AppWindowState(), vcl::TWindowState::wsMaximized);
  EXPECT_EQ(w.WindowState(), vcl::TWindowState::wsMaximized);
  EXPECT_EQ(w.NormalBounds().width(), 500);
}

TEST_F(PreviewWindow, ProgressTextGrowsInStepsOfFive) {
  Printer().BeginDoc();
  TRepoEditPreview& w = Open();
  struct Step {
    int percent;
    const char* text;
  };
  // The text changes once the percentage is at least five above the one shown. From nothing, 3 is
  // too little and 6 is shown; 10 is four above 6 and leaves "6%", 11 is five above and replaces
  // it. 100 clears the text, and the 4 after it leaves it empty.
  const Step steps[] = {{1, ""}, {3, ""}, {6, "6%"}, {10, "6%"}, {11, "11%"}, {40, "40%"}, {100, ""}, {4, ""}};
  for (const Step& s : steps) {
    // No events are processed between this call and the checks, so the panel and the bar have to
    // be updated before SetProgress returns. Unlike the text, the bar takes the value at each
    // step.
    Printer().SetProgress(s.percent);
    EXPECT_EQ(w.StatusPanel1()->text(), QString::fromLatin1(s.text)) << s.percent;
    EXPECT_EQ(w.ProgressBar()->value(), s.percent);
  }
  Printer().EndDoc();
}

TEST_F(PreviewWindow, HeldNextButtonRepeatsAndItsReleaseAddsNoStep) {
  Prepared(12);
  TRepoEditPreview& w = Open();
  ASSERT_EQ(Page(), 1);
  QToolButton* next = w.ButtonNextPage();
  // A press alone turns no page; it arms the timer. The four hand-fired ticks below then account
  // for the whole way from page 1 to page 5.
  QTest::mousePress(next, Qt::LeftButton);
  ASSERT_TRUE(timer_->active);
  std::vector<int> intervals;
  for (int i = 0; i < 4; ++i) {
    // The interval is read before the tick because the tick itself shortens it: 500 is the wait
    // before the first step, 300 before the second, 100 from then on.
    intervals.push_back(timer_->interval);
    timer_->Fire();
  }
  EXPECT_EQ(intervals, (std::vector<int>{500, 300, 100, 100}));
  EXPECT_EQ(Page(), 5);
  // Releasing a Qt button over itself also emits its click. After a repeat that click must be
  // swallowed, or the page would go on to 6.
  QTest::mouseRelease(next, Qt::LeftButton);
  EXPECT_FALSE(timer_->active);
  EXPECT_EQ(Page(), 5);  // the click ending the press

  // Until the next press, neither a click nor a key moves.
  next->click();
  // The key passes the same gate as the click, so PageDown is ignored here although page 6 exists.
  QTest::keyClick(w.QRPreview(), Qt::Key_PageDown);
  EXPECT_EQ(Page(), 5);
  // mouseClick sends a press as well as a release. The press opens the gate again, no tick comes
  // before the release, and the click counts as one plain step from 5 to 6.
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(Page(), 6);
  EXPECT_EQ(PageText(), QStringLiteral("Стр.  6  из  12"));

  // Zoom buttons: ZoomOut raises, ZoomIn lowers, by five points each.
  w.Zoom100()->click();
  QTest::mouseClick(w.ButtonZoomOut(), Qt::LeftButton);
  EXPECT_EQ(w.QRPreview()->Zoom(), 105);
  QTest::mouseClick(w.ButtonZoomIn(), Qt::LeftButton);
  QTest::mouseClick(w.ButtonZoomIn(), Qt::LeftButton);
  // 105 less two steps of five. Leaving 100 also has to reach the other zoom controls: the box
  // shows the new number and the 100 button loses its check.
  EXPECT_EQ(w.QRPreview()->Zoom(), 95);
  EXPECT_EQ(w.CheckZoom()->currentText(), QStringLiteral("95"));
  EXPECT_FALSE(w.Zoom100()->isChecked());
}

TEST_F(PreviewWindow, DisabledButtonDoesNotRepeat) {
  Printer().BeginDoc();
  TRepoEditPreview& w = Open();
  // Gives the button somewhere to go, so that staying on page 1 below is due to its being disabled
  // and not to a lack of pages.
  AddPages(Printer(), 4);
  ASSERT_FALSE(w.ButtonNextPage()->isEnabled());
  QTest::mousePress(w.ButtonNextPage(), Qt::LeftButton);
  timer_->Fire();
  timer_->Fire();
  QTest::mouseRelease(w.ButtonNextPage(), Qt::LeftButton);
  EXPECT_EQ(Page(), 1);
  Printer().EndDoc();
}

TEST_F(PreviewWindow, KeysMoveBetweenPages) {
  Prepared(9);
  TRepoEditPreview& w = Open();
  struct Case {
    int start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
  };
  const Case cases[] = {
      {5, Qt::Key_PageUp, Qt::NoModifier, 4},   {5, Qt::Key_PageUp, Qt::ControlModifier, 1},
      {5, Qt::Key_PageDown, Qt::NoModifier, 6}, {5, Qt::Key_PageDown, Qt::ControlModifier, 9},
      {5, Qt::Key_Home, Qt::NoModifier, 1},     {5, Qt::Key_End, Qt::NoModifier, 9},
  };
  for (const Case& c : cases) {
    // Starting from the middle of nine pages in each case keeps the cases independent and makes
    // one step differ from a jump: PageUp gives 4, with Ctrl it gives 1.
    w.SelectPage(c.start);
    QTest::keyClick(w.QRPreview(), c.key, c.modifiers);
    EXPECT_EQ(Page(), c.page) << c.key << " " << c.modifiers;
  }
  // The thumbnail column follows the page.
  EXPECT_EQ(w.ThumbGrid()->Row(), 8);
}

TEST_F(PreviewWindow, UpAndDownScrollWithinThePageThenTurnIt) {
  Prepared(3);
  TRepoEditPreview& w = Open();
  w.Zoom100()->click();
  w.SelectPage(2);
  QScrollBar* bar = w.QRPreview()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 2 * bar->singleStep()) << "the page must be taller than the view";
  const int step = bar->singleStep();
  bar->setValue(0);
  QTest::keyClick(w.QRPreview(), Qt::Key_Down);
  EXPECT_EQ(bar->value(), step);
  EXPECT_EQ(Page(), 2);
  QTest::keyClick(w.QRPreview(), Qt::Key_Up);
  EXPECT_EQ(bar->value(), 0);
  // At the top: the previous page, shown from its bottom.
  QTest::keyClick(w.QRPreview(), Qt::Key_Up);
  EXPECT_EQ(Page(), 1);
  // The turned page starts at its bottom and the view then stands one step above it, so the value
  // is the maximum less a single step.
  EXPECT_EQ(bar->value(), bar->maximum() - step);
  // At the top of page 1: stays there.
  bar->setValue(0);
  QTest::keyClick(w.QRPreview(), Qt::Key_Up);
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(bar->value(), 0);
  // At the bottom: the next page.
  bar->setValue(bar->maximum());
  QTest::keyClick(w.QRPreview(), Qt::Key_Down);
  EXPECT_EQ(Page(), 2);

  // The wheel over the page: away from the user is Up, towards is Down.
  bar->setValue(step * 2);
  const QPointF at(10, 10);
  // An angle delta of 120 is one wheel notch, positive when turned away from the user. The event
  // goes to the viewport because that is where a Qt scroll area receives the wheel.
  QWheelEvent away(at, w.QRPreview()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.QRPreview()->viewport(), &away);
  // One notch moves one single step, from 2 to 1, as the Up key does. Qt's own handling would
  // multiply the step by the system's wheel lines.
  EXPECT_EQ(bar->value(), step);
  QWheelEvent towards(at, w.QRPreview()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.QRPreview()->viewport(), &towards);
  QApplication::sendEvent(w.QRPreview()->viewport(), &towards);
  // Two notches towards the user add two steps to the one left above.
  EXPECT_EQ(bar->value(), step * 3);

  // At the bottom of the last page there is no next page: Down stays put.
  w.SelectPage(3);
  bar->setValue(bar->maximum());
  QTest::keyClick(w.QRPreview(), Qt::Key_Down);
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(PreviewWindow, TypedPageNumberSelectsThatPage) {
  Prepared(9);
  TRepoEditPreview& w = Open();
  struct Case {
    const char* typed;
    int page;
  };
  const Case cases[] = {{"4", 4}, {"7", 7}, {"12", 9}, {"x", 9}};
  for (const Case& c : cases) {
    // Selecting the old number first makes the typed text replace it. No Enter follows, so the
    // page has to change while typing. A number past the end, 12 of 9, is held at the last page,
    // and "x" leaves the page as it was.
    w.EditPageNum()->selectAll();
    QTest::keyClicks(w.EditPageNum(), QString::fromLatin1(c.typed));
    EXPECT_EQ(Page(), c.page) << c.typed;
  }
  EXPECT_EQ(PageText(), QStringLiteral("Стр.  9  из  9"));
}

TEST_F(PreviewWindow, EscCloses) {
  Prepared(1);
  TRepoEditPreview& w = Open();
  QTest::keyClick(w.QRPreview(), Qt::Key_Escape);
  // The closed window frees itself through a deferred delete, and no event loop runs here to
  // deliver it. Once it is gone the QPointer is null, and TearDown has nothing left to delete.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window_.isNull());
}

// The grid's picture: whether anything but the background is drawn.
bool GridDrawsSomething(TThumbGrid& grid) {
  const QImage image = grid.viewport()->grab().toImage();
  // The bottom right pixel stands for the background, so callers need a grid whose rows do not
  // reach that corner. The image must not be empty either, or the corner would lie outside it.
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != background) return true;
    }
  }
  return false;
}

TEST_F(PreviewWindow, NarrowThumbnailsShowNumbersThenNothingAndTheWidthIsKept) {
  Prepared(4);
  struct Case {
    int width;
    bool drawn;
  };
  const Case cases[] = {{30, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TRepoEditPreview& w = Open();
    w.resize(800, 600);
    // The two sizes add up to the 800 set above, so the splitter has no reason to scale them. The
    // assertion below makes sure the column really got the width before anything is concluded from
    // its picture.
    w.Splitter()->setSizes({c.width, 800 - c.width});
    QCoreApplication::processEvents();
    ASSERT_EQ(w.ThumbGrid()->width(), c.width);
    EXPECT_EQ(GridDrawsSomething(*w.ThumbGrid()), c.drawn);
    CloseWindow();
    const vcl::TIniFile ini(PreviewIniFileName());
    // The default of -1 matches neither width, so a missing entry fails the check instead of
    // passing for a stored one.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("common"), QStringLiteral("splitter"), -1), c.width);
    // The next window opens with the column as it was left.
    TRepoEditPreview& again = Open();
    EXPECT_EQ(again.ThumbGrid()->width(), c.width);
    // window_ holds one window at a time. Without this close the next case would replace the
    // pointer and TearDown would not find the old window.
    CloseWindow();
  }
}

TEST_F(PreviewWindow, ClosingWritesTheWidthAndClearsTheCurrentPreview) {
  // Removed first so that the file found at the end was written by this test's close and not by an
  // earlier one.
  QFile::remove(PreviewIniFileName());
  Prepared(2);
  TRepoEditPreview& first = Open();
  EXPECT_EQ(TRepoEditPreview::CurrentPreview(), &first);
  auto* second = new TRepoEditPreview(nullptr, &Printer());
  EXPECT_EQ(TRepoEditPreview::CurrentPreview(), &first);  // only the first one counts
  delete second;
  EXPECT_EQ(TRepoEditPreview::CurrentPreview(), &first);
  CloseWindow();
  EXPECT_EQ(TRepoEditPreview::CurrentPreview(), nullptr);
  EXPECT_TRUE(QFile::exists(PreviewIniFileName()));
}

TEST_F(PreviewWindow, ScreenshotWithThumbnails) {
  Prepared(5);
  TRepoEditPreview& w = Open();
  // The window opens maximized; it is made normal first so that the fixed size below can apply.
  w.SetWindowState(vcl::TWindowState::wsNormal);
  w.resize(1000, 700);
  w.Splitter()->setSizes({140, 860});
  QCoreApplication::processEvents();
  w.ZoomFit()->click();
  w.SelectPage(2);
  QCoreApplication::processEvents();
  const QImage shot = w.grab().toImage();
  // QImage::save creates no folders, so the target folder has to exist before it.
  QDir().mkpath(QStringLiteral(TABULON_SCREENSHOT_DIR));
  ASSERT_TRUE(shot.save(QStringLiteral(TABULON_SCREENSHOT_DIR "/preview_thumbnails.png")));
  EXPECT_TRUE(GridDrawsSomething(*w.ThumbGrid()));
}

// The engine's preview of a report through the registered interface: the
// window opens before the run and follows it; checked from inside the run.
TEST_F(PreviewWindow, ReportPreviewOpensTheWindowAndFollowsTheRun) {
  RegisterPreviewInterface();
  BandedReport(4);
  struct Seen {
    int pages;
    int rows;
    bool next_enabled;
  };
  std::vector<Seen> seen;
  auto need_data = report_->OnNeedData;
  // Wraps the rig's callback, copied beforehand, to sample the window from inside the run. Events
  // are processed before the sample, so the window has caught up with the page count it is
  // compared with.
  report_->OnNeedData = [&seen, need_data](report::TQuickRep& report, bool& more) {
    QCoreApplication::processEvents();
    if (TRepoEditPreview* w = TRepoEditPreview::CurrentPreview()) {
      seen.push_back({report.QRPrinter()->PageCount(), w->ThumbRows(), w->ButtonNextPage()->isEnabled()});
    }
    need_data(report, more);
  };
  report_->Preview();
  report::RegisterPreviewInterface(nullptr);
  // The engine opened this window, not Open. Handing it to the rig makes TearDown delete it before
  // the report whose printer it shows.
  window_ = TRepoEditPreview::CurrentPreview();
  ASSERT_FALSE(window_.isNull());
  bool saw_pages = false;
  for (const Seen& s : seen) {
    // Samples taken before the first page say nothing about rows, since n - 1 would be negative.
    // saw_pages makes sure that not all samples were skipped.
    if (s.pages == 0) continue;
    saw_pages = true;
    EXPECT_EQ(s.rows, s.pages - 1) << s.pages;
    EXPECT_FALSE(s.next_enabled) << s.pages;
  }
  EXPECT_TRUE(saw_pages);
  EXPECT_EQ(window_->ThumbRows(), 4);
  EXPECT_TRUE(window_->ButtonNextPage()->isEnabled());
  EXPECT_EQ(PageText(), QStringLiteral("Стр.  1  из  4"));
}

// The modal preview: the run goes on while the window is up, and the call
// returns once the window was closed.
TEST_F(PreviewWindow, ModalPreviewShowsTheRunThenReturnsOnClose) {
  RegisterPreviewInterface();
  BandedReport(3);
  std::vector<bool> visible;
  auto need_data = report_->OnNeedData;
  report_->OnNeedData = [&visible, need_data](report::TQuickRep& report, bool& more) {
    TRepoEditPreview* w = TRepoEditPreview::CurrentPreview();
    visible.push_back(w != nullptr && w->isVisible());
    need_data(report, more);
    // The close is queued instead of called directly, so it runs when control is back in an event
    // loop and not in the middle of the callback. With the window as context, Qt drops the call if
    // the window goes first.
    if (!more && w != nullptr) QTimer::singleShot(0, w, [w] { w->close(); });
  };
  report_->PreviewModal();
  report::RegisterPreviewInterface(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TRepoEditPreview::CurrentPreview(), nullptr);
  // Counting hidden samples in an empty list would also give 0, so the callback must be shown to
  // have run.
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(std::count(visible.begin(), visible.end(), false), 0) << "the run went on behind a hidden window";
  EXPECT_EQ(Printer().PageCount(), 3);
}

}  // namespace
}  // namespace tabulon::reports
