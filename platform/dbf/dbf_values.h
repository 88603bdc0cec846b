// Stored forms of dBase field values: right-aligned numeric text, dates as
// "YYYYMMDD", logical letters, memo block numbers, and the level-7 binary
// integers and doubles (big-endian, sign bit flipped so that the bytes
// sort as the values do; all-zero bytes are blank). Pure functions over
// byte ranges; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tabulon::dbf {

// Numeric text: blanks around it, an optional sign, digits and one ".".
// Nothing for blank text or text that is no number (or, for integers, one
// outside the 64-bit range or with a fraction).
[[nodiscard]] std::optional<int64_t> ParseIntegerText(std::string_view text);
[[nodiscard]] std::optional<double> ParseNumberText(std::string_view text);
// Right-aligned into `out` of `width` bytes, padded with blanks; false
// (nothing written) when the text needs more than `width` bytes or the
// value is not finite. Floating values are rounded to `decimals`.
[[nodiscard]] bool FormatIntegerText(int64_t value, int width, char* out);
[[nodiscard]] bool FormatNumberText(double value, int width, int decimals, char* out);

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
// "YYYYMMDD" (8 bytes); nothing for blanks or an impossible date.
[[nodiscard]] std::optional<CalendarDate> ParseDateText(std::string_view text);
// False for years outside 1..9999.
[[nodiscard]] bool FormatDateText(const CalendarDate& date, char* out);

// 'T', 't', 'Y', 'y' true; 'F', 'f', 'N', 'n' false; anything else blank.
[[nodiscard]] std::optional<bool> ParseLogical(uint8_t byte);

// A memo field's block number (ASCII digits, blanks around them); nothing
// for blanks or block 0.
[[nodiscard]] std::optional<uint32_t> ParseMemoBlockText(std::string_view text);
void FormatMemoBlockText(std::optional<uint32_t> block, char* out);  // 10 bytes

// Level-7 4-byte integers ("I", "+") and 8-byte doubles ("O", "@").
[[nodiscard]] std::optional<int32_t> LoadLevel7Integer(const uint8_t* bytes);
// False for the one value whose form is the blank (the 32-bit minimum).
[[nodiscard]] bool StoreLevel7Integer(int32_t value, uint8_t* bytes);
[[nodiscard]] std::optional<double> LoadLevel7Double(const uint8_t* bytes);
void StoreLevel7Double(double value, uint8_t* bytes);

}  // namespace tabulon::dbf
