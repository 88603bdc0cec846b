// Pending changes of the 1,000,000-row benchmark table after 100,000
// logged modifications of its R8 column: the count of net changes
// (QueryProperty 2, the net log) and the delta extracted and saved. The
// rows modified come in several orders: random rows, distinct rows
// ascending, descending, interleaved from both ends, each of half as many
// rows twice (chains of two versions far apart), and one row throughout (a
// chain of 100,000 versions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/packets/packet_array.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr uint32_t kR8 = 3;
constexpr int kModifications = 100000;

enum class Rows { kRandom, kAscending, kDescending, kInterleaved, kTwice, kSameRow };

// The sequence numbers of the rows to modify, one per modification.
std::vector<uint32_t> RowsToModify(Rows order) {
  std::vector<uint32_t> rows;
  rows.reserve(kModifications);
  constexpr uint32_t kStep = kBenchRows / kModifications;
  switch (order) {
    case Rows::kRandom: {
      std::mt19937 random(29);
      for (int i = 0; i < kModifications; ++i) rows.push_back(static_cast<uint32_t>(random() % kBenchRows) + 1);
      break;
    }
    case Rows::kAscending:
      for (int i = 0; i < kModifications; ++i) rows.push_back(static_cast<uint32_t>(i) * kStep + 1);
      break;
    case Rows::kDescending:
      for (int i = kModifications; i-- > 0;) rows.push_back(static_cast<uint32_t>(i) * kStep + 1);
      break;
    case Rows::kInterleaved:
      for (int i = 0; i < kModifications / 2; ++i) {
        rows.push_back(static_cast<uint32_t>(i) * kStep + 1);
        rows.push_back(static_cast<uint32_t>(kModifications - 1 - i) * kStep + 1);
      }
      break;
    case Rows::kTwice:
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kModifications / 2; ++i) rows.push_back(static_cast<uint32_t>(i) * 2 * kStep + 1);
      break;
    case Rows::kSameRow: rows.assign(kModifications, kBenchRows / 2); break;
  }
  return rows;
}

// The table with its modifications made, logging on; one order at a time
// is kept (the benchmarks of an order run one after the other). The
// seconds the modifications took go to `modify_seconds` (untimed setup,
// reported as a counter).
DSBASE* ModifiedTable(Rows order, double* modify_seconds = nullptr) {
  static std::unique_ptr<Rows> made;
  static ComPtr<DSBASE> ds;
  static double seconds = 0;
  if (modify_seconds != nullptr) *modify_seconds = seconds;
  if (made && *made == order) return ds.Get();
  ds.Reset();
  ds = LoadedBenchTable();
  Must(ds->AssignProperty(kPropLogChanges, 1));
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  Must(cursor->AttachToDataset(ds.Get()));
  std::vector<uint8_t> record(RecordBufferSize(cursor.Get()));
  double value = -1;
  const std::vector<uint32_t> rows = RowsToModify(order);
  const auto start = std::chrono::steady_clock::now();
  for (const uint32_t row : rows) {
    Must(cursor->GoToSeqNo(row));
    Must(cursor->ReadCurrentRecord(record.data()));
    value -= 0.5;  // no row of the table holds a negative R8
    Must(cursor->WriteField(record.data(), kR8, &value));
    Must(cursor->UpdateCurrent(record.data()));
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (modify_seconds != nullptr) *modify_seconds = seconds;
  made = std::make_unique<Rows>(order);
  return ds.Get();
}

// The net changes each order leaves: one per distinct row.
uint32_t ExpectedChanges(Rows order) {
  switch (order) {
    case Rows::kRandom: {
      std::vector<uint32_t> rows = RowsToModify(order);
      std::sort(rows.begin(), rows.end());
      return static_cast<uint32_t>(std::unique(rows.begin(), rows.end()) - rows.begin());
    }
    case Rows::kTwice: return kModifications / 2;
    case Rows::kSameRow: return 1;
    default: return kModifications;
  }
}

Rows OrderOf(const benchmark::State& state) { return static_cast<Rows>(state.range(0)); }

void BM_PendingChanges(benchmark::State& state) {
  const Rows order = OrderOf(state);
  double modify_seconds = 0;
  DSBASE* ds = ModifiedTable(order, &modify_seconds);
  uint32_t pending = 0;
  for (auto _ : state) {
    Must(ds->QueryProperty(kPropPendingChanges, &pending, sizeof pending));
    benchmark::DoNotOptimize(pending);
  }
  if (pending != ExpectedChanges(order)) state.SkipWithError("wrong count of pending changes");
  state.counters["changes"] = pending;
  state.counters["modify_s"] = modify_seconds;
}

void BM_ExtractAndSaveDelta(benchmark::State& state) {
  const Rows order = OrderOf(state);
  DSBASE* ds = ModifiedTable(order);
  size_t bytes = 0;
  uint32_t rows = 0;
  // The two steps apart, in processor time (the figures stay meaningful
  // on a machine whose cores are shared).
  std::clock_t extract_ticks = 0, save_ticks = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    ComPtr<IDSBase> delta;
    Must(ds->ExtractDelta(delta.Put()));
    const std::clock_t extracted = std::clock();
    SAFEARRAY* packet = nullptr;
    Must(delta->SaveToPacket(&packet));
    const std::clock_t saved = std::clock();
    bytes = PacketArrayLength(packet);
    state.PauseTiming();
    extract_ticks += extracted - start;
    save_ticks += saved - extracted;
    Must(delta->QueryProperty(kPropRecordCount, &rows, sizeof rows));
    SafeArrayDestroy(packet);
    delta.Reset();
    state.ResumeTiming();
  }
  // Each modification is an older and a newer row.
  if (rows != 2 * ExpectedChanges(order)) state.SkipWithError("wrong count of delta rows");
  state.counters["delta_rows"] = rows;
  state.counters["packet_MB"] = static_cast<double>(bytes) / 1e6;
  const double per_iteration_ms = 1e3 / CLOCKS_PER_SEC / static_cast<double>(state.iterations());
  state.counters["extract_cpu_ms"] = static_cast<double>(extract_ticks) * per_iteration_ms;
  state.counters["save_cpu_ms"] = static_cast<double>(save_ticks) * per_iteration_ms;
}

// Registered per order, so that both benchmarks of an order share its
// modified table.
void RegisterAll() {
  for (int order = 0; order <= static_cast<int>(Rows::kSameRow); ++order) {
    benchmark::RegisterBenchmark("BM_PendingChanges", BM_PendingChanges)
        ->ArgName("rows")
        ->Arg(order)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ExtractAndSaveDelta", BM_ExtractAndSaveDelta)
        ->ArgName("rows")
        ->Arg(order)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
}

const bool registered = (RegisterAll(), true);

}  // namespace
}  // namespace tabulon::engine
