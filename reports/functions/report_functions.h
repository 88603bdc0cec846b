// The program's functions of report expressions: rounding, absolute value,
// the zero and equality tests, quoting, date formatting with a text for
// empty values, and the text of an EAN-13 barcode font. Registered in the
// report engine's function library at start-up. GUI thread only.
#pragma once

#include <vector>

#include "platform/report/qr_expr.h"

namespace tabulon::reports {

using report::TQREvElementFunction;
using report::TQREvResult;

// ROUND(x [, n]): x rounded to n decimals (n from -9 to 9), halves away
// from zero; a float.
class TzkRoundFunction : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// ABS(x): |x| as a float.
class TzkABSFunction : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// ISNOTNULL(x): integer 1 when x is not 0, else 0.
class TzkIsNOtNullFunction : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// EQUALS(a, b, ...): integer 1 when every number after a equals a, else 0.
class TzkEQUALSFunction : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// QUOTED(x): x as text in single quotes, inner quotes doubled.
class TzkQuotedFunction : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// zkFormatDateTime(FORMAT, VALUE [, NULLSTR]): the date-time VALUE by
// FORMAT, NULLSTR when VALUE is 0.
class TzkFormatDateTimeFunction : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// GZCODEEAN13_A(code): the EAN-13 barcode font text of the code.
class TzkCodage_CB_Function : public TQREvElementFunction {
 public:
  [[nodiscard]] TQREvResult Calculate(const std::vector<TQREvResult>& args) override;
};

// Registers every function under its names (idempotent).
void RegisterReportFunctions();

}  // namespace tabulon::reports
