// TFont: a font together with its colour, as the framework's font objects
// carry both (Qt keeps the colour in the palette instead). A plain value
// type: one thread at a time.
#pragma once

#include <QFont>

#include "platform/vcl/colors.h"

namespace tabulon::vcl {

struct TFont {
  QFont font;
  TColor color = clWindowText;
  bool operator==(const TFont&) const = default;
};

}  // namespace tabulon::vcl
