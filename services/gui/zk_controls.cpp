// Finding controls and components, enabling subtrees with remembered
// states, showing by class, repainting the visible forms and the MDI
// questions about the main form.
#include "services/gui/zk_controls.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "services/gui/work_area.h"

namespace tabulon::services {
namespace {

// The child controls of `parent` in child order (windows parented to it
// are no controls of it).
std::vector<QWidget*> ChildControls(const QWidget* parent) {
  std::vector<QWidget*> controls;
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && !widget->isWindow()) controls.push_back(widget);
  }
  return controls;
}

bool Excluded(QWidget* control, const vcl::TClassList& exclude_classes, const ControlList& exclude_controls) {
  if (vcl::InheritsFromAny(control, exclude_classes)) return true;
  return std::find(exclude_controls.begin(), exclude_controls.end(), control) != exclude_controls.end();
}

// The control's own enabled flag, not the one its parent imposes.
bool OwnEnabled(const QWidget* control) { return !control->testAttribute(Qt::WA_ForceDisabled); }

void SetOwnEnabled(QWidget* control, bool enabled) {
  if (OwnEnabled(control) == enabled) return;
  control->setEnabled(enabled);
}

bool NameMatches(const QObject* object, const QString& name) {
  return name.isEmpty() || vcl::ComponentName(object).compare(name, Qt::CaseInsensitive) == 0;
}

// Depth-first search for the match after `after` (or the first match).
struct ControlSearch {
  const vcl::TClassList& classes;
  intptr_t tag;
  const QString& name;
  QWidget* after;
  bool recursive;
  bool after_seen;

  QWidget* In(const QWidget* parent) {
    for (QWidget* control : ChildControls(parent)) {
      // "After" is a place in the walk: the search resumes behind it
      // whether or not it matches itself.
      if (control == after) {
        after_seen = true;
      } else if (after_seen && vcl::InheritsFromAny(control, classes) && NameMatches(control, name) &&
                 (tag == kAnyTag || vcl::ComponentTag(control) == tag)) {
        return control;
      }
      if (recursive) {
        if (QWidget* found = In(control)) return found;
      }
    }
    return nullptr;
  }
};

// The MDI frame's area, when the main form is a visible MDI frame.
QMdiArea* VisibleMDIArea() {
  vcl::TForm* main = vcl::MainTForm();
  if (main == nullptr || main->FormStyle() != vcl::TFormStyle::fsMDIForm || !main->isVisible()) return nullptr;
  return main->MDIClient();
}

}  // namespace

TOldEnabledFlag::TOldEnabledFlag(QWidget* control) : QObject(control) {}

TOldEnabledFlag* TOldEnabledFlag::Of(const QWidget* control) {
  // The class has no meta-object of its own, so Qt's typed child search
  // would take any child object for one: look at the C++ type instead.
  for (QObject* child : control->children()) {
    if (auto* flag = dynamic_cast<TOldEnabledFlag*>(child)) return flag;
  }
  return nullptr;
}

void UpdateVisibleForms() {
  for (int i = 0; i < vcl::FormCount(); ++i) {
    vcl::TForm* form = vcl::Forms(i);
    if (form->isVisible() && form->FormStyle() != vcl::TFormStyle::fsMDIChild) form->repaint();
  }
}

void SetChildControlsEnabled(QWidget* parent, uint8_t mode, const vcl::TClassList& classes, bool recursive,
                             const vcl::TClassList& exclude_classes, const ControlList& exclude_controls) {
  if (parent == nullptr) return;
  for (QWidget* control : ChildControls(parent)) {
    if (!vcl::InheritsFromAny(control, classes) || Excluded(control, exclude_classes, exclude_controls)) continue;
    switch (mode) {
      case kDisable: SetOwnEnabled(control, false); break;
      case kEnable: SetOwnEnabled(control, true); break;
      case kSaveAndDisable:
      case kSaveAndEnable: {
        TOldEnabledFlag* flag = TOldEnabledFlag::Of(control);
        if (flag == nullptr) flag = new TOldEnabledFlag(control);
        flag->Tag = OwnEnabled(control) ? 1 : 0;
        SetOwnEnabled(control, mode == kSaveAndEnable);
        break;
      }
      case kRestoreSaved:
        if (const TOldEnabledFlag* flag = TOldEnabledFlag::Of(control)) SetOwnEnabled(control, flag->Tag == 1);
        break;
      default: break;
    }
    if (recursive) SetChildControlsEnabled(control, mode, classes, recursive, exclude_classes, exclude_controls);
  }
}

void ShowComponentsByClass(vcl::TComponent* owner, bool visible, const vcl::TClassList& classes) {
  if (owner == nullptr) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    vcl::TComponent* component = owner->Components(i);
    if (!vcl::InheritsFromAny(component, classes)) continue;
    if (auto* control = qobject_cast<QWidget*>(component->AsObject())) control->setVisible(visible);
  }
}

QWidget* FindControlByClass(QWidget* parent, const vcl::TClassList& classes, intptr_t tag, const QString& name,
                            QWidget* after, bool recursive) {
  if (parent == nullptr) return nullptr;
  ControlSearch search{classes, tag, name, after, recursive, after == nullptr};
  return search.In(parent);
}

vcl::TComponent* FindComponentByClass(vcl::TComponent* owner, const vcl::TClassList& classes, vcl::TComponent* after,
                                      const QString& name) {
  if (owner == nullptr) return nullptr;
  bool after_seen = after == nullptr;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    vcl::TComponent* component = owner->Components(i);
    if (component == after) {
      after_seen = true;
      continue;
    }
    if (!after_seen || !vcl::InheritsFromAny(component, classes)) continue;
    if (name.isEmpty() || component->Name().compare(name, Qt::CaseInsensitive) == 0) return component;
  }
  return nullptr;
}

void SetMDIChildStyle(vcl::TForm* form) {
  if (form == nullptr || vcl::MainTForm() == nullptr) return;
  if (IsMainFormMDI()) {
    form->SetFormStyle(vcl::TFormStyle::fsMDIChild);
  } else if (form->FormStyle() == vcl::TFormStyle::fsMDIChild) {
    form->SetFormStyle(vcl::TFormStyle::fsNormal);
  }
}

bool IsMainFormMDI() {
  const vcl::TForm* main = vcl::MainTForm();
  return main != nullptr && main->FormStyle() == vcl::TFormStyle::fsMDIForm;
}

// The area's own size is the frame's client less the controls aligned at
// its edges, which is what the framework computes.
int MDIClientHeight() {
  if (const QMdiArea* area = VisibleMDIArea()) return area->viewport()->height();
  return GetMainFormWorkArea().height();
}

int MDIClientWidth() {
  if (const QMdiArea* area = VisibleMDIArea()) return area->viewport()->width();
  return GetMainFormWorkArea().width();
}

bool IsMDIChildMaximized() {
  const vcl::TForm* main = vcl::MainTForm();
  if (main == nullptr || main->FormStyle() != vcl::TFormStyle::fsMDIForm) return false;
  for (const vcl::TForm* child : main->MDIChildren()) {
    if (child->WindowState() == vcl::TWindowState::wsMinimized) continue;
    return child->WindowState() == vcl::TWindowState::wsMaximized;
  }
  return false;
}

}  // namespace tabulon::services
