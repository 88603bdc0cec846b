// Allocation failures on demand, for tests of what the engine does when
// memory runs out: the test program's operator new counts allocations and
// makes a chosen one fail as a full heap would (bad_alloc, or null for the
// no-throw form). Single-threaded use only.
#pragma once

#include <cstdint>

namespace tabulon::testing {

// While it lives, the `nth` allocation from now fails (1 is the next one).
class FailingAllocation {
 public:
  explicit FailingAllocation(int64_t nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the chosen allocation was reached (and failed).
  bool happened() const;
};

}  // namespace tabulon::testing
