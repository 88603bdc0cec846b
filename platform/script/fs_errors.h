// The script engine's errors: a value that does not convert, a compile
// error at a place in a unit, and a run-time error at a place. All derive
// from the framework's base exception class, so callers that catch that
// catch these. The message is the text a user reads.
#pragma once

#include <QString>

#include <exception>
#include <utility>

#include "platform/rtl/exceptions.h"

namespace tabulon::fs {

// A place in a script text: line and column from 1 (0: unknown), and the
// unit it is in ("" for the main text).
struct TfsSourcePos {
  int line = 0;
  int column = 0;
  QString unit;

  // "line:column", as the script's ErrorPos shows it ("" when unknown).
  [[nodiscard]] QString Text() const;
};

// A value did not convert, or an operator does not apply to its operands.
// Carries no place: the runtime adds the place of the expression.
class EfsValueError : public vcl::Exception {
 public:
  using Exception::Exception;
};

// A text did not compile.
class EfsCompileError : public vcl::Exception {
 public:
  EfsCompileError(const QString& message, TfsSourcePos pos) : Exception(message), pos_(std::move(pos)) {}
  [[nodiscard]] const TfsSourcePos& Pos() const { return pos_; }

 private:
  TfsSourcePos pos_;
};

// A running script failed: a script "raise", a handler's exception, a bad
// value or object reference. Script "except" blocks catch it.
class EfsRuntimeError : public vcl::Exception {
 public:
  EfsRuntimeError(const QString& message, TfsSourcePos pos) : Exception(message), pos_(std::move(pos)) {}
  [[nodiscard]] const TfsSourcePos& Pos() const { return pos_; }

 private:
  TfsSourcePos pos_;
};

// The text a user reads of any exception: the framework's message, else
// what() taken as UTF-8.
[[nodiscard]] QString ErrorText(const std::exception& error);

// A script was stopped by Terminate; scripts cannot catch it.
class EfsTerminated : public vcl::Exception {
 public:
  EfsTerminated() : Exception(QStringLiteral("Script terminated")) {}
};

}  // namespace tabulon::fs
