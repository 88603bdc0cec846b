// Linking a group band's footer band: a band that stopped being a group
// footer is unlinked, a group-footer band becomes the group's footer.
#include "reports/editor/group_footer.h"

#include "platform/report/qr_band.h"
#include "platform/report/quick_rep.h"

namespace tabulon::reports {

void LinkGroupFooter(report::TQuickRep& report, report::TQRGroup* group, report::TQRCustomBand* band) {
  using report::TQRBandType;
  if (group == nullptr) {
    for (report::TQRCustomBand* candidate : report.Bands()) {
      group = dynamic_cast<report::TQRGroup*>(candidate);
      if (group != nullptr) break;
    }
    if (group == nullptr) return;
  }
  if (band == nullptr) band = group->FooterBand();
  if (band != nullptr) {
    if (group->FooterBand() == band && band->BandType() != TQRBandType::rbGroupFooter) {
      group->SetFooterBand(nullptr);
    } else if (band->BandType() == TQRBandType::rbGroupFooter && group->FooterBand() != band) {
      group->SetFooterBand(band);
    }
    return;
  }
  for (report::TQRCustomBand* candidate : report.Bands()) {
    if (dynamic_cast<report::TQRBand*>(candidate) != nullptr && candidate->BandType() == TQRBandType::rbGroupFooter) {
      group->SetFooterBand(candidate);
      return;
    }
  }
}

}  // namespace tabulon::reports
