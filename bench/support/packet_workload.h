// The packets the packet benchmarks write and read (eight columns of the
// common types, or one blob column) and the timed write and read loops,
// shared by the binary and the XML benchmark. Engine results are checked:
// a benchmark that stops working ends the program instead of timing a
// failure.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_reader.h"
#include "engine/packets/packet_writer.h"
#include "platform/com/com_ptr.h"

namespace tabulon::engine {

// Ends the program, saying why, when an engine operation of a benchmark
// fails; checked inline, so a timed loop pays only a compare for it.
[[noreturn]] void EngineFailed(DSResult result);
inline void Must(DSResult result) {
  if (result != kOk) [[unlikely]]
    EngineFailed(result);
}

// A column descriptor with a name and a type word, nothing else set.
PacketColumnDesc Column(const char* name, uint32_t type_word);

// `rows` rows of I4, I8, R8, S30, DATE, DATETIME, BCD and BOOL.
SAFEARRAY* WriteEightColumns(IDSWriter* w, int rows);
// `rows` rows of one blob column, each holding `blob`.
SAFEARRAY* WriteBlobRows(IDSWriter* w, int rows, const std::vector<uint8_t>& blob);
// Reads the metadata, then every value into `buffer`; the value bytes
// read, 0 when the packet does not open.
uint64_t ReadAllValues(TDATAPACKET_READ* r, SAFEARRAY* packet, std::vector<uint8_t>& buffer);

using WriterFactory = ComPtr<DSDATAPACKET> (*)();
using ReaderFactory = ComPtr<DSEXTRACT> (*)();
using PacketWorkload = SAFEARRAY* (*)(IDSWriter*);

// Writes the workload's packet once per iteration; rates are of packet
// bytes.
template <PacketWorkload Write, WriterFactory NewWriter>
void BM_WritePacket(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    ComPtr<DSDATAPACKET> w = NewWriter();
    SAFEARRAY* packet = Write(w.Get());
    bytes = PacketArrayLength(packet);
    benchmark::DoNotOptimize(packet);
    w.Reset();
    SafeArrayDestroy(packet);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["packet_MB"] = static_cast<double>(bytes) / 1e6;
}

// Reads the workload's packet, written once, once per iteration into a
// buffer of `buffer_size` bytes.
template <PacketWorkload Write, WriterFactory NewWriter, ReaderFactory NewReader, size_t buffer_size>
void BM_ReadPacket(benchmark::State& state) {
  SAFEARRAY* packet = Write(NewWriter().Get());
  const size_t bytes = PacketArrayLength(packet);
  std::vector<uint8_t> buffer(buffer_size);
  uint64_t values = 0;
  for (auto _ : state) {
    ComPtr<DSEXTRACT> r = NewReader();
    values = ReadAllValues(r.Get(), packet, buffer);
    benchmark::DoNotOptimize(values);
  }
  SafeArrayDestroy(packet);
  if (values == 0) state.SkipWithError("the packet did not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace tabulon::engine
