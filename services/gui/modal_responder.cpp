// Modal execution with the optional responder.
#include "services/gui/modal_responder.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace tabulon::services {
namespace {
// Runs dialogs in their own modal loop and, when a responder is installed, queues a call that
// hands it the open dialog.
ModalResponder& Current() {
  static ModalResponder responder;
  return responder;
}
}  // namespace

ModalResponder SetModalResponder(ModalResponder responder) {
  ModalResponder previous = std::move(Current());
  Current() = std::move(responder);
  return previous;
}

int ExecModal(QDialog& dialog) {
  if (ModalResponder responder = Current()) {
    QPointer<QDialog> guard(&dialog);
    // Queued before exec blocks; the captured copy keeps working if the responder is replaced
    // meanwhile.
    QTimer::singleShot(0, &dialog, [guard, responder] {
      if (guard.isNull()) return;
      responder(*guard);
      if (!guard.isNull() && guard->isVisible()) guard->reject();
    });
  }
  return dialog.exec();
}

}  // namespace tabulon::services
