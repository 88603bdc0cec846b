// Evaluations allocate nothing once a context has run: every operation's
// buffers are made at compile time and string scratch space reserved then
// (like patterns that are no constants excepted).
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

// Patterns that are not constants are built per evaluation; all the rest
// is made at compile time.
TEST(ExpressionAllocation, EvaluationsAllocateNothing) {
  StandardTable table;
  std::vector<uint8_t> other = table.record;
  table.rig.SetText(other, "S", "a longer text, twenty");
  table.rig.SetWide(other, "W", u"another wide text");
  const std::vector<const char*> filters = {
      "I32 < 500000",
      "I16 + BCD = 19.34",
      "S like 'He%' and DATE >= '2001-01-15'",
      "upper(S) = 'HELLO'",
      "FIXED > S",
      "S + S like '%ll%'",
      "W < S",
      "upper(W) = lower(S)",
      "trim(S) = substring(S, 2)",
      "S in ('Hi', W, FIXED)",
      "WMEMO like '%memo' or MEMO like '%memo%'",
      "TS + 1 < getsqldate()",
      "Year(DT) > Hour(TIME)",
  };
  for (size_t i = 0; i < filters.size(); ++i) {
    SCOPED_TRACE(filters[i]);
    const std::vector<uint8_t> block = TextBlock(table.rig, filters[i]);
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
  const std::vector<uint8_t> block = TextBlock(table.rig, "avg(I32) + count(upper(S))");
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
