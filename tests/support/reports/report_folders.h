// Temporary folders for tests of the report layers: one settings root kept
// for the whole test program (some settings files are opened once per
// process), and a reports base folder of the test's own.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "reports/editor/repo_edit_module.h"
#include "services/core/app_data_folder.h"

namespace tabulon::testing {

// Points XDG_CONFIG_HOME at a folder kept until the program ends, makes the
// program's settings folder, and sets the reports base folder to
// `base_folder` with the report editor's folder made below it.
inline void UseTemporaryReportFolders(const QString& base_folder) {
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QDir().mkpath(services::GetAppDataFolder());
  reports::SetReportsBaseFolder(base_folder);
  QDir().mkpath(reports::GetRepoEditFolder());
}

}  // namespace tabulon::testing
