// Test main for the Qt layers: a QApplication on the offscreen platform
// (TABULON_TEST_WIDGETS) or a QCoreApplication for the libraries without
// widgets, and a temporary settings root ($XDG_CONFIG_HOME), so no test
// touches the user's settings or needs a display.
#ifdef TABULON_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The offscreen platform reports every window feature it lacks (opacity,
// raising); those notes are expected here and only hide real messages.
QtMessageHandler g_default_handler = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (g_default_handler) g_default_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config_home;
  qputenv("XDG_CONFIG_HOME", config_home.path().toLocal8Bit());
  QTemporaryDir runtime_dir;  // private (0700), as the XDG rules ask
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime_dir.path().toLocal8Bit());
  g_default_handler = qInstallMessageHandler(QuietMessages);
  TestApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
