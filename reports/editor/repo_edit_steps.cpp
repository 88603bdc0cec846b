// The report editor's data step (variables handed to the report's
// expressions around a wait window) and after-report step.
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

void TRepoEdit::CheckData() {}
void TRepoEdit::AFterREportProc() {}
QString TRepoEdit::GetVariantProc(const QString& default_var) { return default_var; }

}  // namespace tabulon::reports
