// Alert kinds: header texts, display times, looks and heights.
#include "services/gui/alert_kinds.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

#include <limits>

namespace tabulon::services {
namespace {

TEST(AlertKinds, HeadersTimesAndSizes) {
  EXPECT_EQ(AlertHeaderText(" ", TMsgDlgType::mtError), QStringLiteral("Ошибка"));
  EXPECT_EQ(AlertHeaderText(" ", TMsgDlgType::mtWarning), QStringLiteral("Внимание"));
  EXPECT_EQ(AlertHeaderText(" ", TMsgDlgType::mtInformation), "");
  EXPECT_EQ(AlertHeaderText("", TMsgDlgType::mtWarning), "");
  EXPECT_EQ(AlertHeaderText("Файл", TMsgDlgType::mtError), "Файл");
  struct Case {
    int seconds;
    TMsgDlgType kind;
    int expected;
  };
  const Case cases[] = {
      {-1, TMsgDlgType::mtError, 600},      {-2, TMsgDlgType::mtError, 10},        {-1, TMsgDlgType::mtWarning, 60},
      {-1, TMsgDlgType::mtInformation, 10}, {-1, TMsgDlgType::mtConfirmation, 10}, {-1, TMsgDlgType::mtCustom, 10},
      {0, TMsgDlgType::mtError, 0},         {7, TMsgDlgType::mtInformation, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(AlertSeconds(c.seconds, c.kind), c.expected) << c.seconds;
  EXPECT_EQ(AlertDisplayMs(10), 10000);
  EXPECT_EQ(AlertDisplayMs(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
  EXPECT_EQ(AlertDisplayMs(3'000'000), std::numeric_limits<int>::max());
  EXPECT_EQ(AlertLookOf(TMsgDlgType::mtError).frame, QColor(255, 0, 0));
  EXPECT_FALSE(AlertLookOf(TMsgDlgType::mtCustom).icon.has_value());
  // One line of text gives the minimum height with or without a header;
  // no text makes it taller than the maximum.
  for (int header : {0, 13}) EXPECT_EQ(AlertHeight(header, AlertLabelHeight(13, header)), 76) << header;
  EXPECT_EQ(AlertHeight(13, AlertLabelHeight(5000, 13)), 500);
}

}  // namespace
}  // namespace tabulon::services
