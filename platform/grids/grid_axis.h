// TGridAxis: the arithmetic of one axis of a grid (its columns or its
// rows), free of any window: item sizes in pixels, the leading fixed items
// that never scroll, the first scrolling item shown, the lines drawn after
// each item, and the client extent. An item whose size is 0 or less is
// hidden: it takes no pixels and gets no line. Positions are viewport
// pixels from 0. A plain value type: one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tabulon::vcl {

// Moves the element at `from` to position `to` of a vector, the elements
// between shifting by one; both indexes must be in range.
template <class Items>
void MoveElement(Items& items, int from, int to) {
  const auto first = items.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else if (to < from) {
    std::rotate(first + to, first + from, first + from + 1);
  }
}

class TGridAxis {
 public:
  int Count() const { return static_cast<int>(sizes_.size()); }
  // Items added by a larger count take `default_size`; the fixed count and
  // the first scrolling item are kept within the new count.
  void SetCount(int count, int default_size);
  int Size(int index) const { return sizes_[static_cast<size_t>(index)]; }
  void SetSize(int index, int size) { sizes_[static_cast<size_t>(index)] = size; }
  void SetAllSizes(int size);
  // Moves the size of item `from` to position `to`, the items between
  // shifting by one.
  void MoveItem(int from, int to);

  int Fixed() const { return fixed_; }
  void SetFixed(int fixed);
  // The first scrolling item shown; at least Fixed().
  int First() const { return first_; }
  void SetFirst(int first);
  // Widths of the line after a fixed item and after a scrolling item.
  void SetLineWidths(int fixed_line, int line);
  int LineAfter(int index) const;
  int Extent() const { return extent_; }
  void SetExtent(int extent) { extent_ = extent; }

  bool Hidden(int index) const { return Size(index) <= 0; }
  // Pixels taken by the fixed items with their lines.
  int FixedExtent() const;
  // Start pixel of a shown item; -1 for an item scrolled out of view or
  // hidden.
  int Start(int index) const;
  // The item whose pixels (its line included) hold `pixel`; -1 for none.
  int ItemAt(int pixel) const;
  // The item whose end (the pixels of its line, widened by `tolerance` on
  // each side) holds `pixel`; -1 for none. Used to size items by mouse.
  int BoundaryAt(int pixel, int tolerance) const;
  // Scrolling items from First() that are wholly in view.
  int FullyShownCount() const;
  // The largest First() that still shows the last item wholly (or, when
  // even that one does not fit, the last item).
  int MaxFirst() const;
  // The First() nearest to the present one that shows scrolling item
  // `index` wholly (or at the start of the view when it is wider).
  int FirstToShow(int index) const;
  // The items in view (fixed ones first, hidden ones left out), in order.
  std::vector<int> ItemsInView() const;
  // The first item at or after `index` (going by `step`, +1 or -1) that is
  // not hidden and not fixed; -1 for none.
  int NextShown(int index, int step) const;

 private:
  // The items in view order: the fixed ones, then from First() on.
  int FirstInView() const;
  int NextInView(int index) const;

  std::vector<int> sizes_;
  int fixed_ = 0;
  int first_ = 0;
  int fixed_line_ = 0;
  int line_ = 0;
  int extent_ = 0;
};

}  // namespace tabulon::vcl
