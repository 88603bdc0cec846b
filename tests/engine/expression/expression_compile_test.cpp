// The compiler's checks: the constraint header, field names (dotted names
// into ADT fields), operator codes, aggregates where they do not belong,
// tree depth, cycles and shared nodes, and blocks written byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

// Runs one compile, as a filter unless another kind is passed, and returns its result code. The
// check inside ties that code to the context: zero must come with a context, and a failure must
// leave the pointer null.
uint32_t CompileCode(const RecordRig& rig, const std::vector<uint8_t>& block, uint32_t kind = 0) {
  ExpressionPtr context;
  uint16_t field = 0;
  bool required = false;
  const uint32_t rc = CompileExpression(kind, block.data(), block.size(), &field, &context, &required, rig.schema());
  EXPECT_EQ(rc == 0, context != nullptr);
  return rc;
}

TEST(ExpressionCompile, FieldNames) {
  StandardTable table;
  // A dotted name needs two matches: the part before the dot must be an ADT field, the rest one of
  // its children. S.CITY fails on the first, and CITY alone fails because children are not
  // top-level names. The last row puts the bad name below a comparison, where it must still fail
  // the whole compile.
  const std::vector<Case> cases = {
      {"names ignore letter case", [](W& w) { return w.Field("i32"); }, Number(kFldInt32, 100)},
      {"a dotted name reaches an ADT child", [](W& w) { return w.Field("ADDR.CITY"); }, Ansi("Paris")},
      {"in any letter case", [](W& w) { return w.Field("addr.zip"); }, Number(kFldInt32, 75001)},
      {"an unknown dotted prefix", [](W& w) { return w.Field("NOPE.CITY"); }, Error(kInvalidParameter)},
      {"a prefix that is no ADT", [](W& w) { return w.Field("S.CITY"); }, Error(kInvalidParameter)},
      {"a child is not a top-level name", [](W& w) { return w.Field("CITY"); }, Error(kInvalidParameter)},
      {"an unknown name", [](W& w) { return w.Binary(kOpEqual, w.Field("NOPE"), w.I32(1)); }, Error(kInvalidParameter)},
  };
  RunCases(table, cases);
}

TEST(ExpressionCompile, OperatorCodesAndAggregates) {
  StandardTable table;
  // The operands are two valid integer constants, so it is the operator code itself that gets
  // refused.
  for (uint32_t op : {0u, 12u, 15u, 20u, 25u, 29u, 33u, 34u, 38u, 1000u}) {
    SCOPED_TRACE(op);
    BlockWriter w;
    EXPECT_EQ(CompileCode(table.rig, w.Tree(w.Binary(op, w.I32(1), w.I32(2)))), kNotSupported);
  }
  const std::vector<Case> cases = {
      {"sum in a filter", [](W& w) { return w.Binary(kOpGreater, w.Call("sum", {w.Field("I32")}), w.I32(1)); },
       Error(kNotSupported)},
      {"count(*) in a default", [](W& w) { return w.Call("COUNT(*)", {}); }, Error(kNotSupported), nullptr,
       Kind::kDefault},
      {"an array constant outside in",
       [](W& w) {
         static const int32_t v[] = {1};
         return w.Binary(kOpEqual, w.Field("I32"), w.Array(kFldInt32, 4, 1, v, 4));
       },
       Error(kTypeMismatch)},
      {"in whose right operand is neither list nor array", [](W& w) { return w.In(w.Field("I32"), w.I32(1)); },
       Error(kInvalidParameter)},
      {"a list element as an operand stands for its value",
       [](W& w) { return w.Binary(kOpAdd, w.List({w.I32(2)}), w.I32(3)); }, Number(kFldInt32, 5)},
      {"getdate without arguments compiles", [](W& w) { return w.Call("getdate", {}); }, Number(kFldTimeStamp, 0)},
  };
  // Unlike a run that compares values, this loop checks the result codes and leaves the table's
  // values aside, since getdate has no fixed result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockWriter w;
    const R root = c.build(w);
    // A filter block begins directly with the tree. A default carries a constraint header in front
    // of it, here with an empty message, field 0 and not required.
    const std::vector<uint8_t> block = c.kind == Kind::kFilter ? w.Tree(root) : w.WithHeader(root, "", 0, false);
    EXPECT_EQ(RunBlock(table.rig, block, table.record, c.kind).code, c.expected.code);
  }
}

TEST(ExpressionCompile, ConstraintHeader) {
  StandardTable table;
  BlockWriter w;
  const R root = w.Binary(kOpGreater, w.Field("I32"), w.I32(0));
  const std::string long_message(200, 'm');
  struct HeaderCase {
    const char* name;
    std::vector<uint8_t> block;
    uint32_t kind;
    uint32_t code;
    uint16_t field;
    bool required;
    std::string message;
  };
  std::vector<uint8_t> beyond = w.WithHeader(root, "abc", 2, false);
  beyond[0] = 200;  // a message longer than the block
  std::vector<uint8_t> short_header(w.WithHeader(root, "", 0, false));
  // The fixed part of the header takes nine bytes: four for the message length, four for the field
  // number, one for the required flag. Eight bytes lose the flag.
  short_header.resize(8);
  const std::vector<HeaderCase> cases = {
      {"field, required, message", w.WithHeader(root, "Must be positive", 2, true), 1, 0, 2, true, "Must be positive"},
      {"a record constraint", w.WithHeader(root, "", 0, false), 1, 0, 0, false, ""},
      {"a default", w.WithHeader(root, "x", 5, false), 2, 0, 5, false, "x"},
      {"the message is cut to 126 characters", w.WithHeader(root, long_message, 1, false), 1, 0, 1, false,
       long_message.substr(0, 126)},
      {"a message up to its NUL", w.WithHeader(root, std::string("ab\0cd", 5), 1, false), 1, 0, 1, false, "ab"},
      {"a filter has no header", w.Tree(root), 0, 0, 0, false, ""},
      {"a message beyond the block", beyond, 1, kInvalidParameter, 0, false, ""},
      {"a header cut short", short_header, 2, kInvalidParameter, 0, false, ""},
      {"a field number beyond the fields", w.WithHeader(root, "", 28, false), 1, kInvalidParameter, 0, false, ""},
      {"an unknown kind", w.Tree(root), 3, kInvalidParameter, 0, false, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpressionPtr context;
    // 99 appears in no row, and true is wrong for all rows but the first, so a compile that left
    // its outputs untouched would be caught, on failing rows too.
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
  BlockWriter w;
  R r = w.Bool(true);
  // Counting starts at 1 because the constant is a node as well: depth 1 is the constant alone,
  // depth 3 is two nots above it.
  for (int i = 1; i < depth; ++i) r = w.Unary(kOpNot, r);
  return w.Tree(r);
}

TEST(ExpressionCompile, DepthCyclesAndSharedNodes) {
  StandardTable table;
  EXPECT_EQ(CompileCode(table.rig, NotChain(kMaxDepth)), 0u);
  EXPECT_EQ(CompileCode(table.rig, NotChain(kMaxDepth + 1)), kInvalidParameter);

  // A node whose operand is the root.
  BlockWriter w;
  // The writer is still empty, so this node lands at offset 0 and its operand reference 0 leads
  // back to the node itself.
  const R cycle = w.Raw(1, kOpNot, {0});
  EXPECT_EQ(CompileCode(table.rig, w.Tree(cycle)), kInvalidParameter);
  // A list that comes back to itself.
  BlockWriter v;
  std::vector<uint8_t> looped = v.Tree(v.In(v.Field("I32"), v.List({v.I32(1), v.I32(2)})));
  // The in node (root, 12 bytes), its field (12), then the list elements
  // (12) each followed by its constant (14): point the second element's
  // next back at the first.
  const size_t first_list = 12 + 12;
  const size_t second_list = first_list + 12 + 14;
  // These checks pin the layout the patch relies on. If the writer placed its nodes in another
  // order, the write below would damage some other node and the refusal would prove nothing about
  // loops.
  ASSERT_EQ(looped[10 + first_list + 4], kOpListElement);
  ASSERT_EQ(looped[10 + second_list + 4], kOpListElement);
  looped[10 + second_list + 10] = static_cast<uint8_t>(first_list);
  EXPECT_EQ(CompileCode(table.rig, looped), kInvalidParameter);

  // Each node's two operands are one node: 200 levels of a shared subtree
  // compile once each, not 2^200 times.
  BlockWriter s;
  R r = s.Field("I32");
  // Each round adds one node whose operands are both the previous one, so the block holds 201
  // nodes, and the path of 201 must also fit the depth limit.
  for (int i = 0; i < 200; ++i) r = s.Binary(kOpAdd, r, r);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CompileCode(table.rig, s.Tree(r)), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ExpressionCompile, TreeHeaderAndReferencesOutsideTheBlock) {
  StandardTable table;
  BlockWriter w;
  const std::vector<uint8_t> good = w.Tree(w.Binary(kOpEqual, w.Field("I32"), w.I32(100)));
  const auto with = [&](size_t at, uint8_t byte) {
    std::vector<uint8_t> b = good;
    b[at] = byte;
    return b;
  };
  EXPECT_EQ(CompileCode(table.rig, good), 0u);
  EXPECT_EQ(CompileCode(table.rig, std::vector<uint8_t>(good.begin(), good.begin() + 9)), kInvalidParameter);
  EXPECT_EQ(CompileCode(table.rig, with(kTreeNodeAreaAt, 4)), kInvalidParameter) << "node area inside the header";
  // This is the high byte of a little-endian 16-bit offset. 0xFF there makes the offset at least
  // 65280, far past the end of so small a block.
  EXPECT_EQ(CompileCode(table.rig, with(kTreeNodeAreaAt + 1, 0xFF)), kInvalidParameter) << "node area beyond";
  EXPECT_EQ(CompileCode(table.rig, with(kTreeLiteralPoolAt + 1, 0xFF)), kInvalidParameter) << "pool beyond";
  // The root's right operand reference pointing past the end.
  EXPECT_EQ(CompileCode(table.rig, with(10 + 10, 0xF0)), kInvalidParameter);
  // The field name without its terminator: the block ends inside it.
  std::vector<uint8_t> name_last = w.Tree(w.Binary(kOpEqual, w.I32(1), w.Field("I32")));
  name_last.pop_back();
  EXPECT_EQ(CompileCode(table.rig, name_last), kInvalidParameter);
  // A constant whose value lies past the end.
  std::vector<uint8_t> constant_last = w.Tree(w.Binary(kOpEqual, w.Field("I32"), w.I32(100)));
  constant_last.pop_back();
  EXPECT_EQ(CompileCode(table.rig, constant_last), kInvalidParameter);
}

TEST(ExpressionCompile, ConstantsMustHoldTheirType) {
  StandardTable table;
  const uint8_t bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  struct ConstantCase {
    int32_t type;
    uint16_t size;
    uint32_t code;
  };
  // The declared size is held against the type: two bytes are too few for an i32, seven for a
  // double, one for a UTF-16 unit. A zero-terminated string may have size 0, while blob and ADT
  // constants are refused even with four bytes.
  for (const ConstantCase& c : std::vector<ConstantCase>{{kFldInt32, 2, kInvalidParameter},
                                                         {kFldInt32, 4, 0},
                                                         {kFldFloat, 7, kInvalidParameter},
                                                         {kFldBcd, 1, kInvalidParameter},
                                                         {kFldWideString, 1, kInvalidParameter},
                                                         {kFldBlob, 4, kInvalidParameter},
                                                         {kFldAdt, 4, kInvalidParameter},
                                                         {kFldZString, 0, 0}}) {
    SCOPED_TRACE(c.type);
    BlockWriter w;
    EXPECT_EQ(CompileCode(table.rig, w.Tree(w.Unary(kOpIsBlank, w.Constant(c.type, bytes, c.size)))), c.code);
  }
}

// Blocks written byte by byte: "I32 > 5" as a filter, and a record
// constraint "S like 'He%'" with its message.
TEST(ExpressionCompile, BlocksWrittenByteByByteCompileToo) {
  StandardTable table;
  // Numbers are little-endian. Node references count from byte 10, so the root's 12 and 24 lead to
  // bytes 22 and 34. The nodes take 12 + 12 + 14 = 38 bytes and end at byte 48, which leaves four
  // bytes up to the pool. Literal references count from the pool: the name is at byte 52, the
  // value at 56.
  const std::vector<uint8_t> filter = {
      0,   0,   0,   0, 0,  0,                            // not read
      10,  0,                                             // node area at 10
      52,  0,                                             // literal pool at 52
      1,   0,   0,   0, 5,  0, 0, 0, 12, 0, 24, 0,        // 0: greater (class 1), left 12, right 24
      1,   0,   0,   0, 13, 0, 0, 0, 0,  0, 0,  0,        // 12: field, name at literal 0
      1,   0,   0,   0, 14, 0, 0, 0, 6,  0, 4,  0, 4, 0,  // 24: constant i32, 4 bytes at literal 4
      0,   0,   0,   0,                                   // unused bytes before the pool
      'I', '3', '2', 0, 5,  0, 0, 0,                      // literals: "I32", 5
  };
  EXPECT_TRUE(RunBlock(table.rig, filter, table.record).truth);
  std::vector<uint8_t> small = table.record;
  // The boundary value: 5 > 5 is false, whereas the record's 100 would also pass against a wrongly
  // read smaller constant.
  table.rig.Set<int32_t>(small, "I32", 5);
  EXPECT_FALSE(RunBlock(table.rig, filter, small).truth);

  // Nine header bytes and five of message, without a NUL, put the tree at byte 14, and its offsets
  // count from there. The like node is 16 bytes long, as its case flag pushes the operand
  // references to bytes 12 and 14. With 16 + 12 + 14 = 42 bytes the nodes end exactly at the pool.
  const std::vector<uint8_t> constraint = {
      5,   0,   0,   0,                                            // message length
      0,   0,   0,   0,                                            // record constraint
      1,                                                           // required
      'N', 'o', ' ', 'H', 'e',                                     // message
      0,   0,   0,   0,   0,   0,                                  // not read
      10,  0,                                                      // node area at 10
      52,  0,                                                      // literal pool at 52
      3,   0,   0,   0,   30,  0, 0, 0, 1, 0, 0, 0, 16, 0, 28, 0,  // 0: like, class 3, case-insensitive
      1,   0,   0,   0,   13,  0, 0, 0, 0, 0, 0, 0,                // 16: field "S" at literal 0
      1,   0,   0,   0,   14,  0, 0, 0, 1, 0, 3, 0, 2,  0,         // 28: constant ANSI, 3 bytes at literal 2
      'S', 0,   'h', 'E', '%',                                     // literals
  };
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
