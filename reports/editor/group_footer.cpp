// Linking a group band's footer band.
#include "reports/editor/group_footer.h"

namespace tabulon::reports {

void LinkGroupFooter(report::TQuickRep&, report::TQRGroup*, report::TQRCustomBand*) {}

}  // namespace tabulon::reports
