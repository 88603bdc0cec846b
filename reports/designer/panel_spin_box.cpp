// The unbounded spin box with a reversible step.
#include "reports/designer/panel_spin_box.h"

#include <climits>

namespace tabulon::reports {

TPanelSpinBox::TPanelSpinBox(QWidget* parent) : QSpinBox(parent) { setRange(INT_MIN, INT_MAX); }

void TPanelSpinBox::stepBy(int steps) { QSpinBox::stepBy(steps * step_); }

}  // namespace tabulon::reports
