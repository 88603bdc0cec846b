// Prepared report files for scripts: SaveFRXReport writes the prepared
// pages of a second-engine report to a ".fp3" file, ShowPreviewForm shows
// a prepared file (".fp3"/".frp" in the second engine's preview, ".qrp" in
// the program's report preview) and returns when its window has closed.
// Dialogs go through the file-dialog seam (platform/vcl/file_dialog.h).
// GUI thread only; both run message loops while a window is up.
#pragma once

#include <QString>

namespace tabulon::frx {
class TfrxReport;
}

namespace tabulon::scripting {

// The prepared-reports filter of the save dialog: the engine's text
// "clFP3files" + " (*.fp3)|*.fp3".
[[nodiscard]] QString PreparedReportSaveFilter();
// The open dialog's filter of ShowPreviewForm.
inline constexpr const char* kPreparedReportOpenFilter =
    "Report files (*.fp3,*.frp,*.qrp)|*.fp3;*.frp;*.qrp|Fast Report files(*.fp3,*.frp)|*.fp3;*.frp|"
    "Quick Report files(*.qrp)|*.qrp|All files(*.*)|*.*";
inline constexpr const char* kUnknownReportType = "Неизвестный тип отчета";

// Writes `Report`'s prepared pages to `FileName`, or, when that is empty,
// to the name a save dialog gives (its extension replaced by ".fp3").
// Returns the written file's name; empty when the report has no prepared
// pages (nothing is written) or the dialog was cancelled. Write errors
// raise vcl::Exception.
[[nodiscard]] QString SaveFRXReport(frx::TfrxReport& Report, const QString& FileName = QString());

// Shows the prepared report `FileName` (an open dialog asks when it is
// empty; cancelled: nothing happens) and waits until its preview window
// has closed. A relative name is read from the database file store when
// one is present. An extension other than ".fp3", ".frp", ".qrp" (any
// letter case) raises vcl::Exception kUnknownReportType; errors of loading
// second-engine pages pass to the caller; a missing ".qrp" file is
// reported by the preview (an alert) and the call returns.
void ShowPreviewForm(const QString& FileName);

}  // namespace tabulon::scripting
