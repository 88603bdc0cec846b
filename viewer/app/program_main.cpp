// The program entry.
#include "viewer/app/program_main.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exception_handler.h"
#include "services/gui/services_startup.h"
#include "viewer/app/button_images.h"
#include "viewer/app/main_form.h"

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

}  // namespace

int ProgramMain(int argc, char** argv) {
  const bool display = HasDisplay();
  // Without a display the program still runs, off screen, with nobody to
  // read a message box.
  if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool interactive = display && qgetenv("TABULON_NONINTERACTIVE") != "1";

  // The engine hands its class-object entry to the client dataset before
  // any window exists.
  db::RegisterEngineEntry(&DllGetClassObject);

  QApplication app(argc, argv);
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
