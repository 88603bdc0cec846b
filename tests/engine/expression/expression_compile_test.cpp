// The compiler's checks: the constraint header, field names (dotted names
// into ADT fields), operator codes, aggregates where they do not belong,
// tree depth, cycles and shared nodes, references and literals outside the
// block, and blocks written byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/expr/block_writer.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;

uint32_t CompileCode(const RecordRig& rig, const std::vector<uint8_t>& block, uint32_t kind = 0) {
  ExpressionPtr context;
  uint16_t field = 0;
  bool required = false;
  const uint32_t rc = CompileExpression(kind, block.data(), block.size(), &field, &context, &required, rig.schema());
  EXPECT_EQ(rc == 0, context != nullptr);
  return rc;
}

std::vector<uint8_t> Finish(const tabulon::expr::RawTreeWriter& w) {
  const tabulon::expr::BlockResult r = w.Finish();
  EXPECT_TRUE(r.ok()) << r.error;
  return r.bytes;
}

Build FieldNamed(const char* name) {
  return [name](Tree& t) { return t.Binary(kOpEqual, t.Field(name), t.Int32(1)); };
}

TEST(ExpressionCompile, FieldNames) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"i32", Number(kFldInt32, 100)},  // letter case ignored
      {"ADDR.CITY", Ansi("Paris")},     // a dotted name reaches an ADT child
      {"addr.zip", Number(kFldInt32, 75001)},
      {.text = "an unknown dotted prefix", .expected = Error(kInvalidParameter), .build = FieldNamed("NOPE.CITY")},
      {.text = "a prefix that is no ADT", .expected = Error(kInvalidParameter), .build = FieldNamed("S.CITY")},
      {.text = "a child is no top-level name", .expected = Error(kInvalidParameter), .build = FieldNamed("CITY")},
      {.text = "an unknown name", .expected = Error(kInvalidParameter), .build = FieldNamed("NOPE")},
  };
  RunCases(table, cases);
}

TEST(ExpressionCompile, OperatorCodesAndAggregates) {
  StandardTable table;
  for (uint32_t op : {0u, 12u, 15u, 20u, 25u, 29u, 33u, 34u, 38u, 1000u}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(CompileCode(table.rig, TreeBlock([op](Tree& t) { return t.Binary(op, t.Int32(1), t.Int32(2)); })),
              kNotSupported);
  }
  const std::vector<Case> cases = {
      {"sum(I32) > 1", Error(kNotSupported)},  // aggregates only through CompileAggregate
      {"count(*)", Error(kNotSupported), nullptr, {Kind::kDefault, false, 0, "I32"}},
      {"getdate() > '2000-01-01'", Truth(true)},  // no arguments needed
      {.text = "an array constant outside in",
       .expected = Error(kTypeMismatch),
       .build =
           [](Tree& t) {
             const uint8_t one[] = {1, 0, 0, 0};
             return t.Binary(kOpEqual, t.Field("I32"), t.ArrayConstant(kFldInt32, 4, 1, one));
           }},
      {.text = "in whose right operand is neither list nor array",
       .expected = Error(kInvalidParameter),
       .build = [](Tree& t) { return t.In(t.Field("I32"), t.Int32(1)); }},
      {.text = "a list element as an operand stands for its value",
       .expected = Number(kFldInt32, 5),
       .build = [](Tree& t) { return t.Binary(kOpAdd, t.ListElement(t.Int32(2)), t.Int32(3)); }},
  };
  RunCases(table, cases);
}

TEST(ExpressionCompile, ConstraintHeader) {
  StandardTable table;
  const std::vector<uint8_t> tree = TextBlock(table.rig, "I32 > 0");
  const auto with_header = [&](std::string message, uint32_t field, uint8_t required) {
    tabulon::expr::ConstraintHeader h;
    h.message = std::move(message);
    h.field_number = field;
    h.required = required;
    return tabulon::expr::PrependConstraintHeader(h, tree);
  };
  const std::string long_message(200, 'm');
  tabulon::expr::ConstraintHeader beyond;
  beyond.stated_message_length = static_cast<uint32_t>(tree.size() + 1);
  std::vector<uint8_t> short_header = with_header("", 0, 0);
  short_header.resize(8);
  struct HeaderCase {
    const char* name;
    std::vector<uint8_t> block;
    uint32_t kind;
    uint32_t code;
    uint16_t field;
    bool required;
    std::string message;
  };
  const std::vector<HeaderCase> cases = {
      {"field, required, message", with_header("Must be positive", 2, 1), 1, 0, 2, true, "Must be positive"},
      {"any non-zero required byte", with_header("", 2, 0x80), 1, 0, 2, true, ""},
      {"a record constraint", with_header("", 0, 0), 1, 0, 0, false, ""},
      {"a default", with_header("x", 5, 0), 2, 0, 5, false, "x"},
      {"the message cut to 126 characters", with_header(long_message, 1, 0), 1, 0, 1, false,
       long_message.substr(0, 126)},
      {"a message up to its NUL", with_header(std::string("ab\0cd", 5), 1, 0), 1, 0, 1, false, "ab"},
      {"a filter has no header", tree, 0, 0, 0, false, ""},
      {"a message beyond the block", tabulon::expr::PrependConstraintHeader(beyond, tree), 1, kInvalidParameter, 0,
       false, ""},
      {"a header cut short", short_header, 2, kInvalidParameter, 0, false, ""},
      {"a field number beyond the fields", with_header("", 28, 0), 1, kInvalidParameter, 0, false, ""},
      {"an unknown kind", tree, 3, kInvalidParameter, 0, false, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpressionPtr context;
    uint16_t field = 99;
    bool required = true;
    const uint32_t rc =
        CompileExpression(c.kind, c.block.data(), c.block.size(), &field, &context, &required, table.rig.schema());
    EXPECT_EQ(rc, c.code);
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(required, c.required);
    if (rc != 0) {
      EXPECT_EQ(context, nullptr);
      continue;
    }
    EXPECT_EQ(CopyExpressionMessage(*context), c.message);
    EXPECT_TRUE(EvaluateExpression(*context, table.record.data()));
  }
}

// A chain of `depth` nodes: nots over a boolean constant.
std::vector<uint8_t> NotChain(int depth) {
  return TreeBlock([depth](Tree& t) {
    Node n = t.Boolean(true);
    for (int i = 1; i < depth; ++i) n = t.Not(n);
    return n;
  });
}

TEST(ExpressionCompile, DepthCyclesAndSharedNodes) {
  StandardTable table;
  EXPECT_EQ(CompileCode(table.rig, NotChain(kMaxDepth)), 0u);
  EXPECT_EQ(CompileCode(table.rig, NotChain(kMaxDepth + 1)), kInvalidParameter);

  // A node whose operand is the root.
  tabulon::expr::RawTreeWriter self;
  (void)self.AppendNode(1, kOpNot, std::vector<uint16_t>{0});
  EXPECT_EQ(CompileCode(table.rig, Finish(self)), kInvalidParameter);

  // A list whose last element leads back to its first.
  tabulon::expr::RawTreeWriter loop;
  const uint32_t in = loop.AppendNode(1, kOpIn, std::vector<uint16_t>{0, 0});
  const uint32_t name = loop.AppendLiteralString("I32");
  const uint32_t field = loop.AppendNode(1, kOpField, std::vector<uint16_t>{0, static_cast<uint16_t>(name)});
  const uint8_t one[] = {1, 0, 0, 0};
  const uint32_t value = loop.AppendLiteral(one);
  const uint32_t constant =
      loop.AppendNode(1, kOpConstant, std::vector<uint16_t>{kFldInt32, 4, static_cast<uint16_t>(value)});
  const uint32_t first = loop.AppendNode(1, kOpListElement, std::vector<uint16_t>{static_cast<uint16_t>(constant), 0});
  const uint32_t second = loop.AppendNode(
      1, kOpListElement, std::vector<uint16_t>{static_cast<uint16_t>(constant), static_cast<uint16_t>(first)});
  ASSERT_TRUE(loop.SetNodeField(first, 1, static_cast<uint16_t>(second)));
  ASSERT_TRUE(loop.SetNodeField(in, 0, static_cast<uint16_t>(field)));
  ASSERT_TRUE(loop.SetNodeField(in, 1, static_cast<uint16_t>(first)));
  EXPECT_EQ(CompileCode(table.rig, Finish(loop)), kInvalidParameter);

  // Each node's two operands are one node: 200 levels of a shared subtree
  // compile once each, not 2^200 times.
  tabulon::expr::RawTreeWriter shared;
  const uint32_t root = shared.AppendNode(1, kOpAdd, std::vector<uint16_t>{0, 0});
  uint32_t below = shared.AppendNode(
      1, kOpField, std::vector<uint16_t>{0, static_cast<uint16_t>(shared.AppendLiteralString("I32"))});
  for (int i = 0; i < 200; ++i) {
    const auto b = static_cast<uint16_t>(below);
    below = shared.AppendNode(1, kOpAdd, std::vector<uint16_t>{b, b});
  }
  ASSERT_TRUE(shared.SetNodeField(root, 0, static_cast<uint16_t>(below)));
  ASSERT_TRUE(shared.SetNodeField(root, 1, static_cast<uint16_t>(below)));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CompileCode(table.rig, Finish(shared)), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ExpressionCompile, TreeHeaderAndReferencesOutsideTheBlock) {
  StandardTable table;
  const std::vector<uint8_t> good = TextBlock(table.rig, "I32 = 100");
  const auto with = [&](size_t at, uint8_t byte) {
    std::vector<uint8_t> b = good;
    b[at] = byte;
    return b;
  };
  EXPECT_EQ(CompileCode(table.rig, good), 0u);
  EXPECT_EQ(CompileCode(table.rig, std::vector<uint8_t>(good.begin(), good.begin() + 9)), kInvalidParameter);
  EXPECT_EQ(CompileCode(table.rig, with(kTreeNodeAreaAt, 4)), kInvalidParameter) << "node area inside the header";
  EXPECT_EQ(CompileCode(table.rig, with(kTreeNodeAreaAt + 1, 0xFF)), kInvalidParameter) << "node area beyond";
  EXPECT_EQ(CompileCode(table.rig, with(kTreeLiteralPoolAt + 1, 0xFF)), kInvalidParameter) << "pool beyond";
  // The root's right operand (node area at 10, fields after 8 bytes of
  // class and operator) pointing past the end.
  EXPECT_EQ(CompileCode(table.rig, with(10 + 8 + 2, 0xF0)), kInvalidParameter);
  // The block ending inside the last literal: a field name, a constant.
  std::vector<uint8_t> name_last = TextBlock(table.rig, "1 = I32");
  name_last.pop_back();
  EXPECT_EQ(CompileCode(table.rig, name_last), kInvalidParameter);
  std::vector<uint8_t> constant_last = good;
  constant_last.pop_back();
  EXPECT_EQ(CompileCode(table.rig, constant_last), kInvalidParameter);
}

TEST(ExpressionCompile, ConstantsMustHoldTheirType) {
  StandardTable table;
  struct ConstantCase {
    int32_t type;
    size_t size;
    uint32_t code;
  };
  for (const ConstantCase& c : std::vector<ConstantCase>{{kFldInt32, 2, kInvalidParameter},
                                                         {kFldInt32, 4, 0},
                                                         {kFldFloat, 7, kInvalidParameter},
                                                         {kFldBcd, 1, kInvalidParameter},
                                                         {kFldWideString, 1, kInvalidParameter},
                                                         {kFldBlob, 4, kInvalidParameter},
                                                         {kFldAdt, 4, kInvalidParameter},
                                                         {kFldZString, 0, 0}}) {
    SCOPED_TRACE(c.type);
    const std::vector<uint8_t> bytes(c.size, 1);
    const auto block = TreeBlock([&](Tree& t) { return t.IsBlank(t.Constant(static_cast<uint16_t>(c.type), bytes)); });
    EXPECT_EQ(CompileCode(table.rig, block), c.code);
  }
}

// Blocks written byte by byte: "I32 > 5" as a filter, and a record
// constraint "S like 'hE%'" (case ignored) with its message.
TEST(ExpressionCompile, BlocksWrittenByteByByteCompileToo) {
  StandardTable table;
  // clang-format off
  const std::vector<uint8_t> filter = {
      0, 0, 0, 0, 0, 0,                           // not read
      10, 0,                                      // node area at 10
      52, 0,                                      // literal pool at 52
      1, 0, 0, 0, 5, 0, 0, 0, 12, 0, 24, 0,       // 0: greater (class 1), left 12, right 24
      1, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0,        // 12: field, name at literal 0
      1, 0, 0, 0, 14, 0, 0, 0, 6, 0, 4, 0, 4, 0,  // 24: constant i32, 4 bytes at literal 4
      0, 0, 0, 0,                                 // unused bytes before the pool
      'I', '3', '2', 0, 5, 0, 0, 0,               // literals: "I32", 5
  };
  const std::vector<uint8_t> constraint = {
      5, 0, 0, 0,                                         // message length
      0, 0, 0, 0,                                         // record constraint
      1,                                                  // required
      'N', 'o', ' ', 'H', 'e',                            // message
      0, 0, 0, 0, 0, 0,                                   // not read
      10, 0,                                              // node area at 10
      52, 0,                                              // literal pool at 52
      3, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 16, 0, 28, 0,  // 0: like, class 3, case-insensitive
      1, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0,                // 16: field "S" at literal 0
      1, 0, 0, 0, 14, 0, 0, 0, 1, 0, 3, 0, 2, 0,          // 28: constant ANSI, 3 bytes at literal 2
      'S', 0, 'h', 'E', '%',                              // literals
  };
  // clang-format on
  EXPECT_TRUE(RunBlock(table.rig, filter, table.record).truth);
  std::vector<uint8_t> small = table.record;
  table.rig.Set<int32_t>(small, "I32", 5);
  EXPECT_FALSE(RunBlock(table.rig, filter, small).truth);

  ExpressionPtr context;
  uint16_t field = 9;
  bool required = false;
  ASSERT_EQ(CompileExpression(1, constraint.data(), constraint.size(), &field, &context, &required, table.rig.schema()),
            0u);
  EXPECT_EQ(field, 0);
  EXPECT_TRUE(required);
  EXPECT_EQ(CopyExpressionMessage(*context), "No He");
  EXPECT_TRUE(EvaluateExpression(*context, table.record.data()));
}

}  // namespace
}  // namespace tabulon::engine::testing
