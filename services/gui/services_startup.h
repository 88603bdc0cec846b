// Start-up and shutdown of the shared services that live for the whole
// process: the alert images, the alert stack at the top right, the
// deferred-call queue's one-second timer and the drag-copy cursor. Call
// StartSharedServices once the application object exists and StopSharedServices before it goes. GUI
// thread only.
#pragma once

namespace tabulon::services {

void StartSharedServices();
// Closes every remaining alert, frees the stack and the queue's timer,
// discards the queued calls without running them, and frees the window
// positions held in memory (every save is on disk already).
void StopSharedServices();

}  // namespace tabulon::services
