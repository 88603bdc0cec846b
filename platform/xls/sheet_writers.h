// The file writers of TXlsFile: each writes the whole sheet (through
// ForEachRow, the formats, widths and frozen pane) to a new file beside
// `file_name` and renames it over the target. Limits are the caller's
// check. Raise vcl::EFileError or vcl::Exception with the reason.
#pragma once

#include <QString>

namespace tabulon::xls {

class TXlsFile;

void WriteXlsxFile(const TXlsFile& book, const QString& file_name);
void WriteBiff8File(const TXlsFile& book, const QString& file_name);

// The most characters a cell's text holds in either kind; longer texts
// are cut there.
inline constexpr int kMaxCellChars = 32767;

}  // namespace tabulon::xls
