// The METADATA section of an XML packet, read as a whole when the packet is
// opened: the columns of every level with their parameters (attributes not
// used by the column, and PARAM elements) and each level's dataset
// parameters, listed in the order a binary packet holds them (a column, its
// parameters, the levels below it, ...; after a level's last column its
// dataset parameters), so that the reader hands them out exactly as from a
// binary packet. A nested-dataset column's width is the number of columns
// below it, as the binary form counts it.
//
// Ownership: parameter values are views into the document, valid while the
// reader holds the packet. Thread rules: none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/packets/xml_context.h"
#include "engine/packets/xml_parser.h"
#include "tabulon/engine/ds_types.h"

namespace tabulon::engine {

struct XmlParam {
  std::string name;  // in the names' encoding
  uint32_t type_word = 0;
  std::string_view value;  // raw text
};

struct XmlMetaEntry {
  bool is_column = false;  // else: the dataset parameters of a level
  PacketColumnDesc desc{};
  std::string xml_name;  // the name rows use, in the document's encoding
  std::string subtype;
  std::vector<XmlParam> params;
};

struct XmlMetadata {
  std::vector<XmlMetaEntry> entries;
  uint32_t column_count = 0;  // columns of all levels
};

// Reads from the FIELDS element that must follow the METADATA start tag the
// parser just consumed, up to and including the METADATA end tag. 0, 16389
// for a malformed section, or 10000 for a FIELD without a known type.
[[nodiscard]] uint32_t ReadXmlMetadata(XmlParser& parser, const XmlContext& xml, XmlMetadata* out);

}  // namespace tabulon::engine
