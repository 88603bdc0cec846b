// The per-program settings folder: the user's application-data folder
// ($XDG_CONFIG_HOME, else ~/.config), then "Zelkon", then the full path of
// the running executable made into one file name. Nothing is created here:
// each writer creates what it needs. Reads the environment; thread-safe.
#pragma once

#include <QString>

namespace tabulon::services {

// The settings folder, ending in "/".
QString GetAppDataFolder();

// The settings folder for an executable path (what GetAppDataFolder uses
// with the running executable's path).
QString AppDataFolderFor(const QString& executable_path);

// The user's application-data folder, ending in "/".
QString UserAppDataFolder();

// The running executable's full path and its folder (ending in "/").
QString ExecutablePath();
QString ExecutableFolder();

}  // namespace tabulon::services
