// Code pages on ICU: the system ANSI code page, conversion between code-page
// bytes, UTF-16 and UTF-8, and the lead bytes of double-byte code pages.
// Unmappable characters become "?" in code-page output; bytes that are not
// valid in the source become U+FFFD. All functions are thread-safe (each
// thread keeps its own converters).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon::nls {

inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kDefaultAnsiCodePage = 1251;

// The system ANSI code page: 1251 unless the environment variable
// TABULON_CODEPAGE names another valid code page number. Never taken from
// the process locale.
uint32_t SystemAnsiCodePage();

// True when ICU has a converter for the code page number.
bool IsValidCodePage(uint32_t code_page);

// Code-page bytes to UTF-16 and back. Code page 65001 is UTF-8. An unknown
// code page converts as the system ANSI code page.
std::u16string AnsiToUtf16(std::string_view bytes, uint32_t code_page);
std::string Utf16ToAnsi(std::u16string_view text, uint32_t code_page);
// The same into a string the caller keeps: `out` is overwritten and keeps
// its capacity, so a buffer reused for many conversions stops allocating.
void AnsiToUtf16(std::string_view bytes, uint32_t code_page, std::u16string* out);
void Utf16ToAnsi(std::u16string_view text, uint32_t code_page, std::string* out);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
bool IsValidUtf8(std::string_view bytes);

// True when `byte` starts a two-byte character in the code page (only the
// double-byte code pages such as 932, 936, 949 and 950 have lead bytes).
bool IsDbcsLeadByte(uint32_t code_page, uint8_t byte);
// The number of bytes of `text` (at most `limit`) that end on a character
// boundary of the code page: a cut there never leaves half a character.
size_t CutAtCharacter(std::string_view text, size_t limit, uint32_t code_page);

// For a code page of one byte per character: the byte of every UTF-16 unit
// outside the surrogates, as the converter gives it for that unit alone
// (unmappable units included; a unit it leaves out, such as U+034F, is
// kUnitDropped). Null for other code pages. Made once per code page; the
// table lives as long as the process. Code-page output of the conversions
// above goes through it, and writers that convert piece by piece use it.
inline constexpr uint16_t kUnitDropped = 0x100;
using UnitByteTable = std::array<uint16_t, 0x10000>;
const UnitByteTable* SingleByteEncodeTable(uint32_t code_page);

// The whole lead-byte table of a code page; the reference stays valid for
// the life of the process.
using LeadByteTable = std::array<bool, 256>;
const LeadByteTable& DbcsLeadBytes(uint32_t code_page);

}  // namespace tabulon::nls
