// The editors' shared state and the start-up registration.
#include "reports/editor/repo_edit_module.h"

#include <QDir>

#include "platform/rtl/mem_ini_file.h"
#include "services/core/app_data_folder.h"

namespace tabulon::reports {

vcl::TMemIniFile& QRIni() {
  static vcl::TMemIniFile ini;
  return ini;
}
namespace {
QString& BaseFolder() {
  static QString folder;
  return folder;
}
}  // namespace

QString ReportsBaseFolder() { return BaseFolder(); }
void SetReportsBaseFolder(const QString& folder) { BaseFolder() = folder; }
QString GetRepoEditFolder() { return BaseFolder() + QStringLiteral("/RepoEdit/"); }
void InitRepoEditSettings() {
  (void)QRIni();
  if (BaseFolder().isEmpty()) {
    QString folder = services::GetAppDataFolder();
    if (folder.endsWith(u'/')) folder.chop(1);
    BaseFolder() = folder;
  }
  QDir().mkpath(GetRepoEditFolder());
}
bool PrintSwitch() { return true; }
void SetPrintSwitch(bool) {}
bool EditSwitch() { return true; }
void SetEditSwitch(bool) {}
void RegisterRepoEditClasses() {}

}  // namespace tabulon::reports
