// Bounds-checked access to the nodes and literals of a tree block.
#include "engine/expression/block_reader.h"

#include <cstring>

#include "tabulon/engine/expression_block.h"

namespace tabulon::engine::expr {

using namespace expr_block;

// Open checks the tree header and keeps the starts of its two areas; the other methods add a
// 16-bit offset to one of them and test the sum against the block's length. Open must succeed
// before they are used. The block is not copied, so it must outlive the reader and every pointer
// or view handed out. A failed call leaves its outputs unwritten.
bool TreeReader::Open(const uint8_t* tree, size_t length) {
  if (tree == nullptr || length < kTreeHeaderSize) return false;
  const size_t nodes = ReadU16(tree + kTreeNodeAreaAt);
  const size_t literals = ReadU16(tree + kTreeLiteralPoolAt);
  // Neither area may overlap the header; the node area must hold a node.
  if (nodes < kTreeHeaderSize || literals < kTreeHeaderSize || literals > length) return false;
  // Comparing first keeps the unsigned subtraction from wrapping: with length 100, a start of 101
  // is refused before 100 - 101 becomes a huge number.
  if (nodes > length || length - nodes < kNodeFieldsAt) return false;
  // Members change only after every check, so a failed Open keeps the tree opened before.
  tree_ = tree;
  length_ = length;
  nodes_ = nodes;
  literals_ = literals;
  return true;
}

bool TreeReader::NodeHeader(uint16_t ref, uint32_t* node_class, uint32_t* op) const {
  const size_t at = nodes_ + ref;
  if (at > length_ || length_ - at < kNodeFieldsAt) return false;
  *node_class = ReadU32(tree_ + at + kNodeClassAt);
  *op = ReadU32(tree_ + at + kNodeOperatorAt);
  return true;
}

bool TreeReader::NodeField(uint16_t ref, size_t index, uint16_t* value) const {
  // Fields are two bytes each: index 2 lies 4 bytes past the first field.
  const size_t at = nodes_ + ref + kNodeFieldsAt + 2 * index;
  if (at > length_ || length_ - at < 2) return false;
  *value = ReadU16(tree_ + at);
  return true;
}

bool TreeReader::Literal(uint16_t offset, size_t size, const uint8_t** bytes) const {
  const size_t at = literals_ + offset;
  // A size of 0 is accepted even at the very end of the block; the pointer must then not be read.
  if (at > length_ || length_ - at < size) return false;
  *bytes = tree_ + at;
  return true;
}

bool TreeReader::LiteralText(uint16_t offset, std::string_view* text) const {
  const size_t at = literals_ + offset;
  // Text needs at least its terminator, so unlike Literal this refuses an offset exactly at the
  // end.
  if (at >= length_) return false;
  const void* end = std::memchr(tree_ + at, 0, length_ - at);
  // Without a NUL before the block's end the text is refused, not cut short.
  if (end == nullptr) return false;
  *text = std::string_view(reinterpret_cast<const char*>(tree_ + at),
                           static_cast<size_t>(static_cast<const uint8_t*>(end) - (tree_ + at)));
  return true;
}

}  // namespace tabulon::engine::expr
