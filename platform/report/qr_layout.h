// The layout of a banded report in one pass: title, page header and footer,
// column header, detail, group headers and footers as their expressions
// change, sub-details, child bands, summary and overlay, in columns, with
// stretching bands and bands aligned to the bottom; each page is handed to
// the printer object when it is full, and events are pumped between pages.
// GUI thread only.
#pragma once

namespace tabulon::report {

class TQuickRep;
class TQRPrinter;
class TQRExportFilter;

struct TQRLayoutOptions {
  // Append to the printer object's pages (a composite's later members):
  // no BeginDoc, no EndDoc, page numbers continue.
  bool append = false;
  // Received elements that export themselves; null when not exporting.
  TQRExportFilter* export_filter = nullptr;
};

// Runs `report` into `printer`. Returns false when the report's
// BeforePrint refused the run or the run was cancelled.
bool RunReportLayout(TQuickRep& report, TQRPrinter& printer, const TQRLayoutOptions& options);

}  // namespace tabulon::report
