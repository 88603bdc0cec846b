// Integer text as the run-time library reads and writes it, free of the C
// library's locale: leading blanks and a sign allowed, hexadecimal digits
// after "$" or "0x", nothing after the digits. Thread-safe.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tabulon::vcl {

// The value of the text, or nothing when it is not an integer of 64 bits.
// Hexadecimal text takes up to 16 digits as the value's bits.
std::optional<int64_t> TryStrToInt64(const QString& text);

// The value as 32-bit integer, or nothing when it is none or out of range.
std::optional<int32_t> TryStrToInt(const QString& text);

// The value as 32-bit integer; raises EConvertError "'<text>' is not a
// valid integer value" when it is none or out of range.
int32_t StrToInt(const QString& text);

// Decimal text of a value.
QString IntToStr(int64_t value);

// The shortest decimal text (point as separator) that reads back as the
// same double, whatever the process locale.
QString ShortestFloatText(double value);

}  // namespace tabulon::vcl
