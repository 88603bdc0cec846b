// The data grid's size arithmetic, free of any window: rounding with
// halves to even, row heights as percentages of the standard row height,
// and fitting the visible columns to the client width. Pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <vector>

namespace tabulon::viewer {

// numerator / denominator (denominator > 0) rounded to the nearest
// integer, halves to the even neighbour.
int RoundHalfEven(int64_t numerator, int64_t denominator);

// The row height for `percent` of the standard row height, and the percent
// that a row height is of it (standard > 0); both rounded halves to even.
int RowHeightFromPercent(int standard_height, int percent);
int PercentFromRowHeight(int height, int standard_height);

// One grid column as auto-sizing sees it.
struct SizedColumn {
  int width = 0;
  bool visible = true;
};

// The widths after fitting the visible columns from `start` on (those with
// a width above 0) into `room` pixels less the visible widths before
// `start`: each is scaled by the room over their sum, rounded halves to
// even, kept within 1..max_width; what rounding leaves over goes to the
// first scaled column, within the same bounds. Columns that take no part
// keep their widths; nothing changes when the sum already equals the room
// or is 0.
std::vector<int> AutoSizeWidths(const std::vector<SizedColumn>& columns, int start, int room, int max_width);

}  // namespace tabulon::viewer
