// The median-of-three killer, made by playing the quicksort on unvalued
// entries and giving keys as the partitions look at them.
#include "tests/support/packets/sort_inputs.h"

#include <cstddef>
#include <utility>

namespace tabulon::testing {

std::vector<uint32_t> MedianOfThreeKiller(uint32_t count) {
  // at[p]: the entry (its original place) now at position p, 1-based.
  std::vector<uint32_t> at(static_cast<size_t>(count) + 1), key(static_cast<size_t>(count) + 1, 0);
  for (uint32_t p = 0; p <= count; ++p) at[p] = p;
  uint32_t next = 1;  // keys are given in increasing order, so every entry still without one is above them all
  size_t first = 1;
  const size_t last = count;
  // A range of more than ten entries is partitioned. Its middle entry gets
  // the smallest key and its first entry the next one, which the median of
  // first, middle and last then picks as the pivot without moving anything.
  // The partition swaps the middle entry with the one after the first,
  // then the pivot with it: the smallest key alone stays below, the pivot
  // follows, and the rest (all without keys) is the next range.
  while (count > 10 && last - first + 1 > 10) {
    const size_t middle = first + (last - first) / 2;
    key[at[middle]] = next++;
    key[at[first]] = next++;
    std::swap(at[first + 1], at[middle]);
    std::swap(at[first], at[first + 1]);
    first += 2;
  }
  for (size_t p = first; p <= last; ++p) key[at[p]] = next++;
  return std::vector<uint32_t>(key.begin() + 1, key.end());
}

}  // namespace tabulon::testing
