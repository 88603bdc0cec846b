// How the shared dialogs run modally, with a test seam: an installed
// responder is called with each dialog once it is shown modally and may
// press keys, click buttons, read or grab it; a dialog still open when the
// responder returns is cancelled, so nothing waits for a person under test.
// Without a responder the dialog waits for the user. GUI thread only.
#pragma once

#include <functional>

class QDialog;

namespace tabulon::services {

using ModalResponder = std::function<void(QDialog& dialog)>;

// Installs a responder (null removes it); returns the previous one.
ModalResponder SetModalResponder(ModalResponder responder);

// Shows the dialog modally and returns its result code.
int ExecModal(QDialog& dialog);

// Installs a responder for the life of the object, then puts back the
// previous one.
class ScopedModalResponder {
 public:
  explicit ScopedModalResponder(ModalResponder responder) : previous_(SetModalResponder(std::move(responder))) {}
  ~ScopedModalResponder() { SetModalResponder(std::move(previous_)); }
  ScopedModalResponder(const ScopedModalResponder&) = delete;
  ScopedModalResponder& operator=(const ScopedModalResponder&) = delete;

 private:
  ModalResponder previous_;
};

}  // namespace tabulon::services
