// The viewer's executable: everything happens in ProgramMain; the report
// subsystem registers its classes and functions at start-up, then the
// scripting layer its script modules; the scripting layer ends with it.
#include "reports/startup/report_startup.h"
#include "scripting/startup/scripting_startup.h"
#include "viewer/app/program_main.h"

int main(int argc, char** argv) {
  const int status = tabulon::viewer::ProgramMain(argc, argv, {.start_layers = [] {
                                                    tabulon::reports::StartReports();
                                                    tabulon::scripting::StartScripting();
                                                  }});
  tabulon::scripting::StopScripting();
  return status;
}
