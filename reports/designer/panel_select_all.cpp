// Select all: from each element selected at the start (the report when
// nothing is), the bands and visible printable elements beside or under it
// join the selection; the report itself leaves it at the end.
#include <unordered_set>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "reports/designer/qr_edit_panel_form.h"
#include "reports/designer/repo_designer.h"

namespace tabulon::reports {
namespace {

bool IsContainer(const QWidget* widget) {
  return dynamic_cast<const report::TQRCustomBand*>(widget) != nullptr ||
         dynamic_cast<const report::TQuickRep*>(widget) != nullptr;
}

// Adds the bands and the printable elements not hidden among `parent`'s
// children, in child order.
void AddChildren(TSELECTEDList& list, const QWidget* parent) {
  // A copy: showing an element's handles adds children to the report.
  const QObjectList children = parent->children();
  for (QObject* child : children) {
    auto* control = dynamic_cast<vcl::TCustomControl*>(child);
    if (control == nullptr) continue;
    const bool band = dynamic_cast<report::TQRCustomBand*>(control) != nullptr;
    const bool printable = dynamic_cast<report::TQRPrintable*>(control) != nullptr && !control->isHidden();
    if (band || printable) list.Add(control);
  }
}

}  // namespace

void TQREditPanelForm::N19Click() {
  TRepoDesigner& designer = Designer();
  TSELECTEDList& list = designer.FSelectedList;
  report::TQuickRep* rep = designer.Report();
  // The handles and the controls follow once, at the end of the batch.
  {
    const TSelectionBatch batch(designer);
    AddAll(list, rep);
  }
  designer.SetFrameStyle(TFrameStyle::fsNone);
  designer.SetRectCoord();
}

void TQREditPanelForm::AddAll(TSELECTEDList& list, report::TQuickRep* rep) {
  if (list.Count() == 0 && rep != nullptr) list.Add(rep);
  const std::vector<vcl::TCustomControl*> start = list.List();
  // Each container's children are added once, however many of its
  // elements were selected.
  std::unordered_set<const QWidget*> done;
  for (auto it = start.rbegin(); it != start.rend(); ++it) {
    vcl::TCustomControl* element = *it;
    const QWidget* container = nullptr;
    if (IsContainer(element)) {
      container = element;
    } else if (dynamic_cast<report::TQRPrintable*>(element) != nullptr && IsContainer(element->Parent())) {
      container = element->Parent();
    }
    if (container != nullptr && done.insert(container).second) AddChildren(list, container);
  }
  if (rep != nullptr) list.Remove(rep);
}

}  // namespace tabulon::reports
