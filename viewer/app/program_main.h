// The program entry: sets up the application (the engine's class-object
// entry, the shared services, the title), creates the main window, opens
// the file named on the command line and runs until the window closes.
//
// Without a display, or with TABULON_NONINTERACTIVE=1, the program runs
// without a person: errors that would be shown in a message box are
// written to standard error instead.
#pragma once

namespace tabulon::viewer {

// Returns the process's exit status: 0 after the window closed, non-zero
// when the file named on the command line could not be opened (the error
// is shown first and the window never appears).
int ProgramMain(int argc, char** argv);

// "Tabulon - просмотр CDS-файлов".
extern const char* const kApplicationTitle;

}  // namespace tabulon::viewer
