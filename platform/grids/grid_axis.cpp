// Grid axis arithmetic: positions, hit tests and scroll limits.
#include "platform/grids/grid_axis.h"

#include <algorithm>

namespace tabulon::vcl {

void TGridAxis::SetCount(int count, int default_size) {
  sizes_.resize(static_cast<size_t>(std::max(count, 0)), default_size);
  // Must follow the resize, because the clamps read Count(). SetFixed goes on to SetFirst, so this
  // one call brings both back into range.
  SetFixed(fixed_);
}

void TGridAxis::SetAllSizes(int size) { std::fill(sizes_.begin(), sizes_.end(), size); }

void TGridAxis::MoveItem(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
  MoveElement(sizes_, from, to);
}

void TGridAxis::SetFixed(int fixed) {
  // While there are items, at least one stays scrolling: with 3 items, a fixed count of 5 becomes
  // 2. SetFirst then raises first_ if it now lies below the fixed count.
  fixed_ = std::clamp(fixed, 0, std::max(Count() - 1, 0));
  SetFirst(first_);
}

void TGridAxis::SetFirst(int first) { first_ = std::clamp(first, fixed_, std::max(Count() - 1, fixed_)); }

void TGridAxis::SetLineWidths(int fixed_line, int line) {
  fixed_line_ = std::max(fixed_line, 0);
  line_ = std::max(line, 0);
}

int TGridAxis::LineAfter(int index) const {
  if (Hidden(index)) return 0;
  return index < fixed_ ? fixed_line_ : line_;
}

int TGridAxis::FirstInView() const { return fixed_ > 0 ? 0 : first_; }

int TGridAxis::NextInView(int index) const {
  const int next = index + 1;
  // From the last fixed item the walk jumps over those scrolled away: with 1 fixed item and first_
  // at 3 the order is 0, 3, 4.
  return next >= fixed_ && next < first_ ? first_ : next;
}

int TGridAxis::FixedExtent() const {
  int extent = 0;
  for (int i = 0; i < fixed_ && i < Count(); ++i) {
    if (!Hidden(i)) extent += Size(i) + LineAfter(i);
  }
  return extent;
}

int TGridAxis::Start(int index) const {
  if (index < 0 || index >= Count() || Hidden(index)) return -1;
  int pos = 0;
  int from = 0;
  if (index >= fixed_) {
    if (index < first_) return -1;
    pos = FixedExtent();
    from = first_;
  }
  for (int i = from; i < index; ++i) {
    if (!Hidden(i)) pos += Size(i) + LineAfter(i);
    if (pos >= extent_) return -1;
  }
  return pos < extent_ ? pos : -1;
}

int TGridAxis::ItemAt(int pixel) const {
  if (pixel < 0 || pixel >= extent_) return -1;
  int pos = 0;
  for (int i = FirstInView(); i < Count() && pos < extent_; i = NextInView(i)) {
    if (Hidden(i)) continue;
    const int end = pos + Size(i) + LineAfter(i);
    if (pixel < end) return i;
    pos = end;
  }
  return -1;
}

int TGridAxis::BoundaryAt(int pixel, int tolerance) const {
  int pos = 0;
  for (int i = FirstInView(); i < Count() && pos <= extent_; i = NextInView(i)) {
    if (Hidden(i)) continue;
    const int line_start = pos + Size(i);
    const int line_end = line_start + LineAfter(i);
    // A first item of size 50 with a line of 1 and a tolerance of 2 answers for pixels 48 to 52.
    // Where two such zones overlap, the earlier item wins.
    if (pixel >= line_start - tolerance && pixel < line_end + tolerance) return i;
    pos = line_end;
  }
  return -1;
}

int TGridAxis::FullyShownCount() const {
  int pos = FixedExtent();
  int count = 0;
  for (int i = first_; i < Count(); ++i) {
    if (Hidden(i)) continue;
    if (pos + Size(i) > extent_) break;
    pos += Size(i) + LineAfter(i);
    ++count;
  }
  return count;
}

int TGridAxis::MaxFirst() const {
  const int room = extent_ - FixedExtent();
  int used = 0;
  int first = Count() - 1;
  for (int i = Count() - 1; i >= fixed_; --i) {
    if (Hidden(i)) continue;
    // The line after item i is left out here, while the one after the last item is already in
    // used. Scrolling lines share one width, so the sum holds: two items of 50 with lines of 1
    // just fit a room of 101.
    if (used + Size(i) > room) break;
    used += Size(i) + LineAfter(i);
    first = i;
  }
  return std::max(first, fixed_);
}

int TGridAxis::FirstToShow(int index) const {
  if (index < first_) return index;
  const int room = extent_ - FixedExtent();
  int used = Hidden(index) ? 0 : Size(index);
  int first = index;
  for (int i = index - 1; i >= first_; --i) {
    if (Hidden(i)) continue;
    // Stopping at the first item that no longer fits keeps the scroll as short as possible: with
    // sizes of 50, lines of 1, a room of 120 and first_ at 2, index 5 gives 4.
    if (used + Size(i) + LineAfter(i) > room) break;
    used += Size(i) + LineAfter(i);
    first = i;
  }
  return std::max(first, first_);
}

std::vector<int> TGridAxis::ItemsInView() const {
  std::vector<int> items;
  int pos = 0;
  for (int i = FirstInView(); i < Count() && pos < extent_; i = NextInView(i)) {
    if (Hidden(i)) continue;
    items.push_back(i);
    pos += Size(i) + LineAfter(i);
  }
  return items;
}

int TGridAxis::NextShown(int index, int step) const {
  // A start outside the scrolling items gives -1 at once, even when the step would lead into them.
  for (int i = index; i >= fixed_ && i < Count(); i += step) {
    if (!Hidden(i)) return i;
  }
  return -1;
}

}  // namespace tabulon::vcl
