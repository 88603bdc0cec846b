// The settings folder under the user's application-data folder.
#include "services/core/app_data_folder.h"

#include "services/core/file_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tabulon::services {

QString UserAppDataFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return NormalizeFolder(base);
}

QString ExecutablePath() {
  // Qt knows the path only once the application object exists; before that the Linux link to the
  // running executable gives it.
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString ExecutableFolder() { return NormalizeFolder(QFileInfo(ExecutablePath()).absolutePath()); }

// The name comes from the whole path, not just the file name, so a program moved to another folder
// normally gets a new settings folder.
QString AppDataFolderFor(const QString& executable_path) {
  return UserAppDataFolder() + QStringLiteral("Zelkon/") + SanitizeFileName(executable_path) + u'/';
}

QString GetAppDataFolder() { return AppDataFolderFor(ExecutablePath()); }

}  // namespace tabulon::services
