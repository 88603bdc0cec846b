// The variant file of a report: the editor's report written as INI text
// (report section, then one section per band and element) and packed with
// zlib, and that text applied back onto a report, creating the bands and
// elements it lacks. The INI-level functions are what SaveReport and
// RestoreReport run, without the file. GUI thread only.
#pragma once

#include <QStringList>

#include <functional>

namespace tabulon::vcl {
class TMemIniFile;
}

namespace tabulon::reports {

class TRepoEdit;

// Progress in percent while sections are written or applied.
using VariantProgress = std::function<void(int percent)>;

// Writes the editor's report into `ini` (empty on entry).
void WriteVariantIni(TRepoEdit& editor, vcl::TMemIniFile& ini, const VariantProgress& progress = {});
// Applies `ini` to the editor's report.
void ApplyVariantIni(TRepoEdit& editor, const vcl::TMemIniFile& ini, const VariantProgress& progress = {});

// The lines of a memo's LINES file, read as the variant reader reads them
// (text in the system ANSI code page). Throws vcl::EFileError when the file
// cannot be read or is larger than 64 MiB.
[[nodiscard]] QStringList ReadLinesFile(const QString& file_name);

}  // namespace tabulon::reports
