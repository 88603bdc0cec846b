// Writing tree blocks: nodes laid out depth-first from the root, shared
// nodes once, references resolved to node-area offsets.
#include "tests/support/expression/block_writer.h"

#include <cstring>
#include <functional>
#include <stdexcept>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;

// Expression tree blocks are built here in two steps. The builder methods append nodes to nodes_
// and names or values to pool_, and hand back an index into nodes_, so operands must be added
// before the node that refers to them. Tree then lays out what is reachable from a root as header,
// node area and literal pool, turning indexes into offsets. Literal offsets count from the start
// of the pool, node references from the start of the node area. WithHeader puts the constraint
// fields in front of the same bytes.
void PutU16(std::vector<uint8_t>* out, size_t at, uint16_t v) {
  (*out)[at] = static_cast<uint8_t>(v & 0xFF);
  (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Low byte first whatever the host order: 0x01020304 is appended as 04 03 02 01. Unlike PutU16
// this grows the vector instead of filling bytes already there.
void AppendU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

BlockWriter::Ref BlockWriter::Add(uint32_t node_class, uint32_t op, std::vector<int> fields, std::vector<bool> refs) {
  // Callers may pass fewer flags than fields. The missing ones become false, so an empty list
  // means that every field is a plain number.
  refs.resize(fields.size(), false);
  nodes_.push_back(Node{node_class, op, std::move(fields), std::move(refs)});
  return static_cast<Ref>(nodes_.size() - 1);
}

uint16_t BlockWriter::Literal(const void* bytes, size_t size) {
  const size_t at = pool_.size();
  // Only the start offset is checked here, since that is what must fit the u16 result. The end of
  // the pool is covered by the size check in Tree.
  if (at > 0xFFFF) throw std::length_error("literal pool beyond 64 KB");
  const auto* p = static_cast<const uint8_t*>(bytes);
  pool_.insert(pool_.end(), p, p + size);
  return static_cast<uint16_t>(at);
}

BlockWriter::Ref BlockWriter::Field(std::string_view name) {
  std::string text(name);
  // The size includes the NUL, which ends the name in the pool because the node stores no length
  // for it.
  const uint16_t at = Literal(text.c_str(), text.size() + 1);
  return Add(1, kOpField, {0, at}, {});
}

BlockWriter::Ref BlockWriter::Constant(int32_t type, const void* bytes, size_t size) {
  const uint16_t at = Literal(bytes, size);
  return Add(1, kOpConstant, {type, static_cast<int>(size), at}, {});
}

BlockWriter::Ref BlockWriter::I16(int16_t v) { return Constant(kFldInt16, &v, sizeof v); }
BlockWriter::Ref BlockWriter::I32(int32_t v) { return Constant(kFldInt32, &v, sizeof v); }
BlockWriter::Ref BlockWriter::I64(int64_t v) { return Constant(kFldInt64, &v, sizeof v); }
BlockWriter::Ref BlockWriter::F64(double v) { return Constant(kFldFloat, &v, sizeof v); }
BlockWriter::Ref BlockWriter::Bool(bool v) {
  // The value takes two bytes in the pool, 0 or 1, not the single byte of a C++ bool.
  const uint16_t u = v ? 1 : 0;
  return Constant(kFldBool, &u, sizeof u);
}
BlockWriter::Ref BlockWriter::Date(int32_t day_number) { return Constant(kFldDate, &day_number, 4); }
BlockWriter::Ref BlockWriter::Time(int32_t ms) { return Constant(kFldTime, &ms, 4); }
BlockWriter::Ref BlockWriter::DateTime(double ms) { return Constant(kFldTimeStamp, &ms, 8); }
BlockWriter::Ref BlockWriter::Str(std::string_view text) { return Constant(kFldZString, text.data(), text.size()); }

// The value starts with its length in bytes, not characters: u"Wide" gives 8 and then 8 bytes, 10
// in all. Empty text gives just two zero bytes.
BlockWriter::Ref BlockWriter::WideStr(std::u16string_view text) {
  std::vector<uint8_t> value(2 + text.size() * 2);
  PutU16(&value, 0, static_cast<uint16_t>(text.size() * 2));
  if (!text.empty()) std::memcpy(value.data() + 2, text.data(), text.size() * 2);
  return Constant(kFldWideString, value.data(), value.size());
}

BlockWriter::Ref BlockWriter::Unary(uint32_t op, Ref operand) { return Add(1, op, {operand}, {true}); }

BlockWriter::Ref BlockWriter::Binary(uint32_t op, Ref left, Ref right) {
  return Add(1, op, {left, right}, {true, true});
}

BlockWriter::Ref BlockWriter::Compare(uint32_t op, Ref left, Ref right, bool case_insensitive, uint16_t partial) {
  // The two option values come before the operands, so the flags must mark only the last two
  // fields as references.
  return Add(kClassCompareOptions, op, {case_insensitive ? 1 : 0, partial, left, right}, {false, false, true, true});
}

BlockWriter::Ref BlockWriter::In(Ref left, Ref right) { return Add(1, kOpIn, {left, right}, {true, true}); }

BlockWriter::Ref BlockWriter::Array(int32_t type, uint16_t element_width, uint16_t count, const void* bytes,
                                    size_t size) {
  const uint16_t at = Literal(bytes, size);
  return Add(1, kOpArrayConstant, {type, static_cast<int>(size), element_width, count, at}, {});
}

// Built from the last value to the first, because each element needs the index of the one after
// it. For {a, b} the element of b is added first with kNone as its next, then that of a, which is
// returned. An empty list adds nothing and returns kNone.
BlockWriter::Ref BlockWriter::List(std::initializer_list<Ref> values) {
  Ref next = kNone;
  for (auto it = std::rbegin(values); it != std::rend(values); ++it)
    next = Add(1, kOpListElement, {*it, next}, {true, true});
  return next;
}

BlockWriter::Ref BlockWriter::Call(std::string_view name, std::initializer_list<Ref> args) {
  std::string text(name);
  const uint16_t at = Literal(text.c_str(), text.size() + 1);
  return Add(1, kOpFunction, {at, List(args)}, {false, true});
}

BlockWriter::Ref BlockWriter::Raw(uint32_t node_class, uint32_t op, std::initializer_list<uint16_t> fields) {
  std::vector<int> values(fields.begin(), fields.end());
  return Add(node_class, op, std::move(values), {});
}

// Nodes not reachable from the root are left out, but the pool is written whole, so literal
// offsets need no adjusting. The writer is unchanged, and several roots can be written from it.
std::vector<uint8_t> BlockWriter::Tree(Ref root) const {
  // Offsets in the node area, depth-first from the root.
  std::vector<int> offset(nodes_.size(), -1);
  size_t area = 0;
  const std::function<void(Ref)> place = [&](Ref r) {
    // A node that already has an offset is not placed again, which is how a shared operand ends up
    // in the block once.
    if (r == kNone || offset[r] >= 0) return;
    offset[r] = static_cast<int>(area);
    // A binary node takes kNodeFieldsAt + 4 bytes, so with the root at 0 its left operand starts
    // at kNodeFieldsAt + 4.
    area += kNodeFieldsAt + 2 * nodes_[r].fields.size();
    for (size_t i = 0; i < nodes_[r].fields.size(); ++i)
      if (nodes_[r].refs[i]) place(nodes_[r].fields[i]);
  };
  place(root);
  // Must come before the casts below: once the whole block fits 16 bits, so does each offset and
  // literal size in it.
  if (kTreeHeaderSize + area + pool_.size() > 0xFFFF) throw std::length_error("tree block beyond 64 KB");
  std::vector<uint8_t> out(kTreeHeaderSize + area);
  PutU16(&out, kTreeNodeAreaAt, static_cast<uint16_t>(kTreeHeaderSize));
  PutU16(&out, kTreeLiteralPoolAt, static_cast<uint16_t>(kTreeHeaderSize + area));
  for (size_t r = 0; r < nodes_.size(); ++r) {
    if (offset[r] < 0) continue;
    const size_t at = kTreeHeaderSize + static_cast<size_t>(offset[r]);
    const Node& n = nodes_[r];
    for (int i = 0; i < 4; ++i) {
      out[at + kNodeClassAt + i] = static_cast<uint8_t>(n.node_class >> (8 * i));
      out[at + kNodeOperatorAt + i] = static_cast<uint8_t>(n.op >> (8 * i));
    }
    for (size_t i = 0; i < n.fields.size(); ++i) {
      int v = n.fields[i];
      // A missing node is written as 0. That is also the root's offset, but operands are added
      // before their parents, so no reference from below leads back to the root.
      if (n.refs[i]) v = v == kNone ? 0 : offset[v];
      PutU16(&out, at + kNodeFieldsAt + 2 * i, static_cast<uint16_t>(v));
    }
  }
  out.insert(out.end(), pool_.begin(), pool_.end());
  return out;
}

// Nine bytes come before the message: its length, the field number and the flag. With the message
// "bad" the tree starts at byte 12. Offsets inside the tree still count from the tree's own parts,
// and the message is not part of the 64 KB limit.
std::vector<uint8_t> BlockWriter::WithHeader(Ref root, std::string_view message, uint32_t field, bool required) const {
  std::vector<uint8_t> out;
  AppendU32(&out, static_cast<uint32_t>(message.size()));
  AppendU32(&out, field);
  out.push_back(required ? 1 : 0);
  out.insert(out.end(), message.begin(), message.end());
  const std::vector<uint8_t> tree = Tree(root);
  out.insert(out.end(), tree.begin(), tree.end());
  return out;
}

}  // namespace tabulon::engine::testing
