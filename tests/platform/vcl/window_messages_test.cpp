// Window handles and messages: handles are never reused, sent messages run
// on the GUI thread and answer, messages for a released handle are dropped,
// and thread queues wake a waiting thread.
#include "platform/vcl/window_messages.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace tabulon::vcl {
namespace {

using namespace std::chrono_literals;

// Answers wparam + lparam and records the thread it ran on.
struct Adder : TMessageReceiver {
  LRESULT WindowMessage(uint32_t message, WPARAM wparam, LPARAM lparam) override {
    last_message = message;
    ran_on_gui = QThread::currentThread() == QCoreApplication::instance()->thread();
    ++calls;
    return static_cast<LRESULT>(wparam) + lparam;
  }
  uint32_t last_message = 0;
  bool ran_on_gui = false;
  int calls = 0;
};

TEST(WindowMessages, HandlesAreNeverReused) {
  Adder a;
  std::set<HWND> seen;
  for (int i = 0; i < 100; ++i) {
    const HWND h = AllocateHandle(&a);
    EXPECT_NE(h, 0u);
    EXPECT_TRUE(seen.insert(h).second);
    ReleaseHandle(h);
    EXPECT_FALSE(IsWindow(h));
  }
}

TEST(WindowMessages, SendAnswersOnTheGuiThreadFromAnyThread) {
  Adder a;
  const HWND h = AllocateHandle(&a);
  EXPECT_EQ(SendMessage(h, 1000, 2, 3), 5);
  EXPECT_TRUE(a.ran_on_gui);
  std::atomic<bool> done{false};
  LRESULT from_worker = 0;
  std::thread worker([&] {
    from_worker = SendMessage(h, 1001, 40, 2);
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(from_worker, 42);
  EXPECT_EQ(a.last_message, 1001u);
  EXPECT_TRUE(a.ran_on_gui);
  ReleaseHandle(h);
  EXPECT_EQ(SendMessage(h, 1000, 2, 3), 0) << "a released handle answers 0";
  std::thread late([&] { from_worker = SendMessage(h, 1000, 2, 3); });
  late.join();
  EXPECT_EQ(from_worker, 0);
}

TEST(WindowMessages, PostedMessagesRunLaterAndAreDroppedForAGoneHandle) {
  Adder a;
  const HWND h = AllocateHandle(&a);
  EXPECT_TRUE(PostMessage(h, 7, 1, 1));
  EXPECT_EQ(a.calls, 0) << "queued, not run in place";
  QCoreApplication::processEvents();
  EXPECT_EQ(a.calls, 1);
  EXPECT_TRUE(PostMessage(h, 7, 1, 1));
  ReleaseHandle(h);  // gone before delivery
  QCoreApplication::processEvents();
  EXPECT_EQ(a.calls, 1);
  EXPECT_FALSE(PostMessage(h, 7, 1, 1));
}

TEST(WindowMessages, ThreadQueues) {
  EXPECT_FALSE(PeekThreadMessage().has_value());
  EXPECT_FALSE(PostThreadMessage(0, 1, 0, 0));
  // Order is kept in the calling thread's own queue.
  const uint64_t self = GetCurrentThreadId();
  EXPECT_NE(self, 0u);
  ASSERT_TRUE(PostThreadMessage(self, 1, 10, 0));
  ASSERT_TRUE(PostThreadMessage(self, 2, 20, 0));
  EXPECT_EQ(PeekThreadMessage()->message, 1u);
  EXPECT_EQ(WaitThreadMessage(0ms)->wparam, 20u);
  EXPECT_FALSE(WaitThreadMessage(1ms).has_value());

  // A worker waiting on its queue is woken by a post from another thread.
  std::atomic<uint64_t> worker_id{0};
  std::optional<TThreadMessage> received;
  std::thread worker([&] {
    worker_id = GetCurrentThreadId();
    received = WaitThreadMessage(10s);
  });
  while (worker_id == 0) std::this_thread::yield();
  EXPECT_NE(worker_id.load(), self);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(PostThreadMessage(worker_id, 1206, 0, -1));
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->message, 1206u);
  EXPECT_EQ(received->lparam, -1);
  EXPECT_FALSE(PostThreadMessage(worker_id, 1, 0, 0)) << "an ended thread has no queue";
}

}  // namespace
}  // namespace tabulon::vcl
