// The per-report print settings list and its three places.
#include "reports/editor/print_settings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/rtl/exceptions.h"
#include "reports/editor/repo_edit_module.h"
#include "services/core/app_data_folder.h"
#include "services/gui/db_files_interface.h"

namespace tabulon::reports {
namespace {

// Shared by all three name builders below, so changing it leaves settings already saved under the
// old extension unfound.
constexpr char kSettingsExtension[] = ".ini";

// Takes the folder from the full file name, so a report name like "sales/daily" gets its "sales"
// subfolder too. mkpath creates missing parents and also succeeds when the folder already exists,
// so repeated saves pass through here unharmed.
void MakeFolderOf(const QString& file_name) {
  const QString folder = QFileInfo(file_name).absolutePath();
  if (!QDir().mkpath(folder)) {
    throw vcl::EFileError(QStringLiteral("Cannot create the folder \"%1\"").arg(folder));
  }
}

// Lets its exceptions escape; SaveReportSettings is where they are swallowed. With in_store set
// but no store found, it returns without writing, and does not fall back to the disk copy.
void SaveCopy(const vcl::TStringList& settings, const QString& report_name, const ReportSettingsOptions& options) {
  if (options.in_store) {
    const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
    if (store) store->DBSaveStrings(ReportSettingsStoreName(report_name), settings);
    return;
  }
  const QString copy = ReportSettingsCopyFileName(report_name);
  MakeFolderOf(copy);
  settings.SaveToFile(copy);
}

}  // namespace

QString GetReportSettingsFileName(const QString& report_name) {
  // The parts are joined without adding a separator, so GetAppDataFolder() has to end with one.
  return services::GetAppDataFolder() + QStringLiteral("RepoEdit/") + report_name +
         QString::fromLatin1(kSettingsExtension);
}

QString ReportSettingsStoreName(const QString& report_name) {
  return QString::fromLatin1(kRepoEditStoreFolder) + QStringLiteral("ini\\") + report_name +
         QString::fromLatin1(kSettingsExtension);
}

QString ReportSettingsCopyFileName(const QString& report_name) {
  return GetRepoEditFolder() + QStringLiteral("ini/") + report_name + QString::fromLatin1(kSettingsExtension);
}

vcl::TStringList LoadReportSettings(const QString& report_name, const ReportSettingsOptions& options) {
  vcl::TStringList settings;
  const QString primary = GetReportSettingsFileName(report_name);
  // The first source found supplies the whole list: nothing is merged, so even an empty primary
  // file hides the copies.
  if (QFileInfo::exists(primary)) {
    settings.LoadFromFile(primary);
    return settings;
  }
  if (options.in_store) {
    const ComPtr<services::IDBFilesInterface> store = services::FindDBFilesInterface();
    const QString name = ReportSettingsStoreName(report_name);
    // A missing store or entry leaves the list empty, which callers see as no remembered settings
    // rather than an error.
    if (store && store->DBFileExists(name)) store->DBLoadStrings(name, settings);
    return settings;
  }
  const QString copy = ReportSettingsCopyFileName(report_name);
  if (QFileInfo::exists(copy)) settings.LoadFromFile(copy);
  return settings;
}

void SaveReportSettings(const vcl::TStringList& settings, const QString& report_name,
                        const ReportSettingsOptions& options) {
  const QString primary = GetReportSettingsFileName(report_name);
  // Kept outside the try block so that a failure here reaches the caller, before any copy is
  // attempted.
  MakeFolderOf(primary);
  settings.SaveToFile(primary);
  try {
    SaveCopy(settings, report_name, options);
  } catch (...) {
    // The copy is a convenience for other machines: the primary file holds
    // the settings, so a failed copy is no reason to stop printing.
  }
}

}  // namespace tabulon::reports
