// A schema with a field of every type the expression engine reads, records
// over it (known values, all blank, extremes and broken values), and seed
// blocks of every node kind, shared by the expression tests, the fuzz
// target and its seed writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/expression/record_rig.h"

namespace tabulon::engine::testing {

// Field names and the values FillKnownValues stores:
//   I16 7, I32 100, I64 1000000000000, F 2.5, BCD 12.34 (10, 2), U16 65535,
//   U32 4000000000, U64 2^63 + 5, I8 -5, U8 200, SGL 1.5, BOOL true,
//   DATE 31 Jan 2001, TIME 12:30:00.000, DT 31 Jan 2001 10:00,
//   TS 2000-02-28 12:00:00.250, TSO the same with offset 3:00,
//   S "Hello" (20 characters), FIXED "AB  " (FixedChar, 10), W u"Wide"
//   (40 bytes), BYTES 01 02 03 04, MEMO and WMEMO blob ids 1 and 2 (a Text
//   and a WideText blob), FMT 5.5 (FMT BCD 20, 4), ADDR (ADT) with CITY
//   "Paris" and ZIP 75001.
std::vector<FieldSpec> AllTypeFields();
// Adds the two blobs ("some memo text" and UTF-16 "Wide memo", ids 1 and
// 2) to a fresh rig.
void AddKnownBlobs(RecordRig& rig);
void FillKnownValues(const RecordRig& rig, std::vector<uint8_t>& record);
[[nodiscard]] int32_t DayNumber(int year, int month, int day);
// The 16-byte SQL time stamp of the parts given.
[[nodiscard]] std::vector<uint8_t> Stamp(int year, int month, int day, int hour, int minute, int second, int fraction);

// Records that stress the evaluator: extremes of every type, values that
// are no values (NaN, special BCD, stamps out of range, strings without a
// terminator, UTF-16 lengths beyond the slot, unknown blobs) and every
// indicator (0, 1, 2, 0xFF).
[[nodiscard]] std::vector<std::vector<uint8_t>> HostileRecords(const RecordRig& rig);

// Kinds of seed blocks: 0-2 CompileExpression's kinds, 3 an aggregate.
struct SeedBlock {
  uint32_t kind;
  std::vector<uint8_t> bytes;
};
[[nodiscard]] std::vector<SeedBlock> SeedBlocks();

}  // namespace tabulon::engine::testing
