// Process-wide set-up of the shared services.
#include "services/services_startup.h"

#include "services/alert_images.h"
#include "services/alert_stack.h"
#include "services/deferred_calls.h"

namespace tabulon::services {

void StartSharedServices() {
  AlertImage(kPinImage);
  ProcessAlertStack();
  StartDeferredCallTimer();
}

void StopSharedServices() {
  StopDeferredCallTimer();
  ShutdownAlertStack();
}

}  // namespace tabulon::services
