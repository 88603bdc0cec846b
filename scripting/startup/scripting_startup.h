// The scripting layer's start-up and shutdown: the global list of script
// modules (filled once, in the program's order) and the script folder
// list. Called by the program after the reports' start-up, and at its end.
// GUI thread only.
#pragma once

namespace tabulon::scripting {

// Registers the script modules and the script engines (only the first
// call does), reads the Active Scripting engine table, sets
// ScriptPathList to the executable's folder + "scripts/" and installs the
// run-by-name command as the runner of clicked alerts' command lines.
void StartScripting();
// Clears ScriptPathList and removes the alert command runner.
void StopScripting();

}  // namespace tabulon::scripting
