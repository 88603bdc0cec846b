// Export filter stub: page pictures (to be written).
#include "platform/report/qr_filters_builtin.h"

namespace tabulon::report::filters {

std::unique_ptr<TQRPagesFilter> MakePictureFilter(const QString&, const char*) { return nullptr; }

}  // namespace tabulon::report::filters
