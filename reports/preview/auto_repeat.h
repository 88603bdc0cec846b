// Auto-repeat of held buttons: a press starts a timer at 500 ms; each tick
// performs the button's action and shortens the interval (500, 300, 100,
// 100, ...); the release stops it and leaves the interval as it is. A
// plain click acts only while the interval is 500, so the click that ends
// a held press adds no step, and a click or key arriving after a held
// press does nothing until the next press sets 500 again.
// The timer is an interface so tests drive the ticks. GUI thread only.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace tabulon::reports {

// A repeating timer: calls OnTimer every Interval() ms while started.
class TRepeatTimer {
 public:
  virtual ~TRepeatTimer() = default;
  [[nodiscard]] virtual int Interval() const = 0;
  virtual void SetInterval(int ms) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  [[nodiscard]] virtual bool Active() const = 0;
  std::function<void()> OnTimer;
};

// The QTimer one.
[[nodiscard]] std::unique_ptr<TRepeatTimer> NewQtRepeatTimer();

using TRepeatTimerFactory = std::function<std::unique_ptr<TRepeatTimer>()>;
// The factory new preview windows take their timer from (null: QTimer);
// returns the previous one. For tests.
TRepeatTimerFactory SetRepeatTimerFactory(TRepeatTimerFactory factory);
[[nodiscard]] std::unique_ptr<TRepeatTimer> NewRepeatTimer();

inline constexpr int kRepeatFirstInterval = 500;

class TAutoRepeat {
 public:
  // `act(button)` performs the held button's action.
  TAutoRepeat(std::unique_ptr<TRepeatTimer> timer, std::function<void(int button)> act);

  [[nodiscard]] TRepeatTimer& Timer() { return *timer_; }
  // The button being held (CurrBtn), -1 for none.
  [[nodiscard]] int CurrBtn() const { return curr_btn_; }

  void MouseDown(int button);
  void MouseUp();
  // One timer tick (not re-entered while one runs).
  void Tick();
  // Whether a click handler may act now: from a tick, or while the
  // interval is still the first one.
  [[nodiscard]] bool MayAct() const { return in_tick_ || timer_->Interval() == kRepeatFirstInterval; }

 private:
  std::unique_ptr<TRepeatTimer> timer_;
  std::function<void(int button)> act_;
  int curr_btn_ = -1;
  bool in_tick_ = false;
};

}  // namespace tabulon::reports
