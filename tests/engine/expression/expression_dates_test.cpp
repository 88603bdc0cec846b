// Dates, times, date-times and SQL time stamps through compile and
// evaluate: day and hour arithmetic, differences, balancing pairs of
// date/time types, time stamps out of range, the calendar functions and
// the clock functions under a clock the test sets.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <limits>

#include "engine/text/calendar.h"
#include "tabulon/engine/expression_block.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/expression/expression_test_rig.h"

namespace tabulon::engine::testing {
namespace {

using namespace expr_block;
using W = BlockWriter;
using R = BlockWriter::Ref;

// Milliseconds in a day. A date is a day number, a time is milliseconds since midnight, and a
// date-time is the day number times kDay plus the time, so this constant converts between them.
constexpr double kDay = 86400000.0;

// Builds a stamp constant for the right side of a comparison or difference. The last argument is a
// fraction in milliseconds: 250 matches the quarter second in the record's TS field. Left out, the
// time is midnight.
R StampConst(W& w, int y, int m, int d, int h = 0, int mi = 0, int s = 0, int f = 0) {
  const std::vector<uint8_t> bytes = Stamp(y, m, d, h, mi, s, f);
  return w.Constant(kFldDateTime, bytes.data(), bytes.size());
}

R StampOffsetConst(W& w, int y, int m, int d) {
  std::vector<uint8_t> bytes = Stamp(y, m, d, 0, 0, 0, 0);
  // The bytes added behind the date and time are zero, so the constant has a zero offset.
  bytes.resize(20, 0);
  return w.Constant(kFldDateTimeOffset, bytes.data(), bytes.size());
}

Prepare StampField(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int f = 0) {
  // Captures by value because the lambda runs after StampField has returned, when the case's
  // record is prepared. The parts go in unchecked, which lets cases store dates such as month 13.
  return [=](const RecordRig& rig, std::vector<uint8_t>& r) {
    const std::vector<uint8_t> bytes = Stamp(y, m, d, h, mi, s, f);
    rig.Put(r, "TS", bytes.data(), bytes.size());
  };
}

TEST(ExpressionDates, Arithmetic) {
  StandardTable table;
  // DATE holds this day and DT the same day at 10:00. TIME is 12:30, and TS is 28 Feb 2000 at
  // 12:00:00.250.
  const double jan31 = DayNumber(2001, 1, 31);
  // The unit depends on the left type: a float counts days for dates, date-times and stamps, but
  // hours for times, so 12:30 + 1.5 is 14:00. Dates and stamps move by whole days, while a
  // date-time also takes the fraction. Differences are float days, except that two times give
  // integer milliseconds. From 28 Feb 2000 at noon to 1 March is 1.5 days because of the leap day,
  // hence the -1.5. Results out of range are blank, not errors.
  const std::vector<Case> cases = {
      {"date + 1 day", [](W& w) { return w.Binary(kOpAdd, w.Field("DATE"), w.F64(1)); }, Number(kFldDate, jan31 + 1)},
      {"date - 1.9 days moves one day", [](W& w) { return w.Binary(kOpSubtract, w.Field("DATE"), w.F64(1.9)); },
       Number(kFldDate, jan31 - 1)},
      {"date + NaN is blank",
       [](W& w) { return w.Binary(kOpAdd, w.Field("DATE"), w.F64(std::numeric_limits<double>::quiet_NaN())); },
       Blank(kFldDate)},
      {"date + huge is blank", [](W& w) { return w.Binary(kOpAdd, w.Field("DATE"), w.F64(1e12)); }, Blank(kFldDate)},
      {"date + integer is refused", [](W& w) { return w.Binary(kOpAdd, w.Field("DATE"), w.I32(1)); },
       Error(kTypeMismatch)},
      {"date - date in days",
       [](W& w) { return w.Binary(kOpSubtract, w.Field("DATE"), w.Date(DayNumber(2001, 1, 1))); },
       Number(kFldFloat, 30)},
      {"time + 1.5 hours", [](W& w) { return w.Binary(kOpAdd, w.Field("TIME"), w.F64(1.5)); },
       Number(kFldTime, 14 * 3600000.0)},
      {"time - time in milliseconds", [](W& w) { return w.Binary(kOpSubtract, w.Field("TIME"), w.Time(1000)); },
       Number(kFldInt32, 12.5 * 3600000.0 - 1000)},
      {"date-time + half a day", [](W& w) { return w.Binary(kOpAdd, w.Field("DT"), w.F64(0.5)); },
       Number(kFldTimeStamp, jan31 * kDay + 22 * 3600000.0)},
      {"date-time - date-time in days",
       [](W& w) {
         // From 30 Jan 04:00 to 31 Jan 10:00 is one day and six hours, or 1.25 days.
         return w.Binary(kOpSubtract, w.Field("DT"), w.DateTime(DayNumber(2001, 1, 30) * kDay + 4 * 3600000.0));
       },
       Number(kFldFloat, 1.25)},
      {"stamp - stamp in days", [](W& w) { return w.Binary(kOpSubtract, w.Field("TS"), StampConst(w, 2000, 2, 27)); },
       Number(kFldFloat, 1.5 + 250 / kDay)},
      {"stamp with offset - stamp with offset",
       [](W& w) { return w.Binary(kOpSubtract, w.Field("TSO"), StampOffsetConst(w, 2000, 3, 1)); },
       Number(kFldFloat, -1.5 + 250 / kDay)},
      {"31 Jan 2001 + 1 day is 1 Feb",
       [](W& w) { return w.Binary(kOpEqual, w.Binary(kOpAdd, w.Field("TS"), w.F64(1)), StampConst(w, 2001, 2, 1)); },
       Truth(true), StampField(2001, 1, 31)},
      {"1 Mar 2000 - 1 day is 29 Feb",
       [](W& w) {
         return w.Binary(kOpEqual, w.Binary(kOpSubtract, w.Field("TS"), w.F64(1)), StampConst(w, 2000, 2, 29));
       },
       Truth(true), StampField(2000, 3, 1)},
      {"0.9 days change nothing, time kept",
       [](W& w) {
         // 0.9 is cut to 0 whole days, so the stamp must come back with its time and its 250
         // milliseconds intact.
         return w.Binary(kOpEqual, w.Binary(kOpAdd, w.Field("TS"), w.F64(0.9)),
                         StampConst(w, 2000, 2, 28, 12, 0, 0, 250));
       },
       Truth(true)},
      {"a stamp with month 13 is blank", [](W& w) { return w.Binary(kOpAdd, w.Field("TS"), w.F64(1)); },
       Blank(kFldDateTime), StampField(2000, 13, 1)},
      {"a stamp with day 30 in February is blank", [](W& w) { return w.Binary(kOpAdd, w.Field("TS"), w.F64(1)); },
       Blank(kFldDateTime), StampField(2001, 2, 29)},
      {"days beyond year 32767 are blank", [](W& w) { return w.Binary(kOpAdd, w.Field("TS"), w.F64(1e9)); },
       Blank(kFldDateTime)},
  };
  RunCases(table, cases);
}

TEST(ExpressionDates, BalancedComparisons) {
  StandardTable table;
  // A date meets a date-time or a stamp as its own midnight, so 31 Jan 00:00 is less than DT at
  // 10:00. A time meets a date-time by time of day alone: 12:30 is greater than 10:00. Pairs
  // without such a common form, like time with date or stamp with date-time, fail at compile with
  // a type mismatch.
  const std::vector<Case> cases = {
      {"date with date-time", [](W& w) { return w.Binary(kOpLess, w.Field("DATE"), w.Field("DT")); }, Truth(true)},
      {"time with date-time (both times)", [](W& w) { return w.Binary(kOpGreater, w.Field("TIME"), w.Field("DT")); },
       Truth(true)},
      {"date with stamp", [](W& w) { return w.Binary(kOpGreater, w.Field("DATE"), w.Field("TS")); }, Truth(true)},
      {"date with stamp with offset", [](W& w) { return w.Binary(kOpGreater, w.Field("DATE"), w.Field("TSO")); },
       Truth(true)},
      {"date equal to its midnight stamp",
       [](W& w) { return w.Binary(kOpEqual, w.Field("DATE"), StampConst(w, 2001, 1, 31)); }, Truth(true)},
      {"stamps field by field", [](W& w) { return w.Binary(kOpLess, w.Field("TS"), StampConst(w, 2000, 2, 28, 13)); },
       Truth(true)},
      {"date-time equal within 1e-15",
       [](W& w) { return w.Binary(kOpEqual, w.Field("DT"), w.DateTime(DayNumber(2001, 1, 31) * kDay + 36e6)); },
       Truth(true)},
      {"time with date is refused", [](W& w) { return w.Binary(kOpEqual, w.Field("TIME"), w.Field("DATE")); },
       Error(kTypeMismatch)},
      {"stamp with date-time is refused", [](W& w) { return w.Binary(kOpEqual, w.Field("TS"), w.Field("DT")); },
       Error(kTypeMismatch)},
      {"date with number is refused", [](W& w) { return w.Binary(kOpEqual, w.Field("DATE"), w.I32(5)); },
       Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

TEST(ExpressionDates, CalendarFunctions) {
  StandardTable table;
  const double jan31 = DayNumber(2001, 1, 31);
  // The parts come back as floats, which lets Second return 5.25 for 5250 milliseconds. Date and
  // Time keep a date or time type: 36e6 is 10:00 and 45e6 is 12:30. A wrong argument type is an
  // error, but a value no calendar can hold, such as 1e300, gives a blank.
  const std::vector<Case> cases = {
      {"Year of a date", [](W& w) { return w.Call("Year", {w.Field("DATE")}); }, Number(kFldFloat, 2001)},
      {"Month of a date-time", [](W& w) { return w.Call("month", {w.Field("DT")}); }, Number(kFldFloat, 1)},
      {"Day of a date-time", [](W& w) { return w.Call("DAY", {w.Field("DT")}); }, Number(kFldFloat, 31)},
      {"Hour of a time", [](W& w) { return w.Call("Hour", {w.Field("TIME")}); }, Number(kFldFloat, 12)},
      {"Minute of a time", [](W& w) { return w.Call("Minute", {w.Field("TIME")}); }, Number(kFldFloat, 30)},
      {"Hour of a date-time", [](W& w) { return w.Call("Hour", {w.Field("DT")}); }, Number(kFldFloat, 10)},
      {"Second keeps its fraction", [](W& w) { return w.Call("Second", {w.Time(5250)}); }, Number(kFldFloat, 5.25)},
      {"Date of a date-time", [](W& w) { return w.Call("Date", {w.Field("DT")}); }, Number(kFldDate, jan31)},
      {"Date of a date is the date", [](W& w) { return w.Call("Date", {w.Field("DATE")}); }, Number(kFldDate, jan31)},
      {"Time of a date-time", [](W& w) { return w.Call("Time", {w.Field("DT")}); }, Number(kFldTime, 36e6)},
      {"Time of a time is the time", [](W& w) { return w.Call("Time", {w.Field("TIME")}); }, Number(kFldTime, 45e6)},
      {"Year of day 0", [](W& w) { return w.Call("Year", {w.Date(0)}); }, Number(kFldFloat, 0)},
      {"Year of a date-time beyond any day number is blank", [](W& w) { return w.Call("Year", {w.DateTime(1e300)}); },
       Blank(kFldFloat)},
      {"Year of a time is refused", [](W& w) { return w.Call("Year", {w.Field("TIME")}); }, Error(kTypeMismatch)},
      {"Hour of a date is refused", [](W& w) { return w.Call("Hour", {w.Field("DATE")}); }, Error(kTypeMismatch)},
      {"Date of a stamp is refused", [](W& w) { return w.Call("Date", {w.Field("TS")}); }, Error(kTypeMismatch)},
      {"Month without arguments is refused", [](W& w) { return w.Call("Month", {}); }, Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

// Stamps made dates (as a default into a date field): one out of range is
// blank, one with year + month + day <= 0 is day 0.
TEST(ExpressionDates, StampsIntoDates) {
  StandardTable table;
  // Assign takes the value on the left and the target field on the right; the result has the
  // target's type.
  const Build assign = [](W& w) { return w.Binary(kOpAssign, w.Field("TS"), w.Field("DATE")); };
  const Build to_time = [](W& w) { return w.Binary(kOpAssign, w.Field("TS"), w.Field("TIME")); };
  // The sum rule decides between the last two stamp rows: 0 + 0 + 0 is not above zero and gives
  // day 0, while 2000 + 5 + 0 is, so that stamp is held to the calendar and its day 0 makes it
  // blank.
  const std::vector<Case> cases = {
      {"a stamp into a date", assign, Number(kFldDate, DayNumber(2000, 2, 28)), nullptr, Kind::kDefault},
      {"its time into a time", to_time, Number(kFldTime, 12 * 3600000.0 + 250), nullptr, Kind::kDefault},
      {"month 13 is blank", assign, Blank(kFldDate), StampField(2000, 13, 1), Kind::kDefault},
      {"day 0 of a month is blank", assign, Blank(kFldDate), StampField(2000, 5, 0), Kind::kDefault},
      {"the empty stamp is day 0", assign, Number(kFldDate, 0), StampField(0, 0, 0), Kind::kDefault},
      {"a date into a stamp is its midnight",
       [](W& w) {
         return w.Binary(kOpEqual, w.Binary(kOpAssign, w.Field("DATE"), w.Field("TS")), StampConst(w, 2001, 1, 31));
       },
       Truth(true)},
  };
  RunCases(table, cases);
}

LocalDateTime FixedClock() {
  LocalDateTime t;
  t.year = 2024;
  t.month = 2;
  t.day = 29;
  t.hour = 13;
  t.minute = 14;
  t.second = 15;
  // Not zero, so that a clock function which kept the milliseconds would miss the expected values.
  t.millisecond = 678;
  return t;
}

LocalDateTime BrokenClock() {
  LocalDateTime t = FixedClock();
  t.month = 13;
  return t;
}

class ExpressionClock : public ::testing::Test {
 protected:
  // The clock is shared state outside the fixture. Resetting it here works even when an ASSERT
  // leaves a test early, and keeps a fixed clock from reaching the tests that follow.
  ~ExpressionClock() override { SetExpressionClock(nullptr); }
};

TEST_F(ExpressionClock, ClockFunctionsReadTheClockSet) {
  SetExpressionClock(FixedClock);
  StandardTable table;
  // The 678 milliseconds are left out: 13:14:15 is 47655 seconds, or 47655000 milliseconds after
  // midnight.
  const double now = DayNumber(2024, 2, 29) * kDay + (13 * 3600 + 14 * 60 + 15) * 1000.0;
  const std::vector<Case> cases = {
      {"getdate drops the milliseconds", [](W& w) { return w.Call("getdate", {}); }, Number(kFldTimeStamp, now)},
      {"Year of getdate", [](W& w) { return w.Call("Year", {w.Call("GetDate", {})}); }, Number(kFldFloat, 2024)},
      {"getsqldate",
       [](W& w) { return w.Binary(kOpEqual, w.Call("getsqldate", {}), StampConst(w, 2024, 2, 29, 13, 14, 15)); },
       Truth(true)},
      {"getsqldateoffset",
       [](W& w) { return w.Binary(kOpSubtract, w.Call("getsqldateoffset", {}), StampOffsetConst(w, 2024, 2, 28)); },
       Number(kFldFloat, 1 + (13 * 3600 + 14 * 60 + 15) * 1000.0 / kDay)},
  };
  RunCases(table, cases);
  // The clock's date is checked during evaluation: month 13 makes the result blank while the code
  // stays 0.
  SetExpressionClock(BrokenClock);
  BlockWriter w;
  const Outcome o = RunBlock(table.rig, w.Tree(w.Call("getdate", {})), table.record);
  ASSERT_EQ(o.code, 0u);
  EXPECT_TRUE(o.blank);
}

// getdate runs at each evaluation: the clock is read anew.
TEST_F(ExpressionClock, ReadAtEachEvaluation) {
  StandardTable table;
  BlockWriter w;
  const std::vector<uint8_t> block = w.Tree(w.Call("Year", {w.Call("getdate", {})}));
  ExpressionPtr context;
  uint16_t field = 0;
  bool required = false;
  // Compiled before the fixed clock is set. If getdate were worked out at compile time, the first
  // evaluation could not follow the clock set after it.
  ASSERT_EQ(CompileExpression(0, block.data(), block.size(), &field, &context, &required, table.rig.schema()), 0u);
  SetExpressionClock(FixedClock);
  (void)EvaluateExpression(*context, table.record.data());
  double year = 0;
  std::memcpy(&year, ExpressionResultValue(*context), sizeof year);
  EXPECT_EQ(year, 2024);
  // With no clock set, the same compiled context must read the system's local time, so the year is
  // compared with that of localtime_r.
  SetExpressionClock(nullptr);
  (void)EvaluateExpression(*context, table.record.data());
  std::memcpy(&year, ExpressionResultValue(*context), sizeof year);
  const time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  EXPECT_EQ(year, parts.tm_year + 1900);
}

}  // namespace
}  // namespace tabulon::engine::testing
