// Alignment of selected elements to the first one, spacing in selection
// order, and centring in the parent band or report.
#include "reports/designer/panel_alignment.h"

#include <algorithm>
#include <climits>

#include "platform/report/qr_band.h"
#include "platform/report/quick_rep.h"
#include "platform/vcl/control.h"

namespace tabulon::reports {
namespace {

using vcl::TCustomControl;

// Moves selected controls by writing only their Left or Top; their sizes stay as they are.
// AlignElements is the entry: it picks a helper from the alignment value and first checks that the
// selection is long enough. The helpers rely on that check, since they call front() and Spread
// divides by count - 1. Selection order matters throughout: it sets the reference element, the
// ends of a spread and the run to centre.
void AlignToReference(TPanelAlign align, const std::vector<TCustomControl*>& selection) {
  const TCustomControl* ref = selection.front();
  for (size_t i = 1; i < selection.size(); ++i) {
    TCustomControl* e = selection[i];
    switch (align) {
      case TPanelAlign::Left: e->SetLeft(ref->Left()); break;
      // Lines up right edges: with the reference at 10 and 50 wide, an element 20 wide gets Left
      // 10 + 50 - 20 = 40.
      case TPanelAlign::Right: e->SetLeft(ref->Left() + ref->Width() - e->Width()); break;
      case TPanelAlign::Top: e->SetTop(ref->Top()); break;
      case TPanelAlign::Bottom: e->SetTop(ref->Top() + ref->Height() - e->Height()); break;
      // Each half is cut to a whole number by itself: a reference at 10, 5 wide, and an element 3
      // wide give 10 + 2 - 1 = 11.
      case TPanelAlign::HorCenter: e->SetLeft(ref->Left() + ref->Width() / 2 - e->Width() / 2); break;
      case TPanelAlign::VertCenter: e->SetTop(ref->Top() + ref->Height() / 2 - e->Height() / 2); break;
      default: break;
    }
  }
}

void Spread(bool horizontal, const std::vector<TCustomControl*>& selection) {
  auto pos = [horizontal](const TCustomControl* e) { return horizontal ? e->Left() : e->Top(); };
  const int count = static_cast<int>(selection.size());
  const int start = pos(selection.front());
  // Measures between Left or Top values, not the gaps between elements. The division drops the
  // remainder: four elements from 0 to 100 get step 33 and land on 0, 33, 66 and 100. The step is
  // negative when the last element lies before the first.
  const int step = (pos(selection.back()) - start) / (count - 1);
  // The first and last elements stay put, so the remainder ends up in the last interval.
  for (int i = 1; i <= count - 2; ++i) {
    TCustomControl* e = selection[static_cast<size_t>(i)];
    if (horizontal) {
      e->SetLeft(start + i * step);
    } else {
      e->SetTop(start + i * step);
    }
  }
}

bool CentreInParent(bool horizontal, const std::vector<TCustomControl*>& selection) {
  QWidget* parent = selection.front()->Parent();
  const auto* parent_control = dynamic_cast<const TCustomControl*>(parent);
  if (parent_control == nullptr || (dynamic_cast<const report::TQRCustomBand*>(parent) == nullptr &&
                                    dynamic_cast<const report::TQuickRep*>(parent) == nullptr)) {
    return false;
  }
  // The run holds at least the first element, whose parent this is, so low and high always get
  // real values below.
  size_t run = 0;
  while (run < selection.size() && selection[run]->Parent() == parent) ++run;
  int low = INT_MAX;
  int high = INT_MIN;
  for (size_t i = 0; i < run; ++i) {
    const TCustomControl* e = selection[i];
    const int start = horizontal ? e->Left() : e->Top();
    const int size = horizontal ? e->Width() : e->Height();
    low = std::min(low, start);
    high = std::max(high, start + size);
  }
  // The bounding box [low, high) goes to the middle of the parent.
  const int parent_size = horizontal ? parent_control->Width() : parent_control->Height();
  // In a parent 200 wide, a box from 30 to 90 gives 100 - 30 - 30 = 40 and moves to 70..130.
  const int offset = parent_size / 2 - (high - low) / 2 - low;
  // One shared offset keeps the distances between the elements.
  for (size_t i = 0; i < run; ++i) {
    TCustomControl* e = selection[i];
    if (horizontal) {
      e->SetLeft(e->Left() + offset);
    } else {
      e->SetTop(e->Top() + offset);
    }
  }
  return true;
}

}  // namespace

bool AlignElements(TPanelAlign align, const std::vector<TCustomControl*>& selection) {
  switch (align) {
    case TPanelAlign::HorWindowCenter:
    case TPanelAlign::VertWindowCenter:
      if (selection.empty()) return false;
      return CentreInParent(align == TPanelAlign::HorWindowCenter, selection);
    case TPanelAlign::HorSpace:
    case TPanelAlign::VertSpace:
      // Two elements have nothing between them to move, and one would make Spread divide by zero.
      if (selection.size() < 3) return false;
      Spread(align == TPanelAlign::HorSpace, selection);
      return true;
    default:
      if (selection.size() < 2) return false;
      AlignToReference(align, selection);
      return true;
  }
}

}  // namespace tabulon::reports
