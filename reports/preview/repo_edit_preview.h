// TRepoEditPreview: the report preview window (to be written).
#pragma once

namespace tabulon::reports {

class TRepoEditPreview;

}  // namespace tabulon::reports
