// Unit case mapping with ICU's simple mappings; byte tables per code page
// are built once and kept.
#include "platform/nls/case_map.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <map>
#include <mutex>

#include "platform/nls/code_page.h"

namespace tabulon::nls {
namespace {

// Both arrays are indexed by the byte value and filled together, so one build of a code page
// serves either direction.
struct ByteCaseTables {
  std::array<uint8_t, 256> upper;
  std::array<uint8_t, 256> lower;
};

// Takes the byte to UTF-16, maps the unit and converts it back; a step that does not give exactly
// one unit or one byte returns the byte unchanged. In 1251, 0xE0 becomes U+0430, its upper case is
// U+0410, and the result is 0xC0.
uint8_t MapByte(uint8_t byte, uint32_t code_page, bool to_upper) {
  const std::string_view one(reinterpret_cast<const char*>(&byte), 1);
  const std::u16string wide = AnsiToUtf16(one, code_page);
  if (wide.size() != 1 || wide[0] == 0xFFFD) return byte;
  const char16_t mapped = to_upper ? UpperCaseUnit(wide[0]) : LowerCaseUnit(wide[0]);
  // A character without another case keeps its own byte, whatever byte the code page would choose
  // on the way back.
  if (mapped == wide[0]) return byte;
  const std::string back = Utf16ToAnsi(std::u16string_view(&mapped, 1), code_page);
  // A character with no byte in the code page comes back as "?".
  if (back.size() != 1 || (back[0] == '?' && mapped != u'?')) return byte;
  return static_cast<uint8_t>(back[0]);
}

// The lock covers both the lookup and the build. The reference outlives it because map entries do
// not move on insertion, and none is changed or erased here.
const ByteCaseTables& TablesFor(uint32_t code_page) {
  static std::mutex mutex;
  static std::map<uint32_t, ByteCaseTables> tables;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = tables.find(code_page);
  if (it == tables.end()) {
    ByteCaseTables t{};
    const LeadByteTable& lead = DbcsLeadBytes(code_page);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      // A lead byte alone is no character, so it maps to itself.
      t.upper[b] = lead[b] ? byte : MapByte(byte, code_page, true);
      t.lower[b] = lead[b] ? byte : MapByte(byte, code_page, false);
    }
    it = tables.emplace(code_page, t).first;
  }
  return it->second;
}

}  // namespace

char16_t UpperCaseUnit(char16_t unit) {
  if (U16_IS_SURROGATE(unit)) return unit;
  const UChar32 mapped = u_toupper(unit);
  // A result outside the BMP would need two units, so the original unit stays.
  return mapped <= 0xFFFF && !U16_IS_SURROGATE(mapped) ? static_cast<char16_t>(mapped) : unit;
}

char16_t LowerCaseUnit(char16_t unit) {
  if (U16_IS_SURROGATE(unit)) return unit;
  const UChar32 mapped = u_tolower(unit);
  return mapped <= 0xFFFF && !U16_IS_SURROGATE(mapped) ? static_cast<char16_t>(mapped) : unit;
}

void UpperCaseInPlace(std::u16string& text) {
  for (char16_t& c : text) c = UpperCaseUnit(c);
}

void LowerCaseInPlace(std::u16string& text) {
  for (char16_t& c : text) c = LowerCaseUnit(c);
}

uint8_t UpperCaseAnsiByte(uint8_t byte, uint32_t code_page) {
  // ASCII is answered without the lock or the tables, the same for every code page: 'a' (0x61)
  // less 32 is 'A' (0x41).
  if (byte < 0x80) return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 32) : byte;
  return TablesFor(code_page).upper[byte];
}

uint8_t LowerCaseAnsiByte(uint8_t byte, uint32_t code_page) {
  if (byte < 0x80) return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + 32) : byte;
  return TablesFor(code_page).lower[byte];
}

}  // namespace tabulon::nls
