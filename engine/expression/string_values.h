// String values in their slots: ANSI text (NUL-terminated within the
// slot's width, a terminator not guaranteed in a record) and UTF-16 text (a
// u16 byte length, then the units), read without going past the slot and
// written cut to it. Code-page characters are never split by a cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expression/compiled.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine::expr {

// The text of an ANSI operand: up to its NUL, at most its width.
[[nodiscard]] std::string_view AnsiText(const Frame& f, const Operand& o);
[[nodiscard]] std::string_view AnsiText(const uint8_t* p, uint32_t width);

// The text of a UTF-16 operand, copied into `scratch` (record slots need
// not be aligned for char16_t).
[[nodiscard]] std::u16string_view Utf16Text(const uint8_t* p, uint32_t width, std::u16string* scratch);
[[nodiscard]] inline std::u16string_view Utf16Text(const Frame& f, const Operand& o, std::u16string* scratch) {
  return Utf16Text(ValueOf(f, o), o.width, scratch);
}

// Writes `text` into an ANSI slot of `width` bytes: cut to width - 1 bytes
// on a character boundary of the code page, the rest of the slot zero.
void WriteAnsi(uint8_t* out, uint32_t width, std::string_view text, uint32_t code_page);
// Writes `text` into a UTF-16 slot of `width` bytes: cut to (width - 2) / 2
// units (never half a surrogate pair), the rest of the slot zero.
void WriteUtf16(uint8_t* out, uint32_t width, std::u16string_view text);

// The lead-byte table of a double-byte code page, null for the others
// (UTF-8 included).
[[nodiscard]] const nls::LeadByteTable* DbcsLeadTable(uint32_t code_page);
// The byte length of the first `count` characters of `text` (all of it
// when it has fewer): UTF-8 and double-byte characters count once. `lead`
// is DbcsLeadTable(code_page).
[[nodiscard]] size_t AnsiPrefixBytes(std::string_view text, size_t count, uint32_t code_page,
                                     const nls::LeadByteTable* lead);

}  // namespace tabulon::engine::expr
