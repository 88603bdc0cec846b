// The report filters library's table of writers (see report_filters.h).
#include "platform/reportfilters/report_filters.h"

#include <array>

#include "platform/reportfilters/filter_support.h"

namespace tabulon::reportfilters {
namespace {

using Factory = std::unique_ptr<report::TQRPagesFilter> (*)(const QString&);

// One row of the table below. The array's size is written out there and must grow with it: a size
// larger than the number of rows leaves entries with a null extension and factory.
struct Entry {
  const char* extension;
  Factory factory;
};

// ODT and ODF are both OpenDocument text.
constexpr std::array<Entry, 14> kEntries{{
    {"XLSX", internal::MakeXlsxFilter},
    {"ODS", internal::MakeOdsFilter},
    {"ODT", internal::MakeOdtFilter},
    {"ODF", internal::MakeOdtFilter},
    {"DOCX", internal::MakeDocxFilter},
    {"PPTX", internal::MakePptxFilter},
    {"XML", internal::MakeXmlSheetFilter},
    {"DBF", internal::MakeDbfFilter},
    {"SVG", internal::MakeSvgFilter},
    {"PS", internal::MakePsFilter},
    {"ZPL", internal::MakeZplFilter},
    {"GIF", internal::MakeGifFilter},
    {"EMF", internal::MakeEmfFilter},
    {"BIFF", internal::MakeBiffFilter},
}};

}  // namespace

const QStringList& ReportFilterExtensions() {
  // Built once, on the first call, in table order; the returned reference stays valid afterwards.
  static const QStringList extensions = [] {
    QStringList list;
    for (const Entry& e : kEntries) list << QString::fromLatin1(e.extension);
    return list;
  }();
  return extensions;
}

std::unique_ptr<report::TQRPagesFilter> MakeReportFilter(const QString& extension, const QString& file_name) {
  for (const Entry& e : kEntries) {
    // The whole extension must match apart from letter case: "xlsx" finds its writer, ".xlsx"
    // falls through to null.
    if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0) return e.factory(file_name);
  }
  return nullptr;
}

}  // namespace tabulon::reportfilters
