// A small writer of compiled-expression blocks for tests, fuzz seeds and
// benchmarks: nodes are added bottom-up and written root first, as the
// block layout wants, with a literal pool of names and values. Not a
// parser: callers build the tree themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::engine::testing {

class BlockWriter {
 public:
  // A node of the writer (an index, not a block offset); kNone for "no
  // node" in lists and calls.
  using Ref = int;
  static constexpr Ref kNone = -1;

  Ref Field(std::string_view name);
  // A constant of `type` whose value is `bytes` (the literal is `size`
  // bytes; ANSI strings without a terminator).
  Ref Constant(int32_t type, const void* bytes, size_t size);
  Ref I16(int16_t v);
  Ref I32(int32_t v);
  Ref I64(int64_t v);
  Ref F64(double v);
  Ref Bool(bool v);
  Ref Date(int32_t day_number);
  Ref Time(int32_t ms);
  Ref DateTime(double ms);
  Ref Str(std::string_view text);
  Ref WideStr(std::u16string_view text);

  // Operator nodes: unary (1, 2, 9), binary (no options) and binary with
  // the comparison options (node class 3).
  Ref Unary(uint32_t op, Ref operand);
  Ref Binary(uint32_t op, Ref left, Ref right);
  Ref Compare(uint32_t op, Ref left, Ref right, bool case_insensitive, uint16_t partial);
  Ref In(Ref left, Ref right);
  // An array constant: `count` elements of `element_width` bytes (ANSI
  // strings: NUL-terminated, one after another, `bytes` holding them all).
  Ref Array(int32_t type, uint16_t element_width, uint16_t count, const void* bytes, size_t size);
  // A chain of list elements over the values; returns its first element.
  Ref List(std::initializer_list<Ref> values);
  Ref Call(std::string_view name, std::initializer_list<Ref> args);
  // A node of any operator with raw u16 fields, none of them references.
  Ref Raw(uint32_t node_class, uint32_t op, std::initializer_list<uint16_t> fields);

  // The tree block with `root` as its first node.
  [[nodiscard]] std::vector<uint8_t> Tree(Ref root) const;
  // The constraint header (message, field number, required flag), then
  // the tree.
  [[nodiscard]] std::vector<uint8_t> WithHeader(Ref root, std::string_view message, uint32_t field,
                                                bool required) const;

 private:
  struct Node {
    uint32_t node_class;
    uint32_t op;
    std::vector<int> fields;  // u16 values, or writer refs where `refs`
    std::vector<bool> refs;
  };
  Ref Add(uint32_t node_class, uint32_t op, std::vector<int> fields, std::vector<bool> refs);
  uint16_t Literal(const void* bytes, size_t size);

  std::vector<Node> nodes_;
  std::vector<uint8_t> pool_;
};

}  // namespace tabulon::engine::testing
