// The print manager's image list: small pictures of the variant kinds and
// of its menu entries (0 the report editor's kind, 1 preview, 2 print, 3
// edit, 4 copy, 5 delete, 6 the second engine's kind, 7 workbook).
// Painted on first use and kept for the program's life. GUI thread only.
#pragma once

#include <QIcon>

namespace tabulon::reports {

inline constexpr int kRepoManagerImageCount = 8;

// The image at `index`; an empty icon outside 0 .. kRepoManagerImageCount - 1.
[[nodiscard]] QIcon RepoManagerImage(int index);

}  // namespace tabulon::reports
