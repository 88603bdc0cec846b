// Page files (".qrp"): the prepared pages of a printer object with its
// paper, orientation and title, each page compressed on its own, so a file
// is written and read page by page. The byte layout is in README.md; the
// Qt-free reader and writer of that layout are in qr_page_file_codec.h.
// Errors raise vcl::Exception naming the file (or the stream's place) and
// what is wrong; a failed load leaves the printer object as it was, a
// failed save leaves no new file. GUI thread (the printer object's).
#pragma once

#include <QString>

class QIODevice;

namespace tabulon::report {

class TQRPrinter;

// The extension of page files, upper case without its dot.
inline constexpr char kQRPExtension[] = "QRP";
// The engine's name of the page-file type in file dialogs.
inline constexpr char kQRPFileText[] = "QuickReport file";

// Writes every page of `pages` to `out` (open for writing).
void SavePageFile(const TQRPrinter& pages, QIODevice& out);
// Writes to `file_name` through a temporary file beside it, renamed over
// it on success.
void SavePageFile(const TQRPrinter& pages, const QString& file_name);

// Replaces the pages of `pages` with the file's: title, orientation, paper
// size (and millimetres), the pages; the status becomes finished and
// LoadedFromFile true. Reads from `in` (open for reading) to its end.
void LoadPageFile(TQRPrinter& pages, QIODevice& in);
void LoadPageFile(TQRPrinter& pages, const QString& file_name);

}  // namespace tabulon::report
