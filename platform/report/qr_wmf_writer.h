// A Windows metafile of one prepared page: an Aldus placeable header, then
// records for text (ExtTextOut in fonts made by CreateFontIndirect, text
// in the system ANSI code page with its character set named in the font),
// lines, rectangles, ellipses and rounded rectangles with their pens and
// brushes, and pictures as 24-bit DIBs drawn by StretchDIB. The bytes are
// the caller's; fonts are measured for wrapping, so call it on the GUI
// thread.
#pragma once

#include <QByteArray>

#include "platform/report/qr_page.h"

namespace tabulon::report {

// The metafile's logical units per page unit (page units are 96 per inch):
// ten, fewer for a page too large for 16-bit coordinates.
[[nodiscard]] double WmfUnitsPerPageUnit(QSizeF page_size);

// The bytes of a metafile picturing `page` (the paper white).
[[nodiscard]] QByteArray WriteWmfPage(const TQRPage& page);

}  // namespace tabulon::report
