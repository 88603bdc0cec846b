// The block reader for tests.
#include "block_dump.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "tabulon/engine/expression_block.h"

namespace tabulon::expr::testing {
namespace {

namespace eb = engine::expr_block;

// Turns a compiled expression block into one line of text, so that a test can compare a whole tree
// with a string. Dump takes the starts of the node area and the literal pool from the header, and
// Node then walks the tree from reference 0; node references count from the node area, literal
// offsets from the pool. A node that does not fit becomes a marker in angle brackets within the
// text, not an error. The reader only borrows the block, which has to outlive it.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> block) : block_(block) {}

  std::string Dump() {
    if (block_.size() < eb::kTreeHeaderSize) return "<short header>";
    nodes_ = U16(eb::kTreeNodeAreaAt);
    literals_ = U16(eb::kTreeLiteralPoolAt);
    return Node(0, 0);
  }

 private:
  // Compares n with the bytes left, since at + n could wrap; the first test keeps the subtraction
  // from going below zero. In a 20-byte block, 4 bytes at 18 fail because only 2 are left.
  bool Has(size_t at, size_t n) const { return at <= block_.size() && n <= block_.size() - at; }
  // Low byte first and without a range check: callers test the range beforehand.
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(block_[at] | block_[at + 1] << 8); }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }

  // The u16 fields of the node at `node`; empty when they are not all there.
  bool Fields(size_t node, size_t count, uint16_t* out) const {
    if (!Has(node + eb::kNodeFieldsAt, 2 * count)) return false;
    for (size_t i = 0; i < count; ++i) out[i] = U16(node + eb::kNodeFieldsAt + 2 * i);
    return true;
  }

  std::string_view Literal(uint16_t offset, size_t size) const {
    const size_t at = size_t{literals_} + offset;
    // The marker is passed on as if it were the literal, so an i32 constant then shows <size 22>,
    // the length of the marker.
    if (!Has(at, size)) return "<literal out of range>";
    return {reinterpret_cast<const char*>(block_.data() + at), size};
  }
  std::string LiteralString(uint16_t offset) const {
    const size_t at = size_t{literals_} + offset;
    std::string s;
    // Ends at the NUL or at the end of the block; an offset past the end gives an empty string.
    for (size_t i = at; i < block_.size() && block_[i] != 0; ++i) s.push_back(static_cast<char>(block_[i]));
    return s;
  }

  std::string Node(uint16_t reference, int depth) {
    // A node in a malformed block can name itself as its operand; without a limit that descent
    // would not end.
    if (depth > 1000) return "<too deep>";
    const size_t at = size_t{nodes_} + reference;
    // Covers the class and operator only. The number of fields depends on the operator, so Fields
    // checks them case by case.
    if (!Has(at, eb::kNodeFieldsAt)) return "<node out of range>";
    const uint32_t node_class = U32(at + eb::kNodeClassAt);
    const uint32_t op = U32(at + eb::kNodeOperatorAt);
    uint16_t f[5] = {};
    switch (op) {
      case eb::kOpIsBlank:
      case eb::kOpIsNotBlank:
      case eb::kOpNot:
        if (!Fields(at, 1, f)) return "<short node>";
        return std::string(op == eb::kOpIsBlank ? "isblank"
                           : op == eb::kOpNot   ? "not"
                                                : "isnotblank") +
               "(" + Node(f[0], depth + 1) + ")";
      case eb::kOpField:
        if (!Fields(at, 2, f)) return "<short node>";
        return "[" + LiteralString(f[1]) + "]";
      // The fields are type, size and literal offset: 6, 4, 2 is an i32 whose 4 bytes start at
      // literal 2.
      case eb::kOpConstant:
        if (!Fields(at, 3, f)) return "<short node>";
        return Constant(f[0], Literal(f[2], f[1]));
      // The byte size f[1] is not printed as a number but shows in the length of the hex text.
      case eb::kOpArrayConstant: {
        if (!Fields(at, 5, f)) return "<short node>";
        return "array(" + std::to_string(f[0]) + "," + std::to_string(f[2]) + "," + std::to_string(f[3]) + "," +
               Hex(Literal(f[4], f[1])) + ")";
      }
      case eb::kOpIn:
        if (!Fields(at, 2, f)) return "<short node>";
        return "in(" + Node(f[0], depth + 1) + ", " + Node(f[1], depth + 1) + ")";
      case eb::kOpFunction:
        if (!Fields(at, 2, f)) return "<short node>";
        // Reference 0 can mean "no arguments" because the root lies there. Otherwise the list
        // element prints the parentheses itself.
        return LiteralString(f[0]) + (f[1] == 0 ? std::string("()") : Node(f[1], depth + 1));
      case eb::kOpListElement: {
        std::string out = "(";
        // Follows the chain in a loop, so a long list does not use up depth; a next reference of 0
        // ends it.
        for (uint16_t element = reference;;) {
          if (!Fields(size_t{nodes_} + element, 2, f)) return out + "<short list>";
          out += Node(f[0], depth + 1);
          if (f[1] == 0) break;
          out += ", ";
          element = f[1];
        }
        return out + ")";
      }
      default: break;
    }
    const char* name = BinaryName(op);
    if (name == nullptr) return "<op " + std::to_string(op) + ">";
    std::string out = name;
    // The two options come before the operands here, so the operands are moved down to share the
    // last line. Fields 1, 0, 16, 28 give [ci=1,p=0] with operands at 16 and 28.
    if (node_class == eb::kClassCompareOptions) {
      if (!Fields(at, 4, f)) return "<short node>";
      out += "[ci=" + std::to_string(f[0]) + ",p=" + std::to_string(f[1]) + "]";
      f[0] = f[2];
      f[1] = f[3];
    } else if (!Fields(at, 2, f)) {
      return "<short node>";
    }
    return out + "(" + Node(f[0], depth + 1) + ", " + Node(f[1], depth + 1) + ")";
  }

  static const char* BinaryName(uint32_t op) {
    switch (op) {
      case eb::kOpEqual: return "eq";
      case eb::kOpNotEqual: return "ne";
      case eb::kOpGreater: return "gt";
      case eb::kOpLess: return "lt";
      case eb::kOpGreaterOrEqual: return "ge";
      case eb::kOpLessOrEqual: return "le";
      case eb::kOpAnd: return "and";
      case eb::kOpOr: return "or";
      case eb::kOpAdd: return "add";
      case eb::kOpSubtract: return "sub";
      case eb::kOpMultiply: return "mul";
      case eb::kOpDivide: return "div";
      case eb::kOpLike: return "like";
      case eb::kOpAssign: return "assign";
      default: return nullptr;
    }
  }

  static std::string Hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes) {
      std::snprintf(buffer, sizeof buffer, "%02x", c);
      out += buffer;
    }
    return out;
  }

  template <typename T>
  static T Read(std::string_view bytes, size_t at = 0) {
    T value{};
    // Copied with memcpy because literals need not be aligned. Too few bytes give zero, and the
    // size check in Constant then replaces the text.
    if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
  }

  static std::string Constant(uint16_t type, std::string_view v) {
    auto sized = [&](size_t n, std::string text) {
      return v.size() == n ? text : "<size " + std::to_string(v.size()) + ">";
    };
    switch (type) {
      case 1: return "'" + std::string(v) + "'";
      case 2: return sized(4, "date:" + std::to_string(Read<int32_t>(v)));
      case 4: return sized(2, "bool:" + std::to_string(Read<uint16_t>(v)));
      case 5: return sized(2, "i16:" + std::to_string(Read<int16_t>(v)));
      case 6: return sized(4, "i32:" + std::to_string(Read<int32_t>(v)));
      case 7: {
        char buffer[40];
        // 17 significant digits tell any two doubles apart, and 2.5 still prints as 2.5.
        std::snprintf(buffer, sizeof buffer, "f:%.17g", Read<double>(v));
        return sized(8, buffer);
      }
      case 10: return sized(4, "time:" + std::to_string(Read<int32_t>(v)));
      case 11: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "dt:%.17g", Read<double>(v));
        return sized(8, buffer);
      }
      case 18: return sized(8, "i64:" + std::to_string(Read<int64_t>(v)));
      case 24:
      case 36: {
        // Six 2-byte values and the 4-byte fraction at 12 make 16 bytes; type 36 adds two more
        // 2-byte values for the offset, making 20.
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s:%d-%u-%u %u:%u:%u.%u", type == 24 ? "ts" : "tso", Read<int16_t>(v, 0),
                      Read<uint16_t>(v, 2), Read<uint16_t>(v, 4), Read<uint16_t>(v, 6), Read<uint16_t>(v, 8),
                      Read<uint16_t>(v, 10), Read<uint32_t>(v, 12));
        std::string out = buffer;
        if (type == 36) out += "+" + std::to_string(Read<int16_t>(v, 16)) + ":" + std::to_string(Read<int16_t>(v, 18));
        return sized(type == 24 ? 16 : 20, out);
      }
      case 4103: {
        // The literal begins with its length in bytes, not units: two units are stored as 4, 0 and
        // then 4 bytes, 6 in all.
        const uint16_t length = Read<uint16_t>(v);
        std::string out = "w'";
        for (size_t i = 0; i < length / 2; ++i) {
          const auto unit = Read<uint16_t>(v, 2 + 2 * i);
          if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
          } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
            out += buffer;
          }
        }
        return sized(size_t{2} + length, out + "'");
      }
      default: return "const(" + std::to_string(type) + "," + Hex(v) + ")";
    }
  }

  std::span<const uint8_t> block_;
  uint16_t nodes_ = 0;
  uint16_t literals_ = 0;
};

}  // namespace

std::string DumpTree(std::span<const uint8_t> tree_block) { return Reader(tree_block).Dump(); }

std::string DumpWithHeader(std::span<const uint8_t> block) {
  if (block.size() < eb::kHeaderMessageAt) return "<short constraint header>";
  auto u32 = [&](size_t at) {
    // The top byte is widened before its shift, because as an int a value of 0x80 or more would
    // reach the sign bit.
    return static_cast<uint32_t>(block[at] | block[at + 1] << 8 | block[at + 2] << 16) |
           static_cast<uint32_t>(block[at + 3]) << 24;
  };
  const uint32_t length = u32(eb::kHeaderMessageLengthAt);
  // The size test above keeps this subtraction from going below zero.
  if (length > block.size() - eb::kHeaderMessageAt) return "<message out of range>";
  const std::string message(reinterpret_cast<const char*>(block.data() + eb::kHeaderMessageAt), length);
  return "header('" + message + "', " + std::to_string(u32(eb::kHeaderFieldAt)) + ", " +
         std::to_string(block[eb::kHeaderRequiredAt]) + ") " + DumpTree(block.subspan(eb::kHeaderMessageAt + length));
}

}  // namespace tabulon::expr::testing
