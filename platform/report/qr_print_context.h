// What a report run tells its elements while they print: the page being
// filled, the page number, the detail counters, the run's start time and
// title, and the export filter when the run exports. Made by the layout
// for one run; elements read it and add items to Page. GUI thread only.
#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>

#include "platform/report/qr_page.h"
#include "platform/rtl/date_time.h"

class QImage;

namespace tabulon::report {

class TQuickRep;

// The export hook: a filter that takes elements drawn as pictures (the
// barcode hands its symbol over so). Filters that write prepared pages
// need no hook.
class TQRExportFilter {
 public:
  virtual ~TQRExportFilter() = default;
  // Whether the filter takes pictures at all: elements draw one for every
  // record they print, so they ask first.
  [[nodiscard]] virtual bool AcceptsGraphics() const { return true; }
  // `rect` in page coordinates of the current page.
  virtual void AcceptGraphic(const QRectF& rect, const QImage& picture) = 0;
};

class TQRPrintContext {
 public:
  TQuickRep* Report = nullptr;
  TQRPage* Page = nullptr;       // the page being filled
  int PageNumber = 0;            // 1-based
  int64_t DetailCount = 0;       // records of the report's dataset
  int64_t DetailNumber = 0;      // 1-based number of the current detail record
  vcl::TDateTime StartTime = 0;  // when the run began
  QString ReportTitle;
  bool Exporting = false;
  TQRExportFilter* ExportFilter = nullptr;
};

}  // namespace tabulon::report
