// Writing texts into XML attribute values: escaping, the conversion of
// code-page and UTF-8 texts into the document's encoding, character
// references for UTF-16 texts, and base64 for bytes. Every function writes
// at `out`, which the caller has made room for (the bounds below), and
// returns the end of what it wrote. Character references are made here and
// only here, so no byte of a caller's text ever turns into one.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/packets/xml_context.h"

namespace tabulon::engine {

// Room for a text of n bytes through WriteEscaped, WriteAnsiText or
// WriteMetadataText: a byte becomes at most 6 bytes.
inline constexpr size_t EscapedTextBound(size_t n) { return 6 * n; }
// Room for n UTF-16 code units through WriteUtf16Text.
inline constexpr size_t Utf16TextBound(size_t units) { return 8 * units; }
inline constexpr size_t Base64Bound(size_t n) { return (n + 2) / 3 * 4; }

// Copies text that is already in the document's encoding, escaping
// "<", ">", "&", "'", '"', CR, LF, TAB and backslash and leaving out NUL
// bytes. With `dbcs` (a code page with lead bytes) the scan steps over
// double-byte characters, whose trail bytes are never escaped.
uint8_t* WriteEscaped(uint8_t* out, const uint8_t* text, size_t n, const CodePageMap* dbcs);

// Code-page text (row values of strings and bytes) in the document's
// encoding: copied, or converted to UTF-8 when the document is UTF-8.
uint8_t* WriteAnsiText(uint8_t* out, const uint8_t* text, size_t n, const XmlContext& xml);

// Names and parameter texts, held in UTF-8 when the names are UTF-8 and in
// the code page otherwise: code-page text goes as WriteAnsiText; UTF-8 text
// is copied into a UTF-8 document and written as ASCII with character
// references for everything else into a code-page document.
uint8_t* WriteMetadataText(uint8_t* out, const uint8_t* text, size_t n, const XmlContext& xml);

// UTF-16 text (`units` little-endian code units, unaligned): code units
// below 128 as characters, escaped; others as decimal character references,
// a surrogate pair as one reference to its code point. NUL units are left
// out.
uint8_t* WriteUtf16Text(uint8_t* out, const uint8_t* units, size_t count);

// "&#" decimal ";".
uint8_t* WriteCharacterReference(uint8_t* out, uint32_t code_point);

// Standard base64 with "=" padding and no line breaks.
uint8_t* WriteBase64(uint8_t* out, const uint8_t* bytes, size_t n);

}  // namespace tabulon::engine
