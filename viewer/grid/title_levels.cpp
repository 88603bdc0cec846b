// Title levels: splitting captions, joining equal neighbours into spans
// within a narrowing window, and the heights that follow.
#include "viewer/grid/title_levels.h"

#include <algorithm>

namespace tabulon::viewer {
namespace {

// Lays out column titles of several levels, counted from 1 at the top, while the stored lists
// count from 0. TitleRowHeight takes each column's levels from ColumnTitleLevels, which walks them
// downwards and asks LevelSpan how far each one stretches. Each span narrows the window for the
// next level, so a lower cell never reaches past the one above it.
int LevelCount(const TitleColumn& column) { return static_cast<int>(column.levels.size()); }

// Whether neighbour `other` joins a span at level `level` with text `text`.
bool Joins(const TitleColumn& other, int level, const QString& text) {
  // The neighbour needs a further level below this one, so a last level is never shared: "A|B" and
  // "A|C" join at "A", but a plain "A" beside them does not.
  return other.visible && LevelCount(other) > level && other.levels[level - 1] == text;
}

}  // namespace

// Empty parts are kept: "A||B" gives three levels, and an empty caption gives one empty level.
QStringList SplitTitleLevels(const QString& caption) { return caption.split(QLatin1Char('|')); }

TitleSpan LevelSpan(const std::vector<TitleColumn>& columns, int column, int level, int lo, int hi,
                    TitleLineOptions lines) {
  const int count = static_cast<int>(columns.size());
  if (column < 0 || column >= count) return {};
  const TitleColumn& own = columns[static_cast<size_t>(column)];
  if (!own.visible || level < 1 || level > LevelCount(own)) return {};
  TitleSpan span{column, column, own.width, own.levels[level - 1]};
  if (level == LevelCount(own)) return span;
  const int gap = lines.col_lines ? lines.line_width : 0;
  lo = std::max(lo, 0);
  hi = std::min(hi, count - 1);
  // The first column that does not join, a hidden one included, ends the span, so it stays
  // contiguous. Each joined column also adds the line it covers: widths 50 and 70 with a line of 1
  // make 121.
  for (int c = column - 1; c >= lo && Joins(columns[static_cast<size_t>(c)], level, span.text); --c) {
    span.first = c;
    span.width += columns[static_cast<size_t>(c)].width + gap;
  }
  for (int c = column + 1; c <= hi && Joins(columns[static_cast<size_t>(c)], level, span.text); ++c) {
    span.last = c;
    span.width += columns[static_cast<size_t>(c)].width + gap;
  }
  return span;
}

std::vector<TitleLevel> ColumnTitleLevels(const std::vector<TitleColumn>& columns, int column, TitleLineOptions lines,
                                          const TitleTextHeight& measure, int least) {
  std::vector<TitleLevel> result;
  if (column < 0 || column >= static_cast<int>(columns.size())) return result;
  const TitleColumn& own = columns[static_cast<size_t>(column)];
  if (!own.visible) return result;
  int lo = 0;
  int hi = static_cast<int>(columns.size()) - 1;
  result.reserve(own.levels.size());
  for (int level = 1; level <= LevelCount(own); ++level) {
    TitleSpan span = LevelSpan(columns, column, level, lo, hi, lines);
    const int text = measure(span.text, span.width - 2, column, level);
    // If level 1 spans columns 2 to 4, level 2 stays within 2 to 4 even when column 5 has the same
    // text there.
    lo = std::max(lo, span.first);
    hi = std::min(hi, span.last);
    result.push_back({std::move(span), std::max(text + 2, least)});
  }
  return result;
}

int TitleRowHeight(const std::vector<TitleColumn>& columns, TitleLineOptions lines, const TitleTextHeight& measure,
                   int least) {
  const int between = lines.row_lines ? lines.line_width : 0;
  int tallest = 0;
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const std::vector<TitleLevel> levels = ColumnTitleLevels(columns, c, lines, measure, least);
    int sum = 0;
    // Lines count only between levels: three levels of 15 with a line of 1 make 47. A hidden
    // column has no levels and adds 0.
    for (size_t i = 0; i < levels.size(); ++i) sum += levels[i].height + (i > 0 ? between : 0);
    tallest = std::max(tallest, sum);
  }
  return tallest;
}

}  // namespace tabulon::viewer
