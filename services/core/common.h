// TCommon<T>: small helpers over values of one type, compared with the
// type's default comparer (== and <): a value's place in a list, a value
// in a set, a choice by a condition, the first value that is not a given
// "empty" one, a value within bounds. Header only; pure functions.
#pragma once

#include <functional>
#include <span>

namespace tabulon::services {

template <typename T>
class TCommon {
 public:
  // The first index of `value` in `values`; -1 when absent.
  [[nodiscard]] static int IndexOf(const T& value, std::span<const T> values) {
    for (size_t i = 0; i < values.size(); ++i)
      if (std::equal_to<T>{}(values[i], value)) return static_cast<int>(i);
    return -1;
  }
  [[nodiscard]] static int IndexOf(std::span<const T> values, const T& value) { return IndexOf(value, values); }

  [[nodiscard]] static bool ValueInSet(const T& value, std::span<const T> values) {
    return IndexOf(value, values) >= 0;
  }
  [[nodiscard]] static bool ValueInSet(std::span<const T> values, const T& value) {
    return IndexOf(value, values) >= 0;
  }

  [[nodiscard]] static T IfThen(bool condition, const T& true_value, const T& false_value) {
    return condition ? true_value : false_value;
  }

  // `value2` when `value1` equals `coalesce_value`, else `value1`.
  [[nodiscard]] static T Coalesce(const T& value1, const T& value2, const T& coalesce_value) {
    return std::equal_to<T>{}(value1, coalesce_value) ? value2 : value1;
  }
  // The first element that differs from `coalesce_value`; else that value.
  [[nodiscard]] static T Coalesce(std::span<const T> values, const T& coalesce_value) {
    for (const T& value : values)
      if (!std::equal_to<T>{}(value, coalesce_value)) return value;
    return coalesce_value;
  }

  // low <= value <= high.
  [[nodiscard]] static bool ValueBetween(const T& value, const T& low, const T& high) {
    return !std::less<T>{}(value, low) && !std::less<T>{}(high, value);
  }
};

}  // namespace tabulon::services
