// The benchmark table shared by the dataset and cursor benchmarks: one
// packet of 1,000,000 rows in eight columns (I4, I8, R8, S30 with Russian
// words, DATE, STAMP, BCD, BOOL), written once per process.
#pragma once

#include "engine/dataset/ds_base.h"
#include "engine/dataset/ds_cursor.h"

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
