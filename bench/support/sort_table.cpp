// The sort benchmark's tables, written with the packet writer in the form a
// dataset writes them and loaded into a dataset.
#include "bench/support/sort_table.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/packet_workload.h"
#include "tests/support/packets/sort_inputs.h"

namespace tabulon::engine {
namespace {

// "Row 0000042 " and filler up to 30 characters: texts that order as their
// numbers.
std::string RowText(uint32_t number) {
  char text[48];
  // "Row ", seven digits and a space make 12 characters, so the cut at 30 keeps the letters a to
  // r. The zero padding makes text order match number order, "Row 0000009" before "Row 0000010",
  // up to 9999999; an eighth digit would break that.
  std::snprintf(text, sizeof text, "Row %07u abcdefghijklmnopqrstuvwxyz", number);
  return std::string(text, 30);
}

std::string CyrillicText(uint32_t row) {
  static const char* kWords[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Волков", "Зайцев"};
  char text[64];
  // The unsigned product wraps for large rows, which is well defined, so the texts stay the same
  // from run to run. Row 1 gives "Зайцев 0007919". At most 24 bytes result, within the column's
  // 30.
  std::snprintf(text, sizeof text, "%s %07u", kWords[(row * 31) % 8], (row * 7919u) % 10000000u);
  return text;
}

// The value of each row; nothing for a blank.
std::vector<std::optional<std::string>> Values(SortOrder order, uint32_t rows) {
  // Every row starts blank, and the cases below that skip rows rely on this.
  std::vector<std::optional<std::string>> values(rows);
  switch (order) {
    case SortOrder::kRandom: {
      std::vector<uint32_t> numbers(rows);
      std::iota(numbers.begin(), numbers.end(), 1u);
      // The fixed seed repeats the same shuffle on each run with the same standard library; the
      // numbers 1 to rows each occur once.
      std::shuffle(numbers.begin(), numbers.end(), std::mt19937(42));
      for (uint32_t i = 0; i < rows; ++i) values[i] = RowText(numbers[i]);
      break;
    }
    case SortOrder::kAscending:
      for (uint32_t i = 0; i < rows; ++i) values[i] = RowText(i + 1);
      break;
    case SortOrder::kDescending:
      for (uint32_t i = 0; i < rows; ++i) values[i] = RowText(rows - i);
      break;
    case SortOrder::kInterleaved:
      // Repeats every three rows: row 0 is "Row 0000001", row 1 a Cyrillic text, row 2 stays
      // blank.
      for (uint32_t i = 0; i < rows; ++i) {
        if (i % 3 == 0) values[i] = RowText(i + 1);
        else if (i % 3 == 1) values[i] = CyrillicText(i);
      }
      break;
    case SortOrder::kManyBlanks:
      // One row in ten is filled: rows 0, 10 and 20 hold the numbers 1, 11 and 21, and the nine
      // between them stay blank.
      for (uint32_t i = 0; i < rows; i += 10) values[i] = RowText(i + 1);
      break;
    case SortOrder::kAllEqual:
      for (uint32_t i = 0; i < rows; ++i) values[i] = RowText(1);
      break;
    case SortOrder::kKiller: {
      const std::vector<uint32_t> keys = testing::MedianOfThreeKiller(rows);
      // Indexed by row, so the generator must return at least as many keys as there are rows.
      for (uint32_t i = 0; i < rows; ++i) values[i] = RowText(keys[i]);
      break;
    }
  }
  return values;
}

SAFEARRAY* WriteTable(SortOrder order, uint32_t rows) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  Must(w->BeginPacket(0, 1));
  const uint16_t width30 = 30;
  const PacketColumnDesc column = Column("S30", 0x490001);
  Must(w->PutColumnDesc(&column));
  Must(w->PutOptParam(0, "WIDTH", 0x20002, 2, &width30));
  Must(w->PutOptParam(1, "LCID", 0x10004, 4, "\x19\x04\x00\x00"));
  Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
  const uint8_t status = 0;
  for (const std::optional<std::string>& value : Values(order, rows)) {
    Must(w->PutValue(0, 1, &status));
    // A blank also gets its status byte and one PutValue call, with 1 as the first argument and no
    // data, so each row makes the same two calls and the columns stay aligned.
    if (value) Must(w->PutValue(0, static_cast<uint32_t>(value->size()), value->data()));
    else Must(w->PutValue(1, 0, nullptr));
  }
  SAFEARRAY* packet = nullptr;
  Must(w->FinishPacket(&packet));
  return packet;
}

}  // namespace

const char* SortOrderName(SortOrder order) {
  switch (order) {
    case SortOrder::kRandom: return "random";
    case SortOrder::kAscending: return "ascending";
    case SortOrder::kDescending: return "descending";
    case SortOrder::kInterleaved: return "interleaved";
    case SortOrder::kManyBlanks: return "many_blanks";
    case SortOrder::kAllEqual: return "all_equal";
    case SortOrder::kKiller: return "median3_killer";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
  // warn when a new order has no name.
  return "?";
}

// Builds a new packet on each call and destroys it once loaded, unlike the cached one of
// BenchTable. The row count is cast to unsigned, so it must not be negative.
ComPtr<DSBASE> LoadedSortTable(SortOrder order, int rows) {
  SAFEARRAY* packet = WriteTable(order, static_cast<uint32_t>(rows));
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  Must(ds->AssignProperty(kPropNamesUtf8, 1));
  Must(ds->LoadDataPacket(packet, 1));
  SafeArrayDestroy(packet);
  return ds;
}

}  // namespace tabulon::engine
