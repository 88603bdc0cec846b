// An expression tree built in memory and written as a compiled-expression
// tree block with its root first. Builders for every node code of the block
// (plus any operator code, for blocks the engine must refuse) and for the
// constant values of the engine's field types. A tree is a plain value used
// by one thread; node ids stay valid for the tree's life.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expr/block_writer.h"

namespace tabulon::expr {

// Node classes written. The engine reads only the class of binary nodes:
// class 3 carries the comparison options.
enum NodeClass : uint32_t {
  kClassUnary = 1,
  kClassBinary = 2,
  kClassCompare = 3,
  kClassField = 4,
  kClassConstant = 5,
  kClassFunction = 6,
  kClassListElement = 7,
};

// The options a class-3 node carries.
struct CompareOptions {
  bool case_insensitive = false;
  uint16_t partial_length = 0;  // 0: whole strings
};

// An SQL time stamp value (field types 24 and 36; the offset is written for
// 36 only). Fraction in milliseconds.
struct SqlTimeStampValue {
  int16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint32_t fraction = 0;
  int16_t offset_hour = 0;
  int16_t offset_minute = 0;
};

class ExpressionTree {
 public:
  using NodeId = uint32_t;
  // "No node": written as reference 0 (no arguments, last list element).
  static constexpr NodeId kNone = 0xFFFFFFFF;

  // Unary nodes (u16 operand): codes 1, 2 and 9, or any other code.
  NodeId Unary(uint32_t op, NodeId operand);
  NodeId IsBlank(NodeId operand);
  NodeId IsNotBlank(NodeId operand);
  NodeId Not(NodeId operand);

  // Binary nodes of class 2 (u16 left, u16 right): comparisons without
  // options, and, or, arithmetic, like, assign, or any other code.
  NodeId Binary(uint32_t op, NodeId left, NodeId right);
  // Binary nodes of class 3 (u16 flag, u16 partial length, u16 left, u16
  // right): comparisons and like with options.
  NodeId Compare(uint32_t op, NodeId left, NodeId right, const CompareOptions& options);
  // Assign (code 37) as a default value is written: the value, then the
  // field it goes to.
  NodeId Assign(NodeId value, NodeId field);

  // Field reference: u16 0, u16 literal offset of the NUL-terminated name.
  NodeId Field(std::string_view name);

  // Constant: u16 field type, u16 size, u16 literal offset of the value.
  NodeId Constant(uint16_t field_type, std::span<const uint8_t> value);
  NodeId Int16(int16_t value);
  NodeId Int32(int32_t value);
  NodeId Int64(int64_t value);
  NodeId Float(double value);
  NodeId Boolean(bool value);
  // Type 1: the code-page bytes (size without the NUL, a NUL follows them
  // in the pool).
  NodeId AnsiString(std::string_view code_page_bytes);
  // Type 4103: u16 byte length, then the UTF-16 units.
  NodeId Utf16String(std::u16string_view text);
  // Type 2: day number (day 1 = 1 January of year 1).
  NodeId Date(int32_t day_number);
  // Type 10: milliseconds since midnight.
  NodeId Time(int32_t milliseconds);
  // Type 11: day number x 86,400,000 + milliseconds.
  NodeId DateTime(double milliseconds);
  // Type 24 (16 bytes) or 36 (20 bytes, with the offset).
  NodeId SqlTimeStamp(const SqlTimeStampValue& value, bool with_offset);

  // Array constant: u16 field type, u16 total size, u16 element width, u16
  // element count, u16 literal offset of the values.
  NodeId ArrayConstant(uint16_t field_type, uint16_t element_width, uint16_t count, std::span<const uint8_t> values);
  // Type 1 array: the strings NUL-terminated one after another; the element
  // width is the longest string plus its NUL.
  NodeId AnsiStringArray(std::span<const std::string> strings);

  // In (code 31): left operand, then an array constant or a first list
  // element.
  NodeId In(NodeId left, NodeId right);
  // List element (code 36): value node, next element (kNone: last).
  NodeId ListElement(NodeId value, NodeId next = kNone);
  // A chain of list elements holding the values; returns the first element
  // (kNone for no values).
  NodeId List(std::span<const NodeId> values);
  // Function call (code 35): literal offset of the name, first argument
  // (a list of the arguments; 0 when there are none).
  NodeId Function(std::string_view name, std::span<const NodeId> arguments);

  // Any node: class and operator followed by `tail` as it is (odd or
  // truncated nodes).
  NodeId Raw(uint32_t node_class, uint32_t op, std::span<const uint8_t> tail);
  // Changes the class a node is written with.
  void SetClass(NodeId node, uint32_t node_class);

  [[nodiscard]] size_t size() const { return nodes_.size(); }

  // The tree block with `root` at offset 0 of the node area; each node is
  // written once, before the nodes it refers to (depth first, left to
  // right). An error for an unknown node id or a block over 65,535 bytes.
  [[nodiscard]] BlockResult Write(NodeId root) const;

 private:
  struct Slot {
    enum Kind : uint8_t { kValue, kNode, kLiteral } kind;
    uint32_t value;  // the u16, a node id, or a literal index
  };
  struct Node {
    uint32_t node_class;
    uint32_t op;
    std::vector<Slot> slots;
    std::vector<uint8_t> tail;
  };

  NodeId Add(Node node);
  uint32_t AddLiteral(std::vector<uint8_t> bytes);

  std::vector<Node> nodes_;
  std::vector<std::vector<uint8_t>> literals_;
};

}  // namespace tabulon::expr
