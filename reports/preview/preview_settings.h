// The preview window's setting: the thumbnail column width, kept in
// "qrpreview.ini" (section "common", key "splitter") in the settings
// folder. Reads and writes the file at once; GUI thread.
#pragma once

#include <QString>

namespace tabulon::reports {

// The file's full name in the settings folder.
[[nodiscard]] QString PreviewIniFileName();
// The stored width, or `default_width` when none is stored.
[[nodiscard]] int ReadThumbWidth(int default_width);
// Stores the width; creates the settings folder when needed. Throws
// vcl::EFileError when the file cannot be written.
void WriteThumbWidth(int width);

}  // namespace tabulon::reports
