// Master-detail links over the 1,000,000-row benchmark table: the table
// linked by its DATE column as the detail of a 1,000-row master holding its
// distinct dates; the link itself, a walk of the master with a detail
// cursor (each master's details counted and the first read), and cascaded
// deletes of a master with its details. Each runs over the plain table and
// over two hostile orders of its dates: all rows under one master, and
// blocks of days from the last down to the first.
#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "bench/support/bench_table.h"
#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr uint32_t kDetailDate = 5;
constexpr uint32_t kMasterDate = 1;

// The distinct dates of the plain table, read from its records (once per
// process); there must be exactly one per day.
const std::vector<int32_t>& DistinctDates() {
  static const std::vector<int32_t> dates = [] {
    ComPtr<DSBASE> ds = LoadedBenchTable();
    ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
    Must(cursor->AttachToDataset(ds.Get()));
    std::vector<uint8_t> record(RecordBufferSize(cursor.Get()));
    std::set<int32_t> seen;
    while (cursor->MoveBy(1) == kOk) {
      Must(cursor->ReadCurrentRecord(record.data()));
      int32_t date = 0;
      int32_t blank = 0;
      Must(cursor->ReadField(record.data(), kDetailDate, &date, &blank));
      if (blank == 0) seen.insert(date);
    }
    if (seen.size() != static_cast<size_t>(kBenchDays)) Must(9985);
    return std::vector<int32_t>(seen.begin(), seen.end());
  }();
  return dates;
}

// A new master dataset: one DATE field, one record per distinct date, in
// ascending order.
ComPtr<DSBASE> LoadedMaster() {
  static SAFEARRAY* packet = [] {
    ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
    Must(w->BeginPacket(0, 1));
    const PacketColumnDesc date = Column("DATE", 0x60004);
    Must(w->PutColumnDesc(&date));
    Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
    const uint8_t status = 0;
    for (const int32_t day : DistinctDates()) {
      Must(w->PutValue(0, 1, &status));
      Must(w->PutValue(0, 4, &day));
    }
    SAFEARRAY* written = nullptr;
    Must(w->FinishPacket(&written));
    return written;
  }();
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  Must(ds->LoadDataPacket(packet, 1));
  return ds;
}

// The detail table of a benchmark argument.
BenchDates DatesOf(const benchmark::State& state) { return static_cast<BenchDates>(state.range(0)); }

void Link(DSBASE* master, DSBASE* detail) {
  const uint32_t master_fields[] = {kMasterDate};
  const uint32_t detail_fields[] = {kDetailDate};
  Must(master->LinkAsDetail(detail, 1, master_fields, detail_fields, "DETAILS", nullptr));
}

// A master and its linked detail, with a cursor on each: the detail cursor
// follows the master cursor through the link made by LinkAsDetail.
struct LinkedPair {
  ComPtr<DSBASE> master;
  ComPtr<DSBASE> detail;
  ComPtr<DSCursor> master_cursor;
  ComPtr<DSCursor> detail_cursor;
};

LinkedPair MakeLinkedPair(BenchDates dates, bool with_detail_cursor) {
  LinkedPair pair{LoadedMaster(), LoadedBenchTable(dates), MakeObject<DSCursor>(), nullptr};
  Link(pair.master.Get(), pair.detail.Get());
  Must(pair.master_cursor->AttachToDataset(pair.master.Get()));
  if (with_detail_cursor) {
    pair.detail_cursor = MakeObject<DSCursor>();
    Must(pair.detail_cursor->AttachToDataset(pair.detail.Get()));
    Must(pair.master_cursor->LinkToMaster(0, nullptr, nullptr, pair.detail_cursor.Get()));
  }
  return pair;
}

uint32_t RecordCount(DSBASE* ds) {
  uint32_t count = 0;
  Must(ds->QueryProperty(kPropRecordCount, &count, sizeof count));
  return count;
}

// The details a master of the table holds: `kBenchRows / kBenchDays` each,
// except under one day, where the first master has them all.
uint32_t ExpectedDetails(BenchDates dates, uint32_t master_seq) {
  if (dates == BenchDates::kOneDay) return master_seq == 1 ? kBenchRows : 0;
  return kBenchRows / kBenchDays;
}

void BM_LinkAsDetail(benchmark::State& state) {
  const BenchDates dates = DatesOf(state);
  for (auto _ : state) {
    state.PauseTiming();
    ComPtr<DSBASE> master = LoadedMaster();
    ComPtr<DSBASE> detail = LoadedBenchTable(dates);
    state.ResumeTiming();
    Link(master.Get(), detail.Get());
    state.PauseTiming();
    master.Reset();
    detail.Reset();
    state.ResumeTiming();
  }
}

// One iteration moves the master cursor to the next master (round and
// round), counts that master's details and reads the first of them (the
// master's move puts the detail cursor before it).
void BM_WalkMasterDetails(benchmark::State& state) {
  const BenchDates dates = DatesOf(state);
  LinkedPair pair = MakeLinkedPair(dates, true);
  DSCursor* master = pair.master_cursor.Get();
  DSCursor* detail = pair.detail_cursor.Get();
  std::vector<uint8_t> record(RecordBufferSize(detail));
  uint32_t seq = 0;
  for (auto _ : state) {
    if (master->MoveBy(1) != kOk) {
      Must(master->GoBeforeFirst());
      Must(master->MoveBy(1));
      seq = 0;
    }
    ++seq;
    uint32_t count = 0;
    Must(detail->CountRecords(&count));
    if (count != ExpectedDetails(dates, seq)) Must(9985);
    if (count != 0) {
      Must(detail->MoveBy(1));
      Must(detail->ReadCurrentRecord(record.data()));
      benchmark::DoNotOptimize(record.data());
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// One iteration deletes the first remaining master with its details,
// cascaded deletes on and logging off; with or without a detail cursor
// linked to the deleting one. Under one day only the first master has
// details, so that case runs once.
void BM_CascadeDeleteMaster(benchmark::State& state) {
  const BenchDates dates = DatesOf(state);
  LinkedPair pair = MakeLinkedPair(dates, state.range(1) != 0);
  Must(pair.master->AssignProperty(kPropFlags, kFlagCascadeDeletes));
  Must(pair.master->AssignProperty(kPropLogChanges, 0));
  Must(pair.detail->AssignProperty(kPropLogChanges, 0));
  DSCursor* master = pair.master_cursor.Get();
  uint32_t deleted = 0;
  for (auto _ : state) {
    Must(master->GoBeforeFirst());
    Must(master->MoveBy(1));
    Must(master->DeleteCurrent());
    deleted += ExpectedDetails(dates, 1);
  }
  if (RecordCount(pair.detail.Get()) != kBenchRows - deleted) state.SkipWithError("details left behind");
  if (RecordCount(pair.master.Get()) != kBenchDays - state.iterations()) state.SkipWithError("masters left");
}

void PerDates(benchmark::internal::Benchmark* b) {
  b->ArgName("dates");
  for (const BenchDates dates : {BenchDates::kCycling, BenchDates::kOneDay, BenchDates::kDescendingBlocks})
    b->Arg(static_cast<int64_t>(dates));
}

BENCHMARK(BM_LinkAsDetail)->Apply(PerDates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkMasterDetails)->Apply(PerDates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CascadeDeleteMaster)
    ->ArgNames({"dates", "detail_cursor"})
    ->Args({static_cast<int64_t>(BenchDates::kCycling), 1})
    ->Args({static_cast<int64_t>(BenchDates::kCycling), 0})
    ->Args({static_cast<int64_t>(BenchDates::kDescendingBlocks), 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_CascadeDeleteMaster)
    ->ArgNames({"dates", "detail_cursor"})
    ->Args({static_cast<int64_t>(BenchDates::kOneDay), 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace tabulon::engine
