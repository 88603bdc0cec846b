// The report editor's print flow: DoReport with its print dialog,
// DoReportWTDialog from the caller's fields, the run and its repetitions.
#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

void TRepoEdit::Execute() { DoReport(false); }
int TRepoEdit::DoReport(bool) { return 0; }
int TRepoEdit::DoReportWTDialog(bool) { return RepoButton; }
void TRepoEdit::Run(const RunOptions&) {}
void TRepoEdit::Repetitions(const RunOptions&, const std::function<void()>&) {}
void TRepoEdit::FreeElementsOwner() {}

}  // namespace tabulon::reports
