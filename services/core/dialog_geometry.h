// Sizing of the message and confirmation boxes, apart from their widgets:
// the client area holds the text between fixed side and top/bottom panels,
// never larger than the screen less 100 pixels each way; text taller than
// that scrolls, and the box is widened by a scroll bar. Pure.
#pragma once

#include <QSize>

namespace tabulon::services {

struct DialogContent {
  QSize text;           // the text label's size
  int side_panels = 0;  // left + right panel widths
  int top_bottom = 0;   // top + bottom panel heights
  int min_width = 0;    // what the buttons need
  int scroll_bar_width = 0;
};

QSize DialogClientSize(const DialogContent& content, QSize screen);

}  // namespace tabulon::services
