// Reading and writing string slots within their widths.
#include "engine/expression/string_values.h"

#include <algorithm>
#include <cstring>

#include "platform/nls/code_page.h"

namespace tabulon::engine::expr {
namespace {

// The bytes of the character starting with `lead`.
size_t CharBytes(const std::string_view text, size_t at, uint32_t code_page, const nls::LeadByteTable* lead) {
  // Unsigned, because plain char may be signed and bytes from 0x80 up would then fail the
  // comparisons below.
  const auto byte = static_cast<uint8_t>(text[at]);
  size_t n = 1;
  if (code_page == nls::kCodePageUtf8) {
    // The lead byte gives the expected length; ASCII and stray continuation bytes keep the length
    // of 1.
    if (byte >= 0xF0) n = 4;
    else if (byte >= 0xE0) n = 3;
    else if (byte >= 0xC0) n = 2;
    // Only continuation bytes may follow; a broken sequence ends early.
    size_t k = 1;
    while (k < n && at + k < text.size() && (static_cast<uint8_t>(text[at + k]) & 0xC0) == 0x80) ++k;
    // Counts the bytes really present: a three-byte character cut off after two at the end of the
    // text gives 2.
    return k;
  }
  // A lead byte that is the last byte of the text counts as one, so the result never reaches past
  // the end.
  if (lead != nullptr && byte >= 0x80 && (*lead)[byte] && at + 1 < text.size()) n = 2;
  return n;
}

}  // namespace

const nls::LeadByteTable* DbcsLeadTable(uint32_t code_page) {
  if (code_page == nls::kCodePageUtf8) return nullptr;
  const nls::LeadByteTable& table = nls::DbcsLeadBytes(code_page);
  // A table without a single lead byte means one byte per character; returning null lets
  // AnsiPrefixBytes take its short path.
  for (bool b : table)
    if (b) return &table;
  return nullptr;
}

std::string_view AnsiText(const uint8_t* p, uint32_t width) {
  const auto* text = reinterpret_cast<const char*>(p);
  // The search for the NUL stops at the width, so a slot filled to its last byte is read whole and
  // not beyond.
  return std::string_view(text, strnlen(text, width));
}

std::string_view AnsiText(const Frame& f, const Operand& o) { return AnsiText(ValueOf(f, o), o.width); }

std::u16string_view Utf16Text(const uint8_t* p, uint32_t width, std::u16string* scratch) {
  // There is no room for the length word, so nothing is read and the text is empty.
  if (width < 2) {
    scratch->clear();
    return {};
  }
  // The stored length is capped by the slot: a width of 10 with a length word of 20 gives min(20,
  // 8) / 2 = 4 units. An odd length loses its last byte.
  const size_t units = std::min<size_t>(Load<uint16_t>(p), width - 2) / 2;
  scratch->resize(units);
  if (units > 0) std::memcpy(scratch->data(), p + 2, units * 2);
  // The view points into `scratch`, so it lasts only until that string is changed or destroyed.
  return *scratch;
}

void WriteAnsi(uint8_t* out, uint32_t width, std::string_view text, uint32_t code_page) {
  // Without this, width - 1 would wrap around to a huge number.
  if (width == 0) return;
  const size_t n = nls::CutAtCharacter(text, width - 1, code_page);
  if (n > 0) std::memcpy(out, text.data(), n);
  // At least one byte is cleared, since n is at most width - 1; that byte is the terminator.
  std::memset(out + n, 0, width - n);
}

void WriteUtf16(uint8_t* out, uint32_t width, std::u16string_view text) {
  if (width < 2) {
    std::memset(out, 0, width);
    return;
  }
  size_t units = std::min<size_t>(text.size(), (width - 2) / 2);
  // Runs only when text was cut. Width 8 has room for 3 units; if the third is the first half of a
  // surrogate pair, only 2 are written.
  if (units < text.size() && units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  // The length word holds bytes, not units, which is how Utf16Text reads it back.
  Store<uint16_t>(out, static_cast<uint16_t>(units * 2));
  if (units > 0) std::memcpy(out + 2, text.data(), units * 2);
  std::memset(out + 2 + units * 2, 0, width - 2 - units * 2);
}

size_t AnsiPrefixBytes(std::string_view text, size_t count, uint32_t code_page, const nls::LeadByteTable* lead) {
  // With one byte per character, the character count is the byte count.
  if (lead == nullptr && code_page != nls::kCodePageUtf8) return std::min(text.size(), count);
  size_t at = 0;
  // Two characters of a text made of two-byte UTF-8 characters give 4 bytes.
  for (size_t c = 0; c < count && at < text.size(); ++c) at += CharBytes(text, at, code_page, lead);
  return std::min(at, text.size());
}

}  // namespace tabulon::engine::expr
