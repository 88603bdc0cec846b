// The editors' shared state ("qr.ini", the reports base folder, the print
// and edit switches) and the start-up registration of the classes report
// templates are read with.
#include "reports/editor/repo_edit_module.h"

#include <QDir>

#include <memory>

#include "platform/bde/query.h"
#include "platform/bde/table.h"
#include "platform/db/client_data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/class_registry.h"
#include "platform/rtl/mem_ini_file.h"
#include "platform/vcl/form.h"
#include "reports/barcode/re_barcode.h"
#include "reports/editor/repo_edit.h"
#include "services/core/app_data_folder.h"

namespace tabulon::reports {

namespace {

struct ModuleState {
  QString base_folder;
  bool print_switch = true;
  bool edit_switch = true;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

// The settings folder without its final "/".
QString SettingsFolder() {
  QString folder = services::GetAppDataFolder();
  if (folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

}  // namespace

vcl::TMemIniFile& QRIni() {
  // Opened on first use and kept; the settings folder is fixed for a
  // process's life, except where tests move it between cases: a moved
  // folder opens the file found there.
  static std::unique_ptr<vcl::TMemIniFile> ini;
  const QString file_name = services::GetAppDataFolder() + QStringLiteral("qr.ini");
  if (ini == nullptr || ini->FileName() != file_name) ini = std::make_unique<vcl::TMemIniFile>(file_name);
  return *ini;
}

QString ReportsBaseFolder() { return State().base_folder; }

void SetReportsBaseFolder(const QString& folder) {
  QString base = folder;
  while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
  State().base_folder = base;
}

QString GetRepoEditFolder() {
  if (State().base_folder.isEmpty()) State().base_folder = SettingsFolder();
  return State().base_folder + QStringLiteral("/RepoEdit/");
}

void InitRepoEditSettings() {
  // The settings folder is made here, so that "qr.ini" can be written.
  QDir().mkpath(services::GetAppDataFolder());
  (void)QRIni();
  // GetRepoEditFolder sets the base folder on first use.
  QDir().mkpath(GetRepoEditFolder());
}

bool PrintSwitch() { return State().print_switch; }
void SetPrintSwitch(bool on) { State().print_switch = on; }
bool EditSwitch() { return State().edit_switch; }
void SetEditSwitch(bool on) { State().edit_switch = on; }

void RegisterRepoEditClasses() {
  SetPrintSwitch(true);
  SetEditSwitch(true);
  // Registering a name again only replaces its factory, so the classes the
  // engine registers itself may be listed here too.
  vcl::RegisterClass<vcl::TForm>(QStringLiteral("TForm"));
  vcl::RegisterClass<report::TQuickRep>(QStringLiteral("TQuickRep"));
  vcl::RegisterClass<report::TQRLabel>(QStringLiteral("TQRLabel"));
  vcl::RegisterClass<report::TQRBand>(QStringLiteral("TQRBand"));
  vcl::RegisterClass<report::TQRSysData>(QStringLiteral("TQRSysData"));
  vcl::RegisterClass<report::TQRGroup>(QStringLiteral("TQRGroup"));
  vcl::RegisterClass<report::TQRDBText>(QStringLiteral("TQRDBText"));
  vcl::RegisterClass<report::TQRExpr>(QStringLiteral("TQRExpr"));
  vcl::RegisterClass<report::TQRMemo>(QStringLiteral("TQRMemo"));
  vcl::RegisterClass<report::TQRImage>(QStringLiteral("TQRImage"));
  vcl::RegisterClass<report::TQRDBImage>(QStringLiteral("TQRDBImage"));
  vcl::RegisterClass<report::TQRShape>(QStringLiteral("TQRShape"));
  vcl::RegisterClass<report::TQRShapeAH>(QStringLiteral("TQRShapeAH"));
  vcl::RegisterClass<report::TQRRichText>(QStringLiteral("TQRRichText"));
  vcl::RegisterClass<TREBarcode>(QStringLiteral("TREBarcode"));
  vcl::RegisterClass<TRepoEdit>(QStringLiteral("TRepoEdit"));
  vcl::RegisterClass<db::TTable>(QStringLiteral("TTable"));
  vcl::RegisterClass<db::TQuery>(QStringLiteral("TQuery"));
  vcl::RegisterClass<db::TClientDataSet>(QStringLiteral("TClientDataSet"));
}

}  // namespace tabulon::reports
