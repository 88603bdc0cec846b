// TCommon over field kinds (as the dataset copy uses it) and over integers:
// places in a list, sets, choices, coalescing and bounds.
#include "services/core/common.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/db/db_types.h"

namespace tabulon::services {
namespace {

using db::TFieldKind;
using Kinds = TCommon<TFieldKind>;

// Calls the static helpers of TCommon with an enum and with int: finding a value in a list,
// choosing by a condition, taking the first value that differs from a given one, and testing a
// range. The tests are independent and compare against fixed results.
TEST(Common, IndexOfAndValueInSetFindTheFirstPlace) {
  const std::vector<TFieldKind> kinds = {TFieldKind::fkCalculated, TFieldKind::fkData, TFieldKind::fkData};
  struct Case {
    TFieldKind value;
    int index;
  };
  for (const Case c :
       {Case{TFieldKind::fkCalculated, 0}, Case{TFieldKind::fkData, 1}, Case{TFieldKind::fkLookup, -1}}) {
    // Both argument orders must agree. fkData stands at 1 and 2 and gives 1; a missing value gives
    // -1, which is also what makes ValueInSet false.
    EXPECT_EQ(Kinds::IndexOf(c.value, kinds), c.index);
    EXPECT_EQ(Kinds::IndexOf(kinds, c.value), c.index);
    EXPECT_EQ(Kinds::ValueInSet(c.value, kinds), c.index >= 0);
    EXPECT_EQ(Kinds::ValueInSet(kinds, c.value), c.index >= 0);
  }
  EXPECT_FALSE(Kinds::ValueInSet(TFieldKind::fkData, std::vector<TFieldKind>{}));
}

TEST(Common, ChoicesCoalescingAndBounds) {
  EXPECT_EQ(Kinds::IfThen(true, TFieldKind::fkData, TFieldKind::fkLookup), TFieldKind::fkData);
  EXPECT_EQ(Kinds::IfThen(false, TFieldKind::fkData, TFieldKind::fkLookup), TFieldKind::fkLookup);
  // The last argument is the value to skip, so the leading fkData is passed over.
  EXPECT_EQ(Kinds::Coalesce(TFieldKind::fkData, TFieldKind::fkLookup, TFieldKind::fkData), TFieldKind::fkLookup);
  EXPECT_EQ(Kinds::Coalesce(TFieldKind::fkCalculated, TFieldKind::fkLookup, TFieldKind::fkData),
            TFieldKind::fkCalculated);
  const std::vector<int> values = {0, 0, 7, 3};
  // The two zeros are skipped and 7 wins. If nothing else is found, or the list is empty, the
  // skipped value itself is returned.
  EXPECT_EQ(TCommon<int>::Coalesce(values, 0), 7);
  EXPECT_EQ(TCommon<int>::Coalesce(std::vector<int>{0, 0}, 0), 0);
  EXPECT_EQ(TCommon<int>::Coalesce(std::vector<int>{}, -1), -1);
  struct Case {
    int value;
    bool between;
  };
  // Both bounds, 1 and 5, belong to the range.
  for (const Case c : {Case{1, true}, Case{5, true}, Case{3, true}, Case{0, false}, Case{6, false}})
    EXPECT_EQ(TCommon<int>::ValueBetween(c.value, 1, 5), c.between) << c.value;
}

}  // namespace
}  // namespace tabulon::services
