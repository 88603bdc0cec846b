// The benchmark table shared by the dataset and cursor benchmarks: one
// packet of 1,000,000 rows in eight columns (I4, I8, R8, S30 with Russian
// words, DATE, STAMP, BCD, BOOL), written once per process.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"
#include "engine/packets/packet_writer.h"

namespace tabulon::engine {

inline constexpr int kBenchRows = 1000000;
// The DATE column holds this many days from the first one on.
inline constexpr int32_t kBenchFirstDate = 730000;
inline constexpr int32_t kBenchDays = 1000;

// How the DATE column runs down the rows: cycling through the days (the
// plain table), the same day everywhere, or in blocks of equal days from
// the last day down to the first.
enum class BenchDates { kCycling, kOneDay, kDescendingBlocks };

// The packet; owned by the process, never freed.
SAFEARRAY* BenchTable(BenchDates dates = BenchDates::kCycling);
// The table's columns with their parameters, written after BeginPacket,
// and one row of its values (the BCD in its 7 packet bytes).
void WriteBenchColumns(DSDATAPACKET* w);
struct BenchRow {
  int32_t i4;
  int64_t i8;
  double r8;
  std::string_view text;
  int32_t date;
  double stamp;
  const uint8_t* bcd;
  bool flag;
};
void WriteBenchRow(DSDATAPACKET* w, const BenchRow& row);
// A new dataset holding the table.
ComPtr<DSBASE> LoadedBenchTable(BenchDates dates = BenchDates::kCycling);

// Saves a dataset once, as a timed step of a benchmark does (a failure ends
// the program); the saved packet's size in bytes.
size_t SaveOnce(DSBASE* ds);

struct BenchIndexOptions {
  bool unique = false;
  bool case_insensitive = false;
};
// Adds a one-field index `name` on `field` (a failure ends the program).
void AddIndexOn(DSBASE* ds, const char* name, int32_t field, const BenchIndexOptions& options = {});
// The size of a cursor's record buffers.
size_t RecordBufferSize(DSCursor* cursor);
// A cursor attached to `ds` in the order of index `index`.
ComPtr<DSCursor> AttachedCursor(DSBASE* ds, const char* index);

}  // namespace tabulon::engine
