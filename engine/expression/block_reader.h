// Checked reading of a compiled-expression tree block: every node, field
// and literal is read only after its bytes are known to lie within the
// block, so a block from a file can be any bytes at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::engine::expr {

class TreeReader {
 public:
  // False when the tree header is missing or its node area or literal pool
  // starts outside the block.
  [[nodiscard]] bool Open(const uint8_t* tree, size_t length);

  // The u32 node class and operator code of the node at `ref`.
  [[nodiscard]] bool NodeHeader(uint16_t ref, uint32_t* node_class, uint32_t* op) const;
  // The u16 field `index` (0-based) after a node's class and operator.
  [[nodiscard]] bool NodeField(uint16_t ref, size_t index, uint16_t* value) const;
  // `size` bytes of the literal pool at `offset`.
  [[nodiscard]] bool Literal(uint16_t offset, size_t size, const uint8_t** bytes) const;
  // The NUL-terminated text of the literal pool at `offset`.
  [[nodiscard]] bool LiteralText(uint16_t offset, std::string_view* text) const;

 private:
  const uint8_t* tree_ = nullptr;
  size_t length_ = 0;
  size_t nodes_ = 0;
  size_t literals_ = 0;
};

// Little-endian reads of a buffer known to hold the bytes.
[[nodiscard]] inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
[[nodiscard]] inline uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace tabulon::engine::expr
