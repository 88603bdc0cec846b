// Aggregates: result types and the accumulator layout DescribeAggregate
// reports, records added and taken out again (running means, blanks,
// extremes that leave), expressions over aggregate results and groups
// never added to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/bcd.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

// The build function writes nodes into the writer and returns the root, from which Tree makes the
// bytes to compile. The block is freed on return, so the tests count on the context working
// without it. Returns the compiler's code, 0 for success.
uint32_t CompileAggregateBlock(const RecordRig& rig, const Build& build, ExpressionPtr* context) {
  BlockWriter w;
  const std::vector<uint8_t> block = w.Tree(build(w));
  return CompileAggregate(block.data(), block.size(), context, rig.schema());
}

// Low byte first, so the bytes 0x15 0x00 give 21. Reading bytewise needs no alignment.
uint16_t U16At(const uint8_t* d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }

// One group of one aggregate over records of the standard rig.
class Group {
 public:
  // Keeps a reference to the table, which must outlive the group. When compiling fails, context_
  // stays null and state_ empty; the other methods dereference the context and need a successful
  // compile.
  Group(const StandardTable& table, const Build& build) : table_(table) {
    EXPECT_EQ(CompileAggregateBlock(table.rig, build, &context_), 0u);
    if (context_) state_ = NewGroup(*context_);
  }
  // Changes a copy, so the table's standard record stays as it is for the next call.
  std::vector<uint8_t> Record(const Prepare& prepare) const {
    std::vector<uint8_t> r = table_.record;
    prepare(table_.rig, r);
    return r;
  }
  void Add(const std::vector<uint8_t>& r) { AggregateAddRecord(*context_, state_.data(), r.data()); }
  // True means that the state can no longer give the result and the group has to be computed again
  // from its remaining records.
  bool Remove(const std::vector<uint8_t>& r) { return AggregateRemoveRecord(*context_, state_.data(), r.data()); }
  // The result as a number, NaN when blank.
  double Value() {
    const ExpressionResultType t = ExpressionResultTypeOf(*context_);
    std::vector<uint8_t> value(t.width);
    bool blank = false;
    ReadAggregateResult(*context_, state_.data(), &blank, value.data());
    // NaN equals nothing, so an unexpected blank also fails any comparison with a number.
    if (blank) return std::nan("");
    // NumberOf decodes the raw bytes by their result type, which lets one method serve floats,
    // BCD, dates and counts.
    Outcome o;
    o.type = t;
    o.value = value;
    return NumberOf(o);
  }
  // For string results only: the buffer is read up to its terminating zero.
  std::string Text() {
    std::vector<uint8_t> value(ExpressionResultTypeOf(*context_).width);
    bool blank = false;
    ReadAggregateResult(*context_, state_.data(), &blank, value.data());
    return blank ? "<blank>" : std::string(reinterpret_cast<const char*>(value.data()));
  }
  ExpressionContext& context() { return *context_; }
  std::vector<uint8_t>& state() { return state_; }

 private:
  const StandardTable& table_;
  ExpressionPtr context_;
  std::vector<uint8_t> state_;
};

// Callers spell out T to match the field, because a plain literal would deduce int whatever the
// field's type. The name is kept as a pointer, which is fine for literals.
template <typename T>
Prepare Set(const char* name, T value) {
  return [name, value](const RecordRig& rig, std::vector<uint8_t>& r) { rig.Set<T>(r, name, value); };
}
Prepare BlankField(const char* name) {
  return [name](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetIndicator(r, name, 1); };
}

// The blank record must not count: 1 and 2 give 3 / 2 = 1.5, where counting it would give 1.
// Taking 2 out again leaves (1.5 * 2 - 2) / 1 = 1, so no recomputation is asked for.
TEST(ExpressionAggregate, AvgAddsAndRemoves) {
  StandardTable table;
  Group g(table, [](W& w) { return w.Call("avg", {w.Field("I32")}); });
  const auto one = g.Record(Set<int32_t>("I32", 1));
  const auto two = g.Record(Set<int32_t>("I32", 2));
  const auto blank = g.Record(BlankField("I32"));
  EXPECT_TRUE(std::isnan(g.Value())) << "nothing added yet";
  g.Add(one);
  g.Add(two);
  g.Add(blank);
  EXPECT_DOUBLE_EQ(g.Value(), 1.5);
  EXPECT_FALSE(g.Remove(two));
  EXPECT_DOUBLE_EQ(g.Value(), 1);
  EXPECT_FALSE(g.Remove(blank));
  EXPECT_DOUBLE_EQ(g.Value(), 1);
  EXPECT_FALSE(g.Remove(one));
  EXPECT_TRUE(std::isnan(g.Value())) << "the last value left";
}

// The state holds just the current extreme. Of -1, 5 and 3, max can drop 3 and still answer 5, but
// once 5 leaves nothing in the state tells that 3 comes next. Min is in the same position when -1
// leaves.
TEST(ExpressionAggregate, RemovingAnExtremeAsksForRecomputation) {
  StandardTable table;
  for (const char* name : {"max", "min"}) {
    SCOPED_TRACE(name);
    const std::string function = name;
    Group g(table, [&](W& w) { return w.Call(function, {w.Field("I8")}); });
    const auto a = g.Record(Set<int8_t>("I8", -1));
    const auto b = g.Record(Set<int8_t>("I8", 5));
    const auto c = g.Record(Set<int8_t>("I8", 3));
    g.Add(a);
    g.Add(b);
    g.Add(c);
    const bool is_max = function == "max";
    EXPECT_DOUBLE_EQ(g.Value(), is_max ? 5 : -1);
    EXPECT_FALSE(g.Remove(c)) << "not the extreme";
    EXPECT_TRUE(g.Remove(is_max ? b : a)) << "the extreme leaves";
  }
}

TEST(ExpressionAggregate, SumCountAndBlanks) {
  StandardTable table;
  Group sum(table, [](W& w) { return w.Call("sum", {w.Field("U64")}); });
  Group count(table, [](W& w) { return w.Call("count", {w.Field("U64")}); });
  Group all(table, [](W& w) { return w.Call("count(*)", {}); });
  // Values a double holds exactly.
  const auto big = sum.Record(Set<uint64_t>("U64", (uint64_t{1} << 63) + 2048));
  const auto small = sum.Record(Set<uint64_t>("U64", 2048));
  const auto blank = sum.Record(BlankField("U64"));
  // All three groups share one table, so records made through one of them fit the others.
  for (const auto* r : {&big, &small, &blank}) {
    sum.Add(*r);
    count.Add(*r);
    all.Add(*r);
  }
  // 2^63 + 2048 plus 2048 is 2^63 + 4096. Doubles from 2^63 to 2^64 lie 2048 apart, so the sum is
  // exact and can be compared with EXPECT_EQ. Read as signed, the big value would be negative.
  EXPECT_EQ(sum.Value(), 9223372036854775808.0 + 4096) << "u64 by its unsigned value";
  // Count with a field skips the blank record, while count(*) takes all three.
  EXPECT_EQ(count.Value(), 2);
  EXPECT_EQ(all.Value(), 3);
  for (Group* g : {&sum, &count, &all}) (void)g->Remove(big);
  EXPECT_EQ(sum.Value(), 2048);
  EXPECT_EQ(count.Value(), 1);
  EXPECT_EQ(all.Value(), 2);
  for (Group* g : {&sum, &count, &all}) {
    (void)g->Remove(small);
    (void)g->Remove(blank);
  }
  // With no value left a sum turns blank instead of 0, unlike the counts below.
  EXPECT_TRUE(std::isnan(sum.Value()));
  EXPECT_EQ(count.Value(), 0) << "counts stay present";
  EXPECT_EQ(all.Value(), 0);
}

TEST(ExpressionAggregate, BcdDatesStampsAndStrings) {
  StandardTable table;
  {
    Group g(table, [](W& w) { return w.Call("sum", {w.Field("BCD")}); });
    // The standard record holds 12.34, and adding it twice gives 24.68.
    g.Add(table.record);
    g.Add(table.record);
    EXPECT_DOUBLE_EQ(g.Value(), 24.68);
  }
  {
    Group g(table, [](W& w) { return w.Call("avg", {w.Field("DATE")}); });
    g.Add(g.Record(Set<int32_t>("DATE", 10)));
    g.Add(g.Record(Set<int32_t>("DATE", 13)));
    EXPECT_EQ(g.Value(), 11) << "the mean truncated";
    (void)g.Remove(g.Record(Set<int32_t>("DATE", 10)));
    // The state needs the full sum for this: 23 - 10 leaves 13. Working back from the truncated
    // mean would give 11 * 2 - 10 = 12.
    EXPECT_EQ(g.Value(), 13);
  }
  {
    Group g(table, [](W& w) { return w.Binary(kOpSubtract, w.Call("avg", {w.Field("TS")}), w.Field("TS")); });
    // avg over stamps minus a field outside the call: that field is blank
    // when the result is read.
    g.Add(table.record);
    EXPECT_TRUE(std::isnan(g.Value()));
  }
  {
    Group g(table, [](W& w) { return w.Call("min", {w.Field("S")}); });
    for (const char* s : {"pear", "apple", "Banana"})
      g.Add(g.Record([s](const RecordRig& rig, std::vector<uint8_t>& r) { rig.SetText(r, "S", s); }));
    // Strings are not compared by byte value, which would put the capital B of Banana before the a
    // of apple.
    EXPECT_EQ(g.Text(), "apple");
  }
}

TEST(ExpressionAggregate, ExpressionsOverResults) {
  StandardTable table;
  Group g(table, [](W& w) {
    return w.Binary(kOpAdd, w.Call("sum", {w.Field("I32")}), w.Binary(kOpMultiply, w.Call("count(*)", {}), w.F64(10)));
  });
  g.Add(g.Record(Set<int32_t>("I32", 1)));
  g.Add(g.Record(Set<int32_t>("I32", 2)));
  // The operators work on finished results: the sum is 1 + 2 = 3 and the count 2 * 10 = 20.
  EXPECT_DOUBLE_EQ(g.Value(), 3 + 20);
  Group args(table, [](W& w) { return w.Call("max", {w.Binary(kOpAdd, w.Field("I32"), w.Field("I16"))}); });
  args.Add(args.Record(Set<int32_t>("I32", 1)));
  args.Add(args.Record(Set<int32_t>("I32", 9)));
  // The I16 field is 7 in both records, so the arguments are 1 + 7 = 8 and 9 + 7 = 16, and max
  // keeps the larger.
  EXPECT_EQ(args.Value(), 16) << "the argument runs per record";
}

// A group the context never added to reads blank, and so does a zeroed
// group of a context that added to other groups (counts excepted).
TEST(ExpressionAggregate, GroupsWithoutRecords) {
  StandardTable table;
  Group g(table, [](W& w) { return w.Call("sum", {w.Field("I32")}); });
  EXPECT_TRUE(std::isnan(g.Value()));
  g.Add(table.record);
  // One context serves many groups, each with its own state buffer. This one is made after the Add
  // above, so a value left behind in the context would show up here.
  std::vector<uint8_t> other = NewGroup(g.context());
  bool blank = false;
  double value = 0;
  // A double is large enough as the target because the sum of an integer field is an 8-byte float.
  ReadAggregateResult(g.context(), other.data(), &blank, &value);
  EXPECT_TRUE(blank);
}

// Rows that expect a refusal give only the code; their remaining fields keep the defaults and are
// not compared.
struct TypeCase {
  const char* name;
  Build build;
  uint32_t code = 0;
  int32_t type = 0;
  uint32_t width = 0;
  int32_t precision = 0;
  int32_t scale = 0;
  uint16_t state_size = 0;
};

// For the sum of i16 the state is 8 bytes of header, 8 of value, 1 null byte and 4 of blank count,
// 21 in all. Two calls share one header: 8 + 13 + 9 = 30. The avg of a date is 8 + 4 + 1 + 4 and 8
// more for its sum, 25.
TEST(ExpressionAggregate, ResultTypesAndDescription) {
  StandardTable table;
  // State: 8 bytes of header, then per call value, null byte, u32 blank
  // count (and 8 bytes of sum for avg over dates and times).
  const std::vector<TypeCase> cases = {
      {"sum of i16 is float", [](W& w) { return w.Call("sum", {w.Field("I16")}); }, 0, kFldFloat, 8, 0, 0, 8 + 13},
      {"sum of BCD keeps BCD", [](W& w) { return w.Call("sum", {w.Field("BCD")}); }, 0, kFldBcd, 7, 10, 2, 8 + 12},
      {"sum of single stays single", [](W& w) { return w.Call("SUM", {w.Field("SGL")}); }, 0, kFldSingle, 4, 0, 0,
       8 + 9},
      {"avg of i32 is float", [](W& w) { return w.Call("avg", {w.Field("I32")}); }, 0, kFldFloat, 8, 0, 0, 8 + 13},
      {"avg of a date keeps a running sum", [](W& w) { return w.Call("avg", {w.Field("DATE")}); }, 0, kFldDate, 4, 0, 0,
       8 + 17},
      {"avg of a stamp", [](W& w) { return w.Call("avg", {w.Field("TS")}); }, 0, kFldDateTime, 16, 0, 0, 8 + 21},
      {"min of a string", [](W& w) { return w.Call("min", {w.Field("S")}); }, 0, kFldZString, 21, 20, 0, 8 + 26},
      {"max of FMT BCD", [](W& w) { return w.Call("max", {w.Field("FMT")}); }, 0, kFldFmtBcd, 12, 20, 4, 8 + 17},
      {"count", [](W& w) { return w.Call("count", {w.Field("MEMO")}); }, 0, kFldInt32, 4, 0, 0, 8 + 9},
      {"two calls", [](W& w) { return w.Binary(kOpAdd, w.Call("sum", {w.Field("I32")}), w.Call("count(*)", {})); }, 0,
       kFldFloat, 8, 0, 0, 8 + 13 + 9},
      {"sum of a string", [](W& w) { return w.Call("sum", {w.Field("S")}); }, kTypeMismatch},
      {"avg of a boolean", [](W& w) { return w.Call("avg", {w.Field("BOOL")}); }, kTypeMismatch},
      {"min of a blob", [](W& w) { return w.Call("min", {w.Field("MEMO")}); }, kTypeMismatch},
      {"count without argument", [](W& w) { return w.Call("count", {}); }, kTypeMismatch},
      {"an aggregate in an aggregate",
       [](W& w) { return w.Call("sum", {w.Binary(kOpAdd, w.Field("I32"), w.Call("max", {w.Field("I32")}))}); },
       kNotSupported},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpressionPtr context;
    ASSERT_EQ(CompileAggregateBlock(table.rig, c.build, &context), c.code);
    // A refused expression has no context to describe.
    if (c.code != 0) continue;
    uint8_t d[kAggregateDescriptionSize];
    // Filled with a non-zero pattern, so a byte that DescribeAggregate leaves unwritten fails the
    // checks below instead of passing as zero.
    std::memset(d, 0xAA, sizeof d);
    uint16_t state = 0;
    DescribeAggregate(*context, d, &state);
    EXPECT_EQ(U16At(d, 34), c.type);
    EXPECT_EQ(U16At(d, 38), c.precision);
    EXPECT_EQ(U16At(d, 40), c.scale);
    EXPECT_EQ(U16At(d, 44), c.width);
    EXPECT_EQ(state, c.state_size);
    // Four two-byte words carry the type, precision, scale and width. Every byte outside them has
    // to be written as zero.
    for (size_t i = 0; i < sizeof d; ++i) {
      const bool described = i == 34 || i == 35 || i == 38 || i == 39 || i == 40 || i == 41 || i == 44 || i == 45;
      if (!described) {
        EXPECT_EQ(d[i], 0) << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tabulon::engine::testing
