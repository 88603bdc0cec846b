// The run-by-name command: runs a report, a script or any file named by one
// text, "name?item&item...", where an item "key=value" is a named parameter
// and one without "=" a bare word. The run type (0 or -1 automatic by the
// name's extension, 1 shell, 2 Active Scripting, 3 script, 4 report) picks
// the branch; run_environment.h makes the objects it runs.
//
// Result is cleared first and gets the bare words' values of a script run
// (joined by ", ") or the shell's return code in decimal. Exceptions of the
// run reach the caller. With FreeAfterRun the created object is freed after
// the run (also after an exception); otherwise it stays alive, owned by
// vcl::Application(). GUI thread only; returns when the run returns.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tabulon::scripting {

void RunCommandLine(const QString& CommandLine, int RunType, bool FreeAfterRun, QString& Result);
// Also sets the caller's variables: Names[i] ("name" or "name:type") to
// Values[i] for the first min(Names.size(), Values.size()) pairs.
void RunCommandLineWithVars(const QString& CommandLine, int RunType, const QStringList& Names,
                            const QList<QVariant>& Values, bool FreeAfterRun, QString& Result);

}  // namespace tabulon::scripting
