// Menu items and popup menus over QAction and QMenu, and the shortcut walk
// that controls use to fire the items of their popup menu.
#include "platform/vcl/menus.h"

#include <QIcon>

#include "platform/vcl/exception_handler.h"

namespace tabulon::vcl {

TMenuItem::TMenuItem(TComponent* owner) : QAction(nullptr), TComponent(owner) {
  // Only the control that owns the popup fires the shortcut (FireShortCut);
  // a window-wide shortcut would also act while another control has the
  // focus.
  setShortcutContext(Qt::WidgetShortcut);
  // A handler's error goes to the default handler: nothing may escape
  // through Qt's event loop.
  connect(this, &QAction::triggered, this, [this] {
    TNotifyEvent handler = OnClick;
    (void)RunGuarded([&] { handler(this); });
  });
}

// Sub-items are not children of the submenu: they outlive it and only
// leave it.
TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  setSeparator(IsLine());
  setText(IsLine() ? QString() : caption);
}

void TMenuItem::SetShortCut(const QKeySequence& key) { setShortcut(key); }

void TMenuItem::SetBitmap(const QPixmap& bitmap) {
  has_bitmap_ = !bitmap.isNull();
  setIcon(has_bitmap_ ? QIcon(bitmap) : QIcon());
}

void TMenuItem::SetDefault(bool on) {
  default_ = on;
  for (QObject* object : associatedObjects()) {
    auto* menu = qobject_cast<QMenu*>(object);
    if (menu == nullptr) continue;
    if (on) {
      menu->setDefaultAction(this);
    } else if (menu->defaultAction() == this) {
      menu->setDefaultAction(nullptr);
    }
  }
}

int TMenuItem::Count() const { return sub_menu_ ? static_cast<int>(sub_menu_->actions().size()) : 0; }

TMenuItem* TMenuItem::Items(int index) const {
  return sub_menu_ ? qobject_cast<TMenuItem*>(sub_menu_->actions().value(index)) : nullptr;
}

void TMenuItem::Add(TMenuItem* item) {
  if (!sub_menu_) {
    sub_menu_ = std::make_unique<QMenu>();
    sub_menu_->setTitle(text());
    setMenu(sub_menu_.get());
  }
  AddMenuItem(*sub_menu_, item);
}

TPopupMenu::TPopupMenu(TComponent* owner) : QMenu(nullptr), TComponent(owner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item) { AddMenuItem(*this, item); }

void AddMenuItem(QMenu& menu, TMenuItem* item) {
  menu.addAction(item);
  if (item->Default()) menu.setDefaultAction(item);
}

QKeySequence ShortCutOfKey(int key, Qt::KeyboardModifiers modifiers) {
  modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

bool FireShortCut(QMenu* menu, const QKeySequence& key) {
  if (menu == nullptr || key.isEmpty()) return false;
  // The actions are copied: a click may change the menu.
  const QList<QAction*> actions = menu->actions();
  for (QAction* action : actions) {
    if (!action->isEnabled() || !action->isVisible() || action->isSeparator()) continue;
    if (action->menu() != nullptr) {
      if (FireShortCut(action->menu(), key)) return true;
      continue;
    }
    if (!action->shortcut().isEmpty() && action->shortcut() == key) {
      action->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace tabulon::vcl
