// The kinds of report variants the print manager runs, their extensions
// and tree images, the variant part of a file name, and the checks on
// names that become file names. Plain functions; any thread.
#pragma once

#include <QString>

#include <cstdint>

namespace tabulon::reports {

enum class TReportTypes : uint8_t { rtNone = 0, rtQR = 1, rtFR = 2, rtXLS = 3, rtQRTMPL = 4 };

// ".qrsa", ".FR3", ".XLS" (letter case ignored) to their kinds; anything
// else, ".dfm" included, is rtNone.
[[nodiscard]] TReportTypes ReportTypeByExt(const QString& ext);
// The kind's extension: "", ".qrsa", ".FR3", ".XLS", ".dfm".
[[nodiscard]] QString ReportExtByType(TReportTypes type);
// The variant tree's image of a kind: -1, 0, 6, 7, -1.
[[nodiscard]] int ReportImageIndexByType(TReportTypes type);
// Images 0, 6 and 7 back to their kinds; any other image is rtNone.
[[nodiscard]] TReportTypes ReportTypeByImageIndex(int image);

// The text strictly between the first "[" and the first "]"; empty when
// either is missing or nothing lies between them.
[[nodiscard]] QString ExtractVariantName(const QString& name);

// A group, advanced or variant name that would lead out of the reports
// folder: an absolute name (a leading "/" or "\", a drive letter and ":")
// or one with a ".." part between separators.
[[nodiscard]] bool LeadsOutOfReportsFolder(const QString& name);
// The refusal of such names.
inline constexpr const char* kUnsafeNameMessage = "Недопустимые символы в имени файла";

// The disk file `file_name` names with its extension's letter case
// ignored: the name itself when it exists, else the first file of its
// folder whose name differs from it only in the extension's case; empty
// when there is none.
[[nodiscard]] QString FindReportFile(const QString& file_name);

}  // namespace tabulon::reports
