// Desktop alerts for messages that need no answer: CreateHint and its
// wrappers build an alert, show it at the top right in the process's alert
// stack and return it. The returned pointer is guarded: it becomes null when
// the alert closes (alerts free themselves). May be called from any thread:
// the work is done on the GUI thread through a synchronous call.
//
// Conventional arguments: a header of one blank asks for the kind's
// default header, an empty header for none; seconds -1 ask for the kind's
// default display time, 0 keep the alert until it is closed.
//
// An alert with a command line runs it when its message is clicked: the
// click queues a deferred call (deferred_calls.h) with a time-out of 0 and
// closes the alert; the call hands the command line to the installed
// command runner (the run-by-name command of the scripting layer). With no
// runner installed the call does nothing.
//
// Test seam: an installed sink sees every request first and may take it
// instead of a window being shown.
#pragma once

#include "services/gui/alert_kinds.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace tabulon::services {

class TDesktopAlert;

QPointer<TDesktopAlert> CreateHint(const QString& msg, const QString& header, int seconds, TMsgDlgType kind,
                                   const QString& command_line = QString());
QPointer<TDesktopAlert> ShowWarningHint(const QString& msg, const QString& header, int seconds,
                                        const QString& command_line = QString());
QPointer<TDesktopAlert> ShowErrorHint(const QString& msg, const QString& header, int seconds,
                                      const QString& command_line = QString());
QPointer<TDesktopAlert> ShowInfoHint(const QString& msg, const QString& header, int seconds,
                                     const QString& command_line = QString());
// Closes the newest alert of the stack until the stack is empty.
void CloseAllHints();

// The arguments of one CreateHint call, as given.
struct HintRequest {
  QString message;
  QString header;
  int seconds = -1;
  TMsgDlgType kind = TMsgDlgType::mtInformation;
  QString command_line;
};
// Returns true to take the request (no window is shown and CreateHint
// returns null). Called on the GUI thread. Null removes the sink.
using HintSink = std::function<bool(const HintRequest& request)>;
HintSink SetHintSink(HintSink sink);

// Runs a clicked alert's command line (run type 0, freed after the run; the
// result text is discarded). Null removes it.
using AlertCommandRunner = std::function<void(const QString& command_line)>;
AlertCommandRunner SetAlertCommandRunner(AlertCommandRunner runner);

// TDesktopAlertHelper: the part of an alert that holds its command line and
// handles its click; owned by the alert (a missing owner raises
// vcl::Exception "Owner для TDesktopAlertHelper может быть только
// TjvDesktopAlert").
class TDesktopAlertHelper : public QObject {
  Q_OBJECT

 public:
  TDesktopAlertHelper(TDesktopAlert* owner, const QString& command_line);
  const QString& CommandLine() const { return command_line_; }

 private:
  void MessageClicked();

  TDesktopAlert* alert_;
  QString command_line_;
};

}  // namespace tabulon::services
