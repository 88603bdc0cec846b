// TWaitCursor: scope guard that shows the hourglass on a control or on the
// whole screen while it lives. Guards on the same target form a stack: the
// hourglass stays while any of them lives, and the cursor the first one
// found comes back when the last one is freed, in whatever order they are
// freed. GUI thread only; a control freed before its guard is simply
// forgotten.
#pragma once

#include "platform/vcl/cursors.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace tabulon::services {

class TWaitCursor {
 public:
  // `owner` null means the screen.
  explicit TWaitCursor(QWidget* owner = nullptr);
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

  // The cursor the target had when this guard was created.
  vcl::TCursor OldCursor() const { return old_cursor_; }
  QWidget* Owner() const { return owner_.data(); }

 private:
  vcl::TCursor old_cursor_;
  QPointer<QWidget> owner_;
  bool on_screen_;
  uint64_t id_;
};

}  // namespace tabulon::services
