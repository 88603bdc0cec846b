// The viewer's executable: everything happens in ProgramMain; the report
// subsystem registers its classes and functions at start-up.
#include "reports/startup/report_startup.h"
#include "viewer/app/program_main.h"

int main(int argc, char** argv) {
  return tabulon::viewer::ProgramMain(argc, argv, {.start_layers = [] { tabulon::reports::StartReports(); }});
}
