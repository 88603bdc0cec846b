// The XML state a packet writer or reader shares with its value converters:
// the format flags, the names-in-UTF-8 flag, the code page of texts and
// whether the document's text is UTF-8; the code-page tables that texts are
// converted through; and the UTF-8 helpers of the XML text code.
//
// Ownership: an XmlContext belongs to one packet writer or reader, and its
// converters keep a pointer to it. CodePageMap objects are made once per
// code page for the life of the process and never change, so references to
// them stay valid and may be used from any thread. Thread rules: an
// XmlContext is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tabulon/engine/properties.h"

namespace tabulon::engine {

// Format flags.
inline constexpr uint32_t kXmlFormatXml = kPacketFormatXmlBits;        // bit 0 or 1: the packet is XML
inline constexpr uint32_t kXmlFormatMetadata = kPacketFormatMetadata;  // write the METADATA section
inline constexpr uint32_t kXmlFormatUtf8 = kPacketFormatUtf8;          // write UTF-8
inline constexpr uint32_t kXmlFormatRead = 128;                        // the flags of a reader's context

// A code page's characters, for converting texts to and from UTF-16 and
// UTF-8. Single-byte code pages convert through tables; others (double-byte
// code pages, UTF-8 as a code page) through the platform's conversion.
class CodePageMap {
 public:
  // The map of a code page; 0 means the system ANSI code page.
  static const CodePageMap& For(uint32_t code_page);

  [[nodiscard]] uint32_t code_page() const { return code_page_; }
  // True when every character is one byte and the tables below are valid.
  bool single_byte() const { return single_byte_; }
  bool IsLeadByte(uint8_t byte) const { return lead_[byte]; }

  // Single-byte code pages only.
  char16_t ToUnicode(uint8_t byte) const { return to_unicode_[byte]; }
  // The byte of a character, "?" when the code page has none.
  uint8_t FromUnicode(uint32_t code_point) const {
    return code_point < 0x10000 ? from_unicode_[code_point] : static_cast<uint8_t>('?');
  }
  // The UTF-8 bytes of a byte's character: their count and the bytes.
  size_t ToUtf8(uint8_t byte, uint8_t* out) const;

  // Any code page.
  std::u16string ToUtf16(std::string_view bytes) const;
  std::string FromUtf16(std::u16string_view text) const;

  explicit CodePageMap(uint32_t code_page);

 private:
  uint32_t code_page_;
  bool single_byte_ = false;
  std::array<bool, 256> lead_{};
  std::array<char16_t, 256> to_unicode_{};
  std::array<std::array<uint8_t, 4>, 256> utf8_{};  // [3] holds the count
  std::unique_ptr<uint8_t[]> from_unicode_;
};

class XmlContext {
 public:
  XmlContext(uint32_t flags, bool names_utf8, uint32_t code_page);

  [[nodiscard]] uint32_t flags() const { return flags_; }
  // Also sets whether the text written is UTF-8 (flag bit 3).
  void set_flags(uint32_t flags);

  // Names and metadata texts are UTF-8 (else in the code page).
  bool names_utf8() const { return names_utf8_; }
  void set_names_utf8(bool utf8) { names_utf8_ = utf8; }

  [[nodiscard]] uint32_t code_page() const { return map_->code_page(); }
  void set_code_page(uint32_t code_page) { map_ = &CodePageMap::For(code_page); }
  const CodePageMap& code_page_map() const { return *map_; }

  // The document's text is UTF-8: what a writer writes with flag bit 3, or
  // what a reader found the document to be.
  bool utf8_text() const { return utf8_text_; }
  void set_document_utf8(bool utf8) { utf8_text_ = utf8; }

 private:
  uint32_t flags_;
  bool names_utf8_;
  bool utf8_text_ = false;
  const CodePageMap* map_;
};

// UTF-8 helpers.

// Writes a code point (at most 0x10FFFF; surrogates are written as they
// are) and returns the byte count, 1 to 4.
size_t EncodeUtf8(uint32_t code_point, uint8_t* out);
// Decodes the sequence at p (n bytes available): its length, or 0 when the
// bytes are not a well-formed sequence (overlong forms, surrogates and code
// points above 0x10FFFF are not).
size_t DecodeUtf8(const uint8_t* p, size_t n, uint32_t* code_point);
// True when the whole text is well-formed UTF-8 (sequences of 1 to 4 bytes).
bool IsWellFormedUtf8(const uint8_t* p, size_t n);

}  // namespace tabulon::engine
