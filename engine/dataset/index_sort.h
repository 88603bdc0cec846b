// The sort of a keyed index build: the quicksort with median-of-three
// pivots and one straight insertion pass, whose order among equal keys the
// stored index order depends on. Some inputs make this quicksort quadratic
// (runs of equal keys among ascending ones, a crafted median-of-three
// killer), so it has a budget of entries to scan; past it every range still
// unsorted goes to std::sort, an introsort whose time is O(n log n)
// whatever the input, and equal keys there end in another order.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tabulon::engine {

struct IndexSortOptions {
  // Entries the quicksort's partitions may scan before the ranges still
  // unsorted are sorted otherwise; 0 takes DefaultSortBudget.
  uint64_t budget = 0;
};

struct IndexSortReport {
  uint64_t steps = 0;          // entries the partitions scanned
  bool out_of_budget = false;  // some ranges were sorted otherwise
};

// 2·n·log2(n) for n entries (log2 rounded up), and 65,536 more, so short
// inputs always get the quicksort's order.
[[nodiscard]] inline uint64_t DefaultSortBudget(size_t count) {
  const uint64_t n = count;
  return 2 * n * static_cast<uint64_t>(std::bit_width(n > 1 ? n - 1 : 0)) + 65536;
}

namespace index_sort_detail {

inline constexpr size_t kCutoff = 10;

template <class Item, class Less>
class Quicksort {
 public:
  Quicksort(std::vector<Item>& a, const Less& less, uint64_t budget) : a_(a), less_(less), budget_(budget) {}

  // Partitions [first, last] (more than ten entries) and its parts above
  // ten entries, going on with the larger part and recursing into the
  // smaller one (so the depth stays below log2(n)); parts of ten or fewer
  // are left to the insertion pass. The median of three leaves an entry not
  // below the pivot at `last` and the pivot at `first`, so the scans stop
  // within the range.
  void Range(size_t first, size_t last) {
    while (true) {
      const size_t size = last - first + 1;
      if (report_.out_of_budget || report_.steps + size > budget_) {
        report_.out_of_budget = true;
        std::sort(a_.begin() + static_cast<ptrdiff_t>(first), a_.begin() + static_cast<ptrdiff_t>(last + 1), less_);
        return;
      }
      report_.steps += size;
      const size_t middle = first + (last - first) / 2;
      if (less_(a_[last], a_[first])) std::swap(a_[first], a_[last]);
      if (less_(a_[first], a_[middle])) {
        std::swap(a_[first], a_[middle]);
        if (less_(a_[last], a_[first])) std::swap(a_[first], a_[last]);
      }
      const Item pivot = a_[first];
      size_t i = first;
      size_t j = last + 1;
      while (true) {
        do ++i;
        while (less_(a_[i], pivot));
        do --j;
        while (less_(pivot, a_[j]));
        if (i >= j) break;
        std::swap(a_[i], a_[j]);
      }
      std::swap(a_[first], a_[j]);
      const size_t left = j - first;  // entries first .. j - 1
      const size_t right = last - j;  // entries j + 1 .. last
      if (left <= kCutoff && right <= kCutoff) return;
      if (left < right) {
        if (left > kCutoff) Range(first, j - 1);
        first = j + 1;
      } else {
        if (right > kCutoff) Range(j + 1, last);
        last = j - 1;
      }
    }
  }

  const IndexSortReport& report() const { return report_; }

 private:
  std::vector<Item>& a_;
  const Less& less_;
  uint64_t budget_;
  IndexSortReport report_;
};

}  // namespace index_sort_detail

// Sorts `a` by `less` (a strict weak order): above ten entries the quicksort
// runs first; one insertion pass finishes. No sentinel entries (below and
// above every key) are needed around `a`: the scans stop within their range
// and the insertion pass at the first entry, where a sentinel would stop
// them with the same outcome.
template <class Item, class Less>
IndexSortReport IndexSort(std::vector<Item>& a, const Less& less, const IndexSortOptions& options = {}) {
  const size_t count = a.size();
  index_sort_detail::Quicksort<Item, Less> sort(a, less,
                                                options.budget != 0 ? options.budget : DefaultSortBudget(count));
  if (count > index_sort_detail::kCutoff) sort.Range(0, count - 1);
  for (size_t i = 1; i < count; ++i) {
    const Item v = a[i];
    size_t j = i;
    while (j > 0 && less(v, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
  return sort.report();
}

}  // namespace tabulon::engine
