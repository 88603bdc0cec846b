// Packet throughput: writing and reading a binary packet of 1,000,000 rows
// of eight columns (about 86 MB) and one of 100 rows with a 1 MB blob each,
// through the writer and reader interfaces; memcpy of the same size for
// comparison.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr int kRows = 1000000;
constexpr int kBlobRows = 100;
constexpr uint32_t kBlobSize = 1 << 20;

SAFEARRAY* WriteTable(IDSWriter* w) { return WriteEightColumns(w, kRows); }

SAFEARRAY* WriteBlobs(IDSWriter* w) {
  static const std::vector<uint8_t> blob(kBlobSize, 0x5A);
  return WriteBlobRows(w, kBlobRows, blob);
}

ComPtr<DSDATAPACKET> NewWriter() { return MakeObject<DSDATAPACKET>(); }

ComPtr<DSEXTRACT> NewReader() { return MakeObject<DSEXTRACT>(); }

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

constexpr size_t kBuffer = kBlobSize + 16;
BENCHMARK(BM_WritePacket<WriteTable, NewWriter>)
    ->Name("write/1M_rows_8_columns")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_ReadPacket<WriteTable, NewWriter, NewReader, kBuffer>)
    ->Name("read/1M_rows_8_columns")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_WritePacket<WriteBlobs, NewWriter>)
    ->Name("write/100_rows_1MB_blobs")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_ReadPacket<WriteBlobs, NewWriter, NewReader, kBuffer>)
    ->Name("read/100_rows_1MB_blobs")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_Memcpy)->Name("memcpy")->Arg(86 << 20)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace tabulon::engine
