// The font the program's forms are designed with: Tahoma at a pixel
// height, the system sans font where Tahoma is missing. GUI thread.
#pragma once

#include <QFont>

namespace tabulon::vcl {

QFont TahomaFont(int pixel_size);

}  // namespace tabulon::vcl
