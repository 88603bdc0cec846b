// The block writer: exact bytes of small trees and of the constraint
// header, every node code through the reader, root-first layout, odd
// blocks, and the u16 limit on block size.
#include "platform/expr/block_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tabulon/engine/expression_block.h"
#include "block_dump.h"
#include "platform/expr/expression_tree.h"

namespace tabulon::expr {
namespace {

namespace eb = engine::expr_block;
using testing::DumpTree;
using testing::DumpWithHeader;
using Bytes = std::vector<uint8_t>;

// Builds expression trees in memory, writes them to blocks and checks the result either against
// exact bytes or as text through DumpTree. An ExpressionTree hands out node ids that serve as
// operands of further nodes, and Write takes the id of the root. The BlockResult has to be tested
// with ok() before its bytes are used. RawTreeWriter goes round the tree and sets down nodes and
// offsets directly, for blocks a tree would not give. Concat joins the expected pieces, so that
// each row can stand for one node.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(BlockWriter, FieldEqualsInt32ByteForByte) {
  ExpressionTree tree;
  // C++ does not fix which operand is created first, so the exact bytes below need a layout that
  // follows the tree and not the order of creation.
  const auto root = tree.Binary(eb::kOpEqual, tree.Field("A"), tree.Int32(5));
  const BlockResult block = tree.Write(root);
  ASSERT_TRUE(block.ok()) << block.error;
  // Operand references count from the node area: the root takes 12 bytes, which puts the left
  // operand at 12, and the field's 12 more put the right one at 24. "A" and its NUL fill literals
  // 0 and 1, so the constant starts at 2.
  const Bytes expected = Concat({
      {0, 0, 0, 0, 0, 0, 10, 0, 48, 0},             // unread, node area at 10, literal pool at 10 + 38
      {2, 0, 0, 0, 3, 0, 0, 0, 12, 0, 24, 0},       // root: class 2, equal, left at 12, right at 24
      {4, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0},        // field, name at literal 0
      {5, 0, 0, 0, 14, 0, 0, 0, 6, 0, 4, 0, 2, 0},  // constant i32, 4 bytes at literal 2
      {'A', 0, 5, 0, 0, 0},
  });
  EXPECT_EQ(block.bytes, expected);
}

TEST(BlockWriter, CaseInsensitiveLikeByteForByte) {
  ExpressionTree tree;
  const auto root = tree.Compare(eb::kOpLike, tree.Field("N"), tree.AnsiString("a%"), CompareOptions{true, 0});
  const BlockResult block = tree.Write(root);
  ASSERT_TRUE(block.ok()) << block.error;
  // The two option fields make the root 16 bytes long, so the operands move to 16 and 28 and the
  // literal pool to 10 + 16 + 12 + 14 = 52.
  const Bytes expected = Concat({
      {0, 0, 0, 0, 0, 0, 10, 0, 52, 0},
      {3, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0, 16, 0, 28, 0},  // class 3: flag 1, partial 0, left, right
      {4, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0},
      {5, 0, 0, 0, 14, 0, 0, 0, 1, 0, 2, 0, 2, 0},  // string of 2 bytes (the NUL not counted)
      {'N', 0, 'a', '%', 0},
  });
  EXPECT_EQ(block.bytes, expected);
}

// Leaves stated_message_length unset, in which case the length of the message itself is written.
ConstraintHeader Header(std::string message, uint32_t field, uint8_t required) {
  ConstraintHeader header;
  header.message = std::move(message);
  header.field_number = field;
  header.required = required;
  return header;
}

TEST(BlockWriter, ConstraintHeaderByteForByte) {
  const Bytes tree = {1, 2, 3};
  // Four bytes of message length, four of field number and one for required come before the
  // message. The message has no NUL, and the tree bytes follow it unchanged.
  EXPECT_EQ(PrependConstraintHeader(Header("bad", 2, 1), tree),
            (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 1, 'b', 'a', 'd', 1, 2, 3}));
  // The field number is stored low byte first, and an empty message leaves the tree directly after
  // the 9 fixed bytes.
  EXPECT_EQ(PrependConstraintHeader(Header("", 0x01020304, 0), tree), (Bytes{0, 0, 0, 0, 4, 3, 2, 1, 0, 1, 2, 3}));
  // A stated length may disagree with the message (for refusal tests).
  ConstraintHeader odd = Header("x", 0, 0);
  odd.stated_message_length = 1000;
  // 1000 is 0x3E8, stored as E8 03, although only one message byte follows.
  EXPECT_EQ(PrependConstraintHeader(odd, {}), (Bytes{0xE8, 3, 0, 0, 0, 0, 0, 0, 0, 'x'}));
}

// The offset defaults to zero for stamps that are written without one.
SqlTimeStampValue Stamp(int16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                        uint32_t fraction, int16_t offset_hour = 0, int16_t offset_minute = 0) {
  SqlTimeStampValue v;
  v.year = year;
  v.month = month;
  v.day = day;
  v.hour = hour;
  v.minute = minute;
  v.second = second;
  v.fraction = fraction;
  v.offset_hour = offset_hour;
  v.offset_minute = offset_minute;
  return v;
}

TEST(BlockWriter, EveryNodeCodeReadsBack) {
  using Build = std::function<ExpressionTree::NodeId(ExpressionTree&)>;
  struct Case {
    Build build;
    std::string expected;
  };
  // Gives back a builder and not a node, because a node belongs to one tree and the loop below
  // makes a new tree for each case; hence f("A")(t).
  const auto f = [](const char* name) { return [name](ExpressionTree& t) { return t.Field(name); }; };
  // Compare writes its options even when both are zero, as in ne[ci=0,p=0], while Binary writes
  // none. 1LL << 40 does not fit in 32 bits, so a shortened Int64 would show.
  const std::vector<Case> cases = {
      {[&](ExpressionTree& t) { return t.IsBlank(t.Field("A")); }, "isblank([A])"},
      {[&](ExpressionTree& t) { return t.IsNotBlank(t.Field("A")); }, "isnotblank([A])"},
      {[&](ExpressionTree& t) { return t.Not(t.Field("B")); }, "not([B])"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpEqual, t.Field("A"), t.Int16(-2)); }, "eq([A], i16:-2)"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpNotEqual, t.Field("A"), t.Int64(1LL << 40)); },
       "ne([A], i64:1099511627776)"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpGreater, t.Field("A"), t.Float(2.5)); }, "gt([A], f:2.5)"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpLess, t.Field("A"), t.Date(737425)); }, "lt([A], date:737425)"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpGreaterOrEqual, t.Field("A"), t.Time(3600000)); },
       "ge([A], time:3600000)"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpLessOrEqual, t.Field("A"), t.DateTime(86400000.0)); },
       "le([A], dt:86400000)"},
      {[&](ExpressionTree& t) {
         return t.Compare(eb::kOpEqual, t.Field("S"), t.AnsiString("ab"), CompareOptions{true, 2});
       },
       "eq[ci=1,p=2]([S], 'ab')"},
      {[&](ExpressionTree& t) { return t.Compare(eb::kOpNotEqual, t.Field("S"), t.AnsiString("x"), {}); },
       "ne[ci=0,p=0]([S], 'x')"},
      {[&](ExpressionTree& t) {
         return t.Compare(eb::kOpGreater, t.Field("S"), t.AnsiString("x"), {true, 0});
       },
       "gt[ci=1,p=0]([S], 'x')"},
      {[&](ExpressionTree& t) {
         return t.Compare(eb::kOpLess, t.Field("S"), t.AnsiString("x"), {true, 0});
       },
       "lt[ci=1,p=0]([S], 'x')"},
      {[&](ExpressionTree& t) {
         return t.Compare(eb::kOpGreaterOrEqual, t.Field("S"), t.AnsiString("x"), {true, 0});
       },
       "ge[ci=1,p=0]([S], 'x')"},
      {[&](ExpressionTree& t) {
         return t.Compare(eb::kOpLessOrEqual, t.Field("S"), t.AnsiString("x"), {true, 0});
       },
       "le[ci=1,p=0]([S], 'x')"},
      {[&](ExpressionTree& t) {
         return t.Binary(eb::kOpAnd, t.Boolean(true), t.Binary(eb::kOpOr, t.Field("B"), t.Boolean(false)));
       },
       "and(bool:1, or([B], bool:0))"},
      {[&](ExpressionTree& t) {
         return t.Binary(eb::kOpAdd, t.Binary(eb::kOpSubtract, f("A")(t), t.Int32(1)),
                         t.Binary(eb::kOpDivide, t.Binary(eb::kOpMultiply, f("A")(t), t.Int32(2)), t.Int32(3)));
       },
       "add(sub([A], i32:1), div(mul([A], i32:2), i32:3))"},
      {[&](ExpressionTree& t) { return t.Binary(eb::kOpLike, t.Field("S"), t.AnsiString("a\\%")); },
       "like([S], 'a\\%')"},
      {[&](ExpressionTree& t) {
         const ExpressionTree::NodeId values[] = {t.Int32(1), t.Int32(2), t.Int32(3)};
         return t.In(t.Field("A"), t.List(values));
       },
       "in([A], (i32:1, i32:2, i32:3))"},
      {[&](ExpressionTree& t) {
         // Each string keeps its NUL inside the array, so "ab" and "c" become 61 62 00 63 00.
         const std::string strings[] = {"ab", "c"};
         return t.In(t.Field("S"), t.AnsiStringArray(strings));
       },
       "in([S], array(1,3,2,6162006300))"},
      {[&](ExpressionTree& t) {
         // The caller passes the elements already encoded: these are the 16-bit values 1 and 2,
         // low byte first.
         const uint8_t values[] = {1, 0, 2, 0};
         return t.In(t.Field("A"), t.ArrayConstant(5, 2, 2, values));
       },
       "in([A], array(5,2,2,01000200))"},
      {[&](ExpressionTree& t) {
         const ExpressionTree::NodeId args[] = {t.Field("S"), t.Int32(2), t.Int32(3)};
         return t.Function("substring", args);
       },
       "substring([S], i32:2, i32:3)"},
      {[&](ExpressionTree& t) { return t.Function("getdate", {}); }, "getdate()"},
      {[&](ExpressionTree& t) { return t.ListElement(t.Field("A")); }, "([A])"},
      {[&](ExpressionTree& t) { return t.Assign(t.Utf16String(u"h\u00e9"), t.Field("W")); },
       "assign(w'h\\u00e9', [W])"},
      {[&](ExpressionTree& t) {
         return t.Binary(eb::kOpEqual, t.Field("T"), t.SqlTimeStamp(Stamp(2024, 2, 29, 13, 0, 5, 7), false));
       },
       "eq([T], ts:2024-2-29 13:0:5.7)"},
      {[&](ExpressionTree& t) {
         // The reader prints a plus sign before the signed hour, so an offset of -5 hours reads
         // back as +-5:30.
         return t.Binary(eb::kOpEqual, t.Field("T"), t.SqlTimeStamp(Stamp(1, 1, 1, 0, 0, 0, 0, -5, 30), true));
       },
       "eq([T], tso:1-1-1 0:0:0.0+-5:30)"},
  };
  for (const Case& c : cases) {
    // A new tree for each case keeps the nodes and literals of earlier cases out of the block.
    ExpressionTree tree;
    const auto root = c.build(tree);
    const BlockResult block = tree.Write(root);
    ASSERT_TRUE(block.ok()) << c.expected << ": " << block.error;
    EXPECT_EQ(DumpTree(block.bytes), c.expected);
  }
}

// The root is the first node of the node area even when it was built last,
// and a node shared by two parents is written once.
TEST(BlockWriter, RootFirstAndSharedNodesOnce) {
  ExpressionTree tree;
  const auto a = tree.Field("A");
  // The field is an operand of both the blank test and the comparison; it is the shared node.
  const auto root = tree.Binary(eb::kOpAnd, tree.IsNotBlank(a), tree.Binary(eb::kOpGreater, a, tree.Int32(0)));
  const BlockResult block = tree.Write(root);
  ASSERT_TRUE(block.ok());
  // Compares only the low byte of the 32-bit operator.
  EXPECT_EQ(block.bytes[eb::kTreeHeaderSize + eb::kNodeOperatorAt], eb::kOpAnd);
  EXPECT_EQ(DumpTree(block.bytes), "and(isnotblank([A]), gt([A], i32:0))");
  // and 12 + isnotblank 10 + field 12 + gt 12 + constant 14.
  EXPECT_EQ(block.bytes[eb::kTreeLiteralPoolAt], eb::kTreeHeaderSize + 60);
}

TEST(BlockWriter, DeepTreesAreWrittenWithoutRecursion) {
  ExpressionTree tree;
  auto node = tree.Field("B");
  // Each Not takes 10 bytes, so the block comes to 50,026 - 2 = 50,024 bytes and stays below the
  // size limit. Only the size is checked, since DumpTree gives up below depth 1000.
  for (int i = 0; i < 5000; ++i) node = tree.Not(node);
  const BlockResult block = tree.Write(node);
  ASSERT_TRUE(block.ok()) << block.error;
  EXPECT_EQ(block.bytes.size(), eb::kTreeHeaderSize + 5000 * 10 + 12 + 2);
}

TEST(BlockWriter, OddNodesForRefusalTests) {
  ExpressionTree tree;
  const uint8_t tail[] = {0xAA, 0xBB};
  // Class, operator and the bytes that follow are written just as given, here 10 bytes in all.
  const auto raw = tree.Raw(7, 99, tail);
  const auto unknown_unary = tree.Unary(15, raw);
  const auto unknown_binary = tree.Binary(12, unknown_unary, tree.Int32(1));
  // Changes the class number alone: the node keeps its two operand fields and its 12 bytes,
  // without the options that class 3 otherwise carries.
  tree.SetClass(unknown_binary, eb::kClassCompareOptions);
  const BlockResult block = tree.Write(unknown_binary);
  ASSERT_TRUE(block.ok());
  // The three odd nodes take 12 + 10 + 10 = 32 bytes; the constant after them, at reference 32, is
  // not compared.
  const Bytes nodes(block.bytes.begin() + eb::kTreeHeaderSize, block.bytes.begin() + eb::kTreeHeaderSize + 32);
  EXPECT_EQ(nodes, Concat({
                       {3, 0, 0, 0, 12, 0, 0, 0, 12, 0, 32, 0},  // class 3, though written without options
                       {1, 0, 0, 0, 15, 0, 0, 0, 22, 0},         // operand: the raw node
                       {7, 0, 0, 0, 99, 0, 0, 0, 0xAA, 0xBB},
                   }));

  RawTreeWriter raw_writer;
  raw_writer.SetUnreadHeader({1, 2, 3, 4, 5, 6});
  const uint16_t operand[] = {0};
  raw_writer.AppendNode(1, eb::kOpNot, operand);  // refers to itself
  raw_writer.AppendNodeBytes(Bytes{9, 9, 9});
  // Finish takes the pool start as set, even far beyond the 23 bytes of this block.
  raw_writer.SetLiteralPoolStart(0xFFFF);
  // Overwrites the operand of the first node, so the 0 given above appears as 34 12 in the result.
  EXPECT_TRUE(raw_writer.SetNodeField(0, 0, 0x1234));
  // The node area holds 10 + 3 = 13 bytes, and field 2 of node 0 would need bytes 12 and 13, one
  // more than there are.
  EXPECT_FALSE(raw_writer.SetNodeField(0, 2, 1));  // past the node area
  const BlockResult raw_block = raw_writer.Finish();
  ASSERT_TRUE(raw_block.ok());
  EXPECT_EQ(raw_block.bytes, (Bytes{1, 2, 3, 4, 5, 6, 10, 0, 0xFF, 0xFF, 1, 0, 0, 0, 9, 0, 0, 0, 0x34, 0x12, 9, 9, 9}));
}

TEST(BlockWriter, UnknownNodeIdsAreErrors) {
  ExpressionTree tree;
  // Not takes an id that the tree never gave out; the error comes only from Write. The second
  // check passes an unknown id as the root itself.
  const auto root = tree.Not(12345);
  EXPECT_FALSE(tree.Write(root).ok());
  EXPECT_FALSE(tree.Write(999).ok());
}

// Every offset and size in a block is a u16: a block that would pass 65,535
// bytes is refused, one just under is written, and its last literal is
// reached through offsets that fit.
TEST(BlockWriter, BlocksOverU16AreRefused) {
  const auto block_with_string = [](size_t length) {
    ExpressionTree tree;
    return tree.Write(tree.Binary(eb::kOpEqual, tree.Field("S"), tree.AnsiString(std::string(length, 'x'))));
  };
  // Header 10, nodes 12 + 12 + 14, literals "S\0" and the string plus NUL.
  const size_t fixed = 10 + 38 + 2 + 1;
  const BlockResult largest = block_with_string(kMaxTreeBlockSize - fixed);
  ASSERT_TRUE(largest.ok()) << largest.error;
  EXPECT_EQ(largest.bytes.size(), kMaxTreeBlockSize);
  // The text around the string has a fixed length, so the total shows that every character was
  // read back.
  EXPECT_EQ(DumpTree(largest.bytes).size(), std::string("eq([S], '')").size() + kMaxTreeBlockSize - fixed);
  const BlockResult over = block_with_string(kMaxTreeBlockSize - fixed + 1);
  EXPECT_FALSE(over.ok());
  // A refused block leaves no partial bytes behind, and the error names the limit.
  EXPECT_TRUE(over.bytes.empty());
  EXPECT_NE(over.error.find("65535"), std::string::npos) << over.error;

  // Here the nodes alone pass the limit, whereas above it was the literal pool that grew.
  ExpressionTree many;
  auto node = many.Field("B");
  for (int i = 0; i < 7000; ++i) node = many.Not(node);  // 70,000 bytes of nodes
  EXPECT_FALSE(many.Write(node).ok());
}

}  // namespace
}  // namespace tabulon::expr
