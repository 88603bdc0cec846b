// Export filter stub: pdf (to be written).
#include "platform/report/qr_filters_builtin.h"

namespace tabulon::report::filters {

std::unique_ptr<TQRPagesFilter> MakePdfFilter(const QString&) { return nullptr; }

}  // namespace tabulon::report::filters
