// The benchmark table: written with the packet writer in the form a
// dataset writes it (the string and BCD columns carry their widths); the
// strings differ row by row.
#include "bench/support/bench_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bench/support/packet_workload.h"

namespace tabulon::engine {
namespace {

// The DATE of row `i`: the plain table cycles through 1,000 days.
int32_t DateOfRow(BenchDates dates, int i) {
  switch (dates) {
    case BenchDates::kOneDay: return kBenchFirstDate;
    // With 1,000,000 rows and 1,000 days a block is 1,000 rows: rows 0 to 999 get 730999, and the
    // last block, from row 999000, gets 730000.
    case BenchDates::kDescendingBlocks: return kBenchFirstDate + kBenchDays - 1 - i / (kBenchRows / kBenchDays);
    case BenchDates::kCycling: break;
  }
  return kBenchFirstDate + i % kBenchDays;
}

// The writer calls follow a fixed order: the packet's start, the columns with their own
// parameters, the table's parameters, the rows, the finish. The nameless PutOptParam comes after
// the last named parameter and before the first row, as in the other packet writers.
SAFEARRAY* WriteTable(BenchDates dates) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  Must(w->BeginPacket(0, 8));
  WriteBenchColumns(w.Get());
  Must(w->PutOptParam(1, "LCID", 0x10004, 4, "\x19\x04\x00\x00"));
  Must(w->PutOptParam(1, nullptr, 0, 0, nullptr));
  const uint8_t bcd[] = {10, 2, 0x00, 0x00, 0x12, 0x34, 0x56};
  static const char* kWords[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Волков", "Зайцев"};
  char text[64];
  for (int i = 0; i < kBenchRows; ++i) {
    // 7919 shares no factor with 1,000,000, so the values are a scattered permutation of 0 to
    // 999999 without duplicates: row 1 gives 7919, row 127 gives 1005713 % 1000000 = 5713. The
    // product passes the 32-bit range, hence the widening before the multiplication.
    const auto i4 = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % kBenchRows);
    const int64_t i8 = static_cast<int64_t>(i) * 1000003;
    const double r8 = i * 0.25;
    const int32_t date = DateOfRow(dates, i);
    const double stamp = 6.3e13 + i;
    // The word index steps backwards, 0, 7, 6 and so on, since 31 % 8 is 7. The number equals the
    // row's I4 value, so no two strings match. The longest word takes 16 bytes in UTF-8, which
    // makes at most 23 bytes with the space and six digits, within the column's width of 30.
    const int n = std::snprintf(text, sizeof text, "%s %06d", kWords[(i * 31) % 8],
                                static_cast<int>((static_cast<int64_t>(i) * 7919) % 1000000));
    WriteBenchRow(w.Get(), {i4, i8, r8, std::string_view(text, static_cast<size_t>(n)), date, stamp, bcd, true});
  }
  SAFEARRAY* packet = nullptr;
  Must(w->FinishPacket(&packet));
  return packet;
}

}  // namespace

void WriteBenchColumns(DSDATAPACKET* w) {
  const uint16_t width30 = 30, width10 = 10, decimals2 = 2;
  const PacketColumnDesc columns[] = {Column("I4", 0x10004),   Column("I8", 0x10008),   Column("R8", 0x40008),
                                      Column("S30", 0x490001), Column("DATE", 0x60004), Column("STAMP", 0x80008),
                                      Column("BCD", 0x50007),  Column("BOOL", 0x30002)};
  for (const auto& c : columns) {
    Must(w->PutColumnDesc(&c));
    // Column parameters are put right after their own descriptor, with 0 as the first argument
    // where the table's parameters pass 1. The name decides which columns get them, so renaming a
    // column here means changing its comparison too.
    if (std::strcmp(c.szName, "S30") == 0) Must(w->PutOptParam(0, "WIDTH", 0x20002, 2, &width30));
    if (std::strcmp(c.szName, "BCD") == 0) {
      Must(w->PutOptParam(0, "DECIMALS", 0x20002, 2, &decimals2));
      Must(w->PutOptParam(0, "WIDTH", 0x20002, 2, &width10));
    }
  }
}

// A row is one status byte and then the eight values in the order of WriteBenchColumns. Each size
// is given by hand, so a change to a column's type or place must be made in both functions.
void WriteBenchRow(DSDATAPACKET* w, const BenchRow& row) {
  const uint8_t status = 0;
  const uint16_t flag = row.flag ? 1 : 0;
  Must(w->PutValue(0, 1, &status));
  Must(w->PutValue(0, 4, &row.i4));
  Must(w->PutValue(0, 8, &row.i8));
  Must(w->PutValue(0, 8, &row.r8));
  Must(w->PutValue(0, static_cast<uint32_t>(row.text.size()), row.text.data()));
  Must(w->PutValue(0, 4, &row.date));
  Must(w->PutValue(0, 8, &row.stamp));
  // The pointer carries no length, so the caller's array must hold at least seven bytes.
  Must(w->PutValue(0, 7, row.bcd));
  Must(w->PutValue(0, 2, &flag));
}

SAFEARRAY* BenchTable(BenchDates dates) {
  static SAFEARRAY* packets[3] = {};
  // The enum value is the slot number, so a fourth BenchDates value needs a larger array. The
  // reference makes the assignment below fill the static slot, and later calls with the same dates
  // return that same packet.
  SAFEARRAY*& packet = packets[static_cast<int>(dates)];
  if (packet == nullptr) packet = WriteTable(dates);
  return packet;
}

ComPtr<DSBASE> LoadedBenchTable(BenchDates dates) {
  ComPtr<DSBASE> ds = MakeObject<DSBASE>();
  Must(ds->AssignProperty(kPropNamesUtf8, 1));
  Must(ds->LoadDataPacket(BenchTable(dates), 1));
  return ds;
}

size_t SaveOnce(DSBASE* ds) {
  SAFEARRAY* out = nullptr;
  Must(ds->SaveToPacket(&out));
  // The length has to be read before the array is destroyed.
  const size_t bytes = PacketArrayLength(out);
  SafeArrayDestroy(out);
  return bytes;
}

void AddIndexOn(DSBASE* ds, const char* name, int32_t field, const BenchIndexOptions& options) {
  DSIDXDesc desc{};
  // The descriptor starts zeroed, and snprintf cuts a name that is too long and still terminates
  // it.
  std::snprintf(desc.szName, sizeof desc.szName, "%s", name);
  desc.iFields = 1;
  desc.iKeyFields[0] = field;
  desc.bUnique = options.unique ? 1 : 0;
  desc.bCaseInsensitive[0] = options.case_insensitive ? 1 : 0;
  Must(ds->AddIndex(&desc));
}

ComPtr<DSCursor> AttachedCursor(DSBASE* ds, const char* index) {
  ComPtr<DSCursor> cursor = MakeObject<DSCursor>();
  Must(cursor->AttachToDataset(ds));
  // The cursor must be attached first, and the index must already exist, for instance through
  // AddIndexOn; a failure here ends the program.
  Must(cursor->SelectIndex(index));
  return cursor;
}

size_t RecordBufferSize(DSCursor* cursor) {
  DSProps props{};
  Must(cursor->ReadCursorProps(&props));
  return props.iRecBufSize;
}

}  // namespace tabulon::engine
