// Linking a group band's footer band: the designer and the variant reader
// call it when a band's type changes. GUI thread only.
#pragma once

namespace tabulon::report {
class TQuickRep;
class TQRGroup;
class TQRCustomBand;
}  // namespace tabulon::report

namespace tabulon::reports {

// `group` null: the first group band among the report's controls (none:
// nothing). `band` null: the group's footer band. With a band: a footer
// no longer of type group footer is unlinked, a group-footer band not yet
// the footer becomes it. Without any band the report's first plain band
// of type group footer becomes the footer.
void LinkGroupFooter(report::TQuickRep& report, report::TQRGroup* group, report::TQRCustomBand* band);

}  // namespace tabulon::reports
