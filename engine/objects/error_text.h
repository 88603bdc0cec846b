// The text lookups behind the three LookupErrorText operations, and the
// program's own English texts of the result codes. The buffer always has
// room for 127 bytes: at most 126 bytes of text and a NUL.
#pragma once

#include <cstdint>

namespace tabulon::engine {

inline constexpr int kErrorTextBufferSize = 127;

// The program's own text of a code; null for a code without one.
const char* BuiltInErrorText(uint32_t code);

// Every code that has a built-in text, in ascending order (for tests and
// for writing language modules).
const uint16_t* BuiltInErrorCodes(int* count);

// Writer and reader: the text in the system ANSI code page. No buffer:
// 0. Otherwise the buffer is emptied first; 8712 when the string table has
// no entry for the code (an empty text counts as none).
[[nodiscard]] uint32_t LookupErrorTextAnsi(uint32_t code, char* buffer);

// The dataset's text when its error texts are UTF-8: the entry (at most
// 255 UTF-16 units) as UTF-8, cut at a character boundary to fit 126
// bytes; 8712 when there is no entry or the text is empty.
[[nodiscard]] uint32_t LookupErrorTextUtf8(uint32_t code, char* buffer);

}  // namespace tabulon::engine
