// The packet reader's XML parser. Blanks are the bytes 1 to 32; a name
// runs to a blank, "/", ">" (and "=" in attribute names) or a control
// byte; an attribute value ends at the first double quote followed by NUL,
// a blank, "/", "<" or ">".
#include "engine/packets/xml_parser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// Steps through a document held as a view and hands out one node per call. Peek passes over what
// lies between nodes, then lets ReadEndTag or ReadTag fill the node, whose `end` tells where it
// stops; Consume moves position_ there and keeps open_, the stack of open element names, in step.
// Next joins the two, and SkipElement repeats Next until the stack has lost one level. Start must
// come first, since it sets the view and position the others work on.
constexpr uint8_t kBlank = 1;
constexpr uint8_t kEndsName = 2;
constexpr uint8_t kEndsAttributeName = 4;

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  // NUL ends a name without being a blank, so it is not skipped: ReadAttributes then finds a name
  // of no length at it and gives kPacketMismatch.
  for (int b = 0; b <= 32; ++b) t[b] = kEndsName | kEndsAttributeName | (b >= 1 ? kBlank : 0);
  for (uint8_t b : {static_cast<uint8_t>('/'), static_cast<uint8_t>('>'), static_cast<uint8_t>(0x7F)})
    t[b] = kEndsName | kEndsAttributeName;
  // Without kEndsName here, an element name may hold "=": "<a=b>" is an element called "a=b".
  t['='] = kEndsAttributeName;
  return t;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

inline bool IsBlank(uint8_t b) { return (kClass[b] & kBlank) != 0; }
inline bool EndsName(uint8_t b) { return (kClass[b] & kEndsName) != 0; }

// The next double quote from `at` (the document's size when there is
// none). Values are mostly short: a plain scan first, then memchr.
inline size_t FindQuote(std::string_view document, size_t at) {
  const size_t n = document.size();
  for (const size_t stop = std::min(n, at + 24); at < stop; ++at)
    if (document[at] == '"') return at;
  // The short scan may have run to the end of the document, which leaves memchr nothing to search.
  if (at >= n) return n;
  const void* found = std::memchr(document.data() + at, '"', n - at);
  return found == nullptr ? n : static_cast<size_t>(static_cast<const char*>(found) - document.data());
}

inline size_t SkipBlanksIn(std::string_view document, size_t at) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(document.data());
  while (at < document.size() && IsBlank(bytes[at])) ++at;
  return at;
}

}  // namespace

void XmlParser::Start(std::string_view document, size_t position) {
  document_ = document;
  position_ = position;
  open_.clear();
  // ReadTag refuses a start tag once kMaxXmlDepth elements are open, so pushing the nodes it gave
  // never reallocates.
  open_.reserve(kMaxXmlDepth + 1);
}

size_t XmlParser::SkipBlanks(size_t at) const { return SkipBlanksIn(document_, at); }

uint32_t XmlParser::Peek(XmlNode* node, std::vector<XmlAttribute>* attributes) {
  const size_t n = document_.size();
  while (true) {
    const size_t at = SkipBlanks(position_);
    // The end of the document is a success with kind kNone, even while elements are open; a caller
    // that needs them closed has to look at depth().
    if (at >= n) {
      position_ = at;
      *node = XmlNode{};
      node->end = at;
      return kOk;
    }
    // Text is read only as the content of a leaf, so text beside child elements ends up here and
    // is refused, as is a "<" on the last byte.
    if (document_[at] != '<' || at + 1 >= n) return kPacketMismatch;
    const char second = document_[at + 1];
    if (second == '?') {
      // The search starts after "<?", so the question mark of "<?>" cannot serve as its own end.
      const size_t close = document_.find("?>", at + 2);
      if (close == std::string_view::npos) return kPacketMismatch;
      position_ = close + 2;
      continue;
    }
    if (second == '!') {
      const size_t close = document_.find("-->", at + 2);
      if (close == std::string_view::npos) return kPacketMismatch;
      position_ = close + 3;
      continue;
    }
    if (second == '/') {
      std::string_view name;
      size_t end = 0;
      if (const uint32_t rc = ReadEndTag(at, &name, &end); rc != kOk) return rc;
      // An end tag must name the innermost open element. The stack stays as it is until Consume,
      // so peeking again gives the same answer.
      if (open_.empty() || open_.back() != name) return kPacketMismatch;
      *node = XmlNode{};
      node->kind = XmlNodeKind::kEnd;
      node->name = name;
      node->end = end;
      if (attributes != nullptr) attributes->clear();
      return kOk;
    }
    position_ = at;
    return ReadTag(at, node, attributes);
  }
}

uint32_t XmlParser::ReadEndTag(size_t at, std::string_view* name, size_t* end) const {
  size_t i = at + 2;
  const size_t start = i;
  while (i < document_.size() && !EndsName(static_cast<uint8_t>(document_[i]))) ++i;
  *name = document_.substr(start, i - start);
  // Blanks may stand after the name, as in "</a >", but not before it: "</ a>" gives an empty
  // name.
  i = SkipBlanks(i);
  if (name->empty() || i >= document_.size() || document_[i] != '>') return kPacketMismatch;
  *end = i + 1;
  return kOk;
}

// `*at` is written on success only, and may then stand on a byte that cannot end a tag; ReadTag
// judges that. In "<a b>" the list ends after "b" and ReadTag accepts the ">", whereas "<a b=1>"
// stops at "=" and is refused there.
uint32_t XmlParser::ReadAttributes(size_t* at, std::vector<XmlAttribute>* attributes, bool* any) const {
  const size_t n = document_.size();
  size_t i = *at;
  *any = false;
  while (true) {
    i = SkipBlanksIn(document_, i);
    if (i >= n) return kPacketMismatch;
    const auto c = static_cast<uint8_t>(document_[i]);
    if (c == '/' || c == '>') break;
    const size_t name_start = i;
    const auto* bytes = reinterpret_cast<const uint8_t*>(document_.data());
    while (i < n && (kClass[bytes[i]] & kEndsAttributeName) == 0) ++i;
    if (i == name_start) return kPacketMismatch;
    const std::string_view name = document_.substr(name_start, i - name_start);
    size_t j = SkipBlanksIn(document_, i);
    if (j >= n || document_[j] != '=') break;  // not an attribute: the list ends
    j = SkipBlanksIn(document_, j + 1);
    if (j >= n || document_[j] != '"') break;
    const size_t value_start = j + 1;
    size_t quote = value_start;
    // Looks at the byte after a quote to tell whether it closes the value. In `a="1"b="2">` the
    // quotes before "b" and "2" count as content, so the single value is `1"b="2`.
    while (true) {
      quote = FindQuote(document_, quote);
      if (quote >= n) return kPacketMismatch;
      if (quote + 1 >= n) return kPacketMismatch;
      const auto next = static_cast<uint8_t>(document_[quote + 1]);
      if (next <= 32 || next == '/' || next == '<' || next == '>') break;
      ++quote;  // a quote inside the value
    }
    *any = true;
    if (attributes != nullptr) {
      // The limit applies to attributes being collected; with a null vector they are still checked
      // for form but not counted.
      if (attributes->size() >= kMaxXmlAttributes) return kPacketMismatch;
      attributes->push_back(XmlAttribute{name, document_.substr(value_start, quote - value_start)});
    }
    i = quote + 1;
  }
  *at = i;
  return kOk;
}

uint32_t XmlParser::ReadTag(size_t at, XmlNode* node, std::vector<XmlAttribute>* attributes) const {
  const size_t n = document_.size();
  size_t i = at + 1;
  while (i < n && !EndsName(static_cast<uint8_t>(document_[i]))) ++i;
  if (i == at + 1) return kPacketMismatch;
  *node = XmlNode{};
  node->name = document_.substr(at + 1, i - at - 1);
  if (attributes != nullptr) attributes->clear();
  if (const uint32_t rc = ReadAttributes(&i, attributes, &node->has_attributes); rc != kOk) return rc;
  i = SkipBlanks(i);
  if (i >= n || (document_[i] != '/' && document_[i] != '>')) return kPacketMismatch;
  if (document_[i] == '/') {
    if (i + 1 >= n || document_[i + 1] != '>') return kPacketMismatch;
    node->kind = XmlNodeKind::kLeaf;
    node->end = i + 2;
    return kOk;
  }
  // After ">": a child element makes a start tag; otherwise the element
  // holds text (perhaps none) and its own end tag must follow.
  const size_t content = i + 1;
  const size_t next = SkipBlanks(content);
  // What follows ">" decides the kind: "<a><b/></a>" starts with a start tag, "<a> </a>" is a
  // leaf. A comment counts like a child, so "<a><!--x--></a>" gives a kStart and then a kEnd.
  if (next < n && document_[next] == '<' && (next + 1 >= n || document_[next + 1] != '/')) {
    if (open_.size() >= kMaxXmlDepth) return kPacketMismatch;
    node->kind = XmlNodeKind::kStart;
    node->end = content;
    return kOk;
  }
  size_t close = next;
  if (next >= n || document_[next] != '<') {
    // The text runs from `content`, not `next`, so blanks around it are kept: "<a> x </a>" holds "
    // x ", while a content of blanks alone leaves the text empty.
    const void* found = std::memchr(document_.data() + content, '<', n - content);
    if (found == nullptr) return kPacketMismatch;
    close = static_cast<size_t>(static_cast<const char*>(found) - document_.data());
    node->text = document_.substr(content, close - content);
  }
  std::string_view end_name;
  size_t end = 0;
  // Text followed by a child element, as in "<a>x<b/></a>", is refused here.
  if (close + 1 >= n || document_[close + 1] != '/') return kPacketMismatch;
  if (const uint32_t rc = ReadEndTag(close, &end_name, &end); rc != kOk) return rc;
  if (end_name != node->name) return kPacketMismatch;
  node->kind = XmlNodeKind::kLeaf;
  node->end = end;
  return kOk;
}

// Takes the node of the latest Peek: an older one would set the position back and put the stack
// out of step. A leaf leaves the stack alone, because its `end` already lies past its end tag.
void XmlParser::Consume(const XmlNode& node) {
  position_ = node.end;
  if (node.kind == XmlNodeKind::kStart) open_.push_back(node.name);
  if (node.kind == XmlNodeKind::kEnd && !open_.empty()) open_.pop_back();
}

uint32_t XmlParser::Next(XmlNode* node, std::vector<XmlAttribute>* attributes) {
  if (const uint32_t rc = Peek(node, attributes); rc != kOk) return rc;
  Consume(*node);
  return kOk;
}

uint32_t XmlParser::SkipElement() {
  // The depth includes the element to skip. With 3 open, a child's start tag makes 4, its end tag
  // 3, and the element's own end tag 2, which ends the loop. With no element open the loop could
  // end only through an error or the document's end.
  const size_t depth = open_.size();
  XmlNode node;
  while (open_.size() >= depth) {
    if (const uint32_t rc = Next(&node, nullptr); rc != kOk) return rc;
    // At the end of the document Next keeps succeeding without moving, so this return is what
    // stops the loop.
    if (node.kind == XmlNodeKind::kNone) return kPacketMismatch;
  }
  return kOk;
}

}  // namespace tabulon::engine
