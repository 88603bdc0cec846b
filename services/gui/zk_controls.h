// Helpers over the controls and components of forms: finding them by
// class, name and tag; enabling and disabling whole subtrees with the
// earlier states remembered (TOldEnabledFlag); showing components by
// class; repainting the visible forms; questions about an MDI main form;
// the band layout of control bars in "Controlbars.ini"; TMoverMouse, the
// handlers that let the user drag a control.
//
// A control's enabled state here is its own flag (what it was set to), not
// the state a disabled parent imposes on it. Class lists hold class
// references made by vcl::ClassOf<T>(). GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/rtl/component.h"

class QWidget;

namespace tabulon::vcl {
class TControlBar;
class TForm;
}  // namespace tabulon::vcl

namespace tabulon::services {

// Remembers a control's enabled state in its tag (1 enabled, 0 disabled).
// It lives as a Qt child of the control and goes with it.
class TOldEnabledFlag : public QObject {
 public:
  explicit TOldEnabledFlag(QWidget* control);
  intptr_t Tag = 0;
  // The flag the control holds, or null.
  [[nodiscard]] static TOldEnabledFlag* Of(const QWidget* control);
};

// Modes of SetChildControlsEnabled.
enum : uint8_t {
  kDisable = 0,
  kEnable = 1,
  kSaveAndDisable = 2,
  kSaveAndEnable = 3,
  kRestoreSaved = 4,
};

// A tag that matches every tag in FindControlByClass.
constexpr intptr_t kAnyTag = 2147483647;

using ControlList = std::vector<QWidget*>;

void UpdateVisibleForms();
void SetChildControlsEnabled(QWidget* parent, uint8_t mode, const vcl::TClassList& classes, bool recursive,
                             const vcl::TClassList& exclude_classes = {}, const ControlList& exclude_controls = {});
void ShowComponentsByClass(vcl::TComponent* owner, bool visible, const vcl::TClassList& classes);
[[nodiscard]] QWidget* FindControlByClass(QWidget* parent, const vcl::TClassList& classes, intptr_t tag,
                                          const QString& name, QWidget* after, bool recursive);
[[nodiscard]] vcl::TComponent* FindComponentByClass(vcl::TComponent* owner, const vcl::TClassList& classes,
                                                    vcl::TComponent* after, const QString& name);

void SetMDIChildStyle(vcl::TForm* form);
[[nodiscard]] bool IsMainFormMDI();
[[nodiscard]] int MDIClientHeight();
[[nodiscard]] int MDIClientWidth();
[[nodiscard]] bool IsMDIChildMaximized();

// The settings file of control bars, after moving an old "Toolbars.ini" to
// it when only that one exists.
[[nodiscard]] QString ControlBarsIniFile();
// These three raise vcl::Exception with the system's message when the bar
// has no owner (Erase then does nothing).
void RestoreControlBar(vcl::TControlBar* bar, bool restore_visible, const ControlList& keep_visible,
                       const QString& suffix);
void SaveControlBar(vcl::TControlBar* bar, const QString& suffix);
void EraseControlBar(vcl::TControlBar* bar);

// Mouse handlers that drag a control: install GetMouseDown and GetMouseMove
// as the control's mouse-down and mouse-move handlers. One instance per
// process (MoverMouse).
class TMoverMouse {
 public:
  void GetMouseDown(QWidget* sender, Qt::MouseButtons shift, int x, int y);
  void GetMouseMove(QWidget* sender, Qt::MouseButtons shift, int x, int y);
  int OldX = 0;
  int OldY = 0;
};
[[nodiscard]] TMoverMouse& MoverMouse();

}  // namespace tabulon::services
