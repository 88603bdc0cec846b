// Dates, times, date-times and SQL time stamps through parse, compile and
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

constexpr double kDay = 86400000.0;

Prepare StampField(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int f = 0) {
  return [=](const RecordRig& rig, std::vector<uint8_t>& r) {
    const std::vector<uint8_t> bytes = Stamp(y, m, d, h, mi, s, f);
    rig.Put(r, "TS", bytes.data(), bytes.size());
  };
}

template <typename T>
Prepare SetField(const char* name, T value) {
  return [name, value](const RecordRig& rig, std::vector<uint8_t>& r) { rig.Set<T>(r, name, value); };
}

TEST(ExpressionDates, Arithmetic) {
  StandardTable table;
  const double jan31 = DayNumber(2001, 1, 31);
  const std::vector<Case> cases = {
      {"DATE + 1", Number(kFldDate, jan31 + 1)},
      {"DATE - 1.9", Number(kFldDate, jan31 - 1)},  // the whole days only
      {"DATE + 1e12", Blank(kFldDate)},
      {"DATE + 0 / 0.0", Blank(kFldDate)},
      {"DATE - '2001-01-01'", Number(kFldFloat, 30)},
      {"TIME + 1.5", Number(kFldTime, 14 * 3600000.0)},  // hours
      {"TIME - '00:00:01'", Number(kFldInt32, 12.5 * 3600000.0 - 1000)},
      {"DT + 0.5", Number(kFldTimeStamp, jan31 * kDay + 22 * 3600000.0)},
      {"DT - '2001-01-30 04:00'", Number(kFldFloat, 1.25)},
      {"TS - '2000-02-27'", Number(kFldFloat, 1.5 + 250 / kDay)},
      {"TSO - '2000-03-01'", Number(kFldFloat, -1.5 + 250 / kDay)},
      {"TS + 1 = '2001-02-01'", Truth(true), StampField(2001, 1, 31)},
      {"TS - 1 = '2000-02-29'", Truth(true), StampField(2000, 3, 1)},
      {"TS + 0.9 = '2000-02-28 12:00:00.250'", Truth(true)},  // the time stays
      {"TS + 1", Blank(kFldDateTime), StampField(2000, 13, 1)},
      {"TS + 1", Blank(kFldDateTime), StampField(2001, 2, 29)},
      {"TS + 1e9", Blank(kFldDateTime)},  // beyond year 32767
      {.text = "a date plus an integer is refused",
       .expected = Error(kTypeMismatch),
       .build = [](Tree& t) { return t.Binary(kOpAdd, t.Field("DATE"), t.Int32(1)); }},
  };
  RunCases(table, cases);
}

TEST(ExpressionDates, BalancedComparisons) {
  StandardTable table;
  const std::vector<Case> cases = {
      {"DATE < DT", Truth(true)},  // date made date-time
      {"TIME > DT", Truth(true)},  // date-time made time
      {"DATE > TS", Truth(true)},  // date made time stamp
      {"DATE > TSO", Truth(true)},
      {"TS < '2000-02-28 13:00'", Truth(true)},
      {"DT = '2001-01-31 10:00'", Truth(true)},
      {"TIME = DATE", Error(kTypeMismatch)},
      {"TS = DT", Error(kTypeMismatch)},
      {"DATE = 5", Error(kTypeMismatch)},
      {.text = "a date equals its midnight stamp",
       .expected = Truth(true),
       .build =
           [](Tree& t) {
             tabulon::expr::SqlTimeStampValue midnight;
             midnight.year = 2001;
             midnight.month = 1;
             midnight.day = 31;
             return t.Binary(kOpEqual, t.Field("DATE"), t.SqlTimeStamp(midnight, false));
           }},
  };
  RunCases(table, cases);
}

TEST(ExpressionDates, CalendarFunctions) {
  StandardTable table;
  const double jan31 = DayNumber(2001, 1, 31);
  const std::vector<Case> cases = {
      {"Year(DATE)", Number(kFldFloat, 2001)},
      {"month(DT)", Number(kFldFloat, 1)},
      {"DAY(DT)", Number(kFldFloat, 31)},
      {"Hour(TIME)", Number(kFldFloat, 12)},
      {"Minute(TIME)", Number(kFldFloat, 30)},
      {"Hour(DT)", Number(kFldFloat, 10)},
      {"Second(TIME)", Number(kFldFloat, 5.25), SetField<int32_t>("TIME", 5250)},  // keeps the fraction
      {"Date(DT)", Number(kFldDate, jan31)},
      {"Date(DATE)", Number(kFldDate, jan31)},  // a date's Date is the date
      {"Time(DT)", Number(kFldTime, 36e6)},
      {"Time(TIME)", Number(kFldTime, 45e6)},
      {"Year(DATE)", Number(kFldFloat, 0), SetField<int32_t>("DATE", 0)},
      {"Year(DT)", Blank(kFldFloat), SetField<double>("DT", 1e300)},
      {"Year(TIME)", Error(kTypeMismatch)},
      {"Hour(DATE)", Error(kTypeMismatch)},
      {"Date(TS)", Error(kTypeMismatch)},
      {"Month()", Error(kTypeMismatch)},
  };
  RunCases(table, cases);
}

// Stamps made dates and times (defaults of date and time fields): one out
// of range is blank, one with year + month + day <= 0 is day 0.
TEST(ExpressionDates, StampsIntoDates) {
  StandardTable table;
  const TextOptions into_date{Kind::kDefault, false, 0, "DATE"};
  const std::vector<Case> cases = {
      {"TS", Number(kFldDate, DayNumber(2000, 2, 28)), nullptr, into_date},
      {"TS", Number(kFldTime, 12 * 3600000.0 + 250), nullptr, {Kind::kDefault, false, 0, "TIME"}},
      {"TS", Blank(kFldDate), StampField(2000, 13, 1), into_date},
      {"TS", Blank(kFldDate), StampField(2000, 5, 0), into_date},
      {"TS", Number(kFldDate, 0), StampField(0, 0, 0), into_date},
      {"DATE", Number(kFldTimeStamp, DayNumber(2001, 1, 31) * kDay), nullptr, {Kind::kDefault, false, 0, "DT"}},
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
  ~ExpressionClock() override { SetExpressionClock(nullptr); }
};

TEST_F(ExpressionClock, ClockFunctionsReadTheClockSet) {
  SetExpressionClock(FixedClock);
  StandardTable table;
  const double now = DayNumber(2024, 2, 29) * kDay + (13 * 3600 + 14 * 60 + 15) * 1000.0;
  const std::vector<Case> cases = {
      {"getdate()", Number(kFldTimeStamp, now)},  // milliseconds dropped
      {"Year(GetDate())", Number(kFldFloat, 2024)},
      {"getsqldate() = '2024-02-29 13:14:15'", Truth(true)},
      {"getsqldateoffset() - '2024-02-28'", Number(kFldFloat, 1 + (13 * 3600 + 14 * 60 + 15) * 1000.0 / kDay)},
  };
  RunCases(table, cases);
  SetExpressionClock(BrokenClock);
  const Outcome o = RunBlock(table.rig, TextBlock(table.rig, "getdate()"), table.record);
  ASSERT_EQ(o.code, 0u);
  EXPECT_TRUE(o.blank);
}

// getdate runs at each evaluation: the clock is read anew.
TEST_F(ExpressionClock, ReadAtEachEvaluation) {
  StandardTable table;
  const std::vector<uint8_t> block = TextBlock(table.rig, "Year(getdate())");
  ExpressionPtr context;
  uint16_t field = 0;
  bool required = false;
  ASSERT_EQ(CompileExpression(0, block.data(), block.size(), &field, &context, &required, table.rig.schema()), 0u);
  SetExpressionClock(FixedClock);
  (void)EvaluateExpression(*context, table.record.data());
  double year = 0;
  std::memcpy(&year, ExpressionResultValue(*context), sizeof year);
  EXPECT_EQ(year, 2024);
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
