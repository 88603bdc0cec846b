// The process's peak resident memory, for benchmarks that report how much
// a run made it grow (memory that must not depend on the rows).
#pragma once

#include <sys/resource.h>

namespace tabulon::bench {

// Peak resident set size so far, in KiB (Linux reports kilobytes).
inline long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tabulon::bench
