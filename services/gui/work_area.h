// The work area (screen less panels and task bars) of the monitor the
// program's windows stand on. GUI thread.
#pragma once

#include <QRect>

namespace tabulon::services {

// The work area of the monitor nearest to the main form; without a main
// form the active window's monitor, else the primary screen's work area,
// else (no work area known) the whole primary screen; an empty rectangle
// when there is no screen at all.
QRect GetMainFormWorkArea();

}  // namespace tabulon::services
