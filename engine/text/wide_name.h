// Comparing names without regard to case, as parameter names and
// expression function names are compared: UTF-16 code units lower-cased one
// at a time and compared as unsigned numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace tabulon::engine {

// -1, 0 or 1; a string that is a prefix of the other is the smaller. A
// length of -1 means the string ends at its NUL.
int CompareWideNames(const char16_t* a, int32_t a_length, const char16_t* b, int32_t b_length);

// The same for names held as UTF-8 (converted to UTF-16 first).
int CompareUtf8Names(std::string_view a, std::string_view b);

}  // namespace tabulon::engine
