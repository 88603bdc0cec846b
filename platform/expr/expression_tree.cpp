// The in-memory expression tree and its root-first serialisation.
#include "platform/expr/expression_tree.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::expr {

namespace eb = engine::expr_block;

namespace {

// Copies the value's bytes as they lie in memory, so an int32_t 1 becomes 01 00 00 00. The size of
// T becomes the constant's size, so callers must pass exactly the width the field type needs.
template <typename T>
std::vector<uint8_t> LittleEndianBytes(T value) {
  static_assert(std::endian::native == std::endian::little, "literals are written in host order");
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

// Clamps instead of wrapping: 65,536 becomes 65,535 and not 0, so an oversized value cannot pass
// for a small one. Data that large is already beyond the 65,535 bytes a block may have.
uint16_t Narrow(size_t value) { return static_cast<uint16_t>(std::min<size_t>(value, 0xFFFF)); }

}  // namespace

// Ids are positions in nodes_. Nodes are never removed, so ids stay valid, but a reference to a
// node does not survive the next Add.
ExpressionTree::NodeId ExpressionTree::Add(Node node) {
  nodes_.push_back(std::move(node));
  return static_cast<NodeId>(nodes_.size() - 1);
}

// Returns an index into literals_, not a pool offset; Write turns it into one. Equal literals are
// not merged here.
uint32_t ExpressionTree::AddLiteral(std::vector<uint8_t> bytes) {
  literals_.push_back(std::move(bytes));
  return static_cast<uint32_t>(literals_.size() - 1);
}

ExpressionTree::NodeId ExpressionTree::Unary(uint32_t op, NodeId operand) {
  return Add({kClassUnary, op, {{Slot::kNode, operand}}, {}});
}
ExpressionTree::NodeId ExpressionTree::IsBlank(NodeId operand) { return Unary(eb::kOpIsBlank, operand); }
ExpressionTree::NodeId ExpressionTree::IsNotBlank(NodeId operand) { return Unary(eb::kOpIsNotBlank, operand); }
ExpressionTree::NodeId ExpressionTree::Not(NodeId operand) { return Unary(eb::kOpNot, operand); }

// The order of the slots is the order of the u16 fields in the written node, here and in the other
// builders.
ExpressionTree::NodeId ExpressionTree::Binary(uint32_t op, NodeId left, NodeId right) {
  return Add({kClassBinary, op, {{Slot::kNode, left}, {Slot::kNode, right}}, {}});
}

// The two option fields come first, which puts the operands at field indexes 2 and 3 instead of 0
// and 1.
ExpressionTree::NodeId ExpressionTree::Compare(uint32_t op, NodeId left, NodeId right, const CompareOptions& options) {
  return Add({kClassCompare,
              op,
              {{Slot::kValue, options.case_insensitive ? 1u : 0u},
               {Slot::kValue, options.partial_length},
               {Slot::kNode, left},
               {Slot::kNode, right}},
              {}});
}

// The value is the left operand and the field the right one, the reverse of how an assignment
// reads.
ExpressionTree::NodeId ExpressionTree::Assign(NodeId value, NodeId field) {
  return Binary(eb::kOpAssign, value, field);
}

ExpressionTree::NodeId ExpressionTree::Field(std::string_view name) {
  std::vector<uint8_t> literal(name.begin(), name.end());
  // The node has no length field for the name, so the NUL is what ends it.
  literal.push_back(0);
  return Add({kClassField, eb::kOpField, {{Slot::kValue, 0}, {Slot::kLiteral, AddLiteral(std::move(literal))}}, {}});
}

// The value is copied into the literals, so the caller's buffer may go away after the call. The
// size field counts every byte of it.
ExpressionTree::NodeId ExpressionTree::Constant(uint16_t field_type, std::span<const uint8_t> value) {
  return Add({kClassConstant,
              eb::kOpConstant,
              {{Slot::kValue, field_type},
               {Slot::kValue, Narrow(value.size())},
               {Slot::kLiteral, AddLiteral({value.begin(), value.end()})}},
              {}});
}

ExpressionTree::NodeId ExpressionTree::Int16(int16_t value) {
  return Constant(engine::kFldInt16, LittleEndianBytes(value));
}
ExpressionTree::NodeId ExpressionTree::Int32(int32_t value) {
  return Constant(engine::kFldInt32, LittleEndianBytes(value));
}
ExpressionTree::NodeId ExpressionTree::Int64(int64_t value) {
  return Constant(engine::kFldInt64, LittleEndianBytes(value));
}
ExpressionTree::NodeId ExpressionTree::Float(double value) {
  return Constant(engine::kFldFloat, LittleEndianBytes(value));
}
ExpressionTree::NodeId ExpressionTree::Boolean(bool value) {
  // A boolean takes two bytes, 01 00 or 00 00.
  return Constant(engine::kFldBool, LittleEndianBytes(static_cast<uint16_t>(value ? 1 : 0)));
}
ExpressionTree::NodeId ExpressionTree::Date(int32_t day_number) {
  return Constant(engine::kFldDate, LittleEndianBytes(day_number));
}
ExpressionTree::NodeId ExpressionTree::Time(int32_t milliseconds) {
  return Constant(engine::kFldTime, LittleEndianBytes(milliseconds));
}
ExpressionTree::NodeId ExpressionTree::DateTime(double milliseconds) {
  return Constant(engine::kFldTimeStamp, LittleEndianBytes(milliseconds));
}

ExpressionTree::NodeId ExpressionTree::AnsiString(std::string_view code_page_bytes) {
  // The size leaves out the NUL; the engine adds its own, the one in the
  // pool keeps the literal readable as a C string.
  std::vector<uint8_t> literal(code_page_bytes.begin(), code_page_bytes.end());
  literal.push_back(0);
  // For "abc" the size is 3 but the pool gets 4 bytes. Constant takes the size from the literal
  // itself and would count the NUL, so the node is built here.
  return Add({kClassConstant,
              eb::kOpConstant,
              {{Slot::kValue, static_cast<uint32_t>(engine::kFldZString)},
               {Slot::kValue, Narrow(code_page_bytes.size())},
               {Slot::kLiteral, AddLiteral(std::move(literal))}},
              {}});
}

ExpressionTree::NodeId ExpressionTree::Utf16String(std::u16string_view text) {
  std::vector<uint8_t> value;
  value.reserve(2 + 2 * text.size());
  // The prefix counts bytes, not units: "ab" becomes 04 00 61 00 62 00, and the constant's size is
  // 6 because it includes the prefix.
  AppendU16(value, Narrow(2 * text.size()));
  for (char16_t unit : text) AppendU16(value, unit);
  return Constant(static_cast<uint16_t>(engine::kFldWideString), value);
}

// The order of the appends is the layout of the value: six u16 and one u32 make 16 bytes, the two
// offset parts bring it to 20. Negative numbers keep their two's complement bits, so an offset
// hour of -5 is written as 0xFFFB.
ExpressionTree::NodeId ExpressionTree::SqlTimeStamp(const SqlTimeStampValue& value, bool with_offset) {
  std::vector<uint8_t> bytes;
  AppendU16(bytes, static_cast<uint16_t>(value.year));
  AppendU16(bytes, value.month);
  AppendU16(bytes, value.day);
  AppendU16(bytes, value.hour);
  AppendU16(bytes, value.minute);
  AppendU16(bytes, value.second);
  AppendU32(bytes, value.fraction);
  if (with_offset) {
    AppendU16(bytes, static_cast<uint16_t>(value.offset_hour));
    AppendU16(bytes, static_cast<uint16_t>(value.offset_minute));
  }
  return Constant(with_offset ? engine::kFldDateTimeOffset : engine::kFldDateTime, bytes);
}

ExpressionTree::NodeId ExpressionTree::ArrayConstant(uint16_t field_type, uint16_t element_width, uint16_t count,
                                                     std::span<const uint8_t> values) {
  return Add({kClassConstant,
              eb::kOpArrayConstant,
              {{Slot::kValue, field_type},
               {Slot::kValue, Narrow(values.size())},
               {Slot::kValue, element_width},
               {Slot::kValue, count},
               {Slot::kLiteral, AddLiteral({values.begin(), values.end()})}},
              {}});
}

// The strings are packed, not padded to the element width: "a" and "bcd" give 61 00 62 63 64 00
// with width 4, count 2 and total size 6. No strings give width 0 and count 0.
ExpressionTree::NodeId ExpressionTree::AnsiStringArray(std::span<const std::string> strings) {
  std::vector<uint8_t> values;
  size_t width = 0;
  for (const std::string& s : strings) {
    values.insert(values.end(), s.begin(), s.end());
    values.push_back(0);
    width = std::max(width, s.size() + 1);
  }
  return ArrayConstant(engine::kFldZString, Narrow(width), Narrow(strings.size()), values);
}

ExpressionTree::NodeId ExpressionTree::In(NodeId left, NodeId right) { return Binary(eb::kOpIn, left, right); }

ExpressionTree::NodeId ExpressionTree::ListElement(NodeId value, NodeId next) {
  return Add({kClassListElement, eb::kOpListElement, {{Slot::kNode, value}, {Slot::kNode, next}}, {}});
}

// Built from the last value to the first, because an element needs the id of its successor: for a,
// b, c the element of c is added first with kNone, then b, then a, whose id is returned.
ExpressionTree::NodeId ExpressionTree::List(std::span<const NodeId> values) {
  NodeId next = kNone;
  for (auto it = values.rbegin(); it != values.rend(); ++it) next = ListElement(*it, next);
  return next;
}

ExpressionTree::NodeId ExpressionTree::Function(std::string_view name, std::span<const NodeId> arguments) {
  std::vector<uint8_t> literal(name.begin(), name.end());
  literal.push_back(0);
  const uint32_t name_literal = AddLiteral(std::move(literal));
  const NodeId first = List(arguments);
  return Add({kClassFunction, eb::kOpFunction, {{Slot::kLiteral, name_literal}, {Slot::kNode, first}}, {}});
}

// The node has no slots, so Write copies the tail unchanged and does not follow references inside
// it.
ExpressionTree::NodeId ExpressionTree::Raw(uint32_t node_class, uint32_t op, std::span<const uint8_t> tail) {
  return Add({node_class, op, {}, {tail.begin(), tail.end()}});
}

// Only the class changes; the slots stay. Making a class-2 node class 3 therefore does not add the
// option fields that Compare writes. An unknown id is ignored.
void ExpressionTree::SetClass(NodeId node, uint32_t node_class) {
  if (node < nodes_.size()) nodes_[node].node_class = node_class;
}

BlockResult ExpressionTree::Write(NodeId root) const {
  // Also catches kNone and an empty tree.
  if (root >= nodes_.size()) return {{}, "the root is not a node of the tree"};
  RawTreeWriter writer;
  // Offsets of the nodes written so far (a node referred to twice is written
  // once). Depth first with an explicit stack, so deep trees cannot exhaust
  // the call stack.
  std::vector<uint32_t> offset_of(nodes_.size(), kNone);
  struct Pending {
    NodeId node;
    uint32_t parent;  // offset of the referring node, kNone for the root
    uint32_t field;   // index of the referring field
  };
  // Each entry is a reference still to be filled in. A parent is written before its children, so
  // their offsets are unknown then; its field starts as 0 and is set when the child is taken from
  // the stack.
  std::vector<Pending> stack{{root, kNone, 0}};
  std::vector<uint16_t> fields;
  std::vector<Pending> children;
  while (!stack.empty()) {
    const Pending item = stack.back();
    stack.pop_back();
    // Only a child can get here, as the root was checked above. The first number in the message is
    // the parent's offset in the node area, the second a node id.
    if (item.node >= nodes_.size()) {
      return {{},
              "node " + std::to_string(item.parent) + " refers to node id " + std::to_string(item.node) +
                  ", which is not in the tree"};
    }
    if (offset_of[item.node] == kNone) {
      const Node& node = nodes_[item.node];
      const uint32_t at = static_cast<uint32_t>(writer.node_area_size());
      // Recorded before the children are visited, so a later reference to this node, even from
      // below it, finds the offset and does not write the node again.
      offset_of[item.node] = at;
      fields.clear();
      children.clear();
      for (const Slot& slot : node.slots) {
        uint16_t value = 0;
        switch (slot.kind) {
          // The cast would drop high bits, but the builders put only 16-bit values into these
          // slots.
          case Slot::kValue: value = static_cast<uint16_t>(slot.value); break;
          // Literals enter the pool when their node is written, so those of nodes the root does
          // not reach are left out.
          case Slot::kLiteral: value = Narrow(writer.AppendLiteral(literals_[slot.value])); break;
          case Slot::kNode:
            // The value is pushed after the switch, so fields.size() is still the index of this
            // slot. kNone keeps the 0, which no child needs as its offset because the root lies
            // there.
            if (slot.value != kNone) children.push_back({slot.value, at, static_cast<uint32_t>(fields.size())});
            break;
        }
        fields.push_back(value);
      }
      writer.AppendNode(node.node_class, node.op, fields);
      writer.AppendNodeBytes(node.tail);
      // Pushed in reverse so that the leftmost child is on top: for left and right, the whole left
      // subtree is written before the right one.
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    // Runs for nodes already written as well, so both parents of a shared node get its offset.
    if (item.parent != kNone) writer.SetNodeField(item.parent, item.field, Narrow(offset_of[item.node]));
  }
  return writer.Finish();
}

}  // namespace tabulon::expr
