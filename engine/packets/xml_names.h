// Names in XML packets: the field type names of type words (both ways),
// the parameter names written as attributes and the types a reader gives
// them, and the XML names made from column names. Pure functions; safe
// from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/packets/xml_context.h"

namespace tabulon::engine {

// The type name written for a type word: 0 and the name, 16400 when the
// type has no XML form, 10000 for a type word with bits 22 and 23.
[[nodiscard]] uint32_t XmlTypeName(uint32_t type_word, std::string_view* name);

// The type word of a type name (letter case ignored); 0 when unknown.
[[nodiscard]] uint32_t XmlTypeWord(std::string_view name);

// True for the parameter names that are written as attributes of their
// FIELD or PARAMS element (letter case ignored); `*type_word` receives the
// type a reader gives such an attribute (a string when the table has none).
bool FindKnownParam(std::string_view name, uint32_t* type_word);

// The type a reader gives an attribute parameter of this name.
[[nodiscard]] uint32_t AttributeParamType(std::string_view name);

// The XML name of a column, in the document's encoding: the name with the
// bytes that cannot stand in an XML name replaced by "_", or "xF" and the
// column's position among all columns given when the name holds characters
// the document cannot carry. `*changed` tells whether it differs from the
// name as given.
std::string MakeXmlColumnName(std::string_view name, uint32_t position, const XmlContext& xml, bool* changed);

}  // namespace tabulon::engine
