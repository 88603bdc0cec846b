// Placing new elements, deleting those added in the designer, switching
// elements on and off, and the popup menu's state.
#include <exception>

#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/menus.h"
#include "reports/designer/designer_handles.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit.h"
#include "services/gui/show_hint.h"

namespace tabulon::reports {
namespace {

// Makes new report elements, deletes them again and switches selected ones on and off. A new band
// goes straight onto the report, while another control waits in the editor's FAppendObj. The name
// prefix given at creation later decides what may be deleted. The popup handler stores the first
// element's state in active_checked_, which the toggle then inverts.
constexpr int kNewMemoSize = 100;
const QString kNewPrefix = QStringLiteral("New_");

bool AddedInDesigner(const vcl::TCustomControl* control) { return control->Name().startsWith(kNewPrefix); }

// "New_" + class + the smallest number from 1 no component of `owner`
// is named with.
QString FreeNewName(const vcl::TComponent& owner, const QString& class_name) {
  // The lowest gap is reused: with 1 and 3 taken, the result ends in 2.
  for (int n = 1;; ++n) {
    QString name = kNewPrefix + class_name + QString::number(n);
    if (owner.FindComponent(name) == nullptr) return name;
  }
}

}  // namespace

void TRepoDesigner::CreateNewAPPENDOBJ(const QString& class_name) {
  report::TQuickRep* report = Report();
  if (report == nullptr) return;
  vcl::TComponent* owner = editor_->GetElementsOwner();
  // A pending element is freed before the new one is named, so its number is available again and
  // at most one is pending.
  if (editor_->FAppendObj != nullptr) {
    delete editor_->FAppendObj;
    editor_->FAppendObj = nullptr;
  }
  vcl::TComponent* made = vcl::CreateComponentOfClass(class_name, owner);
  auto* control = dynamic_cast<vcl::TCustomControl*>(made);
  if (control == nullptr) {
    delete made;
    return;
  }
  control->SetName(FreeNewName(*owner, control->ClassName()));
  // A band goes onto the report at once and is placed: it does not wait
  // for a click (which would free it when it hit an element).
  if (auto* band = dynamic_cast<report::TQRCustomBand*>(control)) {
    band->SetParentReport(report);
    band->SetParent(report);
    // A group keeps its own band type; other bands start as summary bands.
    if (dynamic_cast<report::TQRGroup*>(band) == nullptr) band->SetBandType(report::TQRBandType::rbSummary);
    SetEvents(nullptr);
    SetScreenCursor(std::nullopt);
    return;
  }
  editor_->FAppendObj = control;
  SetScreenCursor(Qt::CrossCursor);
  if (auto* memo = dynamic_cast<report::TQRMemo*>(control)) {
    memo->SetAutoSize(false);
    memo->SetBounds(memo->Left(), memo->Top(), kNewMemoSize, kNewMemoSize);
  }
}

void TRepoDesigner::OnDeleteItemClick() {
  for (int i = FSelectedList.Count() - 1; i >= 0; --i) {
    // Deleting an element also destroys its child widgets, which may be selected too, so the list
    // can shrink by more than one per step. If five shrink to one at i = 4, indexes 3 to 1 are
    // skipped.
    if (i >= FSelectedList.Count()) continue;
    vcl::TCustomControl* element = FSelectedList.Items(i);
    if (!AddedInDesigner(element)) continue;
    // Read before the delete, because the error hint needs it afterwards.
    const QString class_name = element->ClassName();
    try {
      FSelectedList.Remove(element);
      delete element;
    } catch (const std::exception& error) {
      static_cast<void>(services::ShowErrorHint(
          QStringLiteral("Не могу удалить объект!\r\rСообщение: ") + QString::fromUtf8(error.what()),
          QStringLiteral("Ошибка в ") + class_name, -1));
    }
  }
  RefreshPanel();
}

void TRepoDesigner::PopupMenuPopup() {
  active_checked_ = FSelectedList.Count() > 0 && FSelectedList.Items(0)->Enabled();
  if (active_item_ != nullptr) active_item_->setChecked(active_checked_);
  bool deletable = FSelectedList.Count() > 0;
  // One element without the prefix disables deletion for the whole selection.
  for (const vcl::TCustomControl* element : FSelectedList.List()) deletable = deletable && AddedInDesigner(element);
  if (delete_item_ != nullptr) delete_item_->setEnabled(deletable);
}

void TRepoDesigner::ToggleEnabledClick() {
  // A mixed selection becomes uniform: if the first element was enabled at popup, all are
  // disabled.
  const bool enabled = !active_checked_;
  for (vcl::TCustomControl* element : FSelectedList.List()) {
    element->SetEnabled(enabled);
    UpdateEnabledMarker(element);
  }
  active_checked_ = enabled;
  if (active_item_ != nullptr) active_item_->setChecked(enabled);
  RefreshPanel();
}

void TRepoDesigner::UpdateEnabledMarker(vcl::TCustomControl* control) {
  if (tEnabledLab* marker = EnabledMarkerOf(control)) {
    marker->setVisible(!control->Enabled());
    if (!control->Enabled()) marker->raise();
  }
}

}  // namespace tabulon::reports
