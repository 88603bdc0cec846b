// Rounding and column fitting of the data grid.
#include "viewer/grid/grid_sizing.h"

#include <algorithm>

namespace tabulon::viewer {

// Integer rounding for grid sizes, used to convert row heights to and from percentages and to
// stretch columns to a given room. Ties go to the even neighbour: 5/2 gives 2, 7/2 gives 4. The
// denominator must be positive.
int RoundHalfEven(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  int64_t remainder = numerator % denominator;
  if (remainder < 0) {  // make it the floor
    remainder += denominator;
    --quotient;
  }
  if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1) != 0)) ++quotient;
  return static_cast<int>(quotient);
}

// With a standard height of 17, 150 percent is 25.5 and gives 26; PercentFromRowHeight then
// returns 153, so the round trip is not exact.
int RowHeightFromPercent(int standard_height, int percent) {
  return RoundHalfEven(static_cast<int64_t>(standard_height) * percent, 100);
}

int PercentFromRowHeight(int height, int standard_height) {
  return RoundHalfEven(static_cast<int64_t>(height) * 100, standard_height);
}

std::vector<int> AutoSizeWidths(const std::vector<SizedColumn>& columns, int start, int room, int max_width) {
  std::vector<int> widths;
  widths.reserve(columns.size());
  for (const SizedColumn& c : columns) widths.push_back(c.width);
  const auto takes_part = [&](size_t i) { return columns[i].visible && columns[i].width > 0; };
  const size_t first = static_cast<size_t>(std::max(start, 0));
  int64_t available = room;
  int64_t total = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!takes_part(i)) continue;
    if (i < first) {
      available -= columns[i].width;
    } else {
      total += columns[i].width;
    }
  }
  // Also keeps zero out of the division below, as when start lies past the last column.
  if (total == 0 || total == available) return widths;
  const int upper = std::max(max_width, 1);
  int64_t sum = 0;
  int first_scaled = -1;
  for (size_t i = first; i < columns.size(); ++i) {
    if (!takes_part(i)) continue;
    if (first_scaled < 0) first_scaled = static_cast<int>(i);
    widths[i] = std::clamp(RoundHalfEven(columns[i].width * available, total), 1, upper);
    sum += widths[i];
  }
  // Rounding leftovers go to the first scaled column: three columns of 10 in a room of 100 become
  // 33 each, then 34, 33, 33. The limits still hold, so the sum may miss the room.
  if (sum != available) {
    int& width = widths[static_cast<size_t>(first_scaled)];
    width = static_cast<int>(std::clamp<int64_t>(width + available - sum, 1, upper));
  }
  return widths;
}

}  // namespace tabulon::viewer
