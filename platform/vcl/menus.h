// Menus of the desktop framework on Qt: TMenuItem is a QAction that is also a
// component (caption "-" makes a separator; shortcut, help context, bitmap,
// default flag, sub-items), TPopupMenu a QMenu that is also a component.
// The items of a menu are its actions in order (QMenu::actions).
//
// Shortcuts of menu items act only where a control fires them on purpose
// (FireShortCut): the items' shortcut context is the menu widget itself,
// so a hidden popup menu never catches keys of the window.
//
// Ownership: an item or popup is freed by its owner component (or by its
// creator when it has none); freeing an item takes it out of every menu
// that shows it. An item owns the submenu that shows its sub-items, not the
// sub-items. GUI thread only.
#pragma once

#include <QAction>
#include <QKeyCombination>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>

#include <memory>

#include "platform/rtl/component.h"

namespace tabulon::vcl {

class TMenuItem : public QAction, public TComponent {
  Q_OBJECT

 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TMenuItem"); }
  QObject* AsObject() override { return this; }

  // "-" makes the item a separator.
  [[nodiscard]] QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  [[nodiscard]] bool IsLine() const { return caption_ == QLatin1String("-"); }

  [[nodiscard]] QKeySequence ShortCut() const { return shortcut(); }
  void SetShortCut(const QKeySequence& key);
  [[nodiscard]] int HelpContext() const { return help_context_; }
  void SetHelpContext(int context) { help_context_ = context; }
  [[nodiscard]] bool HasBitmap() const { return has_bitmap_; }
  void SetBitmap(const QPixmap& bitmap);
  // The default item of the menus that show it (drawn bold, clicked by a
  // double click of some controls).
  [[nodiscard]] bool Default() const { return default_; }
  void SetDefault(bool on);

  // Sub-items, shown through a submenu that the item creates at the first
  // Add.
  [[nodiscard]] int Count() const;
  [[nodiscard]] TMenuItem* Items(int index) const;
  void Add(TMenuItem* item);
  [[nodiscard]] QMenu* SubMenu() const { return sub_menu_.get(); }

  // Clicks the item as the user would (runs OnClick).
  void Click() { trigger(); }
  TNotifyEvent OnClick;

 private:
  QString caption_;
  int help_context_ = 0;
  bool has_bitmap_ = false;
  bool default_ = false;
  std::unique_ptr<QMenu> sub_menu_;
};

class TPopupMenu : public QMenu, public TComponent {
  Q_OBJECT

 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TPopupMenu"); }
  QObject* AsObject() override { return this; }

  // Appends an item (it keeps its owner).
  void Add(TMenuItem* item);
};

// Appends `item` to `menu`; a default item becomes the menu's default.
void AddMenuItem(QMenu& menu, TMenuItem* item);

// The key as a shortcut, the keypad flag dropped.
[[nodiscard]] QKeySequence ShortCutOfKey(int key, Qt::KeyboardModifiers modifiers);

// Clicks the first enabled, visible item of the menu tree (submenus of
// enabled items included) whose shortcut is `key`; true when one was
// clicked. A null menu clicks nothing.
bool FireShortCut(QMenu* menu, const QKeySequence& key);

}  // namespace tabulon::vcl
