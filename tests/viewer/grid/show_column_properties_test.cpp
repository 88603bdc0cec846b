// The named cell display rules: field lists, exact and wildcard names,
// which colours count as unset, the bold setting, and rule bookkeeping.
#include "viewer/grid/show_column_properties.h"

#include "platform/db/field.h"
#include "tests/support/db/memory_data_set.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

using vcl::clNone;
using vcl::TColor;

// Googletest builds a new fixture for each test, so the rules start out empty and indexes such as
// Names(0) refer to what that test itself has set.
class ShowColumnPropertiesTest : public ::testing::Test {
 protected:
  ShowColumnPropertiesTest() : dataset_(db::testing::MakeSampleDataSet(1)) { dataset_->Open(); }

  // The pointer refers to the dataset's own field and must not be deleted or kept beyond the
  // fixture.
  const db::TField* Field(const char* name) { return &dataset_->FieldByName(QString::fromLatin1(name)); }

  // The font colour, background and boldness a request leaves.
  struct Result {
    TColor color;
    TColor background;
    bool bold;
  };
  // Starts from known defaults (clWindowText on clWindow, not bold) and lets GetValue overwrite
  // them in place. A default that comes back therefore means the rule left that property alone.
  // Since the bold flag is reset on each call, Ask cannot tell "left alone" from "cleared".
  Result Ask(const QString& name, const db::TField* field) {
    vcl::TFont font;
    font.color = vcl::clWindowText;
    font.font.setBold(false);
    TColor background = vcl::clWindow;
    rules_.GetValue(name, field, font, background);
    return {font.color, background, font.font.bold()};
  }

  std::unique_ptr<db::testing::TMemoryDataSet> dataset_;
  TShowColumnProperties rules_;
};

// Both the semicolon and the comma separate field names. Setting a stored name again overwrites
// its slot, field list included, while "debt" opens a second slot next to "Debt".
TEST_F(ShowColumnPropertiesTest, FieldListsAreCutTrimmedAndUpperCased) {
  rules_.SetValue("Debt", "Name; price,id", vcl::clRed, clNone, TBoldValue::bvBold);
  ASSERT_EQ(rules_.Count(), 1);
  EXPECT_EQ(rules_.FieldLists(0), (QStringList{"NAME", "PRICE", "ID"}));
  rules_.SetValue("Debt", "note", vcl::clBlue, clNone, TBoldValue::bvUnassigned);
  EXPECT_EQ(rules_.Count(), 1) << "the same name replaces the rule";
  EXPECT_EQ(rules_.FieldLists(0), (QStringList{"NOTE"}));
  EXPECT_EQ(rules_.Colors(0), vcl::clBlue);
  rules_.SetValue("debt", "", vcl::clBlue, clNone, TBoldValue::bvUnassigned);
  EXPECT_EQ(rules_.Count(), 2) << "names are compared with their letter case";
}

// The trailing percent sign makes the rule a prefix match that ignores letter case, unlike the
// comparison SetValue uses to find a rule to replace. An empty field list puts no limit on the
// field, so NAME qualifies.
TEST_F(ShowColumnPropertiesTest, WildcardNamesMatchRequestsThatBeginWithTheirText) {
  rules_.SetValue("Overdue%", "", vcl::clRed, clNone, TBoldValue::bvUnassigned);
  EXPECT_EQ(Ask("Overdue", Field("NAME")).color, vcl::clRed) << "the text alone";
  EXPECT_EQ(Ask("OVERDUE by 3 days", Field("NAME")).color, vcl::clRed) << "any letter case";
  EXPECT_EQ(Ask("Not overdue", Field("NAME")).color, vcl::clWindowText) << "holding the text later on";
}

// "Paid" matches both the exact rule and "Pa%", and the earlier one wins. "Part" matches only the
// second, whose field list is empty, and turns red.
TEST_F(ShowColumnPropertiesTest, TheFirstMatchingRuleDecidesEvenWhenItsFieldsExcludeTheField) {
  rules_.SetValue("Paid", "PRICE", vcl::clGreen, vcl::clYellow, TBoldValue::bvBold);
  rules_.SetValue("Pa%", "", vcl::clRed, clNone, TBoldValue::bvUnassigned);
  const Result price = Ask("Paid", Field("PRICE"));
  EXPECT_EQ(price.color, vcl::clGreen);
  EXPECT_EQ(price.background, vcl::clYellow);
  EXPECT_TRUE(price.bold);
  // The search ends at the first rule whose name matches, even though its list holds only PRICE.
  // If it went on, "Pa%" would colour this cell red, so the order in which rules are added
  // matters.
  const Result name = Ask("Paid", Field("NAME"));
  EXPECT_EQ(name.color, vcl::clWindowText) << "the first rule matched and excluded NAME";
  EXPECT_FALSE(name.bold);
  EXPECT_EQ(Ask("Part", Field("NAME")).color, vcl::clRed);
  EXPECT_EQ(Ask("Paid", nullptr).color, vcl::clWindowText) << "no field, no change";
}

// Each case overwrites the same rule "R", so Count stays at one and no earlier case can match
// first. The two colours are judged separately: white counts as unset for a background but is
// applied as a font colour, and clNone is unset for both.
TEST_F(ShowColumnPropertiesTest, BlackFontAndBlackOrWhiteBackgroundsLeaveTheCellAlone) {
  struct Case {
    TColor color, background;
    TColor expected_color, expected_background;
  };
  for (const Case& c : std::vector<Case>{{vcl::clBlack, vcl::clWhite, vcl::clWindowText, vcl::clWindow},
                                         {clNone, vcl::clBlack, vcl::clWindowText, vcl::clWindow},
                                         {vcl::clNavy, vcl::clAqua, vcl::clNavy, vcl::clAqua},
                                         {vcl::clWhite, clNone, vcl::clWhite, vcl::clWindow}}) {
    rules_.SetValue("R", "", c.color, c.background, TBoldValue::bvUnassigned);
    const Result r = Ask("R", Field("ID"));
    EXPECT_EQ(r.color, c.expected_color) << c.color;
    EXPECT_EQ(r.background, c.expected_background) << c.background;
  }
}

// The font is passed to GetValue directly and carried from step to step, because Ask would reset
// it to not bold. It starts bold, so bvUnassigned has something to preserve; then bvNotBold clears
// it and bvBold sets it again.
TEST_F(ShowColumnPropertiesTest, BoldIsSetClearedOrLeft) {
  vcl::TFont font;
  TColor background = vcl::clWindow;
  font.font.setBold(true);
  rules_.SetValue("R", "", clNone, clNone, TBoldValue::bvUnassigned);
  rules_.GetValue("R", Field("ID"), font, background);
  EXPECT_TRUE(font.font.bold());
  rules_.SetValue("R", "", clNone, clNone, TBoldValue::bvNotBold);
  rules_.GetValue("R", Field("ID"), font, background);
  EXPECT_FALSE(font.font.bold());
  rules_.SetValue("R", "", clNone, clNone, TBoldValue::bvBold);
  rules_.GetValue("R", Field("ID"), font, background);
  EXPECT_TRUE(font.font.bold());
}

// Deletion empties the slot without removing it, so the count stays at 2 and "B" keeps its index.
// Growing to 4 appends rules with no name, no colours, bvUnassigned and no fields; shrinking to 1
// cuts the list again.
TEST_F(ShowColumnPropertiesTest, DeletingBlanksTheNameAndCountChangesAddEmptyRules) {
  rules_.SetValue("A", "ID", vcl::clRed, clNone, TBoldValue::bvBold);
  rules_.SetValue("B", "", vcl::clRed, clNone, TBoldValue::bvBold);
  rules_.DeleteValue("A");
  ASSERT_EQ(rules_.Count(), 2);
  EXPECT_EQ(rules_.Names(0), QString());
  // The deleted rule covered ID with red, so the default colour here shows that it no longer
  // matches its old name.
  EXPECT_EQ(Ask("A", Field("ID")).color, vcl::clWindowText);
  rules_.SetCount(4);
  EXPECT_EQ(rules_.Names(3), QString());
  EXPECT_EQ(rules_.Colors(3), clNone);
  EXPECT_EQ(rules_.ColorBGs(3), clNone);
  EXPECT_EQ(rules_.Bolds(3), TBoldValue::bvUnassigned);
  EXPECT_TRUE(rules_.FieldLists(3).isEmpty());
  rules_.SetCount(1);
  EXPECT_EQ(rules_.Count(), 1);
}

}  // namespace
}  // namespace tabulon::viewer
