// Client size of the shared dialogs.
#include "services/core/dialog_geometry.h"

#include <algorithm>

namespace tabulon::services {

QSize DialogClientSize(const DialogContent& content, QSize screen) {
  const int wanted_width = std::max(content.min_width, content.side_panels + content.text.width());
  const int wanted_height = content.top_bottom + content.text.height();
  // The scroll bar is added after this limit, so it does not take width from the text. On a screen
  // 800 high, a wanted height of 1000 is cut to 700 and the box widens by the bar.
  int width = std::min(wanted_width, screen.width() - 100);
  const int height = std::min(wanted_height, screen.height() - 100);
  if (wanted_height > height) width += content.scroll_bar_width;
  return QSize(width, height);
}

}  // namespace tabulon::services
