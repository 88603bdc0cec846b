// The program's viewers of an export's result: the table viewer for a
// written table, the text viewer for a written text file, and the desktop's
// opener for workbooks and documents. The program installs them once at
// start-up. GUI thread only.
#pragma once

namespace tabulon::viewer {

// Sets the result-viewer hooks: a table opens in a new TSeeTableForm (freed
// again when the table cannot be shown), a text file in a new TSeeDocForm
// that loads it. The windows have no owner and free themselves when closed.
// Saved workbooks and documents open through the shell's default action,
// in their own folder.
void InstallResultViewers();

}  // namespace tabulon::viewer
