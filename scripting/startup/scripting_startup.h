// The scripting layer's start-up and shutdown: the global list of script
// modules (filled once, in the program's order) and the script folder
// list. Called by the program after the reports' start-up, and at its end.
// GUI thread only.
#pragma once

namespace tabulon::scripting {

// Registers the script modules (only the first call does) and sets
// ScriptPathList to the executable's folder + "scripts/".
void StartScripting();
// Clears ScriptPathList.
void StopScripting();

}  // namespace tabulon::scripting
