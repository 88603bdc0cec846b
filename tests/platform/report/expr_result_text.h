// A result of a report expression as one line of text for test tables:
// its kind, a blank and its text ("int 3", "float 2,5", "string ab",
// "bool True", "error Division by zero").
#pragma once

#include <QString>

#include "platform/report/qr_expr.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::report::testing {

inline QString KindAndText(const TQREvResult& r) {
  const char* kind = "";
  switch (r.Kind) {
    case TQREvResultType::resInt: kind = "int "; break;
    case TQREvResultType::resDouble: kind = "float "; break;
    case TQREvResultType::resString: kind = "string "; break;
    case TQREvResultType::resBool: kind = "bool "; break;
    case TQREvResultType::resError: kind = "error "; break;
  }
  return QLatin1String(kind) + ResultText(r);
}

}  // namespace tabulon::report::testing
