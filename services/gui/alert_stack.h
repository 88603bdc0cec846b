// TmyDesktopAlertStack: the process's one stack of desktop alerts at the
// top right of the main form's monitor. Adding an alert lays the stack out
// at once; when an alert leaves, the layout waits for a 310 ms timer
// restarted by every removal, so closing alerts move the others up once,
// 310 ms after the last removal. Unparented wait boxes at the edge push the
// alerts down; they are reported by an installable provider (the wait
// windows install theirs). The stack does not own the alerts (they free
// themselves); it tracks them with guarded pointers. GUI thread only.
#pragma once

#include "services/core/alert_stack_layout.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

class QTimer;

namespace tabulon::services {

class TDesktopAlert;

class TmyDesktopAlertStack : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRelayoutMs = 310;

  explicit TmyDesktopAlertStack(QObject* parent = nullptr);
  ~TmyDesktopAlertStack() override;

  // Adds a started alert and lays the stack out (while a removal is
  // pending, the new alert goes below the lowest one and the timer's
  // layout places it).
  void Add(TDesktopAlert* alert);
  // The layout (nothing while a removal is pending or when empty).
  void UpdatePositions();
  // Closes the newest alert, again and again, until the stack is empty.
  void CloseAll();

  int Count() const;
  TDesktopAlert* Item(int index) const;  // oldest first
  bool RemovalPending() const { return remove_pending_; }

  using WaitBoxProvider = std::function<std::vector<QRect>()>;
  // Rectangles of the unparented wait boxes at the edge; null for none.
  static void SetWaitBoxProvider(WaitBoxProvider provider);

 private:
  void Remove(TDesktopAlert* alert);
  void TimerFired();
  void Prune();

  std::vector<QPointer<TDesktopAlert>> alerts_;
  bool remove_pending_ = false;
  QTimer* timer_;
};

// The process's stack, created on first use; ShutdownAlertStack closes
// every alert and frees it.
TmyDesktopAlertStack& ProcessAlertStack();
void ShutdownAlertStack();

}  // namespace tabulon::services
