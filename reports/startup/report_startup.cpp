// The report subsystem's start-up steps.
#include "reports/startup/report_startup.h"

#include "platform/report/qr_registry.h"
#include "platform/rtl/class_registry.h"
#include "reports/barcode/re_barcode.h"
#include "reports/designer/repo_designer.h"
#include "reports/editor/repo_edit_module.h"
#include "reports/fr3/fr3_manager.h"
#include "reports/functions/report_functions.h"
#include "reports/preview/preview_interface.h"

namespace tabulon::reports {

// Runs the report subsystem's registrations and installs one after another, the engine's classes
// first and the FR3 front end last. No step's result is looked at here, so an exception is what
// would cut the sequence short.
void StartReports() {
  report::RegisterReportClasses();
  vcl::RegisterClass<TREBarcode>(QStringLiteral("TREBarcode"));
  RegisterReportFunctions();
  RegisterPreviewInterface();
  RegisterRepoEditClasses();
  TRepoDesigner::Install();
  InstallFR3FrontEnd();
}

}  // namespace tabulon::reports
