// The editors' shared state and the start-up registration.
#include "reports/editor/repo_edit_module.h"

#include "platform/rtl/mem_ini_file.h"

namespace tabulon::reports {

vcl::TMemIniFile& QRIni() {
  static vcl::TMemIniFile ini;
  return ini;
}
QString ReportsBaseFolder() { return QString(); }
void SetReportsBaseFolder(const QString&) {}
QString GetRepoEditFolder() { return QString(); }
void InitRepoEditSettings() {}
bool PrintSwitch() { return true; }
void SetPrintSwitch(bool) {}
bool EditSwitch() { return true; }
void SetEditSwitch(bool) {}
void RegisterRepoEditClasses() {}

}  // namespace tabulon::reports
