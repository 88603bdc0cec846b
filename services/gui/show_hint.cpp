// Building desktop alerts and running their command lines.
#include "services/gui/show_hint.h"

#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "services/gui/alert_stack.h"
#include "services/gui/deferred_calls.h"
#include "services/gui/desktop_alert.h"

namespace tabulon::services {
namespace {

HintSink& Sink() {
  static HintSink sink;
  return sink;
}

AlertCommandRunner& Runner() {
  static AlertCommandRunner runner;
  return runner;
}

// TCommandData: carries a command line into the deferred-call queue.
struct TCommandData {
  QString CommandLine;
};

QPointer<TDesktopAlert> BuildHint(const HintRequest& request) {
  // The sink gets the arguments as the caller gave them, before the default header and display
  // time are worked out.
  if (Sink() && Sink()(request)) return nullptr;
  TDesktopAlert::Content content;
  content.message = request.message;
  content.header = AlertHeaderText(request.header, request.kind);
  content.kind = request.kind;
  // AlertSeconds first settles the conventional values by kind, and only its result is turned into
  // milliseconds.
  content.display_ms = AlertDisplayMs(AlertSeconds(request.seconds, request.kind));
  content.clickable = !request.command_line.isEmpty();
  auto* alert = new TDesktopAlert(content);
  // The helper is not kept here because the alert is its QObject parent and deletes it.
  new TDesktopAlertHelper(alert, request.command_line);
  // The alert is the connection's context, so the connection ends with it. The deferred lambda
  // captures nothing and can still run when this alert is already gone.
  QObject::connect(alert, &TDesktopAlert::CloseAllRequested, alert, [] {
    // Not inside the alert's own menu handler: at the queue's next tick.
    AddDeferredCall(0, [] { CloseAllHints(); });
  });
  alert->Start();
  ProcessAlertStack().Add(alert);
  return alert;
}

}  // namespace

QPointer<TDesktopAlert> CreateHint(const QString& msg, const QString& header, int seconds, TMsgDlgType kind,
                                   const QString& command_line) {
  const HintRequest request{msg, header, seconds, kind, command_line};
  QPointer<TDesktopAlert> result;
  // The call returns only after the lambda has run, so capturing the local request and result by
  // reference is sound on a worker thread too.
  vcl::Synchronize([&] { result = BuildHint(request); });
  return result;
}

QPointer<TDesktopAlert> ShowWarningHint(const QString& msg, const QString& header, int seconds,
                                        const QString& command_line) {
  return CreateHint(msg, header, seconds, TMsgDlgType::mtWarning, command_line);
}

QPointer<TDesktopAlert> ShowErrorHint(const QString& msg, const QString& header, int seconds,
                                      const QString& command_line) {
  return CreateHint(msg, header, seconds, TMsgDlgType::mtError, command_line);
}

QPointer<TDesktopAlert> ShowInfoHint(const QString& msg, const QString& header, int seconds,
                                     const QString& command_line) {
  return CreateHint(msg, header, seconds, TMsgDlgType::mtInformation, command_line);
}

void CloseAllHints() { ProcessAlertStack().CloseAll(); }

HintSink SetHintSink(HintSink sink) {
  HintSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

AlertCommandRunner SetAlertCommandRunner(AlertCommandRunner runner) {
  AlertCommandRunner previous = std::move(Runner());
  Runner() = std::move(runner);
  return previous;
}

// A null owner is harmless to the QObject base, which then has no parent; the throw in the body
// makes the constructor fail before alert_ is used.
TDesktopAlertHelper::TDesktopAlertHelper(TDesktopAlert* owner, const QString& command_line)
    : QObject(owner), alert_(owner), command_line_(command_line) {
  if (owner == nullptr) {
    throw vcl::Exception(QStringLiteral("Owner для TDesktopAlertHelper может быть только TjvDesktopAlert"));
  }
  setObjectName(QStringLiteral("TDesktopAlertHelper"));
  // Without a command line the click is not connected, so it neither queues a call nor closes the
  // alert through this helper.
  if (!command_line_.isEmpty()) {
    connect(owner, &TDesktopAlert::MessageClicked, this, &TDesktopAlertHelper::MessageClicked);
  }
}

void TDesktopAlertHelper::MessageClicked() {
  // The alert, and this helper with it, may be deleted before the queue runs the call, so the
  // lambda holds its own copy of the command line and not this.
  auto data = std::make_shared<TCommandData>(TCommandData{command_line_});
  AddDeferredCall(0, [data] {
    // The runner is looked up when the call runs, not at the click, so one installed or removed in
    // between counts.
    if (const AlertCommandRunner& runner = Runner()) runner(data->CommandLine);
  });
  alert_->CloseAnimated();
}

}  // namespace tabulon::services
