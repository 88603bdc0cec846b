// Refreshing the 1,000,000-row benchmark table from a packet of 100,000
// current rows located by a unique default order on I4: the rows sorted by
// key, reversed, and interleaved from both ends; onto plain records and
// onto records the user modified (each keeps its R8 and takes the rest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr int kRefreshRows = 100000;
constexpr uint32_t kFieldI4 = 1;
constexpr uint32_t kFieldI8 = 2;
constexpr uint32_t kFieldR8 = 3;

enum class RowOrder { kSorted, kReversed, kInterleaved };
enum class Records { kPlain, kModified };

// The table's I4 value of row i (a permutation of 0..999,999).
int32_t KeyOfRow(int i) { return static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % kBenchRows); }

// The keys refreshed: every tenth row's, in the order asked for.
std::vector<int32_t> RefreshedKeys(RowOrder order) {
  std::vector<int32_t> sorted;
  for (int i = 0; i < kBenchRows; i += kBenchRows / kRefreshRows) sorted.push_back(KeyOfRow(i));
  std::sort(sorted.begin(), sorted.end());
  switch (order) {
    case RowOrder::kSorted: return sorted;
    case RowOrder::kReversed: return std::vector<int32_t>(sorted.rbegin(), sorted.rend());
    case RowOrder::kInterleaved: {
      std::vector<int32_t> keys;
      for (size_t low = 0, high = sorted.size(); low < high;) {
        keys.push_back(sorted[low++]);
        if (low < high) keys.push_back(sorted[--high]);
      }
      return keys;
    }
  }
  return sorted;
}

// The refresh packet: the table's columns, a row per key with new I8 and
// R8 values.
SAFEARRAY* RefreshPacket(RowOrder order) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  Must(w->BeginPacket(0, 8));
  WriteBenchColumns(w.Get());
  Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
  const uint8_t bcd[] = {10, 2, 0x00, 0x00, 0x43, 0x21, 0x00};
  char text[64];
  for (const int32_t key : RefreshedKeys(order)) {
    const int64_t i8 = -static_cast<int64_t>(key);
    const double r8 = key * 0.5;
    const int32_t date = kBenchFirstDate;
    const double stamp = 6.4e13 + key;
    const int n = std::snprintf(text, sizeof text, "Новиков %06d", static_cast<int>(key));
    WriteBenchRow(w.Get(), {key, i8, r8, std::string_view(text, static_cast<size_t>(n)), date, stamp, bcd, false});
  }
  SAFEARRAY* packet = nullptr;
  Must(w->FinishPacket(&packet));
  return packet;
}

SAFEARRAY* CachedRefreshPacket(RowOrder order) {
  static SAFEARRAY* packets[3] = {};
  SAFEARRAY*& packet = packets[static_cast<int>(order)];
  if (packet == nullptr) packet = RefreshPacket(order);
  return packet;
}

// The table ordered uniquely by I4; with modified records, each refreshed
// record's R8 changed once with logging on.
ComPtr<DSBASE> TableToRefresh(Records records) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  AddIndexOn(ds.Get(), "DEFAULT_ORDER", static_cast<int32_t>(kFieldI4), {.unique = true});
  if (records == Records::kModified) {
    const DSIDX* order = ds->default_order();
    std::vector<uint8_t> record(ds->record_size());
    const DSFLDDesc& r8 = ds->field(kFieldR8);
    for (const int32_t key : RefreshedKeys(RowOrder::kSorted)) {
      // The default order holds the keys 0..999,999 in order.
      const uint32_t r = order->entry(static_cast<uint32_t>(key) + 1);
      ds->ReadRecord(r, record.data());
      const double changed = -1.0;
      std::memcpy(record.data() + r8.iFldOffsInRec, &changed, sizeof changed);
      uint32_t current = 0;
      Must(ds->ModifyRecord(r, record.data(), &current));
    }
  }
  return ds;
}

// One refresh of a fresh table per iteration (the table is made untimed).
void BM_Refresh(benchmark::State& state, RowOrder order, Records records) {
  SAFEARRAY* packet = CachedRefreshPacket(order);
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<DSBASE> ds = TableToRefresh(records);
    state.ResumeTiming();
    Must(ds->RefreshFromPacket(packet, 0));
    state.PauseTiming();
    // Spot check: a refreshed record took the packet's I8; a modified one
    // kept the user's R8.
    const uint32_t r = ds->default_order()->entry(static_cast<uint32_t>(KeyOfRow(0)) + 1);
    int64_t i8 = 0;
    double r8 = 0;
    std::memcpy(&i8, ds->store().value(r, kFieldI8), sizeof i8);
    std::memcpy(&r8, ds->store().value(r, kFieldR8), sizeof r8);
    if (i8 != -static_cast<int64_t>(KeyOfRow(0)) || (records == Records::kModified) != (r8 == -1.0)) Must(9986);
    ds.Reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRefreshRows);
}

BENCHMARK_CAPTURE(BM_Refresh, sorted_plain, RowOrder::kSorted, Records::kPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, reversed_plain, RowOrder::kReversed, Records::kPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, interleaved_plain, RowOrder::kInterleaved, Records::kPlain)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, sorted_modified, RowOrder::kSorted, Records::kModified)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, reversed_modified, RowOrder::kReversed, Records::kModified)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, interleaved_modified, RowOrder::kInterleaved, Records::kModified)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::engine
