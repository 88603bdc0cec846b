// The main form, the application as an owner of components and the
// synchronous call to the GUI thread.
#include "platform/vcl/application.h"

#include "platform/rtl/component.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <exception>

namespace tabulon::vcl {
namespace {
QPointer<QWidget> g_main_form;
}  // namespace

QWidget* MainForm() { return g_main_form.data(); }

namespace {

class TApplication final : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TApplication"); }
};

}  // namespace

TComponent* Application() {
  // Never freed: components on it may be widgets that must not outlive the
  // Qt application, so their makers free them.
  static TApplication* const application = new TApplication();
  return application;
}

void SetMainForm(QWidget* form) { g_main_form = form; }

namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

QString ApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& title) { Title() = title; }

bool IsGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void Synchronize(const std::function<void()>& work) {
  if (IsGuiThread()) {
    work();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

}  // namespace tabulon::vcl
