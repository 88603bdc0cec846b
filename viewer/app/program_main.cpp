// The program entry.
#include "viewer/app/program_main.h"

#include <QApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exception_handler.h"
#include "services/gui/services_startup.h"
#include "viewer/app/button_images.h"
#include "viewer/app/main_form.h"
#include "viewer/app/qt_translations.h"
#include "viewer/tablesaver/wait_write_progress.h"
#include "viewer/viewers/install_result_viewers.h"

namespace tabulon::viewer {

const char* const kApplicationTitle = "Tabulon - просмотр CDS-файлов";

namespace {

// A screen a person can look at: an X or Wayland display, or a Qt platform
// other than the ones that draw into memory.
bool HasDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
  return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Whether the Qt platform to be used shows windows on an X or Wayland
// display: the default one, or one chosen by name ("xcb", "wayland...").
bool PlatformNeedsDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM").trimmed();
  if (platform.isEmpty()) return true;
  for (const QByteArray& choice : platform.split(';')) {
    const QByteArray name = choice.split(':').front().trimmed();
    if (name != "xcb" && !name.startsWith("wayland")) return false;
  }
  return true;
}

}  // namespace

int ProgramMain(int argc, char** argv, const TProgramStartup& startup) {
  // With no display to show the window on, and no one having asked to run
  // without a person or off screen, the program would run unseen.
  if (PlatformNeedsDisplay() && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("TABULON_NONINTERACTIVE") != "1") {
    std::fprintf(stderr,
                 "tabulon: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                 "set QT_QPA_PLATFORM=offscreen or TABULON_NONINTERACTIVE=1 to run without one\n");
    return 1;
  }
  const bool display = HasDisplay();
  // Without a display the program still runs, off screen, with nobody to
  // read a message box.
  if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool interactive = display && qgetenv("TABULON_NONINTERACTIVE") != "1";

  // Past a file size limit (ulimit -f) a write would end the program in the
  // middle of a save; ignored, the signal leaves the write failing, and the
  // save says the file is too large and keeps the previous file.
  std::signal(SIGXFSZ, SIG_IGN);

  // The engine hands its class-object entry to the client dataset before
  // any window exists.
  db::RegisterEngineEntry(&DllGetClassObject);

  QApplication app(argc, argv);
  // Qt's own dialogs speak the program's language.
  const std::unique_ptr<QTranslator> qt_texts = LoadQtTranslations();
  if (qt_texts) QCoreApplication::installTranslator(qt_texts.get());
  QGuiApplication::setDesktopFileName(QStringLiteral("tabulon"));
  QApplication::setWindowIcon(ProgramIcon());
  vcl::SetApplicationTitle(QString::fromUtf8(kApplicationTitle));
  if (!interactive) {
    vcl::SetExceptionSink([](const QString& message) {
      std::fprintf(stderr, "tabulon: %s\n", message.toUtf8().constData());
      std::fflush(stderr);
    });
  }
  services::StartSharedServices();
  // An export shows its result in these windows.
  InstallResultViewers();
  // The export writers show their progress in wait windows.
  InstallWaitWriteProgress();
  if (startup.start_layers) startup.start_layers();

  int status = 0;
  {
    TMainForm form;
    vcl::SetMainForm(&form);
    const QStringList arguments = QCoreApplication::arguments();
    bool opened = true;
    if (arguments.size() > 1) {
      // An error here is shown and ends the program before the window
      // appears.
      try {
        form.OpenFile(arguments.at(1));
      } catch (const std::exception& error) {
        vcl::HandleException(error);
        opened = false;
        status = 1;
      }
    }
    if (opened) {
      form.show();
      status = QApplication::exec();
    }
    vcl::SetMainForm(nullptr);
  }
  services::StopSharedServices();
  return status;
}

}  // namespace tabulon::viewer
