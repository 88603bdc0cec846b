// The deferred-call queue: handlers that GUI code wants run later, outside
// the event that asks for them, on the GUI thread. A one-second timer runs
// every entry whose time-out has passed (strictly; a time-out of 0 runs at
// the next tick), in queue order, unless a TActiveProcess is alive.
// Time-outs are measured on a monotonic clock, so changes of the wall clock
// neither hold nor hurry them. A handler that throws does not end the
// process: its error is shown as the error alert "Ошибка TTimerEventClass"
// (600 s) and the pass ends; the remaining entries run at the next tick. A
// pass started while another is running (a handler's modal loop lets the
// timer fire again) does nothing, so no entry runs twice or out of order.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

class QTimer;

namespace tabulon::services {

// A handler called with its sender ("notify event"); the sender is passed
// as null when it was destroyed while the call waited.
using NotifyEvent = std::function<void(QObject* sender)>;
using DeferredProc = std::function<void()>;

// One queued call.
struct ProcessStackREC {
  NotifyEvent Func;
  QPointer<QObject> Sender;
  DeferredProc Proc;       // called when Func is empty
  int64_t TimeCreate = 0;  // monotonic milliseconds
  int32_t TimeOut = 0;     // milliseconds
};

class DeferredCallQueue {
 public:
  // Monotonic milliseconds; the default reads the steady clock.
  using Clock = std::function<int64_t()>;
  // Shows a handler's error; the default shows the error alert.
  using ErrorReporter = std::function<void(const QString& message)>;

  explicit DeferredCallQueue(Clock clock = {}, ErrorReporter reporter = {});

  void Add(QObject* sender, int32_t timeout_ms, NotifyEvent func);
  void Add(int32_t timeout_ms, DeferredProc proc);
  // Runs the entries that are due (see the file header).
  void Run();
  // Drops every entry without calling it.
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  Clock clock_;
  ErrorReporter reporter_;
  std::deque<ProcessStackREC> entries_;
  bool running_ = false;
};

// The process's queue (created on first use) and its one-second timer.
DeferredCallQueue& ProcessDeferredCalls();
void AddDeferredCall(QObject* sender, int32_t timeout_ms, NotifyEvent func);
void AddDeferredCall(int32_t timeout_ms, DeferredProc proc);
void RunDeferredCalls();

// Start-up and shutdown of the timer: StartDeferredCallTimer starts the
// one-second timer (once); StopDeferredCallTimer frees it and discards
// every queued entry without calling it.
void StartDeferredCallTimer();
void StopDeferredCallTimer();

}  // namespace tabulon::services
