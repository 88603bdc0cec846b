// Key operations of a cursor on the 1,000,000-row benchmark table: an
// exact seek and read on a unique index on I4 at random keys, a
// case-insensitive partial seek of 3 characters on an index on S30, and a
// key range over 1,000 keys of I4 with its record count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr uint32_t kI4 = 1;
constexpr uint32_t kS30 = 4;

// The I4 values run over 0..999,999, each once.
std::vector<uint8_t> I4Key(DSCursor* cursor, size_t length, int32_t value) {
  std::vector<uint8_t> key(length);
  Must(cursor->ClearRecordBuffer(key.data()));
  Must(cursor->WriteField(key.data(), kI4, &value));
  return key;
}

void BM_SeekUniqueI4(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  AddIndexOn(ds.Get(), "BYI4", kI4, BenchIndexOptions{.unique = true});
  ComPtr<DSCursor> cursor = AttachedCursor(ds.Get(), "BYI4");
  const size_t length = RecordBufferSize(cursor.Get());
  std::vector<uint8_t> record(length);
  std::vector<std::vector<uint8_t>> keys;
  std::mt19937 random(11);
  for (int i = 0; i < 4096; ++i)
    keys.push_back(I4Key(cursor.Get(), length, static_cast<int32_t>(random() % kBenchRows)));
  size_t next = 0;
  for (auto _ : state) {
    Must(cursor->SeekKey(0, 1, 0, keys[next++ % keys.size()].data()));
    Must(cursor->MoveBy(1));
    Must(cursor->ReadCurrentRecord(record.data()));
    benchmark::DoNotOptimize(record.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Keys are the S30 values of random records, compared on their first
// 3 characters (the leading word, in Cyrillic).
void BM_PartialSeekS30(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  AddIndexOn(ds.Get(), "BYS30", kS30, BenchIndexOptions{.case_insensitive = true});
  ComPtr<DSCursor> cursor = AttachedCursor(ds.Get(), "BYS30");
  const size_t length = RecordBufferSize(cursor.Get());
  std::vector<std::vector<uint8_t>> keys;
  std::mt19937 random(13);
  for (int i = 0; i < 256; ++i) {
    std::vector<uint8_t> key(length);
    Must(cursor->GoToSeqNo(static_cast<uint32_t>(random() % kBenchRows) + 1));
    Must(cursor->ReadCurrentRecord(key.data()));
    keys.push_back(std::move(key));
  }
  size_t next = 0;
  for (auto _ : state) {
    Must(cursor->SeekKey(0, 0, 3, keys[next++ % keys.size()].data()));
    benchmark::DoNotOptimize(cursor.Get());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RangeCount(benchmark::State& state) {
  ComPtr<DSBASE> ds = LoadedBenchTable();
  AddIndexOn(ds.Get(), "BYI4", kI4, BenchIndexOptions{.unique = true});
  ComPtr<DSCursor> cursor = AttachedCursor(ds.Get(), "BYI4");
  const size_t length = RecordBufferSize(cursor.Get());
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> ranges;
  std::mt19937 random(17);
  for (int i = 0; i < 1024; ++i) {
    const auto start = static_cast<int32_t>(random() % (kBenchRows - 1000));
    ranges.emplace_back(I4Key(cursor.Get(), length, start), I4Key(cursor.Get(), length, start + 999));
  }
  size_t next = 0;
  for (auto _ : state) {
    const auto& [start, end] = ranges[next++ % ranges.size()];
    Must(cursor->SetKeyRange(0, start.data(), 1, end.data(), 1));
    uint32_t count = 0;
    Must(cursor->CountRecords(&count));
    if (count != 1000) Must(9985);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SeekUniqueI4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartialSeekS30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeCount)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tabulon::engine
