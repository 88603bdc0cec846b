// Runs a program for a test (an independent reader of a written file:
// python3, pdftotext) and gives its exit code and output.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tabulon::testing {

struct TProgramResult {
  int exit_code = -1;  // -1: it crashed or did not finish
  QByteArray out;
  QByteArray err;
};

inline TProgramResult RunProgram(const QString& program, const QStringList& arguments, int timeout_ms = 60000) {
  QProcess process;
  process.start(program, arguments);
  TProgramResult result;
  if (!process.waitForFinished(timeout_ms)) {
    result.err = "did not finish: " + process.errorString().toUtf8();
    return result;
  }
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

}  // namespace tabulon::testing
