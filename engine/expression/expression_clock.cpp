// The clock "getdate" and its kin read: the system's local time unless a
// test has set another.
#include <atomic>
#include <ctime>

#include "engine/expression/ops.h"

namespace tabulon::engine {
namespace {

std::atomic<LocalClock> g_clock{nullptr};

LocalDateTime SystemLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  localtime_r(&now.tv_sec, &parts);
  LocalDateTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

}  // namespace

void SetExpressionClock(LocalClock clock) { g_clock.store(clock); }

namespace expr {

LocalDateTime ReadExpressionClock() {
  const LocalClock clock = g_clock.load();
  return clock != nullptr ? clock() : SystemLocalTime();
}

}  // namespace expr
}  // namespace tabulon::engine
