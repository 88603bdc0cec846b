// The print settings a report editor remembers per report: a list of
// name=value lines (copies, last variant, one-sheet switch, printer) kept
// in the settings folder, with a copy in the file store or beside the
// variant files. Plain functions on the GUI thread (the store is a GUI
// service); the lists returned are the caller's.
#pragma once

#include <QString>

#include "platform/rtl/string_list.h"

namespace tabulon::reports {

// Keys of the settings list.
inline constexpr const char* kSettingsCopies = "Copyes";
inline constexpr const char* kSettingsLastVariant = "LastVARName";
inline constexpr const char* kSettingsInOnePaper = "InOnePaper";
inline constexpr const char* kSettingsPrinterName = "printername";

// The primary file: the settings folder + "RepoEdit/" + report + ".ini".
[[nodiscard]] QString GetReportSettingsFileName(const QString& report_name);
// The copy in the file store: "RepoEdit\ini\" + report + ".ini".
[[nodiscard]] QString ReportSettingsStoreName(const QString& report_name);
// The copy on disk: the variant folder + "ini/" + report + ".ini".
[[nodiscard]] QString ReportSettingsCopyFileName(const QString& report_name);

struct ReportSettingsOptions {
  bool in_store = false;  // the report's variants live in the file store
};

// The list from the first of: the primary file when it exists; with
// `in_store`, the store's copy when the store has it, else nothing; the
// disk copy when it exists; nothing (an empty list). Raises EFileError
// when an existing file cannot be read.
[[nodiscard]] vcl::TStringList LoadReportSettings(const QString& report_name, const ReportSettingsOptions& options);

// Writes the primary file (its folder created first; failures raise
// EFileError), then the copy (store or disk) ignoring any failure.
void SaveReportSettings(const vcl::TStringList& settings, const QString& report_name,
                        const ReportSettingsOptions& options);

}  // namespace tabulon::reports
