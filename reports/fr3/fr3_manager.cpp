// TFR3Manager (see fr3_manager.h).
#include "reports/fr3/fr3_manager.h"

namespace tabulon::reports {

void InstallFR3FrontEnd() {}

}  // namespace tabulon::reports
