// The maximise helper: on each resize of its form, a maximised secondary
// form is moved below a main window that forms a strip at the top.
#include "services/gui/sdi_child_maximize_helper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/rtl/exceptions.h"
#include "services/gui/work_area.h"

namespace tabulon::services {

QString NoFormOwnerMessage(const QString& class_name) {
  return QStringLiteral("Родителем для ") + class_name + QStringLiteral(" должен быть объект класса TForm");
}

TSDIChildMaximizeHelper::TSDIChildMaximizeHelper(vcl::TComponent* owner)
    : TComponent(owner), form_(dynamic_cast<vcl::TForm*>(owner)) {
  if (form_ == nullptr) throw vcl::Exception(NoFormOwnerMessage(ClassName()));
  FOldOnFormResize = form_->OnResize;
  form_->OnResize = vcl::TNotifyEvent{[this](vcl::TComponent* sender) { FormResize(sender); }, this};
}

TSDIChildMaximizeHelper::~TSDIChildMaximizeHelper() {
  // While the form itself goes its handlers are gone already.
  if (Owner() == nullptr || Owner()->IsDestroying()) return;
  if (form_->OnResize.Data == this) form_->OnResize = FOldOnFormResize;
}

void TSDIChildMaximizeHelper::FormResize(vcl::TComponent* sender) {
  if (!adjusting_) KeepBelowMainStrip();
  FOldOnFormResize(sender);
}

void TSDIChildMaximizeHelper::KeepBelowMainStrip() {
  vcl::TForm* main = vcl::MainTForm();
  if (main == nullptr || main == form_ || form_->WindowState() != vcl::TWindowState::wsMaximized) return;
  if (main->FormStyle() == vcl::TFormStyle::fsMDIForm) return;
  // A maximised form the window system no longer holds maximised was moved
  // by code already (by this helper, say): it is left where it was put.
  QWidget* window = form_->WindowWidget();
  if (!(window->windowState() & Qt::WindowMaximized)) return;
  QScreen* screen = main->screen();
  if (QGuiApplication::screens().size() > 1 && form_->WindowWidget()->screen() != screen) return;
  const QRect main_bounds = main->BoundsRect();
  const int strip_bottom = main_bounds.top() + main_bounds.height();
  const int screen_height = screen != nullptr ? screen->geometry().height() : 0;
  if (strip_bottom > screen_height / 4) return;
  const int work_height = GetMainFormWorkArea().height();
  // The window's own rectangle: while the window system's change is being
  // delivered the form hears of the new size before the new position.
  const QRect bounds = window->isWindow() && window->windowHandle() != nullptr ? window->windowHandle()->geometry()
                                                                               : form_->BoundsRect();
  if (bounds.top() >= strip_bottom && bounds.top() + bounds.height() <= work_height - strip_bottom) return;
  const QRect target(bounds.left(), strip_bottom, bounds.width(), work_height - strip_bottom);
  if (target == bounds) return;
  adjusting_ = true;
  form_->SetMaximizedBounds(target);
  adjusting_ = false;
}

}  // namespace tabulon::services
