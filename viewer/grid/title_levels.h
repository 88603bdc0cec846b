// Multi-level column titles: a caption cut at every "|" into levels (top
// to bottom; the last level is the column's own title), which neighbouring
// columns share a level's title (the span), and how tall each level and
// the whole title row are. Pure logic over a plain description of the
// columns; text measuring is handed in. No ownership, no threads.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tabulon::viewer {

// A grid column as the title logic sees it: shown or hidden, its width and
// its caption's levels.
struct TitleColumn {
  bool visible = true;
  int width = 0;
  QStringList levels;
};

// The caption's levels: the texts between the bars, top first ("A|B"
// gives "A" and "B"; a caption without a bar is one level).
[[nodiscard]] QStringList SplitTitleLevels(const QString& caption);

struct TitleLineOptions {
  int line_width = 1;
  bool col_lines = true;  // a line of line_width lies between columns
  bool row_lines = true;  // a line of line_width lies between levels
};

// The columns one level's title covers: first..last (both inclusive), the
// covered width (columns plus the lines between them) and the text. An
// empty span has first = last = -1 and width 0.
struct TitleSpan {
  int first = -1;
  int last = -1;
  int width = 0;
  QString text;
  [[nodiscard]] bool Empty() const { return first < 0; }
  bool operator==(const TitleSpan&) const = default;
};

// The span of level `level` (1-based) of column `column` within the
// window lo..hi: the column alone, joined with the neighbours to the left
// down to lo and then to the right up to hi while each is visible, has
// more levels than `level` and the same text at it. A column's last level
// never joins. Empty for a hidden column or a level out of range.
[[nodiscard]] TitleSpan LevelSpan(const std::vector<TitleColumn>& columns, int column, int level, int lo, int hi,
                                  TitleLineOptions lines);

// Height of a level's text word-wrapped in `width` pixels, for column
// `column`, level `level` (1-based).
using TitleTextHeight = std::function<int(const QString& text, int width, int column, int level)>;

// One level of a column's title as drawn: its span and height.
struct TitleLevel {
  TitleSpan span;
  int height = 0;
};

// The levels of a column from the top, each with the span found in the
// window narrowed by the levels above it (so a lower level never joins
// columns an upper level keeps apart), and its height: the measured text
// height (in the span width less 2) plus 2, at least `least`. Empty for a
// hidden column.
[[nodiscard]] std::vector<TitleLevel> ColumnTitleLevels(const std::vector<TitleColumn>& columns, int column,
                                                        TitleLineOptions lines, const TitleTextHeight& measure,
                                                        int least);

// The title row's height: over the visible columns, the largest sum of
// their level heights plus a line between levels when row lines are on;
// 0 without visible columns.
[[nodiscard]] int TitleRowHeight(const std::vector<TitleColumn>& columns, TitleLineOptions lines,
                                 const TitleTextHeight& measure, int least);

}  // namespace tabulon::viewer
