// Export filter components of the second engine: the writer of a file type
// comes from the report filters library first, else from the banded
// engine's library (whose extensions have at most three letters).
#include "platform/frx/frx_export.h"

#include "platform/report/qr_export_filters.h"
#include "platform/reportfilters/report_filters.h"

namespace tabulon::frx {
namespace {

// The banded engine's name of a file type.
QString KernelExtension(const QString& extension) {
  const QString upper = extension.toUpper();
  if (upper == QLatin1String("HTML")) return QStringLiteral("HTM");
  if (upper == QLatin1String("JPEG")) return QStringLiteral("JPG");
  if (upper == QLatin1String("TIFF")) return QStringLiteral("TIF");
  return upper;
}

}  // namespace

TfrxCustomExportFilter::TfrxCustomExportFilter(vcl::TComponent* owner, const QString& class_name,
                                               const QString& extension)
    : vcl::TComponent(owner), class_name_(class_name), extension_(extension) {}

std::unique_ptr<report::TQRPagesFilter> TfrxCustomExportFilter::MakeWriter() const {
  if (auto writer = reportfilters::MakeReportFilter(extension_, FileName)) return writer;
  const QString kernel = KernelExtension(extension_);
  if (kernel == QLatin1String("RTF")) report::AddRTFExportFilter();
  return report::QRExportFilterLibrary().Create(kernel, FileName);
}

}  // namespace tabulon::frx
