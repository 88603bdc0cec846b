// Process-wide set-up of the shared services.
#include "services/gui/services_startup.h"

#include "services/gui/alert_images.h"
#include "services/gui/alert_stack.h"
#include "services/gui/deferred_calls.h"
#include "services/gui/drag_copy_cursor.h"
#include "services/gui/form_saver.h"

namespace tabulon::services {

void StartSharedServices() {
  // Both calls in this pair return something that is dropped here; they are made for what they do
  // when first reached.
  AlertImage(kPinImage);
  ProcessAlertStack();
  StartDeferredCallTimer();
  LoadDragCopyCursor();
}

// The timer stops first so that no queued call, such as the CloseAllHints an alert's menu defers,
// can reach the alert stack once it is shut down.
void StopSharedServices() {
  StopDeferredCallTimer();
  ShutdownAlertStack();
  CloseFormsIni();
  FreeDragCopyCursor();
}

}  // namespace tabulon::services
