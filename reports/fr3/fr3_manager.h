// TFR3Manager: the print manager's front end of the second report engine.
// It runs one ".FR3" report of a report variant: loads it from the reports
// folder or the database file store, binds the caller's datasets and
// variables, and designs, previews, prints or exports it.
// Ownership: owned by its owner (the print manager, for one action); it owns
// its data module. GUI thread only.
#pragma once

#include "reports/manager/fr3_front_end.h"

namespace tabulon::reports {

// Makes TFR3Manager the print manager's second-engine front end.
void InstallFR3FrontEnd();

}  // namespace tabulon::reports
