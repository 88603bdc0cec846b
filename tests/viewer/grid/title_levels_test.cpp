// The title-level logic on plain column descriptions: splitting captions,
// which neighbours join a level (within the narrowing window, never across
// a hidden column, never at a column's last level), and the heights of the
// levels and of the whole title row with a fake text measure.
#include "viewer/grid/title_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "tests/support/qt/qt_print.h"

namespace tabulon::viewer {

// Googletest finds this printer by argument-dependent lookup in the namespace of TitleSpan. Inside
// the unnamed namespace below it would not be found, and failed comparisons would print the span
// in googletest's generic form.
void PrintTo(const TitleSpan& span, std::ostream* os) {
  *os << "{" << span.first << ".." << span.last << ", width " << span.width << ", \"" << span.text.toStdString()
      << "\"}";
}

namespace {

// Builds a column from its caption through SplitTitleLevels, so the span and height tests below
// also depend on that function cutting captions correctly.
TitleColumn Col(const char* caption, int width = 50, bool visible = true) {
  return {visible, width, SplitTitleLevels(QString::fromUtf8(caption))};
}

// Empty pieces are kept: "A||C" has three levels with a blank middle one, and an empty caption
// still has one level, not zero.
TEST(TitleLevels, CaptionsAreCutAtEveryBar) {
  const struct {
    const char* caption;
    QStringList levels;
  } cases[] = {
      {"Цена", {"Цена"}}, {"Товар|Цена", {"Товар", "Цена"}}, {"A|B|C", {"A", "B", "C"}}, {"A||C", {"A", "", "C"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTitleLevels(QString::fromUtf8(c.caption)), c.levels) << c.caption;
}

TEST(TitleLevels, SpansJoinEqualVisibleNeighboursWithMoreLevels) {
  // The three values are the line width, whether column lines are drawn and whether row lines are
  // drawn. Spans use the first two, title row heights the first and the third.
  const TitleLineOptions lines{1, true, true};
  // Columns count from 0 and levels from 1, and lo and hi are both inclusive. A span grows left
  // and right from the asked column while the neighbour is visible, has the same text and has
  // further levels below. With the window 1..2, column 0 stays out although its text is also "A",
  // and the width is 50 + 1 + 50 = 101. A hidden column or a missing level yields a default
  // TitleSpan.
  const struct {
    const char* name;
    std::vector<TitleColumn> columns;
    int column;
    int level;
    int lo;
    int hi;
    TitleSpan expected;
  } cases[] = {
      {"upper level over two columns with different lower levels",
       {Col("Товар|Цена"), Col("Товар|Количество", 70)},
       0,
       1,
       0,
       1,
       {0, 1, 50 + 1 + 70, "Товар"}},
      {"the same, seen from the right column",
       {Col("Товар|Цена"), Col("Товар|Количество", 70)},
       1,
       1,
       0,
       1,
       {0, 1, 121, "Товар"}},
      {"lower levels differ: each alone",
       {Col("Товар|Цена"), Col("Товар|Количество", 70)},
       1,
       2,
       0,
       1,
       {1, 1, 70, "Количество"}},
      {"not joined across a hidden column",
       {Col("Товар|Цена"), Col("Товар|Скрыт", 30, false), Col("Товар|Сумма")},
       2,
       1,
       0,
       2,
       {2, 2, 50, "Товар"}},
      {"a last level never joins, even with equal text", {Col("Цена"), Col("Цена")}, 0, 1, 0, 1, {0, 0, 50, "Цена"}},
      {"a neighbour whose last level it is does not join",
       {Col("Товар|Цена"), Col("Товар")},
       0,
       1,
       0,
       1,
       {0, 0, 50, "Товар"}},
      {"the window limits the join", {Col("A|x"), Col("A|y"), Col("A|z")}, 1, 1, 1, 2, {1, 2, 101, "A"}},
      {"different text stops the join", {Col("A|x"), Col("B|y"), Col("B|z")}, 2, 1, 0, 2, {1, 2, 101, "B"}},
      {"a hidden column has no span", {Col("A|x", 50, false)}, 0, 1, 0, 0, {}},
      {"a level out of range has no span", {Col("A|x")}, 0, 3, 0, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LevelSpan(c.columns, c.column, c.level, c.lo, c.hi, lines), c.expected) << c.name;
  }
}

// Three joined columns swallow the two lines between them: 120 pixels of columns plus 2 lines of 2
// pixels make 124. Without column lines the sum stays 120.
TEST(TitleLevels, JoinedWidthCountsLinesOnlyWhenColumnLinesAreOn) {
  const std::vector<TitleColumn> columns{Col("A|x", 40), Col("A|y", 60), Col("A|z", 20)};
  EXPECT_EQ(LevelSpan(columns, 1, 1, 0, 2, {2, true, true}).width, 40 + 60 + 20 + 2 * 2);
  EXPECT_EQ(LevelSpan(columns, 1, 1, 0, 2, {2, false, true}).width, 40 + 60 + 20);
}

// Text height: one line of 10 pixels per 30 pixels of text width (three
// pixels a character), wrapped at `width`.
int FakeMeasure(const QString& text, int width, int, int) {
  const int text_width = 3 * static_cast<int>(text.size());
  // Rounds the line count up, with at least one line for an empty text. A text of 60 pixels takes
  // (60 + 47) / 48 = 2 lines at width 48, and one at width 99. The width must not be zero.
  return 10 * std::max(1, (text_width + width - 1) / width);
}

TEST(TitleLevels, LowerLevelsNeverJoinWhatUpperLevelsKeepApart) {
  // Equal lower texts under different upper levels stay apart.
  const std::vector<TitleColumn> columns{Col("Север|Итого|Сумма"), Col("Юг|Итого|Сумма")};
  // Both columns are asked, since the join has to be refused from either side. Level 1 narrows the
  // window to the column itself, so the equal "Итого" next door is out of reach at level 2.
  for (int column = 0; column < 2; ++column) {
    const std::vector<TitleLevel> levels = ColumnTitleLevels(columns, column, {1, true, true}, FakeMeasure, 0);
    ASSERT_EQ(levels.size(), 3u);
    for (const TitleLevel& level : levels) {
      EXPECT_EQ(level.span.first, column) << level.span.text.toStdString();
      EXPECT_EQ(level.span.last, column) << level.span.text.toStdString();
    }
  }
  // Under a shared upper level the middle one joins again.
  const std::vector<TitleColumn> shared{Col("Регион|Итого|Сумма"), Col("Регион|Итого|Кол")};
  // "Регион" spans both columns and keeps the window at 0..1, which lets "Итого" join for 50 + 1 +
  // 50 = 101 pixels. The result is indexed from 0, so levels[1] is level 2. The last level stays
  // within its own column.
  const std::vector<TitleLevel> levels = ColumnTitleLevels(shared, 1, {1, true, true}, FakeMeasure, 0);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1].span, (TitleSpan{0, 1, 101, "Итого"}));
  EXPECT_EQ(levels[2].span, (TitleSpan{1, 1, 50, "Кол"}));
}

TEST(TitleLevels, LevelHeightsWrapInTheSpanWidthAndHaveAFloor) {
  // 20 characters are 60 pixels: two lines in one 50-pixel column (48
  // for the text), one line over two joined columns (99).
  const std::vector<TitleColumn> columns{Col("Длинный общий заголо|x"), Col("Длинный общий заголо|y")};
  // The joined span is 101 pixels wide, and 2 of them are kept free of text. The measured height
  // gets 2 more pixels, giving 12 for one line.
  const std::vector<TitleLevel> levels = ColumnTitleLevels(columns, 0, {1, true, true}, FakeMeasure, 0);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].height, 10 + 2);
  EXPECT_EQ(levels[1].height, 10 + 2);
  const std::vector<TitleColumn> alone{Col("Длинный общий заголо|x"), Col("Другой|y")};
  // With a different neighbour the caption has only its own 50 pixels, wraps to two lines and
  // needs 22. The floor applies to the height with those 2 pixels included, so 25 replaces 22 and
  // is not added to it.
  EXPECT_EQ(ColumnTitleLevels(alone, 0, {1, true, true}, FakeMeasure, 0)[0].height, 20 + 2);
  EXPECT_EQ(ColumnTitleLevels(alone, 0, {1, true, true}, FakeMeasure, 25)[0].height, 25) << "the floor";
}

// Each visible column's levels are stacked with a row line between neighbouring levels, and the
// tallest stack sets the row. Beside the single level "A" (12), "G|B" needs 12 + 1 + 12 = 25, so
// the row is 25. Three levels have two gaps: 36 + 2 * 3 = 42, or 36 without row lines. The floor
// works per level, not per row, and with no visible column the height is 0 despite a floor of 20.
TEST(TitleLevels, TheRowTakesTheTallestStackWithLinesBetweenLevels) {
  const struct {
    const char* name;
    std::vector<TitleColumn> columns;
    TitleLineOptions lines;
    int least;
    int expected;
  } cases[] = {
      {"one level", {Col("A"), Col("B")}, {1, true, true}, 0, 12},
      {"two levels and a row line", {Col("A"), Col("G|B")}, {1, true, true}, 0, 12 + 1 + 12},
      {"three levels, wide lines", {Col("G|H|B")}, {3, true, true}, 0, 3 * 12 + 2 * 3},
      {"no row lines", {Col("G|H|B")}, {3, true, false}, 0, 3 * 12},
      {"a hidden column does not count", {Col("A"), Col("G|H|B", 50, false)}, {1, true, true}, 0, 12},
      {"each level at least the floor", {Col("G|B")}, {1, true, true}, 20, 20 + 1 + 20},
      {"no visible column", {Col("A", 50, false)}, {1, true, true}, 20, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleRowHeight(c.columns, c.lines, FakeMeasure, c.least), c.expected) << c.name;
}

}  // namespace
}  // namespace tabulon::viewer
