// The file writers of TXlsFile: each writes the whole sheet (through
// ForEachRow, the formats, widths and frozen pane) to a new file beside
// `file_name` and renames it over the target. Limits are the caller's
// check. Raise vcl::EFileError or vcl::Exception with the reason.
#pragma once

#include <QString>
#include <QStringView>

namespace tabulon::xls {

class TXlsFile;

void WriteXlsxFile(const TXlsFile& book, const QString& file_name);
void WriteBiff8File(const TXlsFile& book, const QString& file_name);

// The most characters a cell's text holds in either kind; longer texts
// are cut there.
inline constexpr int kMaxCellChars = 32767;

// A cell's text cut to kMaxCellChars, never inside a surrogate pair.
inline QStringView CutCellText(const QString& text) {
  qsizetype length = text.size() < kMaxCellChars ? text.size() : kMaxCellChars;
  if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  return QStringView(text).left(length);
}

}  // namespace tabulon::xls
