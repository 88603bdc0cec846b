// The report filters library's table of writers (see report_filters.h).
#include "platform/reportfilters/report_filters.h"

namespace tabulon::reportfilters {

const QStringList& ReportFilterExtensions() {
  static const QStringList extensions{};
  return extensions;
}

std::unique_ptr<report::TQRPagesFilter> MakeReportFilter(const QString& /*extension*/, const QString& /*file_name*/) {
  return nullptr;
}

}  // namespace tabulon::reportfilters
