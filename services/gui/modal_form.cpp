// The modal loop of a form: a local event loop that ends when the form is
// hidden or destroyed, and the optional responder.
#include "services/gui/modal_form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "platform/vcl/form.h"

namespace tabulon::services {
namespace {

ModalFormResponder& Current() {
  static ModalFormResponder responder;
  return responder;
}

// Ends the loop when the watched form is hidden. A minimised form is
// hidden by the window system (a spontaneous hide) but still open: that
// does not end it.
class HideWatch : public QObject {
 public:
  explicit HideWatch(QEventLoop* loop) : loop_(loop) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !event->spontaneous()) loop_->quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop* loop_;
};

}  // namespace

ModalFormResponder SetModalFormResponder(ModalFormResponder responder) {
  ModalFormResponder previous = std::move(Current());
  Current() = std::move(responder);
  return previous;
}

void ShowModalForm(vcl::TForm& form) {
  QPointer<vcl::TForm> guard(&form);
  QEventLoop loop;
  HideWatch watch(&loop);
  form.installEventFilter(&watch);
  QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
  form.setWindowModality(Qt::ApplicationModal);
  form.show();
  form.raise();
  form.activateWindow();
  if (ModalFormResponder responder = Current()) {
    QTimer::singleShot(0, &form, [guard, responder] {
      if (guard.isNull()) return;
      responder(*guard);
      if (!guard.isNull() && guard->isVisible()) guard->close();
    });
  }
  if (!guard.isNull() && guard->isVisible()) loop.exec(QEventLoop::DialogExec);
  if (guard.isNull()) return;
  guard->removeEventFilter(&watch);
  guard->setWindowModality(Qt::NonModal);
}

void WaitWhileShown(QWidget* window) {
  const QPointer<QWidget> guard(window);
  QTimer wake;
  wake.start(100);
  while (!guard.isNull() && guard->isVisible()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace tabulon::services
