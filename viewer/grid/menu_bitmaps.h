// The bitmaps of the companions' menu items, drawn by the program itself
// and known by resource name ("zk_Finder", "zkBookMark", "zkBookMarkGOTO",
// "zkGridsaver", "DBTabSavImage"). Each call draws a new 16 x 16 pixmap; GUI thread.
#pragma once

#include <QPixmap>
#include <QString>

namespace tabulon::viewer {

// The bitmap of that resource name; a null pixmap for an unknown name.
[[nodiscard]] QPixmap MenuBitmap(const QString& name);

}  // namespace tabulon::viewer
