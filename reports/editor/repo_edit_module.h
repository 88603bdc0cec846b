// State every report editor shares: the "qr.ini" settings object, the
// reports base folder and the variant folder under it, the print and edit
// switches, the set-up step file operations run first, and the start-up
// registration of the classes report templates are read with.
// GUI thread only; the INI object lives for the life of the process.
#pragma once

#include <QString>

namespace tabulon::vcl {
class TMemIniFile;
}

namespace tabulon::reports {

// Relative folder of variant files in the file store (and the variant
// folder's name on disk, with "/" there).
inline constexpr const char* kRepoEditStoreFolder = "RepoEdit\\";

// "qr.ini" in the settings folder, opened on first use (and again should
// the settings folder move, as tests move it). The reference stays valid
// until the settings folder moves.
[[nodiscard]] vcl::TMemIniFile& QRIni();
// The reports base folder: empty until the set-up step, then the settings
// folder. Tests point it elsewhere.
[[nodiscard]] QString ReportsBaseFolder();
void SetReportsBaseFolder(const QString& folder);
// The variant folder: the base folder + "/RepoEdit/" (ends in "/").
[[nodiscard]] QString GetRepoEditFolder();
// Creates the settings folder, opens "qr.ini", sets the base folder when
// still empty, creates the variant folder.
void InitRepoEditSettings();

// DoReport refuses to run while the print switch is off; the edit switch
// enables the print dialog's editor button. Both on from start-up.
[[nodiscard]] bool PrintSwitch();
void SetPrintSwitch(bool on);
[[nodiscard]] bool EditSwitch();
void SetEditSwitch(bool on);

// Start-up: both switches on, and the form, report, element, editor and
// dataset classes registered for reading components by class name.
void RegisterRepoEditClasses();

}  // namespace tabulon::reports
