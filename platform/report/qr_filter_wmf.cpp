// Export filter stub: wmf (to be written).
#include "platform/report/qr_filters_builtin.h"

namespace tabulon::report::filters {

std::unique_ptr<TQRPagesFilter> MakeWmfFilter(const QString&) { return nullptr; }

}  // namespace tabulon::report::filters
