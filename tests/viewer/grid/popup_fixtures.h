// What the tests of the grid's popup companions share: the popup as text,
// the alerts captured instead of shown, a form-like owner and a user's own
// popup.
#pragma once

#include <QMenu>
#include <QStringList>

#include <vector>

#include "platform/rtl/component.h"
#include "platform/vcl/menus.h"
#include "tests/support/qt/alert_log.h"

namespace tabulon::testing {

// The menu as text: top-level captions joined by "|", a submenu as
// "caption[count]".
inline QString MenuText(const QMenu* menu) {
  if (menu == nullptr) return QStringLiteral("<none>");
  QStringList parts;
  for (const QAction* action : menu->actions()) {
    QString part = action->isSeparator() ? QStringLiteral("-") : action->text();
    if (action->menu() != nullptr) part += QStringLiteral("[%1]").arg(action->menu()->actions().size());
    parts.append(part);
  }
  return parts.join('|');
}

// A form-like owner for companions placed beside a grid.
class Holder : public vcl::TComponent {
 public:
  Holder() : vcl::TComponent(nullptr) {}
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("THolder"); }
};

// A user's popup with one item of its own.
struct UserPopup {
  vcl::TPopupMenu popup{nullptr};
  vcl::TMenuItem refresh{nullptr};
  UserPopup() {
    refresh.SetCaption(QStringLiteral("Обновить"));
    popup.Add(&refresh);
  }
};

}  // namespace tabulon::testing
