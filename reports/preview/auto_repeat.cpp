// Auto-repeat of held buttons and its QTimer.
#include "reports/preview/auto_repeat.h"

#include <QTimer>

namespace tabulon::reports {
namespace {

// Forwards each call to a QTimer. OnTimer is looked up at every timeout, so the callback may be
// set or replaced after construction, as TAutoRepeat does.
class QtRepeatTimer final : public TRepeatTimer {
 public:
  QtRepeatTimer() {
    timer_.setInterval(kRepeatFirstInterval);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (OnTimer) OnTimer();
    });
  }
  [[nodiscard]] int Interval() const override { return timer_.interval(); }
  void SetInterval(int ms) override { timer_.setInterval(ms); }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  [[nodiscard]] bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

TRepeatTimerFactory& Factory() {
  static TRepeatTimerFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<TRepeatTimer> NewQtRepeatTimer() { return std::make_unique<QtRepeatTimer>(); }

// Moves the old factory out before storing the new one, so a test can hand the returned value back
// to restore it.
TRepeatTimerFactory SetRepeatTimerFactory(TRepeatTimerFactory factory) {
  TRepeatTimerFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

std::unique_ptr<TRepeatTimer> NewRepeatTimer() { return Factory() ? Factory()() : NewQtRepeatTimer(); }

TAutoRepeat::TAutoRepeat(std::unique_ptr<TRepeatTimer> timer, std::function<void(int button)> act)
    : timer_(std::move(timer)), act_(std::move(act)) {
  timer_->Stop();
  timer_->SetInterval(kRepeatFirstInterval);
  // The callback holds this object's address, which is valid because timer_ is owned here and goes
  // with it.
  timer_->OnTimer = [this] { Tick(); };
}

void TAutoRepeat::MouseDown(int button) {
  curr_btn_ = button;
  timer_->SetInterval(kRepeatFirstInterval);
  timer_->Start();
}

void TAutoRepeat::MouseUp() {
  curr_btn_ = -1;
  timer_->Stop();
}

void TAutoRepeat::Tick() {
  // act_ may process events, so a further timeout can arrive while it runs; that tick is dropped.
  if (in_tick_) return;
  in_tick_ = true;
  // Clears the flag on every way out. If act_ threw and the flag stayed set, all later ticks would
  // be dropped and MayAct would stay true.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{in_tick_};
  if (curr_btn_ >= 0 && act_) act_(curr_btn_);
  const int interval = timer_->Interval();
  // From 500 the steps are 500 - 200 = 300, then 300 - 200 = 100, where neither branch applies any
  // more.
  if (interval > 200) {
    timer_->SetInterval(interval - 200);
  } else if (interval > 100) {
    timer_->SetInterval(100);
  }
}

}  // namespace tabulon::reports
