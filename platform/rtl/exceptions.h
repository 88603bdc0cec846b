// The framework's base exception class and the few derived classes the
// shared code raises: list index errors, zlib errors, conversion errors and
// the silent abort. Messages are user texts (UTF-16); what() gives them in
// UTF-8.
#pragma once

#include <QString>

#include <stdexcept>

namespace tabulon::vcl {

// The base of every error the component code raises on purpose. Callers
// that catch "the platform's base exception class" catch this.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// A string list was indexed outside its lines.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

// zlib refused to pack or unpack; the message is zlib's own text
// ("buffer error", "data error", ...).
class EZCompressionError : public Exception {
 public:
  using Exception::Exception;
};
class EZDecompressionError : public Exception {
 public:
  using Exception::Exception;
};

// A text could not be converted to a number (StrToInt and its kind).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The silent abort: an operation the user stopped unwinds with it, and the
// application's handler shows nothing for it.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Reading or writing a file failed (missing folder, no rights).
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace tabulon::vcl
