// The ".FR3" report file: an XML format of ours (described in this
// library's README) read into and written from the report model. The
// reader is defensive: bounded depth, counts and sizes, every number and
// enumeration checked; it raises EFr3FormatError naming the line.
// Plain functions over Qt Core; any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/frx/frx_model.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::frx {

// A ".FR3" text that cannot be read; the message names the line.
class EFr3FormatError : public vcl::Exception {
 public:
  EFr3FormatError(const QString& message, qint64 line);
  [[nodiscard]] qint64 Line() const { return line_; }

 private:
  qint64 line_;
};

// What the reader accepts at most.
struct TFr3Limits {
  qint64 max_bytes = 64 * 1024 * 1024;
  int max_depth = 32;
  int max_objects = 200000;
  int max_picture_bytes = 32 * 1024 * 1024;
};

// Reads a whole ".FR3" text (UTF-8, or packed when it starts with the
// packed form's signature: see the README).
[[nodiscard]] TfrxReportModel ReadFr3(QByteArrayView bytes, const TFr3Limits& limits = {});

struct TFr3WriteOptions {
  // Writes the packed form (the report's "compressed" option).
  bool compressed = false;
};
// The model as ".FR3" bytes; ReadFr3 gives the same model back (texts
// without the characters XML cannot hold, which are left out).
[[nodiscard]] QByteArray WriteFr3(const TfrxReportModel& model, const TFr3WriteOptions& options = {});

}  // namespace tabulon::frx
