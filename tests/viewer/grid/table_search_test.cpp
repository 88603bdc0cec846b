// The find dialog's field test: whole value and letter case options, the
// locale's upper-casing of Cyrillic, blanks taken as typed, and which text
// of a field is compared.
#include "viewer/grid/table_search.h"

#include <memory>
#include <vector>

#include "tabulon/engine/type_words.h"
#include "platform/db/field.h"
#include "tests/support/db/memory_data_set.h"

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

TEST(TextMatches, WholeValueAndCaseOptions) {
  struct Case {
    const char* value;
    const char* text;
    bool whole_value;
    bool match_case;
    bool expected;
  };
  const Case cases[] = {
      // Neither option: contained, both sides upper-cased.
      {"Москва", "моск", false, false, true},
      {"ёлка у дома", "ЁЛКА", false, false, true},
      {"Abc Def", "c d", false, false, true},
      {"Abc", "abcd", false, false, false},
      {"", "a", false, false, false},
      {"Страна", "СТРАНЫ", false, false, false},
      // Letter case only: contained as typed.
      {"Москва", "моск", false, true, false},
      {"Москва", "Моск", false, true, true},
      {"Город Москва", "д М", false, true, true},
      // Whole value only: equal, upper-cased; no word boundaries are looked for.
      {"Москва", "москва", true, false, true},
      {"Москва", "моск", true, false, false},
      {"Город Москва", "москва", true, false, false},
      {"aBc", "AbC", true, false, true},
      // Both: equal exactly.
      {"Москва", "Москва", true, true, true},
      {"Москва", "москва", true, true, false},
      {"Москва ", "Москва", true, true, false},
      // Blanks around the text are part of it.
      {"Город Москва", " Москва", false, false, true},
      {"Москва", " Москва", false, false, false},
      {"Москва", "Москва ", true, false, false},
  };
  for (const Case& c : cases) {
    const QString value = QString::fromUtf8(c.value);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(TextMatches(value, text, {.whole_value = c.whole_value, .match_case = c.match_case}), c.expected)
        << c.value << " / " << c.text << " whole " << c.whole_value << " case " << c.match_case;
    if (!c.match_case) {
      EXPECT_EQ(TextMatches(value, UpperCaseText(text), {.whole_value = c.whole_value, .text_upper_cased = true}),
                c.expected)
          << c.value << " / " << c.text << " prepared once";
    }
  }
}

TEST(FieldMatches, BothOptionsCompareTheValueTheOthersTheDisplayText) {
  namespace e = tabulon::engine;
  auto ds = std::make_unique<db::testing::TMemoryDataSet>(
      std::vector<DSFLDDesc>{db::testing::FieldDesc("NAME", e::kFldWideString, 40)});
  ds->PutWide(ds->AddRow(), 1, QStringLiteral("Иванов"));
  ds->Open();
  db::TField& field = ds->FieldByName(QStringLiteral("NAME"));
  field.OnGetText = [](db::TField& f, QString& text, bool display_text) {
    text = display_text ? QStringLiteral("Гр. ") + f.AsString() : f.AsString();
  };
  struct Case {
    const char* text;
    FieldMatchOptions options;
    bool expected;
  };
  const Case cases[] = {
      {"Иванов", {.whole_value = true, .match_case = true}, true},
      {"Гр. Иванов", {.whole_value = true, .match_case = true}, false},
      {"гр. иванов", {.whole_value = true, .match_case = false}, true},
      {"Иванов", {.whole_value = true, .match_case = false}, false},
      {"Гр. И", {.whole_value = false, .match_case = true}, true},
      {"гр. и", {.whole_value = false, .match_case = false}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldMatches(field, QString::fromUtf8(c.text), c.options), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tabulon::viewer
