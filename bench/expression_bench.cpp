// Expression evaluation over the record buffers of the 1,000,000-row
// benchmark table: an integer filter, a like-and-date filter, aggregates
// adding every record, and compiling. Each filter also runs over hostile
// orders of the same records (sorted, so that every branch goes one way
// and then the other; all matching, so that every like runs to its end).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/expression/expression.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"
#include "platform/expr/expression_text.h"

namespace tabulon::engine {
namespace {

using namespace expr_block;

// The table's records as one buffer, with what the compiler needs.
struct Records {
  std::vector<DSFLDDesc> fields;
  ExpressionSchema schema;
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
  size_t count() const { return bytes.size() / size; }
  const uint8_t* at(size_t i) const { return bytes.data() + i * size; }
  const DSFLDDesc& field(const char* name) const {
    for (const DSFLDDesc& d : fields)
      if (std::strcmp(d.szName, name) == 0) return d;
    std::abort();
  }
};

const Records& TableRecords() {
  static const Records records = [] {
    Records r;
    ComPtr<DSBASE> ds = LoadedBenchTable();
    r.fields = ds->fields();
    DSProps props{};
    Must(ds->ReadDatasetProps(&props));
    r.size = ds->record_size();
    r.bytes.resize(static_cast<size_t>(r.size) * kBenchRows);
    ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
    Must(cursor->AttachToDataset(ds.Get()));
    Must(cursor->GoBeforeFirst());
    size_t n = 0;
    while (n < kBenchRows && cursor->MoveBy(1) == 0) Must(cursor->ReadCurrentRecord(r.bytes.data() + n++ * r.size));
    r.bytes.resize(n * r.size);
    r.schema.lcid = props.iLCID;
    // The table's strings are UTF-8 (the packet was written from UTF-8
    // text and is loaded with UTF-8 names).
    r.schema.code_page = 65001;
    r.schema.fields = r.fields;
    return r;
  }();
  return records;
}

// The records in another order, or changed: kTable as they are, kSorted
// by a field's value, kAllMatch with every S30 starting "Иванов".
enum Order { kTable = 0, kSorted = 1, kAllMatch = 2 };

std::vector<uint8_t> Reordered(const Records& r, Order order, const char* sort_field) {
  if (order == kTable) return r.bytes;
  std::vector<uint8_t> out = r.bytes;
  if (order == kSorted) {
    const DSFLDDesc& d = r.field(sort_field);
    std::vector<size_t> index(r.count());
    for (size_t i = 0; i < index.size(); ++i) index[i] = i;
    // Integer fields by value, string fields by their bytes.
    const auto less = [&](size_t a, size_t b) {
      const uint8_t* x = r.at(a) + d.iFldOffsInRec;
      const uint8_t* y = r.at(b) + d.iFldOffsInRec;
      if (d.iFldType == kFldZString) return std::memcmp(x, y, static_cast<size_t>(d.iFldLen)) < 0;
      int32_t u;
      int32_t v;
      std::memcpy(&u, x, sizeof u);
      std::memcpy(&v, y, sizeof v);
      return u < v;
    };
    std::stable_sort(index.begin(), index.end(), less);
    for (size_t i = 0; i < index.size(); ++i) std::memcpy(out.data() + i * r.size, r.at(index[i]), r.size);
    return out;
  }
  const DSFLDDesc& s = r.field("S30");
  const std::string prefix = "Иванов";
  for (size_t i = 0; i < r.count(); ++i)
    std::memcpy(out.data() + i * r.size + s.iFldOffsInRec, prefix.data(), prefix.size());
  return out;
}

ExpressionPtr Compile(const Records& r, const std::vector<uint8_t>& block) {
  ExpressionPtr context;
  uint16_t field = 0;
  bool required = false;
  if (CompileExpression(0, block.data(), block.size(), &field, &context, &required, r.schema) != 0) std::abort();
  return context;
}

std::vector<uint8_t> Parsed(const Records& r, std::string_view text) {
  tabulon::expr::ExpressionTextOptions options;
  options.code_page = r.schema.code_page;
  const tabulon::expr::ParseResult parsed = tabulon::expr::ParseExpression(text, options, r.fields);
  if (!parsed.ok()) std::abort();
  return parsed.block;
}

std::vector<uint8_t> IntegerFilter() { return Parsed(TableRecords(), "I4 < 500000"); }

std::vector<uint8_t> LikeAndDateFilter() {
  return Parsed(TableRecords(), "S30 like 'Иванов%' and DATE >= '2001-01-15'");
}

void RunFilter(benchmark::State& state, const std::vector<uint8_t>& block, const char* sort_field) {
  const Records& r = TableRecords();
  const std::vector<uint8_t> bytes = Reordered(r, static_cast<Order>(state.range(0)), sort_field);
  ExpressionPtr context = Compile(r, block);
  int64_t evaluations = 0;
  size_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (size_t i = 0; i < r.count(); ++i) matches += EvaluateExpression(*context, bytes.data() + i * r.size);
    evaluations += static_cast<int64_t>(r.count());
  }
  benchmark::DoNotOptimize(matches);
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(evaluations);
}

// I4 < 500000: range(0) is the order (table, sorted by I4).
void BM_FilterInteger(benchmark::State& state) { RunFilter(state, IntegerFilter(), "I4"); }

// S30 like 'Иванов%' and DATE >= 2001-01-15: range(0) is the order (table,
// sorted by DATE, all S30 matching).
void BM_FilterLikeAndDate(benchmark::State& state) { RunFilter(state, LikeAndDateFilter(), "DATE"); }

// Aggregates adding every record to one group: range(0) 0 is
// sum(I8) + count(*), 1 max(S30); range(1) the order (table, sorted by
// S30: every record a new maximum).
void BM_AggregateAdd(benchmark::State& state) {
  const Records& r = TableRecords();
  const std::vector<uint8_t> bytes = Reordered(r, static_cast<Order>(state.range(1)), "S30");
  const std::vector<uint8_t> block = Parsed(r, state.range(0) == 0 ? "sum(I8) + count(*)" : "max(S30)");
  ExpressionPtr context;
  if (CompileAggregate(block.data(), block.size(), &context, r.schema) != 0) std::abort();
  uint8_t description[kAggregateDescriptionSize];
  uint16_t state_size = 0;
  DescribeAggregate(*context, description, &state_size);
  std::vector<uint8_t> group(state_size);
  int64_t records = 0;
  for (auto _ : state) {
    std::fill(group.begin(), group.end(), 0);
    for (size_t i = 0; i < r.count(); ++i) AggregateAddRecord(*context, group.data(), bytes.data() + i * r.size);
    records += static_cast<int64_t>(r.count());
  }
  std::vector<uint8_t> value(ExpressionResultTypeOf(*context).width);
  bool blank = false;
  ReadAggregateResult(*context, group.data(), &blank, value.data());
  benchmark::DoNotOptimize(value.data());
  state.SetItemsProcessed(records);
}

void BM_Compile(benchmark::State& state) {
  const Records& r = TableRecords();
  const std::vector<uint8_t> block = LikeAndDateFilter();
  for (auto _ : state) {
    ExpressionPtr context = Compile(r, block);
    benchmark::DoNotOptimize(context.get());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FilterInteger)->Arg(kTable)->Arg(kSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterLikeAndDate)->Arg(kTable)->Arg(kSorted)->Arg(kAllMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggregateAdd)->Args({0, kTable})->Args({1, kTable})->Args({1, kSorted})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon::engine
