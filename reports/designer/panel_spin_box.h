// TPanelSpinBox: the tool window's position and size box: a spin box
// without bounds whose step may be -1, so the up arrow lowers the value
// (the top and height boxes grow downwards on the page). A plain Qt
// widget owned by its parent. GUI thread only.
#pragma once

#include <QSpinBox>

namespace tabulon::reports {

class TPanelSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit TPanelSpinBox(QWidget* parent = nullptr);

  // The change one step of the arrows (or keys) makes: 1 or -1.
  [[nodiscard]] int Step() const { return step_; }
  void SetStep(int step) { step_ = step < 0 ? -1 : 1; }

  void stepBy(int steps) override;

 protected:
  [[nodiscard]] StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  int step_ = 1;
};

}  // namespace tabulon::reports
