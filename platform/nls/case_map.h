// Case mapping one code unit at a time (simple Unicode case mapping), so a
// mapped string always keeps its length: surrogates and characters whose
// mapping would need another length stay as they are. Code-page bytes map
// through the code page's characters. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon::nls {

char16_t UpperCaseUnit(char16_t unit);
char16_t LowerCaseUnit(char16_t unit);
void UpperCaseInPlace(std::u16string& text);
void LowerCaseInPlace(std::u16string& text);

// The byte of the other case in the code page, or the byte itself when the
// mapped character is not a single byte of the code page. Lead and trail
// bytes of double-byte characters are never passed here.
uint8_t UpperCaseAnsiByte(uint8_t byte, uint32_t code_page);
uint8_t LowerCaseAnsiByte(uint8_t byte, uint32_t code_page);

}  // namespace tabulon::nls
