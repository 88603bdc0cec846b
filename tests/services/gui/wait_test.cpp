// Wait windows: texts, placement and stacking on two monitors, progress,
// the elapsed-time label, stop requests from the button, the key and the
// close-query helper, window messages from a worker thread, coalesced
// refreshes, the controls of a parent kept across SHOW, and a screenshot.
#include "services/gui/my_wait.h"

#include "platform/rtl/ansi_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/form.h"
#include "services/gui/desktop_alert.h"
#include "services/gui/form_close_query_helper.h"
#include "services/gui/services_startup.h"
#include "services/gui/show_hint.h"
#include "services/gui/wait_form.h"
#include "services/gui/wait_layout.h"
#include "services/gui/work_area.h"
#include "services/gui/zk_controls.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/support/qt/screenshots.h"

#include <atomic>
#include <memory>
#include <thread>

namespace tabulon::services {
namespace {

using namespace std::chrono_literals;

// Drives a TMyWait through its own calls, window messages and simulated clicks and keys, and reads
// the outcome from the box it creates. MakeWait turns these arguments into a wait that is shown at
// once; the defaults let a test name only the options it is about. BoxOf, Box4 and Box5 then reach
// the labels and bars of the box. Progress values and changes made by a worker reach those widgets
// through a posted refresh, so a test calls Settle before reading them. The main form and the
// clock are shared by the tests, and the fixture resets them.
struct WaitArgs {
  QString text = QString();
  QWidget* parent = nullptr;
  bool can_stop = false;
  bool disable_controls = false;
  tWaitPosition position = tWaitPosition::wpDefault;
  int16_t form_type = 0;
  vcl::TComponent* owner = nullptr;
};

// A unique_ptr lets a test choose the moment a wait ends. A wait that has an owner is freed by
// that owner, so the tests of owned waits use plain new instead.
std::unique_ptr<TMyWait> MakeWait(const WaitArgs& a = {}) {
  return std::make_unique<TMyWait>(a.text, a.owner, a.parent,
                                   TMyWaitOptions{.can_stop = a.can_stop,
                                                  .disable_controls_on_parent = a.disable_controls,
                                                  .wait_pos = a.position,
                                                  .form_type = a.form_type});
}

// The casts give null for a box of another kind: form_type 1 makes a TWaitForm4, while 0 and 7
// make a TWaitForm5.
TWaitFormCommon* BoxOf(const TMyWait& wait) { return dynamic_cast<TWaitFormCommon*>(wait.Form()); }
TWaitForm4* Box4(const TMyWait& wait) { return dynamic_cast<TWaitForm4*>(wait.Form()); }
TWaitForm5* Box5(const TMyWait& wait) { return dynamic_cast<TWaitForm5*>(wait.Form()); }

// Delivers what has been posted so far, both queued refreshes and posted window messages.
void Settle() { QCoreApplication::processEvents(); }

// Stop requests leave messages in the queue of the calling thread. They are removed before a test
// counts its own, or at its end so that a later test does not read them.
void DrainThreadMessages() {
  while (vcl::PeekThreadMessage()) {
  }
}

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override { vcl::SetMainForm(nullptr); }
  void TearDown() override {
    // The test's locals are gone by now, and a clock installed by ElapsedLabelWithTheInjectedClock
    // refers to one of them, so it must not stay for the next wait.
    SetWaitClock(nullptr);
    vcl::SetMainForm(nullptr);
    Settle();
  }
};

// ---- Arithmetic apart from windows.

TEST(WaitLayout, ElapsedText) {
  // Milliseconds are cut to whole seconds: 59999 gives 59, and 3725000 is 1 h, 2 min and 5 s.
  // Leading zero units are left out, later units have two digits, and zero seconds give an empty
  // text. 86407000 is one day and 7 s, which leaves 7.
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, ""},
      {999, ""},
      {1000, "1"},
      {7000, "7"},
      {59999, "59"},
      {65000, "1:05"},
      {600000, "10:00"},
      {3600000, "1:00:00"},
      {3725000, "1:02:05"},
      {86400000, ""},  // hours of the time of day start again after a day
      {86407000, "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElapsedText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(WaitLayout, PercentAndStopNotice) {
  // The position is held inside the bounds and taken relative to the minimum: 150 in 100..200 is
  // 50 of 100, 250 counts as 200, and 1 of 3 is 33.3, shown as 33.
  const struct {
    int pos, min, max;
    const char* text;
  } percents[] = {
      {50, 0, 100, "50%"}, {150, 100, 200, "50%"}, {250, 100, 200, "100%"},
      {-5, 0, 100, "0%"},  {1, 0, 3, "33%"},       {7, 7, 7, "0%"},  // an empty range counts as 1
  };
  for (const auto& c : percents) {
    EXPECT_EQ(WaitPercentText(c.pos, c.min, c.max), QString::fromUtf8(c.text)) << c.pos << " " << c.min;
  }
  // The notice ends in a space because it is put in front of the advanced text. From the second
  // request on the wording stays the same.
  EXPECT_EQ(StopNotice(0), QString());
  EXPECT_EQ(StopNotice(1), QStringLiteral("Остановка ... "));
  EXPECT_EQ(StopNotice(2), QStringLiteral("Немедленная остановка ... "));
  EXPECT_EQ(StopNotice(5), QStringLiteral("Немедленная остановка ... "));
}

TEST(WaitLayout, OriginIsRelativeToTheArea) {
  // A work area that does not start at the screen's top: an edge box
  // stands 10 pixels below the area's top, not at screen y = 10.
  const QRect area(800, 30, 1024, 700);
  const QSize box(400, 75);
  // Across, 1024 - 410 leaves room for the box's 400 pixels and a gap of 10 at the right edge;
  // down, 30 + 10 gives 40.
  EXPECT_EQ(WaitBoxOrigin(tWaitPosition::wpEdge, box, area), QPoint(800 + 1024 - 410, 40));
  EXPECT_EQ(WaitBoxOrigin(tWaitPosition::wpDefault, box, area), QPoint(800 + 1024 - 410, 40));
  // Centring takes half the spare room, cut to a whole pixel: (1024 - 400) / 2 is 312 and (700 -
  // 75) / 2 is 312.5, so 312. The odd width of the next case does the same across: 201 / 2 gives
  // 100.
  EXPECT_EQ(WaitBoxOrigin(tWaitPosition::wpCenter, box, area), QPoint(800 + 312, 30 + 312));
  EXPECT_EQ(WaitBoxOrigin(tWaitPosition::wpCenter, QSize(400, 75), QRect(0, 0, 601, 400)), QPoint(100, 162));
  EXPECT_TRUE(SameWaitSide(tWaitPosition::wpDefault, tWaitPosition::wpEdge));
  EXPECT_TRUE(SameWaitSide(tWaitPosition::wpCenter, tWaitPosition::wpCenter));
  EXPECT_FALSE(SameWaitSide(tWaitPosition::wpCenter, tWaitPosition::wpDefault));
  // The wanted top moves down to the lowest bottom edge, here 85 + 75 = 160. A top of 200 is
  // already below the box that ends at 85, so it stays.
  EXPECT_EQ(StackedWaitTop(10, {QRect(0, 10, 400, 75), QRect(0, 85, 400, 75)}), 160);
  EXPECT_EQ(StackedWaitTop(200, {QRect(0, 10, 400, 75)}), 200);
}

// ---- A box and its texts.

TEST_F(WaitTest, DefaultTextButtonAndHourglass) {
  // The two flags are opposites: a wait that cannot be stopped holds the hourglass while it is
  // shown, one with a stop button leaves the cursor alone. The cursor is read after making,
  // hiding, showing again and freeing, so a guard left over from any of these steps is noticed.
  const struct {
    bool can_stop;
    bool hourglass;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(vcl::ScreenCursor(), vcl::crDefault);
    auto wait = MakeWait({.can_stop = c.can_stop});
    TWaitFormCommon* box = BoxOf(*wait);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(wait->Visible());
    EXPECT_EQ(box->LabText->text(), QStringLiteral("Идет работа. Пожалуйста, ждите!"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Одну минутку"));
    // The placement tests rely on this size: their 410 is the width plus a gap of 10, and their 85
    // is a top of 10 plus the height.
    EXPECT_EQ(box->size(), QSize(400, 75));
    EXPECT_EQ(box->ClassName(), QStringLiteral("TWaitForm5"));
    EXPECT_EQ(box->BtnStop->isVisible(), c.can_stop);
    EXPECT_EQ(box->NStop->isEnabled(), c.can_stop);
    EXPECT_EQ(vcl::ScreenCursor() == vcl::crHourGlass, c.hourglass) << c.can_stop;
    wait->HIDE();
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault) << "hiding frees the hourglass";
    wait->SHOW(false);
    EXPECT_EQ(vcl::ScreenCursor() == vcl::crHourGlass, c.hourglass);
    wait.reset();
    EXPECT_EQ(vcl::ScreenCursor(), vcl::crDefault);
  }
}

TEST_F(WaitTest, FormTypeAndSavedTexts) {
  auto four = MakeWait({.text = "Копирование", .form_type = 1});
  EXPECT_NE(Box4(*four), nullptr);
  EXPECT_EQ(four->GetProgressControl(), Box4(*four)->ProgressBar);
  auto five = MakeWait({.form_type = 7});
  ASSERT_NE(Box5(*five), nullptr);
  EXPECT_EQ(five->GetProgressControl(), Box5(*five)->LabProgress);

  // SaveText keeps both texts. The advanced label is hidden while its text is empty, so
  // RestoreText has to bring back its visibility along with its words.
  four->SetAdvancedText("шаг 1");
  four->SaveText();
  four->SetText("Другое");
  four->SetAdvancedText("");
  EXPECT_TRUE(Box4(*four)->LabAdvancedText->isHidden());
  four->RestoreText();
  EXPECT_EQ(Box4(*four)->LabText->text(), QStringLiteral("Копирование"));
  EXPECT_EQ(Box4(*four)->LabAdvancedText->text(), QStringLiteral("шаг 1"));
  EXPECT_FALSE(Box4(*four)->LabAdvancedText->isHidden());
}

// ---- Placement and stacking.

TEST_F(WaitTest, UnparentedWaitsStackOnTheMainFormsMonitor) {
  // Without a main form the primary monitor (800x600 at 0,0) is used; a
  // main form on the right monitor moves the boxes there.
  vcl::TForm main(nullptr);
  // An x of 900 lies past the primary monitor's 800 pixels. The form is neither shown nor made the
  // main form in the first case, so there it has no influence.
  main.setGeometry(900, 100, 300, 200);
  const struct {
    bool main_on_right;
    int right;   // the work area's right edge
    int height;  // the work area's height
  } cases[] = {{false, 800, 600}, {true, 1824, 768}};
  for (const auto& c : cases) {
    if (c.main_on_right) {
      main.show();
      vcl::SetMainForm(&main);
    }
    const QRect area = GetMainFormWorkArea();
    ASSERT_EQ(area.x() + area.width(), c.right);
    auto first = MakeWait();
    auto second = MakeWait();
    auto centred = MakeWait({.position = tWaitPosition::wpCenter});
    auto third = MakeWait({.position = tWaitPosition::wpEdge});
    EXPECT_EQ(first->Form()->pos(), QPoint(c.right - 410, area.y() + 10)) << c.right;
    EXPECT_EQ(second->Form()->pos(), QPoint(c.right - 410, area.y() + 85)) << "directly below the first";
    // The centred box was made before this one, yet third stands at 10 + 2 * 75 = 160: boxes in
    // the centre take no room at the edge.
    EXPECT_EQ(third->Form()->pos(), QPoint(c.right - 410, area.y() + 160)) << "wpEdge stacks with wpDefault";
    EXPECT_EQ(centred->Form()->pos(), QPoint(area.x() + (area.width() - 400) / 2, area.y() + (c.height - 75) / 2))
        << "not pushed";
    // The first goes: a refresh of the others moves them up.
    first.reset();
    second->RefreshData();
    // The third box still stands at the edge, so this also shows that a later box does not push an
    // earlier one down.
    EXPECT_EQ(second->Form()->y(), area.y() + 10);
  }
}

TEST_F(WaitTest, BoxesOfTheBarKindStackOnlyOnEachOther) {
  // The order of creation matters: percent comes between two bar boxes, so bar2 at 85 proves that
  // only the first bar's 10 + 75 was counted and not percent's 85 + 75.
  auto bar = MakeWait({.form_type = 1});
  auto percent = MakeWait({.form_type = 0});
  auto bar2 = MakeWait({.form_type = 1});
  EXPECT_EQ(bar->Form()->y(), 10);
  EXPECT_EQ(percent->Form()->y(), 85) << "a percentage box counts both kinds";
  EXPECT_EQ(bar2->Form()->y(), 85) << "a bar box counts only bar boxes";
}

TEST_F(WaitTest, ParentedWaitsStandInTheParentsClientArea) {
  vcl::TForm host(nullptr);
  host.resize(600, 400);
  host.show();
  auto first = MakeWait({.parent = &host});
  auto second = MakeWait({.parent = &host});
  auto centred = MakeWait({.parent = &host, .position = tWaitPosition::wpCenter});
  EXPECT_EQ(first->Parent(), &host);
  // Positions are relative to the 600 by 400 client area: 600 - 410 is 190, and the centre is at
  // (600 - 400) / 2 = 100 across and 162.5, cut to 162, down.
  EXPECT_EQ(first->Form()->pos(), QPoint(190, 10));
  EXPECT_EQ(second->Form()->pos(), QPoint(190, 85));
  EXPECT_EQ(centred->Form()->pos(), QPoint(100, 162));
  EXPECT_NE(FindComponentByClass(&host, {vcl::ClassOf<TFormCloseQueryFuncHelper>()}, nullptr, ""), nullptr);
  // Three waits were made on the same form, so a helper added by each would be counted here as
  // three.
  int helpers = 0;
  for (int i = 0; i < host.ComponentCount(); ++i) {
    helpers += dynamic_cast<TFormCloseQueryFuncHelper*>(host.Components(i)) != nullptr;
  }
  EXPECT_EQ(helpers, 1) << "one helper per form";
}

TEST_F(WaitTest, AlertGoesBelowAnUnparentedBox) {
  StartSharedServices();
  auto wait = MakeWait();
  const QRect box = wait->Form()->geometry();
  ASSERT_EQ(box.y(), 10);
  QPointer<TDesktopAlert> alert = ShowInfoHint("Сохранено", " ", 30);
  ASSERT_FALSE(alert.isNull());
  // Alerts and unparented boxes share one column: the box covers 10 to 85, so the alert starts at
  // 85, with the same gap of 10 to the right edge of the 800-pixel monitor.
  EXPECT_EQ(alert->y(), box.y() + box.height());
  EXPECT_EQ(alert->x(), 800 - alert->width() - 10);
  auto centred = MakeWait({.position = tWaitPosition::wpCenter});
  QPointer<TDesktopAlert> next = ShowInfoHint("Ещё", " ", 30);
  ASSERT_FALSE(next.isNull());
  EXPECT_EQ(next->y(), alert->y() + alert->height()) << "a centred box pushes nothing";
  StopSharedServices();
}

// ---- Progress.

TEST_F(WaitTest, ProgressPositionShowsTheControlInsideTheBounds) {
  // Only a position strictly between the bounds turns the control on, so 0 and 100 of 0..100 leave
  // it hidden. The percentage is worked out in either case, with 250 in 100..200 held to 100%.
  const struct {
    int min, max, pos;
    bool shown;
    const char* percent;
  } cases[] = {
      {0, 100, 50, true, "50%"},    {0, 100, 0, false, "0%"},       {0, 100, 100, false, "100%"},
      {100, 200, 150, true, "50%"}, {100, 200, 250, false, "100%"},
  };
  for (const auto& c : cases) {
    auto wait = MakeWait();
    wait->SetProgressBounds(c.min, c.max);
    wait->SetProgressBarPos(c.pos);
    EXPECT_EQ(wait->VisibleProgress(), c.shown) << c.pos;
    EXPECT_EQ(!Box5(*wait)->LabProgress->isHidden(), c.shown) << "shown at once";
    // Visibility changes within the call itself, but the text waits for the posted refresh, hence
    // the different moments of the two checks.
    Settle();
    EXPECT_EQ(Box5(*wait)->LabProgress->text(), QString::fromUtf8(c.percent)) << c.pos;
    if (c.shown) {
      wait->SetProgressBarPos(c.max);
      EXPECT_TRUE(wait->VisibleProgress()) << "never turns off by itself";
    }
  }
}

TEST_F(WaitTest, VisibleProgressShowsAndHidesAtOnce) {
  auto wait = MakeWait({.form_type = 1});
  TWaitForm4* box = Box4(*wait);
  wait->ShowProgress();
  EXPECT_FALSE(box->ProgressBarPanel->isHidden());
  wait->SetProgressBarPos(30);
  Settle();
  EXPECT_EQ(box->ProgressBar->value(), 30);
  wait->SetVisibleProgress(false);
  EXPECT_TRUE(box->ProgressBarPanel->isHidden());
  // A refresh copies the wait's state to the box, and the position is still 30, inside the bounds.
  // The panel must follow the switch that was turned off, not the position.
  wait->RefreshData();
  EXPECT_TRUE(box->ProgressBarPanel->isHidden()) << "the refresh keeps it hidden";
  wait->SetProgressBounds(50, 20);  // a maximum below the minimum
  // The range has become 50..50, so a position of 90 is held to 50.
  wait->SetProgressBarPos(90);
  Settle();
  EXPECT_EQ(box->ProgressBar->minimum(), 50);
  EXPECT_EQ(box->ProgressBar->maximum(), 50);
  EXPECT_EQ(box->ProgressBar->value(), 50);
}

// ---- Elapsed time.

TEST_F(WaitTest, ElapsedLabelWithTheInjectedClock) {
  int64_t now = 1'700'000'000'000;
  const int64_t start = now;
  // The clock is installed before the wait is made because the box takes its starting time when it
  // is shown. The label gives the difference from that time, so the value chosen for now does not
  // matter.
  SetWaitClock([&] { return now; });
  auto wait = MakeWait();
  TWaitFormCommon* box = BoxOf(*wait);
  EXPECT_FALSE(box->LabTimer->isHidden());
  const struct {
    int64_t after;
    const char* text;
  } cases[] = {{0, ""}, {999, ""}, {7000, "7"}, {65000, "1:05"}, {3600000, "1:00:00"}};
  for (const auto& c : cases) {
    now = start + c.after;
    wait->RefreshData();
    EXPECT_EQ(box->LabTimer->text(), QString::fromUtf8(c.text)) << c.after;
  }
  // Showing again counts from the new show.
  wait->HIDE();
  wait->SHOW(false);
  // The clock still stands an hour past the first start, so an empty label proves that SHOW took a
  // new starting time.
  EXPECT_EQ(box->LabTimer->text(), QString());
  wait->SetTimerActive(false);
  EXPECT_TRUE(box->LabTimer->isHidden());
}

// ---- Stop requests.

TEST_F(WaitTest, StopNoticeCountersAndThreadMessages) {
  auto wait = MakeWait({.can_stop = true});
  TWaitFormCommon* box = BoxOf(*wait);
  wait->SetAdvancedText("шаг 3");
  // Emptied first so that the messages read below can only come from this test's own calls.
  DrainThreadMessages();
  wait->SetStopped(true);
  EXPECT_EQ(box->LabAdvancedText->text(), QStringLiteral("Остановка ... шаг 3"));
  const int64_t first_tc = wait->StoppingStartTC();
  EXPECT_GT(first_tc, 0);
  // Lets time pass, so that a start time overwritten by the second request would differ from the
  // first.
  std::this_thread::sleep_for(5ms);
  wait->SetStopped(true);
  EXPECT_EQ(box->LabAdvancedText->text(), QStringLiteral("Немедленная остановка ... шаг 3"));
  EXPECT_EQ(wait->StoppingCNT(), 2);
  EXPECT_EQ(wait->StoppingStartTC(), first_tc) << "kept from the first request";
  // Each request posts one message. No thread was named with SetThreadID, so they arrive in the
  // queue of this thread; clearing the stop posts a third one, read at the end.
  for (int i = 0; i < 2; ++i) {
    const auto m = vcl::PeekThreadMessage();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->message, 1206u);
  }
  wait->SetStopped(false);
  EXPECT_FALSE(wait->Stopped());
  EXPECT_EQ(wait->StoppingCNT(), 0);
  EXPECT_EQ(wait->StoppingStartTC(), 0);
  // The notice was only put in front for display; the advanced text itself was kept, so clearing
  // the stop shows it alone again.
  EXPECT_EQ(box->LabAdvancedText->text(), QStringLiteral("шаг 3"));
  const auto cleared = vcl::PeekThreadMessage();
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(cleared->message, 1206u);
}

TEST_F(WaitTest, StopKey) {
  // The stop key is a Windows virtual key code: a capital letter, 0x1B for Escape, 0x74 for F5.
  // When a shift state is set the modifiers must match exactly, so Ctrl+Shift+S does not fire a
  // key set as Ctrl+S. A wait that cannot be stopped ignores even its own key.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint16_t stop_key;
    TShiftState shift;
    bool can_stop;
    bool stops;
  } cases[] = {
      {Qt::Key_S, Qt::ControlModifier, 'S', ssCtrl, true, true},
      {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 'S', ssCtrl, true, false},
      {Qt::Key_S, Qt::ShiftModifier, 'S', 0, true, true},  // no modifiers asked: any
      {Qt::Key_D, Qt::NoModifier, 'S', 0, true, false},
      {Qt::Key_Escape, Qt::NoModifier, 0x1B, 0, false, false},
      {Qt::Key_F5, Qt::NoModifier, 0x74, 0, true, true},
  };
  for (const auto& c : cases) {
    auto wait = MakeWait({.can_stop = c.can_stop});
    wait->SetStopKey(c.stop_key);
    wait->SetStopKeyShiftState(c.shift);
    // The box acts when the key is released, so a release alone is enough.
    QTest::keyRelease(wait->Form(), c.key, c.modifiers);
    EXPECT_EQ(wait->Stopped(), c.stops) << c.key;
  }
}

TEST_F(WaitTest, CheckStopHintAndAbort) {
  std::vector<HintRequest> hints;
  SetHintSink([&](const HintRequest& r) {
    hints.push_back(r);
    return true;
  });
  auto wait = MakeWait({.can_stop = true});
  // Without a stop request the three checks are harmless to call in a loop: false, false and no
  // exception.
  EXPECT_FALSE(wait->CheckStop());
  EXPECT_FALSE(wait->CheckStopHint());
  EXPECT_NO_THROW(wait->CheckStopAbort());
  EXPECT_TRUE(hints.empty());
  // The stop button's click reaches the wait through CheckStop's events.
  QTest::mouseClick(BoxOf(*wait)->BtnStop, Qt::LeftButton);
  EXPECT_TRUE(wait->CheckStop());
  EXPECT_TRUE(wait->CheckStopHint());
  // CheckStop only reports the stop; the single hint comes from the CheckStopHint call after it.
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].message, QStringLiteral("Остановлено пользователем"));
  EXPECT_EQ(hints[0].header, QStringLiteral(" "));
  EXPECT_EQ(hints[0].seconds, -1);
  EXPECT_EQ(hints[0].kind, TMsgDlgType::mtCustom);
  EXPECT_THROW(wait->CheckStopAbort(), vcl::EAbort);
  // The sink refers to the local vector, so it has to go before the vector does.
  SetHintSink(nullptr);
}

// ---- Window messages.

TEST_F(WaitTest, WorkerDrivesTheBoxAndHearsTheStop) {
  auto wait = MakeWait({.text = "Загрузка", .can_stop = true, .form_type = 1});
  const vcl::HWND handle = wait->HANDLE();
  ASSERT_NE(handle, 0u);
  std::atomic<int> step{0};
  vcl::LRESULT before_stop = -1, after_stop = -1;
  bool woken = false;
  std::thread worker([&] {
    // Directs the stop message to the worker's own queue. It has to come before step becomes 1,
    // because the GUI thread clicks the stop button as soon as it sees that.
    wait->SetThreadID(vcl::GetCurrentThreadId());
    // Message 1201 carries the position and the maximum, here 5 of 10, and its answer tells the
    // worker whether to stop.
    before_stop = vcl::SendMessage(handle, 1201, 5, 10);
    step = 1;
    const auto m = vcl::WaitThreadMessage(10s);
    woken = m.has_value() && m->message == 1206;
    after_stop = vcl::SendMessage(handle, 1201, 6, 10);
    step = 2;
  });
  // The worker's SendMessage needs the GUI thread to answer it, so this thread has to keep running
  // events; joining here would leave both waiting for each other.
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 1; }, 10000));
  EXPECT_EQ(before_stop, 0);
  EXPECT_EQ(wait->ProgressBarMax(), 10);
  EXPECT_EQ(wait->ProgressBarPos(), 5);
  QTest::mouseClick(Box4(*wait)->BtnStop, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 2; }, 10000));
  worker.join();
  EXPECT_TRUE(woken) << "the stop request wakes the worker's queue";
  EXPECT_EQ(after_stop, 1);
  EXPECT_EQ(wait->ProgressBarPos(), 6);
  Settle();
  EXPECT_EQ(Box4(*wait)->ProgressBar->value(), 6);
}

TEST_F(WaitTest, AnswerNeedsBothCanStopAndAStop) {
  const struct {
    bool can_stop;
    bool stopped;
    vcl::LRESULT answer;
  } cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
  for (const auto& c : cases) {
    auto wait = MakeWait({.can_stop = c.can_stop});
    // The stop is recorded even on a wait that cannot be stopped, but the answer to the worker
    // stays 0 in that case.
    if (c.stopped) wait->SetStopped(true);
    for (uint32_t message : {1201u, 1202u, 1203u, 1206u}) {
      EXPECT_EQ(vcl::SendMessage(wait->HANDLE(), message, 1, 2), c.answer) << message << " " << c.can_stop;
    }
  }
  DrainThreadMessages();
}

TEST_F(WaitTest, TextVisibilityAndAttachmentMessages) {
  auto wait = MakeWait();
  const vcl::HWND h = wait->HANDLE();
  // Message 1204 takes pointers to ANSI text, which stays the sender's. The arrays therefore have
  // to live until SendMessage returns.
  const QByteArray text = vcl::ToAnsi(QStringLiteral("Копирование"));
  const QByteArray advanced = vcl::ToAnsi(QStringLiteral("файл 2 из 9"));
  const auto ptr = [](const QByteArray& b) {
    return static_cast<vcl::WPARAM>(reinterpret_cast<uintptr_t>(b.constData()));
  };
  EXPECT_EQ(vcl::SendMessage(h, 1204, ptr(text), static_cast<vcl::LPARAM>(ptr(advanced))), 0);
  EXPECT_EQ(wait->Text(), QStringLiteral("Копирование"));
  EXPECT_EQ(wait->AdvancedText(), QStringLiteral("файл 2 из 9"));
  EXPECT_EQ(vcl::SendMessage(h, 1204, 0, static_cast<vcl::LPARAM>(ptr(text))), 0);
  EXPECT_EQ(wait->Text(), QStringLiteral("Копирование")) << "a null pointer leaves the text";
  EXPECT_EQ(wait->AdvancedText(), QStringLiteral("Копирование"));
  // Given strings travel in a posted message and the box frees them.
  char* given_text = NewWaitMessageText(QStringLiteral("Печать"));
  char* given_advanced = NewWaitMessageText(QStringLiteral("лист 1"));
  // The message is handled only in Settle, after this call has returned, and the box then frees
  // both strings. They must come from NewWaitMessageText; the byte arrays used for 1204 would not
  // do.
  ASSERT_TRUE(vcl::PostMessage(h, 1205, reinterpret_cast<uintptr_t>(given_text),
                               static_cast<vcl::LPARAM>(reinterpret_cast<uintptr_t>(given_advanced))));
  Settle();
  EXPECT_EQ(BoxOf(*wait)->LabText->text(), QStringLiteral("Печать"));
  EXPECT_EQ(BoxOf(*wait)->LabAdvancedText->text(), QStringLiteral("лист 1"));

  EXPECT_EQ(vcl::SendMessage(h, 1207, 0, 0), 0);
  EXPECT_FALSE(wait->Visible());
  // Zero hides the box and a nonzero value shows it; 3 is used to prove that the value need not be
  // 1.
  EXPECT_EQ(vcl::SendMessage(h, 1207, 3, 0), 0);
  EXPECT_TRUE(wait->Visible());
  // The two parameters are the high and low 32 bits of one number. The -1 must be cut to
  // 0xFFFFFFFF; widened with its sign it would overwrite the high half, which holds 1.
  EXPECT_EQ(vcl::SendMessage(h, 1208, 1, -1), 0);
  EXPECT_EQ(wait->AttachmentID(), 0x1FFFFFFFFull);
  EXPECT_EQ(vcl::SendMessage(h, 1208, 0, 7), 0);
  EXPECT_EQ(wait->AttachmentID(), 7u);
  vcl::SendMessage(h, 1210, 0, 0);
  EXPECT_FALSE(Box5(*wait)->LabProgress->isHidden());
  vcl::SendMessage(h, 1211, 0, 0);
  EXPECT_TRUE(Box5(*wait)->LabProgress->isHidden());
}

TEST_F(WaitTest, WorkerProgressWritesCoalesceIntoOneRefresh) {
  auto wait = MakeWait();
  // Runs a refresh that may be left from making the wait, so that the count taken next is steady.
  Settle();
  TWaitForm5* box = Box5(*wait);
  const int before = box->RefreshCount();
  // The GUI thread runs nothing while it joins: every write lands while the
  // first posted refresh is still pending.
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) wait->SetProgressBarPos(i % 100);
    // The refresh reads the position when it runs, so the label shows this last write and not the
    // 0 that was written first.
    wait->SetProgressBarPos(42);
  });
  // Joining without running events works because SetProgressBarPos does not wait for the GUI
  // thread, unlike the SendMessage calls of the worker test above.
  worker.join();
  EXPECT_TRUE(wait->RefreshPending());
  EXPECT_EQ(box->RefreshCount(), before);
  Settle();
  EXPECT_FALSE(wait->RefreshPending());
  EXPECT_EQ(box->RefreshCount(), before + 1) << "one refresh for all the writes";
  EXPECT_EQ(box->LabProgress->text(), QStringLiteral("42%"));
  EXPECT_FALSE(box->LabProgress->isHidden());
}

TEST_F(WaitTest, WorkerShowsHidesAndReadsVisibility) {
  auto wait = MakeWait();
  // Both flags start with the wrong answer, so the checks cannot pass unless the worker really
  // read the values.
  bool seen_hidden = true, seen_shown = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    wait->SetVisible(false);
    // Read straight after the write: a change that took effect only later in the GUI thread would
    // still give the old value here.
    seen_hidden = wait->Visible();
    wait->SetVisible(true);
    seen_shown = wait->Visible();
    wait->SetText("из потока");
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_FALSE(seen_hidden);
  EXPECT_TRUE(seen_shown);
  Settle();
  EXPECT_EQ(BoxOf(*wait)->LabText->text(), QStringLiteral("из потока"));
}

// ---- Lifetime.

TEST_F(WaitTest, OnFreeRunsWhileTheBoxExistsAndAFreedBoxIsForgotten) {
  auto wait = MakeWait();
  bool had_box = false;
  TMyWait* sender = nullptr;
  wait->SetOnFree({[&](vcl::TComponent* s) {
                     sender = dynamic_cast<TMyWait*>(s);
                     had_box = sender != nullptr && sender->FormAssigned();
                   },
                   nullptr});
  const vcl::HWND handle = wait->HANDLE();
  // Only compared with the sender after the wait is freed, never dereferenced.
  TMyWait* raw = wait.get();
  wait.reset();
  EXPECT_EQ(sender, raw);
  EXPECT_TRUE(had_box);
  EXPECT_FALSE(vcl::IsWindow(handle));
  // Sending to a handle that no longer exists returns 0 at once, the same answer as from a wait
  // that has no stop request.
  EXPECT_EQ(vcl::SendMessage(handle, 1206, 0, 0), 0);

  auto orphan = MakeWait();
  const vcl::HWND old = orphan->HANDLE();
  // The box is deleted behind the wait's back. The wait lives on, so the calls below must find no
  // box and do nothing.
  delete orphan->Form();
  EXPECT_FALSE(orphan->FormAssigned());
  EXPECT_EQ(orphan->HANDLE(), 0u);
  EXPECT_FALSE(vcl::IsWindow(old));
  EXPECT_FALSE(orphan->Visible());
  orphan->SetText("x");
  orphan->SetProgressBarPos(50);
  orphan->SHOW(true);
  orphan->HIDE();
  EXPECT_EQ(orphan->GetProgressControl(), nullptr);
  EXPECT_EQ(orphan->Parent(), nullptr);
}

TEST_F(WaitTest, WaitOwnedByAFormGoesWithIt) {
  auto host = std::make_unique<vcl::TForm>(nullptr);
  QPointer<QWidget> box;
  bool freed = false;
  // The form owns the wait and frees it, so a smart pointer here would free it twice. The QPointer
  // to the box turns null when the box is deleted with its wait.
  auto* wait = new TMyWait("", host.get());
  wait->SetOnFree({[&](vcl::TComponent*) { freed = true; }, nullptr});
  box = wait->Form();
  host.reset();
  EXPECT_TRUE(freed);
  EXPECT_TRUE(box.isNull());
}

// ---- The parent's controls.

TEST_F(WaitTest, ShowTwiceThenHideRestoresTheControls) {
  vcl::TForm host(nullptr);
  host.resize(500, 300);
  QPushButton enabled_button("a", &host);
  QPushButton disabled_button("b", &host);
  // Disabled before the wait starts, so it must still be disabled after each restore; enabling
  // everything on HIDE would be caught here.
  disabled_button.setEnabled(false);
  QWidget group(&host);
  QPushButton inner("c", &group);
  host.show();
  auto wait = MakeWait({.parent = &host, .disable_controls = true});
  EXPECT_FALSE(enabled_button.isEnabled());
  EXPECT_FALSE(inner.isEnabled());
  EXPECT_TRUE(wait->Form()->isEnabled()) << "wait boxes are left alone";
  // The box is already shown and the controls are disabled. If these calls saved the states
  // afresh, enabled_button would be remembered as disabled and would stay so after HIDE.
  wait->SHOW(false);
  wait->SHOW(false);
  wait->SetDisableControlsOnParent(true);  // shows again
  wait->HIDE();
  EXPECT_TRUE(enabled_button.isEnabled());
  EXPECT_TRUE(inner.isEnabled());
  EXPECT_FALSE(disabled_button.isEnabled());
  wait->SHOW(false);
  EXPECT_FALSE(enabled_button.isEnabled());
  // Freed while shown, with no HIDE before it.
  wait.reset();
  EXPECT_TRUE(enabled_button.isEnabled()) << "destruction restores them";
  EXPECT_FALSE(disabled_button.isEnabled());
}

TEST_F(WaitTest, DisablingSwitchedOnLaterTakesEffect) {
  vcl::TForm host(nullptr);
  QPushButton button("a", &host);
  host.show();
  auto wait = MakeWait({.parent = &host});
  EXPECT_TRUE(button.isEnabled());
  // The wait is already on screen, so the setter itself has to disable the controls; no further
  // SHOW is called.
  wait->SetDisableControlsOnParent(true);
  EXPECT_FALSE(button.isEnabled());
  wait->SetVisible(false);
  EXPECT_TRUE(button.isEnabled());
}

// ---- The close-query helper.

TEST_F(WaitTest, CloseQueryRefusesWhileAWaitRuns) {
  vcl::TForm host(nullptr);
  host.show();
  int previous_calls = 0;
  // Set before the first wait, because making a wait on this form adds a helper that takes over
  // OnCloseQuery and keeps this handler to call later.
  host.OnCloseQuery.Code = [&](vcl::TComponent*, bool&) { ++previous_calls; };
  auto stoppable = MakeWait({.parent = &host, .can_stop = true});
  EXPECT_FALSE(host.close());
  EXPECT_TRUE(host.isVisible());
  EXPECT_EQ(stoppable->StoppingCNT(), 1) << "the stop is requested once";
  EXPECT_EQ(previous_calls, 0);
  stoppable.reset();
  // A wait owned by the form, its box elsewhere, that cannot stop.
  auto* owned = new TMyWait("", &host);
  new TFormCloseQueryFuncHelper(&host);  // a second helper chains in front
  // The first helper stayed on the form after its wait was freed, so the query now passes two of
  // them. The wait is found through its owner and blocks closing, but as it cannot stop, no stop
  // is requested.
  EXPECT_FALSE(host.close());
  EXPECT_FALSE(owned->Stopped());
  delete owned;
  // With no wait left, both helpers let the query through and the counting handler is reached
  // exactly once.
  EXPECT_TRUE(host.close());
  EXPECT_EQ(previous_calls, 1) << "the previous handler decides last";
  DrainThreadMessages();
}

TEST_F(WaitTest, HelperPutsThePreviousHandlerBack) {
  vcl::TForm host(nullptr);
  bool refused_by_previous = false;
  host.OnCloseQuery = {[&](vcl::TComponent*, bool& can_close) {
                         refused_by_previous = true;
                         can_close = false;
                       },
                       &host};
  auto* helper = new TFormCloseQueryFuncHelper(&host);
  // Data tells whose handler is installed: the helper while it is in place, the form again once
  // the helper is deleted.
  EXPECT_EQ(host.OnCloseQuery.Data, helper);
  // No wait is running, so the helper has no objection of its own and the refusal comes from the
  // handler it replaced.
  EXPECT_FALSE(host.CloseQuery());
  EXPECT_TRUE(refused_by_previous);
  delete helper;
  EXPECT_EQ(host.OnCloseQuery.Data, &host);
  TFormCloseQueryFuncHelper loose(nullptr);  // no form: nothing happens
  EXPECT_FALSE(static_cast<bool>(loose.FOldFormcloseProc));
}

// ---- Screenshot.

TEST_F(WaitTest, ScreenshotOfABoxWithProgressAndStopButton) {
  auto wait = MakeWait({.text = "Идет сохранение таблицы", .can_stop = true, .form_type = 1});
  wait->SetAdvancedText("строка 500 из 1000");
  wait->SetProgressBarPos(50);
  Settle();
  QTest::qWait(50);
  TWaitForm4* box = Box4(*wait);
  const QPixmap shot = box->grab();
  const QString path = testing::ScreenshotPath("wait_box.png");
  ASSERT_TRUE(shot.save(path, "PNG"));
  const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
  // The widgets may sit inside panels, so mapTo is used to get their place within the box, which
  // is what the image shows.
  const auto area = [&](QWidget* w) { return QRect(w->mapTo(box, QPoint(0, 0)), w->size()); };
  EXPECT_GT(testing::InkPixels(image, area(box->LabText)), 50) << "main text painted";
  EXPECT_GT(testing::InkPixels(image, area(box->BtnStop)), 3) << "stop button painted";
  EXPECT_FALSE(box->ProgressBarPanel->isHidden());
  // The filled half of the bar differs from its empty half.
  const QRect bar = area(box->ProgressBar);
  // At 50 of the default 0..100 the bar is filled to the middle, so a point at 2/5 of its width
  // lies in the filled half and one at 4/5 in the empty half.
  const QRgb filled = image.pixel(bar.left() + bar.width() * 2 / 5, bar.center().y());
  const QRgb empty = image.pixel(bar.left() + bar.width() * 4 / 5, bar.center().y());
  EXPECT_NE(filled, empty);
  std::cout << "screenshot: " << path.toStdString() << "\n";
}

}  // namespace
}  // namespace tabulon::services
