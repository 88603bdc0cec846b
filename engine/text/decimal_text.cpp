// Decimal text to double: the accepted text is scanned into significant
// digits and a decimal exponent, written out in a plain normalized form and
// rounded by std::from_chars, which is correctly rounded and locale-free.
#include "engine/text/decimal_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace tabulon::engine {
namespace {

// A double is decided by its first 767 significant digits and whether any
// nonzero digit follows them; longer digit runs are cut here and a final 1
// stands for the nonzero digits dropped.
constexpr size_t kKeptDigits = 780;

// Decimal exponents beyond this are saturated while they are read; they
// mean infinity or zero either way.
constexpr int64_t kExponentLimit = 1'000'000'000;

// A value whose leading digit has a decimal order outside this range is
// infinite or zero as a double, whatever its digits.
constexpr int64_t kMaxFiniteOrder = 400;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double DecimalTextToFloat(std::string_view text, size_t* end) {
  if (end != nullptr) *end = 0;
  size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }

  // The value is digits × 10^exponent; leading zeros are not kept.
  std::string digits;
  int64_t exponent = 0;
  bool any_digit = false;
  bool dropped_nonzero = false;
  bool seen_point = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any_digit = true;
    if (seen_point) --exponent;
    if (digits.empty() && c == '0') continue;
    if (digits.size() < kKeptDigits) {
      digits.push_back(c);
    } else {
      ++exponent;  // the digit's place is kept, its value only if nonzero
      if (c != '0') dropped_nonzero = true;
    }
  }
  if (!any_digit) return 0.0;
  size_t number_end = pos;

  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    size_t exp_pos = pos + 1;
    bool exp_negative = false;
    if (exp_pos < text.size() && (text[exp_pos] == '-' || text[exp_pos] == '+')) {
      exp_negative = text[exp_pos] == '-';
      ++exp_pos;
    }
    if (exp_pos < text.size() && IsDigit(text[exp_pos])) {
      int64_t stated = 0;
      for (; exp_pos < text.size() && IsDigit(text[exp_pos]); ++exp_pos) {
        if (stated < kExponentLimit) stated = stated * 10 + (text[exp_pos] - '0');
      }
      exponent += exp_negative ? -stated : stated;
      number_end = exp_pos;
    }
  }
  if (end != nullptr) *end = number_end;

  const double zero = negative ? -0.0 : 0.0;
  const double infinity = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (dropped_nonzero) {
    digits.push_back('1');
    --exponent;
  }
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits.empty()) return zero;
  const int64_t order = static_cast<int64_t>(digits.size()) - 1 + exponent;
  if (order > kMaxFiniteOrder) return infinity;
  if (order < -kMaxFiniteOrder) return zero;

  // "-" digits "e" exponent: the form std::from_chars reads.
  std::string normalized;
  normalized.reserve(digits.size() + 16);
  if (negative) normalized.push_back('-');
  normalized += digits;
  normalized.push_back('e');
  char exponent_text[24];
  const auto exponent_end = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, exponent).ptr;
  normalized.append(exponent_text, exponent_end);

  double value = 0.0;
  const auto result = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  // Out of range leaves the value unwritten: the order tells overflow from
  // underflow.
  if (result.ec == std::errc::result_out_of_range) return order >= 0 ? infinity : zero;
  return value;
}

}  // namespace tabulon::engine
