// The framework's default handler for errors that reach an event handler of
// a control: the message is shown in a message box and the program goes
// on. Controls call HandleException at the boundary of their Qt event
// handlers, so no exception crosses Qt's event loop. Test seam: an
// installed sink takes the message instead of the box. GUI thread only.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace tabulon::vcl {

// Shows the error's message (vcl::Exception's own text, else what());
// the silent abort (EAbort) shows nothing.
void HandleException(const std::exception& error);
void HandleException(const QString& message);
// The message HandleException shows for an error.
QString ExceptionMessage(const std::exception& error);

// Takes the message of every handled error instead of the message box;
// null removes it. Returns the previous sink.
using ExceptionSink = std::function<void(const QString& message)>;
ExceptionSink SetExceptionSink(ExceptionSink sink);

// Runs `work`, handing any std::exception it raises to HandleException;
// false when it raised one.
template <typename Work>
bool RunGuarded(Work&& work) {
  try {
    work();
    return true;
  } catch (const std::exception& error) {
    HandleException(error);
    return false;
  }
}

}  // namespace tabulon::vcl
