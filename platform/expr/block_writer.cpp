// The byte-level tree-block and constraint-header writer.
#include "platform/expr/block_writer.h"

#include "tabulon/engine/expression_block.h"

namespace tabulon::expr {

namespace eb = engine::expr_block;

// Collects nodes and literals in two growing byte buffers and joins them into one tree block,
// which can then get a constraint header in front. Each append to a buffer returns the start
// offset within it, which a caller can store in a node field at once or later through
// SetNodeField. Finish works out the header offsets last, when the size of the node area is known.
// Numbers are written least significant byte first.
void AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A node takes 8 bytes plus 2 for each field, without padding: if the first node has three fields
// it returns 0, and the next one returns 14.
uint32_t RawTreeWriter::AppendNode(uint32_t node_class, uint32_t op, std::span<const uint16_t> fields) {
  const auto at = static_cast<uint32_t>(nodes_.size());
  AppendU32(nodes_, node_class);
  AppendU32(nodes_, op);
  for (uint16_t field : fields) AppendU16(nodes_, field);
  return at;
}

uint32_t RawTreeWriter::AppendNodeBytes(std::span<const uint8_t> bytes) {
  const auto at = static_cast<uint32_t>(nodes_.size());
  nodes_.insert(nodes_.end(), bytes.begin(), bytes.end());
  return at;
}

bool RawTreeWriter::SetNodeField(uint32_t node_offset, size_t field_index, uint16_t value) {
  const size_t at = size_t{node_offset} + eb::kNodeFieldsAt + 2 * field_index;
  // The bound is the end of the node area, not of this node, so the caller must keep field_index
  // within the fields the node was given.
  if (at + 2 > nodes_.size()) return false;
  nodes_[at] = static_cast<uint8_t>(value);
  nodes_[at + 1] = static_cast<uint8_t>(value >> 8);
  return true;
}

uint32_t RawTreeWriter::AppendLiteral(std::span<const uint8_t> bytes) {
  const auto at = static_cast<uint32_t>(literals_.size());
  literals_.insert(literals_.end(), bytes.begin(), bytes.end());
  return at;
}

// An empty text still takes one byte, its NUL, so its offset differs from that of the next
// literal.
uint32_t RawTreeWriter::AppendLiteralString(std::string_view text) {
  const auto at = static_cast<uint32_t>(literals_.size());
  literals_.insert(literals_.end(), text.begin(), text.end());
  literals_.push_back(0);
  return at;
}

BlockResult RawTreeWriter::Finish() const {
  BlockResult result;
  const size_t total = eb::kTreeHeaderSize + nodes_.size() + literals_.size();
  // Must come before the casts to uint16_t below: both offsets are at most total, so neither can
  // be cut short once this passes.
  if (total > kMaxTreeBlockSize) {
    result.error = "expression block of " + std::to_string(total) + " bytes exceeds the limit of " +
                   std::to_string(kMaxTreeBlockSize) + " bytes";
    return result;
  }
  const auto node_area = static_cast<uint16_t>(eb::kTreeHeaderSize);
  const auto literal_pool = static_cast<uint16_t>(eb::kTreeHeaderSize + nodes_.size());
  result.bytes.reserve(total);
  result.bytes.insert(result.bytes.end(), unread_.begin(), unread_.end());
  // An override changes the stated offset alone; the nodes and literals stay where they are.
  AppendU16(result.bytes, node_area_start_.value_or(node_area));
  AppendU16(result.bytes, literal_pool_start_.value_or(literal_pool));
  result.bytes.insert(result.bytes.end(), nodes_.begin(), nodes_.end());
  result.bytes.insert(result.bytes.end(), literals_.begin(), literals_.end());
  return result;
}

std::vector<uint8_t> PrependConstraintHeader(const ConstraintHeader& header, std::span<const uint8_t> tree_block) {
  std::vector<uint8_t> out;
  out.reserve(eb::kHeaderMessageAt + header.message.size() + tree_block.size());
  // The message is written without a terminator, so this length is what tells where the tree block
  // begins.
  AppendU32(out, header.stated_message_length.value_or(static_cast<uint32_t>(header.message.size())));
  AppendU32(out, header.field_number);
  out.push_back(header.required);
  out.insert(out.end(), header.message.begin(), header.message.end());
  out.insert(out.end(), tree_block.begin(), tree_block.end());
  return out;
}

}  // namespace tabulon::expr
