// The designer's small controls: the eight sizing handles of a selected
// element (TRectLabel) and the red marker of a disabled one (tEnabledLab).
// Ownership: a handle is owned by its element and parented to the report;
// a marker is owned by the editor and parented to its element. Both go
// with their parent widget too. GUI thread only.
#pragma once

#include "platform/vcl/control.h"
#include "reports/designer/repo_designer.h"

namespace tabulon::reports {

class TRepoEdit;

// A 5 x 5 handle at one edge or corner of a selected element.
class TRectLabel : public vcl::TCustomControl {
  Q_OBJECT

 public:
  // `element` owns the handle; `report` shows it. Hidden until shown.
  TRectLabel(vcl::TCustomControl* element, QWidget* report, TRectLabType id, TRepoEdit* editor);

  TRectLabType ID;
  TRepoEdit* editor;
  [[nodiscard]] vcl::TCustomControl* Element() const { return element_; }
  // Grey while several elements are selected, else black.
  void SetGrey(bool grey);
  [[nodiscard]] bool Grey() const { return grey_; }

 protected:
  void Paint(QPainter& painter) override;

 private:
  vcl::TCustomControl* element_;
  bool grey_ = false;
};

// The red 5 x 5 mark at (5, 5) inside a disabled band or element. It lets
// the mouse through to its element.
class tEnabledLab : public vcl::TCustomControl {
  Q_OBJECT

 public:
  tEnabledLab(vcl::TComponent* owner, QWidget* element);

 protected:
  void Paint(QPainter& painter) override;
};

// The marker inside `element`; null when it has none.
[[nodiscard]] tEnabledLab* EnabledMarkerOf(const QWidget* element);

}  // namespace tabulon::reports
