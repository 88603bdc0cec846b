// The handle registry, sent and posted window messages over Qt's queued
// calls, and the per-thread message queues.
#include "platform/vcl/window_messages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/vcl/application.h"

namespace tabulon::vcl {
namespace {

// Routes messages two ways: by window handle to a receiver on the GUI thread, and by thread id to
// that thread's own queue. SendMessage and PostMessage carry the handle rather than the receiver
// pointer, and both end in Deliver, which looks it up again. PostThreadMessage finds its queue in
// one shared table, which Own fills as each thread first asks for its queue. Each registry and
// each queue has its own mutex.
struct HandleRegistry {
  std::mutex mutex;
  std::unordered_map<HWND, TMessageReceiver*> receivers;
  HWND next = 1;
};

HandleRegistry& Registry() {
  static HandleRegistry registry;
  return registry;
}

TMessageReceiver* ReceiverOf(HWND handle) {
  HandleRegistry& r = Registry();
  // The lock ends with this function, before the receiver runs, so a receiver can allocate or
  // release handles without deadlocking on this non-recursive mutex.
  const std::lock_guard lock(r.mutex);
  const auto it = r.receivers.find(handle);
  return it == r.receivers.end() ? nullptr : it->second;
}

// Looks the receiver up at delivery time, on the GUI thread.
LRESULT Deliver(HWND handle, uint32_t message, WPARAM wparam, LPARAM lparam) {
  TMessageReceiver* receiver = ReceiverOf(handle);
  return receiver == nullptr ? 0 : receiver->WindowMessage(message, wparam, lparam);
}

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<TThreadMessage> messages;
};

struct ThreadQueues {
  std::mutex mutex;
  // Shared ownership lets a poster finish its push into a queue whose thread has just ended and
  // erased its entry.
  std::unordered_map<uint64_t, std::shared_ptr<ThreadQueue>> queues;
  uint64_t next = 1;
};

ThreadQueues& Queues() {
  static auto* queues = new ThreadQueues;  // outlives every thread's exit
  return *queues;
}

// The calling thread's id and queue, registered on first use and removed
// when the thread ends.
struct OwnQueue {
  uint64_t id = 0;
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();

  OwnQueue() {
    ThreadQueues& q = Queues();
    const std::lock_guard lock(q.mutex);
    id = q.next++;
    q.queues.emplace(id, queue);
  }
  ~OwnQueue() {
    ThreadQueues& q = Queues();
    const std::lock_guard lock(q.mutex);
    q.queues.erase(id);
  }
  OwnQueue(const OwnQueue&) = delete;
  OwnQueue& operator=(const OwnQueue&) = delete;
};

OwnQueue& Own() {
  thread_local OwnQueue own;
  return own;
}

// The caller must hold the queue's mutex.
std::optional<TThreadMessage> TakeLocked(ThreadQueue& queue) {
  if (queue.messages.empty()) return std::nullopt;
  TThreadMessage m = queue.messages.front();
  queue.messages.pop_front();
  return m;
}

}  // namespace

HWND AllocateHandle(TMessageReceiver* receiver) {
  HandleRegistry& r = Registry();
  const std::lock_guard lock(r.mutex);
  const HWND handle = r.next++;
  r.receivers.emplace(handle, receiver);
  return handle;
}

void ReleaseHandle(HWND handle) {
  HandleRegistry& r = Registry();
  const std::lock_guard lock(r.mutex);
  r.receivers.erase(handle);
}

bool IsWindow(HWND handle) { return ReceiverOf(handle) != nullptr; }

LRESULT SendMessage(HWND handle, uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (IsGuiThread()) return Deliver(handle, message, wparam, lparam);
  // Spares a blocking trip for a handle already gone; Deliver still checks again, since the handle
  // may be released in between.
  if (!IsWindow(handle)) return 0;
  LRESULT result = 0;
  // Capturing locals by reference relies on Synchronize returning only after the call has run.
  Synchronize([&] { result = Deliver(handle, message, wparam, lparam); });
  return result;
}

bool PostMessage(HWND handle, uint32_t message, WPARAM wparam, LPARAM lparam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !IsWindow(handle)) return false;
  // The values are captured by copy because the call runs after this function returns. True means
  // queued, not delivered.
  return QMetaObject::invokeMethod(
      app, [=] { (void)Deliver(handle, message, wparam, lparam); }, Qt::QueuedConnection);
}

uint64_t GetCurrentThreadId() { return Own().id; }

bool PostThreadMessage(uint64_t thread_id, uint32_t message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<ThreadQueue> queue;
  {
    ThreadQueues& q = Queues();
    const std::lock_guard lock(q.mutex);
    const auto it = q.queues.find(thread_id);
    if (it == q.queues.end()) return false;
    queue = it->second;
  }
  {
    // The registry lock is already released here, so a busy queue does not hold up posts to other
    // threads.
    const std::lock_guard lock(queue->mutex);
    queue->messages.push_back(TThreadMessage{message, wparam, lparam});
  }
  queue->arrived.notify_all();
  return true;
}

std::optional<TThreadMessage> PeekThreadMessage() {
  ThreadQueue& queue = *Own().queue;
  const std::lock_guard lock(queue.mutex);
  return TakeLocked(queue);
}

std::optional<TThreadMessage> WaitThreadMessage(std::chrono::milliseconds timeout) {
  ThreadQueue& queue = *Own().queue;
  std::unique_lock lock(queue.mutex);
  // The predicate catches messages that came before the wait and ignores spurious wake-ups; after
  // a timeout the queue is empty and TakeLocked gives nullopt.
  queue.arrived.wait_for(lock, timeout, [&] { return !queue.messages.empty(); });
  return TakeLocked(queue);
}

}  // namespace tabulon::vcl
