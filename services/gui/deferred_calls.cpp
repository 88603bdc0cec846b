// The deferred-call queue and its timer.
#include "services/gui/deferred_calls.h"

#include "platform/rtl/exceptions.h"
#include "services/core/active_process.h"
#include "services/gui/show_hint.h"

#include <QTimer>

#include <chrono>
#include <exception>

namespace tabulon::services {
namespace {

// Stamps each call with the clock when it is added, keeps it in a deque and runs the due ones from
// a timer tick. Both Add overloads fill the same record, one with Func and a sender, the other
// with Proc, and Run scans the records from the front. The process-wide functions share one static
// queue, while the timer has its own start and stop.
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ShowQueueError(const QString& message) { ShowErrorHint(message, QStringLiteral("Ошибка TTimerEventClass"), -1); }

}  // namespace

DeferredCallQueue::DeferredCallQueue(Clock clock, ErrorReporter reporter)
    : clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)),
      reporter_(reporter ? std::move(reporter) : ErrorReporter(ShowQueueError)) {}

void DeferredCallQueue::Add(QObject* sender, int32_t timeout_ms, NotifyEvent func) {
  ProcessStackREC entry;
  entry.Func = std::move(func);
  entry.Sender = sender;
  entry.TimeCreate = clock_();
  entry.TimeOut = timeout_ms;
  entries_.push_back(std::move(entry));
}

void DeferredCallQueue::Add(int32_t timeout_ms, DeferredProc proc) {
  ProcessStackREC entry;
  entry.Proc = std::move(proc);
  entry.TimeCreate = clock_();
  entry.TimeOut = timeout_ms;
  entries_.push_back(std::move(entry));
}

void DeferredCallQueue::Run() {
  if (running_ || TActiveProcess::Count() != 0) return;
  running_ = true;
  // Clears the flag on every way out, even when reporter_ throws; left set, it would block all
  // later passes.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};

  size_t i = 0;
  // The size is read anew each round because a handler may also empty the queue through Clear.
  while (i < entries_.size()) {
    const int64_t now = clock_();
    // An entry created at 5000 with a time-out of 1000 is still skipped at 6000 and runs from 6001
    // on.
    if (!(now > entries_[i].TimeCreate + entries_[i].TimeOut)) {
      ++i;
      continue;
    }
    // Removed before the call: the handler may add entries (they go to the
    // end and are examined in this pass) and must not see itself queued.
    ProcessStackREC entry = std::move(entries_[i]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    QString error;
    try {
      if (entry.Func) entry.Func(entry.Sender.data());
      else if (entry.Proc) entry.Proc();
      // The index stays as it is, since erase has moved the next entry into this position.
      continue;
    } catch (const vcl::Exception& e) {
      error = e.Message();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("Неизвестная ошибка");
    }
    // The failed entry has already left the queue, so it is reported once and not tried again.
    reporter_(error);
    return;
  }
}

DeferredCallQueue& ProcessDeferredCalls() {
  static DeferredCallQueue queue;
  return queue;
}

void AddDeferredCall(QObject* sender, int32_t timeout_ms, NotifyEvent func) {
  ProcessDeferredCalls().Add(sender, timeout_ms, std::move(func));
}

void AddDeferredCall(int32_t timeout_ms, DeferredProc proc) { ProcessDeferredCalls().Add(timeout_ms, std::move(proc)); }

void RunDeferredCalls() { ProcessDeferredCalls().Run(); }

namespace {
QTimer*& QueueTimer() {
  static QTimer* timer = nullptr;
  return timer;
}
}  // namespace

void StartDeferredCallTimer() {
  if (QueueTimer() != nullptr) return;
  auto* timer = new QTimer();
  timer->setInterval(1000);
  QObject::connect(timer, &QTimer::timeout, [] { RunDeferredCalls(); });
  timer->start();
  QueueTimer() = timer;
}

void StopDeferredCallTimer() {
  // Deleting null does nothing, so a stop without a start only clears the queue.
  delete QueueTimer();
  QueueTimer() = nullptr;
  ProcessDeferredCalls().Clear();
}

}  // namespace tabulon::services
