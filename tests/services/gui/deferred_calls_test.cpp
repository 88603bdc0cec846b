// The deferred-call queue on a fake monotonic clock, the running-operation
// count, and the process queue on its real one-second timer.
#include "services/gui/deferred_calls.h"
#include "platform/rtl/exceptions.h"
#include "services/core/active_process.h"
#include "services/gui/show_hint.h"
#include "tests/support/qt/qt_print.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tabulon::services {
namespace {

// The fixture puts the queue on a clock that moves when a test says so, which makes due times
// exact to the millisecond without waiting. Handlers write their names to one list and reported
// errors go to another, so a test reads the order of a pass from the two. A tick moves the clock
// first and then runs the queue. The tests after the fixture's own leave the fake clock: one
// counts operations across threads, the other uses the process queue and its real timer.
class DeferredQueueTest : public ::testing::Test {
 protected:
  DeferredQueueTest() : queue_([this] { return now_; }, [this](const QString& message) { errors_.append(message); }) {}

  DeferredCallQueue::Clock Clock() {
    return [this] { return now_; };
  }
  DeferredProc Record(const char* name) {
    return [this, name] { ran_.append(QString::fromLatin1(name)); };
  }
  // One timer tick, `ms` after the previous one.
  void Tick(int64_t ms = 1000) {
    now_ += ms;
    queue_.Run();
  }

  int64_t now_ = 5'000'000;
  QStringList errors_;
  QStringList ran_;
  // Declared last because its callbacks read the clock and the error list: members are destroyed
  // in reverse order, so the queue goes before what it refers to.
  DeferredCallQueue queue_;
};

TEST_F(DeferredQueueTest, RunsAfterItsTimeOutNotBefore) {
  queue_.Add(0, Record("zero"));
  queue_.Add(2500, Record("late"));
  queue_.Run();  // the same instant as queueing: nothing is due yet
  EXPECT_TRUE(ran_.isEmpty());
  Tick(1);
  EXPECT_EQ(ran_, QStringList{"zero"});
  Tick(999);
  Tick(1000);
  // 1 + 999 + 1000 + 500 = 2500 ms have passed, equal to the time-out. A call is due when more
  // than its time-out has passed, so one more millisecond is needed.
  Tick(500);  // exactly 2500 ms: not later yet
  EXPECT_EQ(ran_, QStringList{"zero"});
  Tick(1);
  EXPECT_EQ(ran_, (QStringList{"zero", "late"}));
  EXPECT_EQ(queue_.Size(), 0u);
}

TEST_F(DeferredQueueTest, HeldWhileAnOperationRunsThenRunInQueueOrder) {
  queue_.Add(100, Record("a"));
  queue_.Add(0, Record("b"));
  queue_.Add(5000, Record("c"));
  {
    TActiveProcess busy;
    EXPECT_EQ(TActiveProcess::Count(), 1);
    Tick();
    // After 2000 ms both \"a\" and \"b\" are overdue, so the running operation is what holds them.
    Tick();
    EXPECT_TRUE(ran_.isEmpty());
  }
  EXPECT_EQ(TActiveProcess::Count(), 0);
  Tick();
  // \"a\" comes first although \"b\" has the shorter time-out: due calls run in the order they
  // were queued. \"c\" needs more than 5000 ms and only 3000 have passed.
  EXPECT_EQ(ran_, (QStringList{"a", "b"}));
}

TEST_F(DeferredQueueTest, AThrowingHandlerEndsThePassAndIsReported) {
  queue_.Add(0, Record("first"));
  queue_.Add(0, [] { throw vcl::Exception(QStringLiteral("сбой")); });
  queue_.Add(0, Record("after"));
  queue_.Add(0, [] { throw std::runtime_error("plain"); });
  queue_.Add(0, [] { throw 42; });
  // The pass stops at the first throw, and the thrower is gone from the queue. The second tick
  // therefore runs \"after\" and stops at the next thrower, and the third reaches the last one.
  Tick();
  EXPECT_EQ(ran_, QStringList{"first"});
  EXPECT_EQ(errors_, QStringList{QStringLiteral("сбой")});
  Tick();
  EXPECT_EQ(ran_, (QStringList{"first", "after"}));
  Tick();
  EXPECT_EQ(errors_.size(), 3);
  EXPECT_EQ(errors_[1], "plain");
  EXPECT_EQ(queue_.Size(), 0u);
}

TEST_F(DeferredQueueTest, EntriesAddedByAHandlerAreExaminedInTheSamePass) {
  queue_.Add(0, [this] {
    ran_.append("outer");
    // No time has passed since queueing, and 0 is more than -1 but not more than 0, which
    // separates this call from the next.
    queue_.Add(-1, Record("overdue"));  // already due: runs in this pass
    queue_.Add(0, Record("next"));      // due at the next tick
  });
  Tick();
  EXPECT_EQ(ran_, (QStringList{"outer", "overdue"}));
  Tick();
  EXPECT_EQ(ran_, (QStringList{"outer", "overdue", "next"}));
}

TEST_F(DeferredQueueTest, ReentryFromAModalLoopRunsNothing) {
  queue_.Add(0, [this] {
    ran_.append("modal");
    now_ += 1000;
    // \"second\" is already due here, yet the inner run must leave it alone; the outer pass takes
    // it once this handler has returned.
    queue_.Run();  // the timer fires inside the handler's modal loop
    ran_.append("modal done");
  });
  queue_.Add(0, Record("second"));
  Tick();
  EXPECT_EQ(ran_, (QStringList{"modal", "modal done", "second"}));
}

TEST_F(DeferredQueueTest, SenderIsPassedOrNullWhenItWasDestroyed) {
  auto alive = std::make_unique<QObject>();
  auto gone = std::make_unique<QObject>();
  std::vector<QObject*> seen;
  queue_.Add(alive.get(), 0, [&](QObject* sender) { seen.push_back(sender); });
  queue_.Add(gone.get(), 0, [&](QObject* sender) { seen.push_back(sender); });
  // Destroyed while its call is still queued: the call runs all the same, but with null in place
  // of a dangling pointer.
  gone.reset();
  Tick();
  EXPECT_EQ(seen, (std::vector<QObject*>{alive.get(), nullptr}));
}

TEST(ActiveProcess, CountFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      // Each object lives for one turn of the loop, so 8000 increments and as many decrements
      // compete, and a lost update would leave the count off zero.
      for (int i = 0; i < 1000; ++i) TActiveProcess p;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(TActiveProcess::Count(), 0);
}

TEST(ProcessDeferredCalls, RealTimerRunsCallsAndShowsHandlerErrorsAsAlerts) {
  QList<HintRequest> hints;
  SetHintSink([&](const HintRequest& r) {
    hints.append(r);
    return true;
  });
  StartDeferredCallTimer();
  bool ran = false;
  AddDeferredCall(0, [&] { ran = true; });
  AddDeferredCall(0, [] { throw vcl::Exception(QStringLiteral("плохо")); });
  EXPECT_FALSE(ran) << "never within the call that queues";
  // Waiting spins the event loop, which the timer needs; 2500 ms leaves room for two one-second
  // ticks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !hints.isEmpty(); }, 2500));
  ASSERT_EQ(hints.size(), 1);
  EXPECT_EQ(hints[0].message, QStringLiteral("плохо"));
  EXPECT_EQ(hints[0].header, QStringLiteral("Ошибка TTimerEventClass"));
  EXPECT_EQ(hints[0].kind, TMsgDlgType::mtError);
  EXPECT_EQ(AlertSeconds(hints[0].seconds, hints[0].kind), 600);
  bool dropped_ran = false;
  AddDeferredCall(0, [&] { dropped_ran = true; });
  StopDeferredCallTimer();
  // Longer than one timer period, so a call that survived the stop would have had its chance to
  // run.
  QTest::qWait(1200);
  EXPECT_FALSE(dropped_ran) << "shutdown discards queued calls";
  // The sink refers to the local list, so it must be removed before that list goes out of scope.
  SetHintSink(nullptr);
}

}  // namespace
}  // namespace tabulon::services
