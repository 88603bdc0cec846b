// The tool window's alignment buttons as functions over elements: align to
// the first selected element's edges or centre, spread evenly in selection
// order, or centre a run of elements in their parent. Bounds are the
// elements' own (in their parent's coordinates). The elements are only
// used while a call runs. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace tabulon::vcl {
class TCustomControl;
}

namespace tabulon::reports {

enum class TPanelAlign : uint8_t {
  Left,             // BtnAlLeft
  Right,            // BtnAlRight
  Top,              // BtnAlTop
  Bottom,           // BtnAlBottom
  HorSpace,         // BtnAlHorSpace
  VertSpace,        // BtnAlVertSpace
  HorCenter,        // BtnAlHorCenter
  VertCenter,       // BtnAlVertCenter
  HorWindowCenter,  // BtnAlHORWIndCENTER
  VertWindowCenter  // btnAlVertWindCenter
};

// Moves the elements of `selection` (selection order; the first is the
// reference) as `align` says. Edge and centre alignments need two
// elements, spacing three; the window-centre ones work on the run of
// elements from the first on that share its parent, a band or the report,
// and move the run's bounding box to the middle of that parent. Returns
// true when it applied (not whether anything moved).
bool AlignElements(TPanelAlign align, const std::vector<vcl::TCustomControl*>& selection);

}  // namespace tabulon::reports
