// Key sequences that are hard for the sort of a keyed index build: a
// median-of-three killer that makes the build's quicksort take quadratic
// time. Shared by the index tests and the sort benchmark.
#pragma once

#include <cstdint>
#include <vector>

namespace tabulon::testing {

// A permutation of 1..count: element r is the key of the r-th entry. Each
// partition of the index build's quicksort (pivot the median of first,
// middle and last) then splits off only one entry below its pivot, so the
// quicksort scans about count² / 4 entries.
std::vector<uint32_t> MedianOfThreeKiller(uint32_t count);

}  // namespace tabulon::testing
