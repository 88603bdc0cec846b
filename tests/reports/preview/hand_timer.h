// The repeat timer of the preview window's tests: fired by hand, it
// records the interval of each tick.
#pragma once

#include <vector>

#include "reports/preview/auto_repeat.h"

namespace tabulon::reports {

class HandTimer final : public TRepeatTimer {
 public:
  [[nodiscard]] int Interval() const override { return interval; }
  void SetInterval(int ms) override { interval = ms; }
  void Start() override { active = true; }
  void Stop() override { active = false; }
  [[nodiscard]] bool Active() const override { return active; }
  void Fire() {
    ticks.push_back(interval);
    if (active && OnTimer) OnTimer();
  }
  int interval = 0;
  bool active = false;
  std::vector<int> ticks;
};

}  // namespace tabulon::reports
