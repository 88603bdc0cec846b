// The parts of the framework's application object the shared code needs:
// the main form (the window that carries the program; alerts and dialogs
// are placed on its monitor), the application as an owner of components,
// and the synchronous call to the GUI thread. Ownership: the main form is
// not owned; it is tracked by a guarded pointer, so a destroyed main form
// reads as none.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tabulon::vcl {

class TComponent;

// The application object as a component (class name "TApplication"):
// components placed on it for the program's run are its owned components.
// It lives until the process ends and frees nothing itself, so what is
// placed on it is freed by whoever made it. GUI thread.
[[nodiscard]] TComponent* Application();

// The main form, or null when none is set or it was destroyed. GUI thread.
QWidget* MainForm();
void SetMainForm(QWidget* form);

// The application's title (the program's name as the desktop shows it;
// message boxes without a caption of their own take it). GUI thread.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// True on the thread that runs the application's event loop (also true
// when no application exists yet, so that plain code runs in place).
bool IsGuiThread();

// Runs `work` on the GUI thread and returns when it has run: in place on
// the GUI thread, else through a blocking queued call. Exceptions thrown by
// `work` on the GUI thread when called from another thread are caught and
// rethrown in the calling thread.
void Synchronize(const std::function<void()>& work);

}  // namespace tabulon::vcl
