// Export filter components of the second engine.
#include "platform/frx/frx_export.h"

#include "platform/report/qr_export_filters.h"

namespace tabulon::frx {

TfrxCustomExportFilter::TfrxCustomExportFilter(vcl::TComponent* owner, const QString& class_name,
                                               const QString& extension)
    : vcl::TComponent(owner), class_name_(class_name), extension_(extension) {}

std::unique_ptr<report::TQRPagesFilter> TfrxCustomExportFilter::MakeWriter() const { return nullptr; }

}  // namespace tabulon::frx
