// Reading texts out of XML attribute values and element texts: character
// references (decimal and hexadecimal) and the five entities are decoded,
// and the document's characters are converted to what a value holds. Any
// other "&" stands for itself. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/packets/xml_context.h"

namespace tabulon::engine {

// The reference or entity at text[0] == '&': its code point and length, or
// 0 when it is not one.
size_t DecodeReference(std::string_view text, uint32_t* code_point);

// A code-page value (strings and bytes): the document's characters in the
// code page, a reference as the low 8 bits of its code point. Writes at
// most text.size() bytes at `out` (null: only counts) and returns the count.
size_t DecodeAnsiText(std::string_view text, const XmlContext& xml, uint8_t* out);

// A UTF-16 value: code units written little-endian at `out` (unaligned; at
// most text.size() units; null: only counts). Returns the unit count.
size_t DecodeUtf16Text(std::string_view text, const XmlContext& xml, uint8_t* out);

// A name or parameter text, in UTF-8 when the names are UTF-8 and in the
// code page otherwise.
std::string DecodeMetadataText(std::string_view text, const XmlContext& xml);

// A name as the document holds it (references decoded into the document's
// encoding), to be compared with the names of attributes and elements.
std::string DecodeDocumentText(std::string_view text, const XmlContext& xml);

// Base64: characters outside the alphabet (and references) are passed
// over, "=" ends the data. Writes at most text.size() * 3 / 4 bytes at
// `out` (null: only counts) and returns the count.
size_t DecodeBase64(std::string_view text, uint8_t* out);

}  // namespace tabulon::engine
