// XML packet throughput: writing and reading 200,000 rows of the eight
// columns of the binary benchmark as XML in the code page (format 5) and in
// UTF-8 (format 13), about 40 MB of text each, and 100 rows with a 1 MB blob
// each; rates are of XML text, through the writer and reader interfaces.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/packet_array.h"
#include "engine/packet_reader.h"
#include "engine/packet_writer.h"

namespace tabulon::engine {
namespace {

constexpr int kRows = 200000;
constexpr int kBlobRows = 100;
constexpr uint32_t kBlobSize = 1 << 20;

PacketColumnDesc Column(const char* name, uint32_t type_word) {
  PacketColumnDesc c{};
  std::strncpy(c.szName, name, sizeof c.szName - 1);
  c.iType = type_word;
  return c;
}

const std::vector<PacketColumnDesc> kTableColumns = {
    Column("I4", 0x10004),   Column("I8", 0x10008),       Column("R8", 0x40008),  Column("S30", 0x490001),
    Column("DATE", 0x60004), Column("DATETIME", 0x80008), Column("BCD", 0x50007), Column("BOOL", 0x30002)};

DSDATAPACKET* NewWriter(uint32_t format) {
  auto* w = new DSDATAPACKET();
  w->AddRef();
  w->SetCodePage(1251);
  w->SetPacketFormat(format);
  return w;
}

SAFEARRAY* WriteTable(IDSWriter* w) {
  w->BeginPacket(0, static_cast<uint32_t>(kTableColumns.size()));
  for (const auto& c : kTableColumns) w->PutColumnDesc(&c);
  w->PutOptParam(1, nullptr, 0, 0, nullptr);
  const uint8_t status = 0;
  const char text[] = "a string value of thirty chars";
  const uint8_t bcd[] = {10, 2, 0x00, 0x00, 0x12, 0x34, 0x56};
  const uint16_t flag = 1;
  for (int i = 0; i < kRows; ++i) {
    const int32_t i4 = i;
    const int64_t i8 = static_cast<int64_t>(i) * 1000003;
    const double r8 = i * 0.25;
    const int32_t date = 730000 + i % 1000;
    const double stamp = 6.3e13 + i;
    w->PutValue(0, 1, &status);
    w->PutValue(0, 4, &i4);
    w->PutValue(0, 8, &i8);
    w->PutValue(0, 8, &r8);
    w->PutValue(0, 30, text);
    w->PutValue(0, 4, &date);
    w->PutValue(0, 8, &stamp);
    w->PutValue(0, sizeof bcd, bcd);
    w->PutValue(0, 2, &flag);
  }
  SAFEARRAY* packet = nullptr;
  w->FinishPacket(&packet);
  return packet;
}

SAFEARRAY* WriteBlobs(IDSWriter* w) {
  const PacketColumnDesc blob = Column("BLOB", 0x4B0004);
  w->BeginPacket(0, 1);
  w->PutColumnDesc(&blob);
  w->PutOptParam(1, nullptr, 0, 0, nullptr);
  std::vector<uint8_t> bytes(kBlobSize);
  for (uint32_t i = 0; i < kBlobSize; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
  const uint8_t status = 0;
  for (int i = 0; i < kBlobRows; ++i) {
    w->PutValue(0, 1, &status);
    w->PutValue(0, kBlobSize, bytes.data());
  }
  SAFEARRAY* packet = nullptr;
  w->FinishPacket(&packet);
  return packet;
}

// Reads the metadata, then every value into one buffer.
uint64_t ReadAll(TDATAPACKET_READ* r, SAFEARRAY* packet, std::vector<uint8_t>& buffer) {
  if (r->OpenPacket(packet) != 0) return 0;
  PacketColumnDesc column;
  char name[256];
  uint32_t type = 0;
  uint32_t length = static_cast<uint32_t>(buffer.size());
  while (r->NextColumnDesc(&column) == 0)
    while (r->NextParam(name, &type, &length, buffer.data()) == 0) length = static_cast<uint32_t>(buffer.size());
  length = static_cast<uint32_t>(buffer.size());
  while (r->NextParam(name, &type, &length, buffer.data()) == 0) length = static_cast<uint32_t>(buffer.size());
  uint64_t total = 0;
  uint32_t kind = 0;
  while (true) {
    length = static_cast<uint32_t>(buffer.size());
    const uint32_t rc = r->NextValue(&length, buffer.data(), &kind);
    if (rc != 0 && rc != 9740) break;
    total += length;
  }
  return total;
}

template <SAFEARRAY* (*Write)(IDSWriter*), uint32_t kFormat>
void BM_Write(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    DSDATAPACKET* w = NewWriter(kFormat);
    SAFEARRAY* packet = Write(w);
    bytes = PacketArrayLength(packet);
    benchmark::DoNotOptimize(packet);
    w->Release();
    SafeArrayDestroy(packet);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["packet_MB"] = static_cast<double>(bytes) / 1e6;
}

template <SAFEARRAY* (*Write)(IDSWriter*), uint32_t kFormat>
void BM_Read(benchmark::State& state) {
  DSDATAPACKET* w = NewWriter(kFormat);
  SAFEARRAY* packet = Write(w);
  w->Release();
  const size_t bytes = PacketArrayLength(packet);
  std::vector<uint8_t> buffer(kBlobSize + 16);
  uint64_t values = 0;
  for (auto _ : state) {
    auto* r = new DSEXTRACT();
    r->AddRef();
    r->SetCodePage(1251);
    values = ReadAll(r, packet, buffer);
    benchmark::DoNotOptimize(values);
    r->Release();
  }
  SafeArrayDestroy(packet);
  if (values == 0) state.SkipWithError("the packet did not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_Write<WriteTable, 5>)->Name("xml_write/200k_rows_8_columns/code_page")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read<WriteTable, 5>)->Name("xml_read/200k_rows_8_columns/code_page")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Write<WriteTable, 13>)->Name("xml_write/200k_rows_8_columns/utf8")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read<WriteTable, 13>)->Name("xml_read/200k_rows_8_columns/utf8")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Write<WriteBlobs, 13>)->Name("xml_write/100_rows_1MB_blobs")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Read<WriteBlobs, 13>)->Name("xml_read/100_rows_1MB_blobs")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace tabulon::engine
