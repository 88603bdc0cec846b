// The program's functions of report expressions: rounding, absolute value,
// the zero and equality tests, quoting, date formatting with a text for
// empty values, and the text of an EAN-13 barcode font. Registered in the
// report engine's function library at start-up. GUI thread only.
#pragma once

namespace tabulon::reports {

// Registers every function under its names (idempotent).
void RegisterReportFunctions();

}  // namespace tabulon::reports
