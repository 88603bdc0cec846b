// The file-store module's cursor: the picture "CAT_DRAG_COPY" (an arrow
// with a plus, shown while something is dragged to be copied), put into
// the screen's cursor list under crDragCopy for the life of the shared
// services. GUI thread only.
#pragma once

#include "platform/vcl/cursors.h"

namespace tabulon::services {

inline constexpr vcl::TCursor crDragCopy = -23;

// Adds "CAT_DRAG_COPY" under crDragCopy / takes it out again.
void LoadDragCopyCursor();
void FreeDragCopyCursor();

}  // namespace tabulon::services
