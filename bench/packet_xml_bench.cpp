// XML packet throughput: writing and reading 200,000 rows of the eight
// columns of the binary benchmark as XML in the code page (format 5) and in
// UTF-8 (format 13), about 40 MB of text each, and 100 rows with a 1 MB blob
// each; rates are of XML text, through the writer and reader interfaces.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

constexpr int kRows = 200000;
constexpr int kBlobRows = 100;
constexpr uint32_t kBlobSize = 1 << 20;

SAFEARRAY* WriteTable(IDSWriter* w) { return WriteEightColumns(w, kRows); }

SAFEARRAY* WriteBlobs(IDSWriter* w) {
  static const std::vector<uint8_t> blob = [] {
    std::vector<uint8_t> bytes(kBlobSize);
    for (uint32_t i = 0; i < kBlobSize; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
    return bytes;
  }();
  return WriteBlobRows(w, kBlobRows, blob);
}

template <uint32_t kFormat>
ComPtr<DSDATAPACKET> NewWriter() {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  w->SetCodePage(1251);
  Must(w->SetPacketFormat(kFormat));
  return w;
}

ComPtr<DSEXTRACT> NewReader() {
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  r->SetCodePage(1251);
  return r;
}

constexpr size_t kBuffer = kBlobSize + 16;
BENCHMARK(BM_WritePacket<WriteTable, NewWriter<5>>)
    ->Name("xml_write/200k_rows_8_columns/code_page")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_ReadPacket<WriteTable, NewWriter<5>, NewReader, kBuffer>)
    ->Name("xml_read/200k_rows_8_columns/code_page")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_WritePacket<WriteTable, NewWriter<13>>)
    ->Name("xml_write/200k_rows_8_columns/utf8")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_ReadPacket<WriteTable, NewWriter<13>, NewReader, kBuffer>)
    ->Name("xml_read/200k_rows_8_columns/utf8")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_WritePacket<WriteBlobs, NewWriter<13>>)
    ->Name("xml_write/100_rows_1MB_blobs")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_ReadPacket<WriteBlobs, NewWriter<13>, NewReader, kBuffer>)
    ->Name("xml_read/100_rows_1MB_blobs")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
}  // namespace tabulon::engine
