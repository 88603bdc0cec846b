// Start-up and shutdown of the shared services that live for the whole
// process: the alert images, the alert stack at the top right and the
// deferred-call queue's one-second timer. Call StartSharedServices once the
// application object exists and StopSharedServices before it goes. GUI
// thread only.
#pragma once

namespace tabulon::services {

void StartSharedServices();
// Closes every remaining alert, frees the stack and the queue's timer, and
// discards the queued calls without running them.
void StopSharedServices();

}  // namespace tabulon::services
