// The all-types schema, its records and the seed blocks.
#include "tests/support/expression/all_types.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/text/bcd.h"
#include "engine/text/calendar.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/expression/block_writer.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

// Supplies expression tests with a schema of many field types, records to evaluate against and
// ready-made expression blocks. Field names tie the parts together: FillKnownValues and SeedBlocks
// look fields up by the names in AllTypeFields. The blob fields hold ids that count on
// AddKnownBlobs having added its two blobs in order. HostileRecords starts from the known values
// and replaces some with extremes, so the same blocks can be run over ordinary and damaged data.
void PutBcd(const RecordRig& rig, std::vector<uint8_t>& record, const char* name, long double v) {
  const DSFLDDesc& d = rig.field(name);
  BcdValue b{};
  (void)FloatToBcd(&b, v, d.iUnits1, d.iUnits2);
  rig.Put(record, name, &b, sizeof b);
}

R StampConst(W& w, int y, int m, int d) {
  const std::vector<uint8_t> bytes = Stamp(y, m, d, 1, 2, 3, 4);
  return w.Constant(kFldDateTime, bytes.data(), bytes.size());
}

}  // namespace

// Order matters. CITY and ZIP must directly follow ADDR, whose 2 units count them as its children,
// and SeedBlocks names field positions by number.
std::vector<FieldSpec> AllTypeFields() {
  return {
      {"I16", kFldInt16},
      {"I32", kFldInt32},
      {"I64", kFldInt64},
      {"F", kFldFloat},
      {"BCD", kFldBcd, 10, 2},
      {"U16", kFldUInt16},
      {"U32", kFldUInt32},
      {"U64", kFldUInt64},
      {"I8", kFldInt8},
      {"U8", kFldUInt8},
      {"SGL", kFldSingle},
      {"BOOL", kFldBool},
      {"DATE", kFldDate},
      {"TIME", kFldTime},
      {"DT", kFldTimeStamp},
      {"TS", kFldDateTime},
      {"TSO", kFldDateTimeOffset},
      {"S", kFldZString, 20},
      {"FIXED", kFldZString, 10, 0, kSubTypeFixedChar},
      {"W", kFldWideString, 40},
      {"BYTES", kFldBytes, 4},
      {"MEMO", kFldBlob, 0, 0, kSubTypeText},
      {"WMEMO", kFldBlob, 0, 0, kSubTypeWideText},
      {"FMT", kFldFmtBcd, 20, 4},
      {"ADDR", kFldAdt, 2},
      {"CITY", kFldZString, 20},
      {"ZIP", kFldInt32},
  };
}

// The order gives the ids: FillKnownValues stores 1 in MEMO for the narrow text and 2 in WMEMO for
// the wide one.
void AddKnownBlobs(RecordRig& rig) {
  (void)rig.AddBlob("some memo text");
  // Stored as raw UTF-16 bytes, two per character: 9 characters become 18 bytes.
  const std::u16string memo = u"Wide memo";
  (void)rig.AddBlob(std::string(reinterpret_cast<const char*>(memo.data()), memo.size() * 2));
}

// DateToDayNumber takes month, day, year. With three integers a swapped order would still compile.
int32_t DayNumber(int year, int month, int day) { return DateToDayNumber(month, day, year); }

// Does no range checks; the casts just narrow. HostileRecords depends on that to build impossible
// dates, and a fraction of -1 becomes 4294967295.
std::vector<uint8_t> Stamp(int year, int month, int day, int hour, int minute, int second, int fraction) {
  SqlTimeStamp s{};
  s.year = static_cast<int16_t>(year);
  s.month = static_cast<uint16_t>(month);
  s.day = static_cast<uint16_t>(day);
  s.hour = static_cast<uint16_t>(hour);
  s.minute = static_cast<uint16_t>(minute);
  s.second = static_cast<uint16_t>(second);
  s.fraction = static_cast<uint32_t>(fraction);
  std::vector<uint8_t> out(sizeof s);
  std::memcpy(out.data(), &s, sizeof s);
  return out;
}

void FillKnownValues(const RecordRig& rig, std::vector<uint8_t>& record) {
  rig.Set<int16_t>(record, "I16", 7);
  rig.Set<int32_t>(record, "I32", 100);
  rig.Set<int64_t>(record, "I64", 1000000000000);
  rig.Set<double>(record, "F", 2.5);
  PutBcd(rig, record, "BCD", 12.34L);
  rig.Set<uint16_t>(record, "U16", 65535);
  rig.Set<uint32_t>(record, "U32", 4000000000u);
  // Above the signed 64-bit maximum, so reading it as signed turns it negative.
  rig.Set<uint64_t>(record, "U64", (uint64_t{1} << 63) + 5);
  rig.Set<int8_t>(record, "I8", -5);
  rig.Set<uint8_t>(record, "U8", 200);
  rig.Set<float>(record, "SGL", 1.5f);
  rig.Set<uint16_t>(record, "BOOL", 1);
  rig.Set<int32_t>(record, "DATE", DayNumber(2001, 1, 31));
  // Milliseconds since midnight: 750 minutes * 60000 = 45000000, or 12:30.
  rig.Set<int32_t>(record, "TIME", (12 * 60 + 30) * 60000);
  // Milliseconds as well: the day number times a day's length, plus ten hours, for 10:00 on the
  // same day as DATE.
  rig.Set<double>(record, "DT", DayNumber(2001, 1, 31) * 86400000.0 + 10 * 3600000.0);
  const std::vector<uint8_t> ts = Stamp(2000, 2, 28, 12, 0, 0, 250);
  rig.Put(record, "TS", ts.data(), ts.size());
  std::vector<uint8_t> tso = ts;
  // The 16 bytes of TS plus four more make up the 20-byte value.
  tso.insert(tso.end(), {3, 0, 0, 0});
  rig.Put(record, "TSO", tso.data(), tso.size());
  rig.SetText(record, "S", "Hello");
  rig.SetText(record, "FIXED", "AB  ");
  rig.SetWide(record, "W", u"Wide");
  const uint8_t bytes[] = {1, 2, 3, 4};
  rig.Put(record, "BYTES", bytes, sizeof bytes);
  rig.Set<int32_t>(record, "MEMO", 1);
  rig.Set<int32_t>(record, "WMEMO", 2);
  PutBcd(rig, record, "FMT", 5.5L);
  rig.SetText(record, "CITY", "Paris");
  rig.Set<int32_t>(record, "ZIP", 75001);
  // ADDR has no value of its own to set, so its indicator alone marks it as not blank.
  rig.SetIndicator(record, "ADDR", 0);
}

// Returns the known record, a blank one, one of high extremes, one of low extremes and two with
// non-zero indicators, in that order. The damaged ones are copies of the known record, so fields
// not overwritten keep ordinary values.
std::vector<std::vector<uint8_t>> HostileRecords(const RecordRig& rig) {
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> known = rig.Blank();
  FillKnownValues(rig, known);
  out.push_back(known);
  out.push_back(rig.Blank());

  std::vector<uint8_t> high = known;
  rig.Set<int16_t>(high, "I16", std::numeric_limits<int16_t>::max());
  rig.Set<int32_t>(high, "I32", std::numeric_limits<int32_t>::max());
  rig.Set<int64_t>(high, "I64", std::numeric_limits<int64_t>::max());
  rig.Set<double>(high, "F", std::numeric_limits<double>::infinity());
  rig.Set<uint64_t>(high, "U64", std::numeric_limits<uint64_t>::max());
  rig.Set<float>(high, "SGL", std::numeric_limits<float>::max());
  rig.Set<int32_t>(high, "DATE", std::numeric_limits<int32_t>::max());
  rig.Set<int32_t>(high, "TIME", std::numeric_limits<int32_t>::max());
  rig.Set<double>(high, "DT", 1e300);
  const std::vector<uint8_t> far = Stamp(32767, 12, 31, 23, 59, 59, 999);
  rig.Put(high, "TS", far.data(), far.size());
  rig.Put(high, "S", "abcdefghijklmnopqrstu", 21);      // no terminator in the slot
  const uint8_t wide[] = {0xFF, 0xFF, 'a', 0, 'b', 0};  // a length far beyond the slot
  rig.Put(high, "W", wide, sizeof wide);
  // AddKnownBlobs adds two blobs, so this id has no blob behind it.
  rig.Set<int32_t>(high, "MEMO", 999);
  rig.Set<int32_t>(high, "DATE", 0);
  out.push_back(high);

  std::vector<uint8_t> low = known;
  rig.Set<int16_t>(low, "I16", std::numeric_limits<int16_t>::min());
  rig.Set<int32_t>(low, "I32", std::numeric_limits<int32_t>::min());
  rig.Set<int64_t>(low, "I64", std::numeric_limits<int64_t>::min());
  // NaN is unordered: less, equal and greater are all false for it.
  rig.Set<double>(low, "F", std::nan(""));
  rig.Set<float>(low, "SGL", -std::numeric_limits<float>::infinity());
  rig.Set<int32_t>(low, "DATE", std::numeric_limits<int32_t>::min());
  rig.Set<int32_t>(low, "TIME", -1);
  rig.Set<double>(low, "DT", -1e300);
  const std::vector<uint8_t> broken = Stamp(-32768, 65535, 65535, 65535, 65535, 65535, -1);
  rig.Put(low, "TS", broken.data(), broken.size());
  rig.Put(low, "TSO", broken.data(), broken.size());
  const uint8_t special[] = {64, 0x40 | 63, 0x99, 0x99};  // special, scale above the precision
  rig.Put(low, "BCD", special, sizeof special);
  const uint8_t wide_odd[] = {3, 0, 0xD8, 0xD8};  // odd length, half a surrogate pair
  rig.Put(low, "W", wide_odd, sizeof wide_odd);
  rig.Set<int32_t>(low, "WMEMO", -1);
  out.push_back(low);

  // Unchanged (2) and other non-zero indicators are blank too.
  std::vector<uint8_t> unchanged = known;
  // Both copies keep their real values under the non-zero indicators, so code that ignores an
  // indicator yields a visible value instead of a blank.
  std::vector<uint8_t> odd = known;
  for (const FieldSpec& f : AllTypeFields()) {
    rig.SetIndicator(unchanged, f.name, 2);
    rig.SetIndicator(odd, f.name, 0xFF);
  }
  out.push_back(unchanged);
  out.push_back(odd);
  return out;
}

std::vector<SeedBlock> SeedBlocks() {
  std::vector<SeedBlock> seeds;
  // Each block gets its own writer, so node references from one tree can't leak into another. The
  // callback returns the root node, and Tree turns it into the finished block, tagged 0 here and 3
  // for aggregates.
  const auto filter = [&](const std::function<R(W&)>& build) {
    W w;
    seeds.push_back({0, w.Tree(build(w))});
  };
  const auto aggregate = [&](const std::function<R(W&)>& build) {
    W w;
    seeds.push_back({3, w.Tree(build(w))});
  };
  filter([](W& w) { return w.Binary(kOpLess, w.Field("I32"), w.I32(500000)); });
  filter([](W& w) {
    // Both sides hold for the known record: "Hello" fits the pattern, and 31 January is past the
    // 15th.
    return w.Binary(kOpAnd, w.Binary(kOpLike, w.Field("S"), w.Str("He%")),
                    w.Binary(kOpGreaterOrEqual, w.Field("DATE"), w.Date(DayNumber(2001, 1, 15))));
  });
  // "Hello" and "HELP" agree in their first three letters apart from case and differ at the
  // fourth.
  filter([](W& w) { return w.Compare(kOpEqual, w.Field("S"), w.Str("HELP"), true, 3); });
  // FIXED holds "AB" with two trailing spaces, so the outcome hangs on how padding is treated,
  // across narrow and wide text.
  filter([](W& w) { return w.Compare(kOpNotEqual, w.Field("FIXED"), w.WideStr(u"AB"), false, 2); });
  // I16 is 7, which matches the floating-point item and so needs a comparison across number types.
  filter([](W& w) { return w.In(w.Field("I16"), w.List({w.I32(1), w.F64(7), w.Field("I64")})); });
  filter([](W& w) {
    static const int32_t v[] = {1, 100};
    return w.In(w.Field("I32"), w.Array(kFldInt32, 4, 2, v, sizeof v));
  });
  // Items of varying length lie end to end, each with its terminator: 3 + 6 = 9 bytes.
  filter([](W& w) { return w.In(w.Field("S"), w.Array(kFldZString, 0, 2, "Hi\0Hello\0", 9)); });
  filter([](W& w) {
    return w.Binary(kOpEqual, w.Call("upper", {w.Call("trim", {w.Field("S"), w.Str("x")})}),
                    w.Call("substring", {w.Field("ADDR.CITY"), w.I32(2), w.F64(3)}));
  });
  filter([](W& w) {
    // The known record has year 2001 and second 0, so the left side is true whatever the clock
    // says.
    return w.Binary(kOpOr, w.Binary(kOpGreater, w.Call("Year", {w.Field("DT")}), w.Call("Second", {w.Field("TIME")})),
                    w.Binary(kOpLess, w.Call("Date", {w.Field("DATE")}), w.Call("Date", {w.Call("getdate", {})})));
  });
  filter([](W& w) {
    // The pattern is computed from the record instead of being constant: "WideHello" against
    // "%Hello".
    return w.Binary(kOpLike, w.Binary(kOpAdd, w.Field("W"), w.Field("S")), w.Binary(kOpAdd, w.Str("%"), w.Field("S")));
  });
  // The constant falls on the leap day after TS's 28 February, but its time is 01:02:03 while TS
  // has 12:00.
  filter(
      [](W& w) { return w.Binary(kOpEqual, w.Binary(kOpAdd, w.Field("TS"), w.F64(1)), StampConst(w, 2000, 2, 29)); });
  filter([](W& w) {
    return w.Binary(kOpGreater, w.Binary(kOpSubtract, w.Field("DT"), w.Field("DATE")),
                    w.Binary(kOpSubtract, w.Field("TSO"), w.Field("TSO")));
  });
  // The root is a value and not a comparison, so a block of this kind needn't yield a boolean.
  filter([](W& w) { return w.Binary(kOpAdd, w.Field("TIME"), w.F64(1.5)); });
  filter([](W& w) {
    return w.Binary(kOpDivide, w.Binary(kOpMultiply, w.Field("BCD"), w.Field("F")),
                    w.Binary(kOpAdd, w.Field("I16"), w.Field("U8")));
  });
  // Gives -1 for the known record. In the low record I64 is the minimum, whose negation doesn't
  // fit in 64 bits.
  filter([](W& w) { return w.Binary(kOpDivide, w.Field("I64"), w.Binary(kOpSubtract, w.I64(0), w.Field("I64"))); });
  filter([](W& w) {
    return w.Binary(kOpAnd, w.Unary(kOpNot, w.Unary(kOpIsBlank, w.Field("MEMO"))),
                    w.Unary(kOpIsNotBlank, w.Binary(kOpLike, w.Field("WMEMO"), w.Str("%memo"))));
  });
  filter([](W& w) {
    R r = w.Field("BOOL");
    // An even count, so the result equals BOOL; the point is the nesting depth.
    for (int i = 0; i < 40; ++i) r = w.Unary(kOpNot, r);
    return r;
  });
  {
    W w;
    // The header's 2 is the 1-based place of I32 in AllTypeFields, as 5 is for BCD and 18 for S
    // below. Inserting a field ahead of them means changing these numbers.
    seeds.push_back({1, w.WithHeader(w.Binary(kOpGreater, w.Field("I32"), w.I32(0)), "Must be positive", 2, true)});
  }
  {
    W w;
    // Three decimals go into a field of scale 2, so the value can't be stored exactly.
    seeds.push_back({2, w.WithHeader(w.Binary(kOpAssign, w.F64(2.345), w.Field("BCD")), "", 5, false)});
  }
  {
    W w;
    // Wide Cyrillic text assigned to a narrow string field, which forces a character conversion.
    seeds.push_back({2, w.WithHeader(w.Binary(kOpAssign, w.WideStr(u"Привет"), w.Field("S")), "", 18, false)});
  }
  aggregate([](W& w) { return w.Binary(kOpAdd, w.Call("sum", {w.Field("I32")}), w.Call("count(*)", {})); });
  // Averages over a date, and next over a timestamp, cover operands that aren't plain numbers.
  aggregate([](W& w) { return w.Call("avg", {w.Field("DATE")}); });
  aggregate([](W& w) { return w.Call("avg", {w.Field("TS")}); });
  aggregate([](W& w) { return w.Call("min", {w.Field("S")}); });
  aggregate([](W& w) { return w.Call("max", {w.Field("W")}); });
  aggregate([](W& w) { return w.Call("sum", {w.Field("BCD")}); });
  // Mixes an aggregate with a plain field, whose value belongs to a single record.
  aggregate([](W& w) { return w.Binary(kOpMultiply, w.Call("count", {w.Field("I8")}), w.Field("I16")); });
  return seeds;
}

}  // namespace tabulon::engine::testing
