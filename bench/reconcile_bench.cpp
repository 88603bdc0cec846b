// Reconcile on the 1,000,000-row benchmark table, logging on, after
// 100,000 modifications of its R8 column: ReconcileErrors with the delta of
// those changes and an error packet of 1,000 rows whose callback skips,
// final merge included. The modified rows come at random, ascending,
// descending, interleaved from both ends, and as one row modified again
// and again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr int kModifications = 100000;
constexpr int kErrorRows = 1000;
constexpr uint32_t kI4 = 1, kR8 = 3;

enum class Order { kRandom, kAscending, kDescending, kInterleaved, kSameRow };

// The rows to modify, one per modification (record numbers of the table
// as loaded).
std::vector<uint32_t> Targets(Order order) {
  std::vector<uint32_t> rows(kModifications);
  const uint32_t step = kBenchRows / kModifications;
  std::mt19937 rng(19);
  for (int k = 0; k < kModifications; ++k) {
    const auto u = static_cast<uint32_t>(k);
    switch (order) {
      case Order::kRandom: rows[k] = 1 + rng() % kBenchRows; break;
      case Order::kAscending: rows[k] = 1 + u * step; break;
      case Order::kDescending: rows[k] = kBenchRows - u * step; break;
      case Order::kInterleaved: rows[k] = u % 2 == 0 ? 1 + (u / 2) * step : kBenchRows - (u / 2) * step; break;
      case Order::kSameRow: rows[k] = kBenchRows / 2; break;
    }
  }
  return rows;
}

// The table with the modifications made (logging is on after a load): each
// gives the row's newest version a new R8 value.
ComPtr<DSBASE> ModifiedTable(Order order) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  std::vector<uint8_t> record(ds->record_size());
  const DSFLDDesc& r8 = ds->field(kR8);
  double value = 0.5;
  // Each modified row's newest version, as the modifications made it.
  std::unordered_map<uint32_t, uint32_t> newest;
  for (const uint32_t row : Targets(order)) {
    const auto found = newest.find(row);
    const uint32_t current = found != newest.end() ? found->second : row;
    ds->ReadRecord(current, record.data());
    value += 1.0;
    std::memcpy(record.data() + r8.iFldOffsInRec, &value, sizeof value);
    record[r8.iNullOffsInRec] = kNullValue;
    uint32_t now = 0;
    Must(ds->ModifyRecord(current, record.data(), &now));
    newest[row] = now;
  }
  return ds;
}

// The delta of a modified table, saved; and an applier's answer: 1,000
// error rows spread over the modifications' new versions (the same one
// again and again when there is only one), each with the row's I4 and R8.
struct Packets {
  SAFEARRAY* delta = nullptr;
  SAFEARRAY* errors = nullptr;
  uint32_t changes_named = 0;  // one callback call each
};

Packets MakePackets(DSBASE* ds) {
  Packets packets;
  ComPtr<IDSBase> delta;
  Must(ds->ExtractDelta(delta.Put()));
  Must(delta->SaveToPacket(&packets.delta));
  uint32_t rows = 0;
  Must(delta->QueryProperty(kPropRecordCount, &rows, sizeof rows));
  const uint32_t pairs = rows / 2;

  ComPtr<IDSBase> errors;
  Must(ds->CloneDataset(2, 0, 0, errors.Put()));
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  Must(cursor->AttachToDataset(errors.Get()));
  std::vector<uint8_t> record(RecordBufferSize(cursor.Get()));
  uint32_t last_row = 0;
  for (uint32_t k = 0; k < kErrorRows; ++k) {
    const uint32_t row = 2 * (1 + k * pairs / kErrorRows);
    if (row != last_row) ++packets.changes_named;
    last_row = row;
    const uint32_t response = 1, category = 0, code = 1;
    const int32_t id = static_cast<int32_t>(k);
    const double value = -1.0 * k;
    Must(cursor->ClearRecordBuffer(record.data()));
    Must(cursor->WriteField(record.data(), 1, &row));
    Must(cursor->WriteField(record.data(), 2, &response));
    Must(cursor->WriteField(record.data(), 3, "refused"));
    Must(cursor->WriteField(record.data(), 4, "bench"));
    Must(cursor->WriteField(record.data(), 5, &category));
    Must(cursor->WriteField(record.data(), 6, &code));
    Must(cursor->WriteField(record.data(), 6 + kI4, &id));
    Must(cursor->WriteField(record.data(), 6 + kR8, &value));
    Must(cursor->GoAfterLast());
    Must(cursor->InsertNew(record.data()));
  }
  Must(errors->CommitChanges());
  Must(errors->SaveToPacket(&packets.errors));
  return packets;
}

uint32_t SkipEach(void* context, uint32_t, uint32_t, uint32_t, uint32_t, const char*, const char*, uint8_t*, uint8_t*,
                  uint8_t*) {
  ++*static_cast<uint32_t*>(context);
  return 1;
}

void BM_ReconcileSkipping(benchmark::State& state) {
  const auto order = static_cast<Order>(state.range(0));
  Packets packets;
  uint32_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<DSBASE> ds = ModifiedTable(order);
    if (packets.delta == nullptr) packets = MakePackets(ds.Get());
    calls = 0;
    state.ResumeTiming();
    Must(ds->ReconcileErrors(packets.delta, packets.errors, &calls, SkipEach));
    state.PauseTiming();
    // Every change an error row names was asked about once; the skipped
    // changes stay pending.
    uint32_t pending = 0;
    Must(ds->QueryProperty(kPropHasChanges, &pending, sizeof pending));
    if (calls != packets.changes_named || pending == 0) Must(9985);
    ds.Reset();
    state.ResumeTiming();
  }
  state.counters["calls"] = calls;
  Must(SafeArrayDestroy(packets.delta));
  Must(SafeArrayDestroy(packets.errors));
}
BENCHMARK(BM_ReconcileSkipping)
    ->ArgName("order")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace tabulon::engine
