// TzkPreviewInterface: previews in TRepoEditPreview windows.
#include "reports/preview/preview_interface.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include "platform/vcl/application.h"
#include "reports/preview/repo_edit_preview.h"

namespace tabulon::reports {

QWidget* TzkPreviewInterface::Show(report::TQRPrinter* printer) {
  auto* window = new TRepoEditPreview(vcl::Application(), printer);
  QCoreApplication::processEvents();
  window->show();
  window->UpdateInfo();
  QCoreApplication::processEvents();
  return window;
}

QWidget* TzkPreviewInterface::ShowModal(report::TQRPrinter* printer) {
  auto* window = new TRepoEditPreview(vcl::Application(), printer);
  window->hide();
  QPointer<TRepoEditPreview> guard(window);
  // Messages are processed by the modal loop only: a run the engine posted
  // to start from that loop must find the window up, not hidden.
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->UpdateInfo();
  // The window frees itself on close; wait until it is gone.
  if (!guard.isNull()) loop.exec();
  return guard.data();
}

void RegisterPreviewInterface() {
  report::RegisterPreviewInterface([] { return std::make_unique<TzkPreviewInterface>(); });
}

}  // namespace tabulon::reports
