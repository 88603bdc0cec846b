// The small, lenient XML parser of the packet reader. It reads a document
// node by node: start tags of elements with child elements, end tags, and
// "leaf" elements (empty, or holding only text). Declarations, processing
// instructions and comments are passed over; attribute values are kept
// raw (references are decoded by whoever reads a value); single quotes do
// not delimit values. Every read is bounded by the document, open elements
// by kMaxXmlDepth, attributes of an element by kMaxXmlAttributes: a
// malformed document gives 16389, never a read past its end.
//
// Ownership: the parser keeps a view of the document, which the caller
// keeps alive and unchanged; names, texts and attribute views point into
// it. Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/packets/packet_format.h"

namespace tabulon::engine {

// Every level a packet may nest (kMaxPacketLevels) takes two elements, in
// the metadata (FIELD, FIELDS) and in the rows (the nested field, its row),
// below the three of the packet itself (DATAPACKET, METADATA, FIELDS).
inline constexpr size_t kMaxXmlDepth = 3 + 2 * kMaxPacketLevels + 1;
inline constexpr size_t kMaxXmlAttributes = 1u << 17;

struct XmlAttribute {
  std::string_view name;
  std::string_view value;  // raw, between the double quotes
};

enum class XmlNodeKind : uint8_t {
  kNone = 0,   // the document has ended
  kStart = 1,  // start tag of an element with child elements
  kEnd = 2,    // end tag
  kLeaf = 4,   // an empty element, or one holding text only
};

struct XmlNode {
  XmlNodeKind kind = XmlNodeKind::kNone;
  std::string_view name;
  std::string_view text;  // kLeaf: its text (raw), possibly empty
  bool has_attributes = false;
  size_t end = 0;  // the position after the node
};

class XmlParser {
 public:
  // Starts reading `document` at `position` with no element open.
  void Start(std::string_view document, size_t position);

  // Reads the node at the current position without moving past it (blanks,
  // comments and processing instructions before it are passed over). Its
  // attributes go to `attributes` when given. 0 or 16389.
  [[nodiscard]] uint32_t Peek(XmlNode* node, std::vector<XmlAttribute>* attributes);
  // Moves past a node that Peek gave: a start tag opens its element, an end
  // tag closes it.
  void Consume(const XmlNode& node);
  [[nodiscard]] uint32_t Next(XmlNode* node, std::vector<XmlAttribute>* attributes);

  // Reads past the rest of the element whose start tag was just consumed.
  [[nodiscard]] uint32_t SkipElement();

  size_t depth() const { return open_.size(); }
  size_t position() const { return position_; }
  std::string_view document() const { return document_; }

 private:
  [[nodiscard]] uint32_t ReadTag(size_t at, XmlNode* node, std::vector<XmlAttribute>* attributes) const;
  [[nodiscard]] uint32_t ReadEndTag(size_t at, std::string_view* name, size_t* end) const;
  [[nodiscard]] uint32_t ReadAttributes(size_t* at, std::vector<XmlAttribute>* attributes, bool* any) const;
  size_t SkipBlanks(size_t at) const;

  std::string_view document_;
  size_t position_ = 0;
  std::vector<std::string_view> open_;
};

}  // namespace tabulon::engine
