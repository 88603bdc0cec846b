// The default error handler: a message box, or the installed sink.
#include "platform/vcl/exception_handler.h"

#include <QMessageBox>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"

namespace tabulon::vcl {
namespace {

ExceptionSink& Sink() {
  static ExceptionSink sink;
  return sink;
}

}  // namespace

QString ExceptionMessage(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  return own != nullptr ? own->Message() : QString::fromUtf8(error.what());
}

void HandleException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;  // the silent abort shows nothing
  HandleException(ExceptionMessage(error));
}

void HandleException(const QString& message) {
  if (Sink()) {
    Sink()(message);
    return;
  }
  QMessageBox::critical(MainForm(), ApplicationTitle(), message);
}

ExceptionSink SetExceptionSink(ExceptionSink sink) {
  ExceptionSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace tabulon::vcl
