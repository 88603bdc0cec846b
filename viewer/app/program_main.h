// The program entry: sets up the application (the engine's class-object
// entry, the shared services, the title), creates the main window, opens
// the file named on the command line and runs until the window closes.
//
// Without an X or Wayland display (DISPLAY and WAYLAND_DISPLAY unset) it
// says so on standard error and ends with status 1, unless a platform that
// needs no display is chosen (QT_QPA_PLATFORM=offscreen, ...) or
// TABULON_NONINTERACTIVE=1 is set. Without a display, or with
// TABULON_NONINTERACTIVE=1, the program runs without a person: errors that
// would be shown in a message box are written to standard error instead.
// Qt's own dialogs speak Russian when Qt's translations are installed.
#pragma once

#include <functional>

namespace tabulon::viewer {

// What the program's higher layers (reports, scripting) set up once the
// shared services run and before the main window exists.
struct TProgramStartup {
  std::function<void()> start_layers;
};

// Returns the process's exit status: 0 after the window closed, non-zero
// when there is no display (above) or the file named on the command line
// could not be opened (the error is shown first and the window never
// appears).
int ProgramMain(int argc, char** argv, const TProgramStartup& startup = {});

// "Tabulon - просмотр CDS-файлов".
extern const char* const kApplicationTitle;

}  // namespace tabulon::viewer
