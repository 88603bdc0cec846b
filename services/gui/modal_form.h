// Showing a form modally, with a test seam like the dialogs' responder: an
// installed form responder is called with the form once it is shown and may
// press keys, click buttons, read or grab it; a form still visible when the
// responder returns is closed, so nothing waits for a person under test.
// Without a responder the form waits for the user. GUI thread only.
#pragma once

#include <functional>

class QWidget;

namespace tabulon::vcl {
class TForm;
}

namespace tabulon::services {

using ModalFormResponder = std::function<void(vcl::TForm& form)>;

// Installs a responder (null removes it); returns the previous one.
ModalFormResponder SetModalFormResponder(ModalFormResponder responder);

// Shows the form application-modal and returns once it is hidden or
// destroyed. A form that frees itself on closing may already be gone, or
// be deleted at the next turn of the event loop, when this returns: the
// caller must not touch it afterwards unless it holds it in a QPointer.
void ShowModalForm(vcl::TForm& form);

// Processes messages until `window` (a modeless window the caller showed)
// is destroyed or hidden; returns at once for a null or hidden window. A
// timer wakes the wait now and then, so a window hidden without a message
// of its own is noticed too. Other windows stay usable meanwhile.
void WaitWhileShown(QWidget* window);

// Installs a form responder for the life of the object, then puts back the
// previous one.
class ScopedModalFormResponder {
 public:
  explicit ScopedModalFormResponder(ModalFormResponder responder)
      : previous_(SetModalFormResponder(std::move(responder))) {}
  ~ScopedModalFormResponder() { SetModalFormResponder(std::move(previous_)); }
  ScopedModalFormResponder(const ScopedModalFormResponder&) = delete;
  ScopedModalFormResponder& operator=(const ScopedModalFormResponder&) = delete;

 private:
  ModalFormResponder previous_;
};

}  // namespace tabulon::services
