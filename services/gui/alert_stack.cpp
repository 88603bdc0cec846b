// The alert stack and its re-layout timer.
#include "services/gui/alert_stack.h"

#include "services/gui/desktop_alert.h"
#include "services/gui/work_area.h"

#include <QTimer>

#include <algorithm>

namespace tabulon::services {
namespace {

// Keeps the process's desktop alerts in order of arrival and moves them to the places
// LayoutAlertStack computes from the work area, the wait boxes and each alert's state. An alert
// joins through Add and leaves through its Closed signal, which starts the timer; until that
// fires, remove_pending_ holds back the layout. A layout can also park an alert's display time or
// resume it. The provider lives outside the stack object, so it can be installed before the stack
// exists.
TmyDesktopAlertStack::WaitBoxProvider& Provider() {
  static TmyDesktopAlertStack::WaitBoxProvider provider;
  return provider;
}

// Returns a reference to the pointer so that creation and shutdown can both assign it; null means
// that no stack exists.
TmyDesktopAlertStack*& Instance() {
  static TmyDesktopAlertStack* stack = nullptr;
  return stack;
}

}  // namespace

TmyDesktopAlertStack::TmyDesktopAlertStack(QObject* parent) : QObject(parent) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kRelayoutMs);
  connect(timer_, &QTimer::timeout, this, &TmyDesktopAlertStack::TimerFired);
}

TmyDesktopAlertStack::~TmyDesktopAlertStack() {
  // Alerts can outlive the stack, so their signals are cut before the members that Remove uses are
  // destroyed.
  for (const auto& alert : alerts_) {
    if (alert) disconnect(alert, nullptr, this, nullptr);
  }
}

void TmyDesktopAlertStack::SetWaitBoxProvider(WaitBoxProvider provider) { Provider() = std::move(provider); }

// A guarded pointer turns null when its alert is destroyed. Add and UpdatePositions dereference
// entries without a check, so they call this first.
void TmyDesktopAlertStack::Prune() {
  alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [](const auto& a) { return a.isNull(); }),
                alerts_.end());
}

int TmyDesktopAlertStack::Count() const {
  return static_cast<int>(std::count_if(alerts_.begin(), alerts_.end(), [](const auto& a) { return !a.isNull(); }));
}

TDesktopAlert* TmyDesktopAlertStack::Item(int index) const {
  int i = 0;
  for (const auto& a : alerts_) {
    // Null entries are skipped without being counted, which keeps the index in step with Count();
    // an index out of range gives null.
    if (a.isNull()) continue;
    if (i++ == index) return a.data();
  }
  return nullptr;
}

void TmyDesktopAlertStack::Add(TDesktopAlert* alert) {
  Prune();
  // UpdatePositions does nothing while a removal is pending, so the alert gets a provisional place
  // here. With the lowest showing alert at y 100 and 76 high, it goes to y 176.
  if (remove_pending_) {
    int bottom = GetMainFormWorkArea().y() + 10;
    for (const auto& a : alerts_) {
      if (a->IsShowing()) bottom = std::max(bottom, a->y() + a->height());
    }
    const QRect area = GetMainFormWorkArea();
    alert->move(area.x() + area.width() - alert->width() - 10, bottom);
  }
  alerts_.emplace_back(alert);
  connect(alert, &TDesktopAlert::Closed, this, [this, alert] { Remove(alert); });
  UpdatePositions();
}

void TmyDesktopAlertStack::Remove(TDesktopAlert* alert) {
  const auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](const auto& a) { return a.data() == alert; });
  if (it == alerts_.end()) return;
  alerts_.erase(it);
  remove_pending_ = true;
  // Starting a running timer restarts it: removals at 0 and 200 ms lead to one layout at 510 ms.
  timer_->start();
}

void TmyDesktopAlertStack::TimerFired() {
  remove_pending_ = false;
  UpdatePositions();
}

void TmyDesktopAlertStack::UpdatePositions() {
  Prune();
  if (remove_pending_ || alerts_.empty()) return;
  std::vector<StackedAlert> entries;
  entries.reserve(alerts_.size());
  for (const auto& a : alerts_) {
    StackedAlert e;
    e.showing = a->IsShowing();
    e.closing = a->IsClosing();
    e.pinned_custom = a->IsPinned() && a->HasCustomLocation();
    e.size = a->size();
    e.display_ms = a->DisplayTime();
    e.parked_ms = a->ParkedDisplayTime();
    entries.push_back(e);
  }
  const std::vector<QRect> boxes = Provider() ? Provider()() : std::vector<QRect>{};
  const std::vector<StackPlacement> placements = LayoutAlertStack(GetMainFormWorkArea(), boxes, entries);
  // Placements are matched to alerts by index, so the entries above must hold one element per
  // alert, in the same order.
  for (size_t i = 0; i < alerts_.size(); ++i) {
    TDesktopAlert* alert = alerts_[i].data();
    const StackPlacement& p = placements[i];
    if (!p.placed) continue;
    alert->move(p.position);
    switch (p.timing) {
      case StackPlacement::Timing::kPark:
        // The display time is saved before it is set to 0, so that a later layout can read it back
        // through parked_ms and resume the alert.
        alert->SetParkedDisplayTime(p.parked_ms);
        alert->SetDisplayTime(0);
        alert->StopDisplayTimer();
        break;
      case StackPlacement::Timing::kResume:
        alert->SetDisplayTime(p.display_ms);
        alert->RestartDisplayCountdown();
        break;
      case StackPlacement::Timing::kKeep: break;
    }
  }
}

void TmyDesktopAlertStack::CloseAll() {
  for (;;) {
    Prune();
    if (alerts_.empty()) return;
    TDesktopAlert* newest = alerts_.back().data();
    newest->CloseNow();  // leaves the stack through its Closed signal
    // Normally the Closed signal has already removed the alert. If it is still last, it is dropped
    // here, otherwise the loop would not end.
    if (!alerts_.empty() && alerts_.back().data() == newest) alerts_.pop_back();
  }
}

TmyDesktopAlertStack& ProcessAlertStack() {
  if (Instance() == nullptr) Instance() = new TmyDesktopAlertStack();
  return *Instance();
}

void ShutdownAlertStack() {
  if (Instance() == nullptr) return;
  // The alerts are closed while the stack still exists, because their Closed signals call into it.
  Instance()->CloseAll();
  delete Instance();
  Instance() = nullptr;
}

}  // namespace tabulon::services
