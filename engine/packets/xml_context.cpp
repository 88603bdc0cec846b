// Code-page tables, made once per code page from the platform's
// conversion, and the UTF-8 helpers of the XML text code.
#include "engine/packets/xml_context.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/nls/code_page.h"

namespace tabulon::engine {

// Builds lookup tables for code pages and holds the strict UTF-8 encoder and decoder behind the
// text conversions. The constructor leaves a code page in one of three states: UTF-8 keeps every
// table zero, a page with lead bytes fills just the lead table, and a single-byte page also fills
// its character tables. Maps come from For, which caches them under a lock, and single_byte must
// be checked before the character tables are used. An XmlContext points at one cached map, so
// changing its code page swaps a pointer.
CodePageMap::CodePageMap(uint32_t code_page) : code_page_(code_page) {
  if (code_page == nls::kCodePageUtf8) return;
  const nls::LeadByteTable& lead = nls::DbcsLeadBytes(code_page);
  bool any_lead = false;
  for (int b = 0; b < 256; ++b) {
    lead_[b] = lead[b];
    any_lead = any_lead || lead[b];
  }
  if (any_lead) return;
  single_byte_ = true;
  from_unicode_ = std::make_unique<uint8_t[]>(0x10000);
  // Filling with "?" first means a character that the page lacks needs no check at lookup.
  std::memset(from_unicode_.get(), '?', 0x10000);
  for (int b = 255; b >= 0; --b) {
    const char byte = static_cast<char>(b);
    const std::u16string unit = b < 0x80 ? std::u16string(1, static_cast<char16_t>(b))
                                         : nls::AnsiToUtf16(std::string_view(&byte, 1), code_page);
    const char16_t c = unit.size() == 1 ? unit[0] : u'\xFFFD';
    to_unicode_[b] = c;
    // The lowest byte of a character wins (so ASCII keeps its own bytes).
    if (c != u'\xFFFD' || b == 0) from_unicode_[c] = static_cast<uint8_t>(b);
    // A 16-bit value takes at most three UTF-8 bytes, which leaves index 3 free for the count. An
    // unmapped byte holds U+FFFD, stored as EF BF BD with count 3.
    utf8_[b][3] = static_cast<uint8_t>(EncodeUtf8(c, utf8_[b].data()));
  }
}

const CodePageMap& CodePageMap::For(uint32_t code_page) {
  // Resolved before the lookup, so 0, an invalid number and the system page's own number share one
  // entry.
  if (code_page == 0 || !nls::IsValidCodePage(code_page)) code_page = nls::SystemAnsiCodePage();
  static std::mutex mutex;
  static std::map<uint32_t, std::unique_ptr<CodePageMap>> maps;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = maps.find(code_page);
  if (it == maps.end()) it = maps.emplace(code_page, std::make_unique<CodePageMap>(code_page)).first;
  return *it->second;
}

size_t CodePageMap::ToUtf8(uint8_t byte, uint8_t* out) const {
  const auto& e = utf8_[byte];
  // Copies three bytes whatever the count, so `out` needs room for three even when 1 is returned.
  std::memcpy(out, e.data(), 3);
  return e[3];
}

std::u16string CodePageMap::ToUtf16(std::string_view bytes) const { return nls::AnsiToUtf16(bytes, code_page_); }

std::string CodePageMap::FromUtf16(std::u16string_view text) const { return nls::Utf16ToAnsi(text, code_page_); }

XmlContext::XmlContext(uint32_t flags, bool names_utf8, uint32_t code_page)
    : names_utf8_(names_utf8), map_(&CodePageMap::For(code_page)) {
  set_flags(flags);
}

void XmlContext::set_flags(uint32_t flags) {
  flags_ = flags;
  // Flags of exactly 128 keep the current value, because a reader learns the encoding from the
  // document through set_document_utf8.
  if (flags != kXmlFormatRead) utf8_text_ = (flags & kXmlFormatUtf8) != 0;
}

size_t EncodeUtf8(uint32_t c, uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
  out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

size_t DecodeUtf8(const uint8_t* p, size_t n, uint32_t* code_point) {
  if (n == 0) return 0;
  const uint8_t b0 = p[0];
  if (b0 < 0x80) {
    *code_point = b0;
    return 1;
  }
  // The bound is tested before the byte is read, so a sequence cut off at n is rejected without
  // reading past it.
  auto trail = [&](size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!trail(1)) return 0;
    *code_point = ((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    return 2;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!trail(1) || !trail(2)) return 0;
    const uint32_t c = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    // Rejects overlong forms such as E0 80 80, which yields 0, and surrogates such as ED A0 80,
    // which yields 0xD800.
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code_point = c;
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!trail(1) || !trail(2) || !trail(3)) return 0;
    const uint32_t c = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    if (c < 0x10000 || c > 0x10FFFF) return 0;
    *code_point = c;
    return 4;
  }
  return 0;
}

bool IsWellFormedUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    // ASCII eight bytes at a time.
    if (n - i >= 8) {
      uint64_t block;
      std::memcpy(&block, p + i, 8);
      // A byte of 0x80 or more has its top bit set, so a zero result proves eight ASCII bytes in
      // either byte order.
      if ((block & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t c;
    const size_t length = DecodeUtf8(p + i, n - i, &c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace tabulon::engine
