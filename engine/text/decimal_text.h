// Reading a decimal number from text, as the XML packet readers read float
// values: correctly rounded to a double, independent of the process locale.
// A pure function; safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace tabulon::engine {

// Reads the number at the start of `text`: optional leading white space, an
// optional "+" or "-", digits with at most one ".", then an optional
// exponent ("E" or "e", an optional sign, digits). The result is the nearest
// double (ties to even); too large a value gives ±infinity, too small a
// value ±0. `*end` (when `end` is not null) receives the index just after
// the number. Text without a digit before any other character gives 0.0
// with `*end` = 0; an "e" not followed by exponent digits is not part of the
// number.
double DecimalTextToFloat(std::string_view text, size_t* end);

}  // namespace tabulon::engine
