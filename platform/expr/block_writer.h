// The byte-level writer of compiled-expression blocks: a tree block (six
// unread bytes, node-area start, literal-pool start, nodes, literals) and the
// constraint header that kinds 1 and 2 put in front of it. Callers choose
// every byte, so the same writer also makes the malformed blocks that tests
// feed to the engine. Plain values; one writer per thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::expr {

// The largest tree block written: every offset and size a block states is a
// u16, so a tree block must fit in 65,535 bytes.
inline constexpr size_t kMaxTreeBlockSize = 0xFFFF;

// A finished block, or the reason there is none.
struct BlockResult {
  std::vector<uint8_t> bytes;
  std::string error;  // empty on success
  [[nodiscard]] bool ok() const { return error.empty(); }
};

// Builds a tree block from raw nodes and literals. Offsets returned are
// those the block will hold (node offsets from the start of the node area,
// literal offsets from the start of the literal pool); they are returned
// wide so a caller can see an overflow, and Finish refuses a block whose
// offsets would not fit a u16.
class RawTreeWriter {
 public:
  // A node: u32 class, u32 operator, then the u16 fields as given.
  uint32_t AppendNode(uint32_t node_class, uint32_t op, std::span<const uint16_t> fields);
  // Any bytes into the node area (odd or truncated nodes).
  uint32_t AppendNodeBytes(std::span<const uint8_t> bytes);
  // Rewrites the u16 field `field_index` (0 = the first after class and
  // operator) of the node at `node_offset`; used to fill in references to
  // nodes written later. False when the field lies outside the node area.
  bool SetNodeField(uint32_t node_offset, size_t field_index, uint16_t value);

  uint32_t AppendLiteral(std::span<const uint8_t> bytes);
  // The text's bytes and a terminating NUL.
  uint32_t AppendLiteralString(std::string_view text);

  // The six bytes the engine does not read (zero unless set).
  void SetUnreadHeader(const std::array<uint8_t, 6>& bytes) { unread_ = bytes; }
  // Overrides of the two header offsets; by default the node area starts
  // right after the header and the literal pool right after the nodes.
  void SetNodeAreaStart(uint16_t offset) { node_area_start_ = offset; }
  void SetLiteralPoolStart(uint16_t offset) { literal_pool_start_ = offset; }

  [[nodiscard]] size_t node_area_size() const { return nodes_.size(); }
  [[nodiscard]] size_t literal_pool_size() const { return literals_.size(); }

  // The tree block; an error when it would exceed kMaxTreeBlockSize.
  [[nodiscard]] BlockResult Finish() const;

 private:
  std::array<uint8_t, 6> unread_{};
  std::optional<uint16_t> node_area_start_;
  std::optional<uint16_t> literal_pool_start_;
  std::vector<uint8_t> nodes_;
  std::vector<uint8_t> literals_;
};

// The header of constraints (kind 1) and defaults (kind 2).
struct ConstraintHeader {
  std::string message;        // code-page bytes, written as they are
  uint32_t field_number = 0;  // 0 for a record constraint
  uint8_t required = 0;       // non-zero marks the field as required
  // The message length the header states; by default the message's size.
  std::optional<uint32_t> stated_message_length;
};

// The header followed by the tree block.
[[nodiscard]] std::vector<uint8_t> PrependConstraintHeader(const ConstraintHeader& header,
                                                           std::span<const uint8_t> tree_block);

// Little-endian appenders shared by the writers.
void AppendU16(std::vector<uint8_t>& out, uint16_t value);
void AppendU32(std::vector<uint8_t>& out, uint32_t value);

}  // namespace tabulon::expr
