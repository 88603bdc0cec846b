// Desktop alerts on the offscreen platform: kinds, sizes, the stack at the
// top right with its 310 ms re-layout, parking, pinning, the popup
// commands, command lines and calls from other threads.
#include "services/gui/desktop_alert.h"
#include "platform/rtl/exceptions.h"
#include "services/gui/alert_stack.h"
#include "services/gui/services_startup.h"
#include "services/gui/show_hint.h"
#include "services/gui/work_area.h"
#include "tests/support/qt/qt_print.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace tabulon::services {
namespace {

// The tests show real alert windows on an offscreen display and watch where they stand, how long
// they last and what ends them. The fixture starts the shared services, whose timers carry out
// re-layouts and deferred commands, and afterwards removes the hooks a test installed before it
// stops them. Much of the behavior happens later than the call that asks for it, so tests spin the
// event loop until a condition holds. Alerts free themselves on closing, so they are held through
// guarded pointers that turn null.
class AlertTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSharedServices(); }
  void TearDown() override {
    // The provider and the runner can refer to locals of a finished test, so both are cleared
    // before the services stop and the last events are handled.
    TmyDesktopAlertStack::SetWaitBoxProvider(nullptr);
    SetAlertCommandRunner(nullptr);
    StopSharedServices();
    QApplication::processEvents();
  }
  static QString ManyLines(int n) {
    QStringList lines;
    for (int i = 0; i < n; ++i) lines.append(QStringLiteral("строка %1").arg(i));
    return lines.join("\n");
  }
  QRect area_ = GetMainFormWorkArea();
};

TEST_F(AlertTest, KindsGiveHeadersAndDisplayTimes) {
  struct Case {
    QPointer<TDesktopAlert> alert;
    QString header;
    int display_ms;
  };
  // A time of -1 takes the default of the kind, 600 s for an error and 60 s for a warning, while
  // -2 gives an error 10 s. A header of one blank asks for the default text, and an empty one
  // means no header.
  const Case cases[] = {
      {ShowErrorHint("Сбой", " ", -1), QStringLiteral("Ошибка"), 600000},
      {ShowErrorHint("Сбой", " ", -2), QStringLiteral("Ошибка"), 10000},
      {ShowWarningHint("Осторожно", "", -1), "", 60000},
      {ShowInfoHint("Файл сохранен", " ", 10), "", 10000},
      {CreateHint("Вопрос", "Свой", 0, TMsgDlgType::mtConfirmation), QStringLiteral("Свой"), 0},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.alert.isNull());
    EXPECT_EQ(c.alert->Header(), c.header);
    // Tests the explicit hidden flag, which does not depend on whether the parent window is on
    // screen.
    EXPECT_EQ(c.alert->HeaderLabel()->isHidden(), c.header.isEmpty());
    EXPECT_EQ(c.alert->DisplayTime(), c.display_ms) << c.alert->Message().toStdString();
    EXPECT_EQ(c.alert->width(), 400);
    EXPECT_TRUE(c.alert->toolTip().startsWith(c.alert->Message() + "\r\n"));
  }
  EXPECT_EQ(ShowInfoHint("одна строка", " ", 5)->height(), 76);
  EXPECT_EQ(ShowInfoHint("одна строка", "Заголовок", 5)->height(), 76);
  // 80 lines need more room than the limit, so the height stops at the maximum of 500.
  EXPECT_EQ(ShowInfoHint(ManyLines(80), "Много", 5)->height(), 500);
}

TEST_F(AlertTest, StackAtTheTopRightMovesUp310msAfterAClose) {
  QPointer<TDesktopAlert> a = ShowInfoHint("первое", " ", 30);
  QPointer<TDesktopAlert> b = ShowInfoHint(ManyLines(3), " ", 30);
  QPointer<TDesktopAlert> c = ShowInfoHint("третье", " ", 30);
  // Alerts are 400 wide and keep 10 pixels from the right edge: an area 1920 wide that starts at 0
  // gives x = 1510.
  const int x = area_.x() + area_.width() - 400 - 10;
  EXPECT_EQ(a->pos(), QPoint(x, area_.y() + 10));
  // No gap between neighbors: the next alert starts where the one above ends.
  EXPECT_EQ(b->pos(), QPoint(x, a->y() + a->height()));
  EXPECT_EQ(c->pos(), QPoint(x, b->y() + b->height()));
  const QPoint b_before = b->pos();
  QElapsedTimer since_close;
  since_close.start();
  a->CloseNow();
  // Closing just marks the stack for a later re-layout, so the remaining alerts keep their places
  // for now.
  EXPECT_TRUE(ProcessAlertStack().RemovalPending());
  QTest::qWait(100);
  // A wait can overrun on a busy machine. The position is checked only while at least 20 ms remain
  // before the re-layout, so a slow run skips the check and does not fail.
  if (since_close.elapsed() < TmyDesktopAlertStack::kRelayoutMs - 20) {
    EXPECT_EQ(b->pos(), b_before) << "not before the re-layout time";
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return b->pos().y() == area_.y() + 10; }, 1000));
  EXPECT_EQ(c->y(), b->y() + b->height());
  EXPECT_TRUE(a.isNull()) << "a closed alert frees itself";
}

TEST_F(AlertTest, EdgeWaitBoxesPushAlertsDown) {
  TmyDesktopAlertStack::SetWaitBoxProvider(
      [&] { return std::vector<QRect>{QRect(area_.right() - 410, area_.y() + 10, 400, 75)}; });
  QPointer<TDesktopAlert> a = ShowInfoHint("под окном ожидания", " ", 30);
  // The wait box starts 10 below the top and is 75 high, so the first free position is 85.
  EXPECT_EQ(a->y(), area_.y() + 85);
}

TEST_F(AlertTest, AlertBelowTheAreaIsParkedUntilItFits) {
  QPointer<TDesktopAlert> tall1 = ShowInfoHint(ManyLines(80), " ", 30);
  QPointer<TDesktopAlert> tall2 = ShowInfoHint(ManyLines(80), " ", 30);
  std::vector<QPointer<TDesktopAlert>> more;
  QPointer<TDesktopAlert> parked;
  // Enough tall alerts to run past the bottom of any work area.
  for (int i = 0; i < 10 && parked.isNull(); ++i) {
    QPointer<TDesktopAlert> next = ShowInfoHint(ManyLines(80), " ", 20);
    // Parked means placed with its top at or below the bottom edge of the area. Each alert is 500
    // high, so the first two already take 1000 pixels, and the loop adds more until one no longer
    // fits.
    if (next->y() >= area_.y() + area_.height()) parked = next;
    else more.push_back(next);
  }
  ASSERT_FALSE(parked.isNull());
  // The display time is set aside and replaced by zero, so an alert nobody can see does not run
  // out; it comes back when the alert moves into view.
  EXPECT_EQ(parked->DisplayTime(), 0);
  EXPECT_EQ(parked->ParkedDisplayTime(), 20000);
  QTest::qWait(400);  // past the fade-in
  EXPECT_FALSE(parked->DisplayTimerActive());
  // Everything above must go, so that the parked alert moves to the very top and its timer starts
  // with the full 20 seconds.
  tall1->CloseNow();
  tall2->CloseNow();
  for (auto& m : more) m->CloseNow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return parked->y() == area_.y() + 10; }, 1000));
  EXPECT_EQ(parked->DisplayTime(), 20000);
  EXPECT_TRUE(parked->DisplayTimerActive());
}

TEST_F(AlertTest, PinnedAlertIgnoresCloseAndMouseLeaveButNotTheCloseButton) {
  QPointer<TDesktopAlert> a = ShowWarningHint("приколото", " ", 30);
  // Lets the fade-in finish before the alert is used.
  QTest::qWait(400);
  a->PinButton()->click();
  EXPECT_EQ(a->Tag(), 1);
  // Pinning sets the display time to zero, so no timer ends the alert.
  EXPECT_EQ(a->DisplayTime(), 0);
  a->PopupMenu()->actions()[1]->trigger();  // "Закрыть"
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(a, &leave);
  // Gives a wrongly started close time to show; the checks below would then find the alert gone or
  // closing.
  QTest::qWait(500);
  ASSERT_FALSE(a.isNull());
  EXPECT_FALSE(a->IsClosing());
  a->CloseButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 1500));

  QPointer<TDesktopAlert> b = ShowInfoHint("уйдёт", " ", 30);
  QTest::qWait(400);
  // The same leave event that the pinned alert ignored, now sent to one that is not pinned.
  QApplication::sendEvent(b, &leave);
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.isNull(); }, 1500)) << "leaving closes an unpinned alert";
}

TEST_F(AlertTest, DisplayTimeEndsTheAlert) {
  QPointer<TDesktopAlert> a = ShowInfoHint("на секунду", " ", 1);
  EXPECT_FALSE(a.isNull());
  EXPECT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, 3000));
}

TEST_F(AlertTest, PopupCommands) {
  QPointer<TDesktopAlert> a = ShowInfoHint("Сообщение для буфера", " ", 30);
  QPointer<TDesktopAlert> b = ShowErrorHint("второе", " ", 30);
  const QList<QAction*> actions = a->PopupMenu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Скопировать"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Закрыть"));
  EXPECT_EQ(actions[2]->text(), QStringLiteral("Закрыть все"));
  actions[0]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Сообщение для буфера"));
  // Pinned on purpose: the command that closes all alerts must take this one too, unlike the
  // single close command above.
  b->Pin();
  actions[2]->trigger();
  EXPECT_FALSE(a.isNull()) << "closing waits for the deferred call";
  EXPECT_TRUE(QTest::qWaitFor([&] { return a.isNull() && b.isNull(); }, 2500));
  EXPECT_EQ(ProcessAlertStack().Count(), 0);
}

TEST_F(AlertTest, ClickedCommandLineRunsThroughTheRunner) {
  QStringList ran;
  SetAlertCommandRunner([&](const QString& command) { ran.append(command); });
  QPointer<TDesktopAlert> plain = ShowInfoHint("без команды", " ", 30);
  QPointer<TDesktopAlert> a = ShowInfoHint("отчёт готов", " ", 30, "report.FR3?id=5");
  // The helper that carries the command is a child of the alert, which is how it is found here.
  EXPECT_EQ(a->findChild<TDesktopAlertHelper*>()->CommandLine(), "report.FR3?id=5");
  QTest::qWait(400);
  // A click on an alert without a command must neither run anything nor close it, as the last
  // check of this part shows.
  QTest::mouseClick(plain->MessageLabel(), Qt::LeftButton);
  QTest::mouseClick(a->MessageLabel(), Qt::LeftButton);
  EXPECT_TRUE(ran.isEmpty()) << "the command waits for the deferred call";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty() && a.isNull(); }, 2500));
  EXPECT_EQ(ran, QStringList{"report.FR3?id=5"});
  EXPECT_FALSE(plain.isNull());

  SetAlertCommandRunner(nullptr);
  QPointer<TDesktopAlert> b = ShowInfoHint("никто не выполнит", " ", 30, "x");
  QTest::qWait(400);
  QTest::mouseClick(b->MessageLabel(), Qt::LeftButton);
  // With no runner set the command goes nowhere, but the clicked alert still closes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.isNull(); }, 2500));
}

TEST_F(AlertTest, CreateHintFromAnotherThreadRunsOnTheGuiThread) {
  QPointer<TDesktopAlert> made;
  bool on_gui = false;
  std::thread worker([&] { made = ShowInfoHint("из потока", " ", 30); });
  // The alert is made on the GUI thread, so this thread must handle events while the worker waits
  // for its result. Joining first would block both.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !made.isNull(); }, 2000));
  worker.join();
  on_gui = made->thread() == QApplication::instance()->thread();
  EXPECT_TRUE(on_gui);
  EXPECT_EQ(ProcessAlertStack().Count(), 1);
}

TEST_F(AlertTest, SinkTakesRequestsInsteadOfWindows) {
  QList<HintRequest> seen;
  SetHintSink([&](const HintRequest& r) {
    seen.append(r);
    return true;
  });
  // The sink returns true to say it took the request, so no window is made and the returned
  // pointer is null.
  EXPECT_TRUE(ShowErrorHint("Ошибка: нет файла", " ", -1).isNull());
  SetHintSink(nullptr);
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].message, QStringLiteral("Ошибка: нет файла"));
  EXPECT_EQ(seen[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(ProcessAlertStack().Count(), 0);
}

// Needs neither the services nor the fixture, since the constructor refuses a null owner before
// any alert exists.
TEST(AlertHelper, RefusesAMissingOwner) {
  try {
    TDesktopAlertHelper helper(nullptr, "x");
    FAIL() << "no exception";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Owner для TDesktopAlertHelper может быть только TjvDesktopAlert"));
  }
}

}  // namespace
}  // namespace tabulon::services
