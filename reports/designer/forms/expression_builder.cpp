// The report expression builder dialog.
#include "reports/designer/forms/expression_builder.h"

namespace tabulon::reports {

bool ExecuteExpressionBuilder(QString&, const TExpressionBuilderOptions&) { return false; }

}  // namespace tabulon::reports
