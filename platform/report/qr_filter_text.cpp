// Export filter stub: text (to be written).
#include "platform/report/qr_filters_builtin.h"

namespace tabulon::report::filters {

std::unique_ptr<TQRPagesFilter> MakeCsvFilter(const QString&) { return nullptr; }
std::unique_ptr<TQRPagesFilter> MakeTextFilter(const QString&) { return nullptr; }

}  // namespace tabulon::report::filters
