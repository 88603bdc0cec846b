// The report subsystem's start-up: registers the report engine's classes
// for reading by class name and the program's report functions. Called
// once by the program after the shared services start. GUI thread only.
#pragma once

namespace tabulon::reports {

void StartReports();

}  // namespace tabulon::reports
