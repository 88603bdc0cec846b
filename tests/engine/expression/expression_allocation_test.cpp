// Evaluations allocate nothing once a context has run: every operation's
// buffers are made at compile time and string scratch space reserved then.
// Counts operator new on this thread while the evaluations run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "tabulon/engine/expression_block.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace {
thread_local bool g_counting = false;
thread_local size_t g_allocations = 0;
}  // namespace

// Not inlined: the compiler would otherwise pair the malloc and free it
// sees inside them with the new and delete of the callers.
__attribute__((noinline)) void* operator new(size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

TEST(ExpressionAllocation, EvaluationsAllocateNothing) {
  StandardTable table;
  std::vector<uint8_t> other = table.record;
  table.rig.SetText(other, "S", "a longer text, twenty");
  table.rig.SetWide(other, "W", u"another wide text");
  const std::vector<Build> filters = {
      [](W& w) { return w.Binary(kOpLess, w.Field("I32"), w.I32(500000)); },
      [](W& w) { return w.Binary(kOpEqual, w.Binary(kOpAdd, w.Field("I16"), w.Field("BCD")), w.F64(19.34)); },
      [](W& w) { return w.Compare(kOpEqual, w.Field("S"), w.Str("hello"), true, 0); },
      [](W& w) { return w.Binary(kOpGreater, w.Field("FIXED"), w.Field("S")); },
      [](W& w) { return w.Binary(kOpLike, w.Binary(kOpAdd, w.Field("S"), w.Field("S")), w.Str("%ll%")); },
      [](W& w) { return w.Binary(kOpLess, w.Field("W"), w.Field("S")); },
      [](W& w) { return w.Binary(kOpEqual, w.Call("upper", {w.Field("W")}), w.Call("lower", {w.Field("S")})); },
      [](W& w) {
        return w.Binary(kOpEqual, w.Call("trim", {w.Field("S")}), w.Call("substring", {w.Field("S"), w.I32(2)}));
      },
      [](W& w) {
        return w.In(w.Field("S"), w.List({w.Str("Hi"), w.WideStr(u"Hello"), w.Field("FIXED")}));
      },
      [](W& w) { return w.Binary(kOpLike, w.Field("WMEMO"), w.Str("%memo")); },
      [](W& w) { return w.Binary(kOpLess, w.Binary(kOpAdd, w.Field("TS"), w.F64(1)), w.Call("getsqldate", {})); },
      [](W& w) { return w.Binary(kOpGreater, w.Call("Year", {w.Field("DT")}), w.Call("Hour", {w.Field("TIME")})); },
  };
  for (size_t i = 0; i < filters.size(); ++i) {
    SCOPED_TRACE(i);
    BlockWriter w;
    const std::vector<uint8_t> block = w.Tree(filters[i](w));
    ExpressionPtr context;
    uint16_t field = 0;
    bool required = false;
    ASSERT_EQ(CompileExpression(0, block.data(), block.size(), &field, &context, &required, table.rig.schema()), 0u);
    // The first run may open the locale's collator, once per process.
    (void)EvaluateExpression(*context, table.record.data());
    g_allocations = 0;
    g_counting = true;
    for (int n = 0; n < 3; ++n) {
      (void)EvaluateExpression(*context, table.record.data());
      (void)EvaluateExpression(*context, other.data());
    }
    g_counting = false;
    EXPECT_EQ(g_allocations, 0u);
  }
}

TEST(ExpressionAllocation, AggregatesAllocateNothing) {
  StandardTable table;
  BlockWriter w;
  const std::vector<uint8_t> block =
      w.Tree(w.Binary(kOpAdd, w.Call("avg", {w.Field("I32")}), w.Call("count", {w.Call("upper", {w.Field("S")})})));
  ExpressionPtr context;
  ASSERT_EQ(CompileAggregate(block.data(), block.size(), &context, table.rig.schema()), 0u);
  std::vector<uint8_t> group = NewGroup(*context);
  AggregateAddRecord(*context, group.data(), table.record.data());
  double value = 0;
  bool blank = false;
  g_allocations = 0;
  g_counting = true;
  for (int n = 0; n < 3; ++n) AggregateAddRecord(*context, group.data(), table.record.data());
  (void)AggregateRemoveRecord(*context, group.data(), table.record.data());
  ReadAggregateResult(*context, group.data(), &blank, &value);
  g_counting = false;
  EXPECT_EQ(g_allocations, 0u);
  EXPECT_FALSE(blank);
}

}  // namespace
}  // namespace tabulon::engine::testing
