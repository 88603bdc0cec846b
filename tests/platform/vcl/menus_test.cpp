// Menu items and popups: separators, the default item, items leaving the
// menus when freed, and the shortcut walk through submenus that skips
// what is disabled or hidden.
#include "platform/vcl/menus.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/exception_handler.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::vcl {
namespace {

// A popup of plain components: "Open" Ctrl+O, "-", submenu "More" with
// "Deep" Alt+3 and a disabled "Off" Ctrl+D, a hidden "Hidden" Ctrl+H.
struct MenuTree {
  TPopupMenu popup{nullptr};
  // None of the items has an owner. They are plain members freed with the struct, and before the
  // popup, since members go in reverse order.
  TMenuItem open{nullptr}, line{nullptr}, more{nullptr}, deep{nullptr}, off{nullptr}, hidden{nullptr};
  QStringList clicked;

  // The click handlers keep a pointer to this object, so a MenuTree must stay where it was built.
  MenuTree() {
    const auto item = [this](TMenuItem& it, const char* caption, QKeySequence key) {
      it.SetCaption(QString::fromLatin1(caption));
      it.SetShortCut(key);
      it.OnClick = {[this](TComponent* sender) { clicked.append(dynamic_cast<TMenuItem*>(sender)->Caption()); },
                    nullptr};
    };
    item(open, "Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    // The separator gets a shortcut on purpose: Ctrl+L shows that a line does not fire even when
    // its key matches.
    item(line, "-", QKeySequence(Qt::CTRL | Qt::Key_L));
    item(more, "More", QKeySequence());
    item(deep, "Deep", QKeySequence(Qt::ALT | Qt::Key_3));
    item(off, "Off", QKeySequence(Qt::CTRL | Qt::Key_D));
    item(hidden, "Hidden", QKeySequence(Qt::CTRL | Qt::Key_H));
    off.setEnabled(false);
    hidden.setVisible(false);
    popup.Add(&open);
    popup.Add(&line);
    popup.Add(&more);
    // "More" is already in the popup when its items arrive, so a submenu can be filled after it
    // was added.
    more.Add(&deep);
    more.Add(&off);
    popup.Add(&hidden);
  }
};

// The caption drives the separator state both ways: "-" turns it on, and a later ordinary caption
// turns it off and becomes the text.
TEST(Menus, ACaptionOfOneDashIsASeparator) {
  TMenuItem item(nullptr);
  item.SetCaption(QStringLiteral("-"));
  EXPECT_TRUE(item.isSeparator());
  EXPECT_TRUE(item.IsLine());
  item.SetCaption(QStringLiteral("Save"));
  EXPECT_FALSE(item.isSeparator());
  EXPECT_EQ(item.text(), QStringLiteral("Save"));
}

TEST(Menus, ShortcutsFireThroughSubmenusButNotDisabledHiddenOrSeparatorItems) {
  struct Case {
    QKeySequence key;
    bool fired;
    const char* clicked;
  };
  for (const Case& c :
       {Case{QKeySequence(Qt::CTRL | Qt::Key_O), true, "Open"}, Case{QKeySequence(Qt::ALT | Qt::Key_3), true, "Deep"},
        Case{QKeySequence(Qt::CTRL | Qt::Key_D), false, ""}, Case{QKeySequence(Qt::CTRL | Qt::Key_H), false, ""},
        Case{QKeySequence(Qt::CTRL | Qt::Key_L), false, ""}, Case{QKeySequence(Qt::CTRL | Qt::Key_3), false, ""}}) {
    // A fresh tree for each key, so clicked holds the clicks of that key and nothing from the case
    // before. Ctrl+3 shares its key with "Deep" but not its modifier, and must match nothing.
    MenuTree tree;
    EXPECT_EQ(FireShortCut(&tree.popup, c.key), c.fired) << c.key.toString().toStdString();
    EXPECT_EQ(tree.clicked.join(','), QString::fromLatin1(c.clicked)) << c.key.toString().toStdString();
  }
  MenuTree tree;
  // Alt+3 fired in the loop above, so the disabled parent is the one thing that stops it here.
  // "Deep" itself stays enabled.
  tree.more.setEnabled(false);
  EXPECT_FALSE(FireShortCut(&tree.popup, QKeySequence(Qt::ALT | Qt::Key_3))) << "a disabled submenu's items";
  EXPECT_FALSE(FireShortCut(nullptr, QKeySequence(Qt::ALT | Qt::Key_3)));
}

// Qt marks keypad keys with KeypadModifier. It has to be dropped, or Alt+3 typed on the keypad
// would not equal the item's Alt+3.
TEST(Menus, AKeypadDigitIsTheDigitsShortcut) {
  EXPECT_EQ(ShortCutOfKey(Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier), QKeySequence(Qt::ALT | Qt::Key_3));
}

TEST(Menus, TheDefaultItemIsTheMenusDefaultBeforeOrAfterItIsAdded) {
  TPopupMenu popup(nullptr);
  TMenuItem early(nullptr), late(nullptr);
  early.SetDefault(true);
  popup.Add(&early);
  EXPECT_EQ(popup.defaultAction(), &early);
  popup.Add(&late);
  late.SetDefault(true);
  EXPECT_EQ(popup.defaultAction(), &late);
  // Clearing the current default leaves the menu with none; it does not go back to early, although
  // that item was marked first.
  late.SetDefault(false);
  EXPECT_EQ(popup.defaultAction(), nullptr);
}

TEST(Menus, AnItemFreedByItsOwnerLeavesTheMenusThatShowIt) {
  TPopupMenu popup(nullptr);
  auto owner = std::make_unique<TPopupMenu>(nullptr);  // any component will do as owner
  auto* item = new TMenuItem(owner.get());
  auto* sub = new TMenuItem(owner.get());
  popup.Add(item);
  // The popup shows item and item shows sub, but owner frees both, so showing an item does not
  // mean owning it.
  item->Add(sub);
  EXPECT_EQ(item->Count(), 1);
  EXPECT_EQ(item->Items(0), sub);
  owner.reset();
  EXPECT_TRUE(popup.actions().isEmpty());
}

TEST(Menus, AnErrorOfAClickedItemGoesToTheDefaultHandler) {
  QStringList reported;
  const ExceptionSink previous = SetExceptionSink([&](const QString& message) { reported.append(message); });
  TMenuItem item(nullptr);
  item.SetCaption(QStringLiteral("Fails"));
  item.OnClick = {[](TComponent*) { throw Exception(QStringLiteral("no table")); }, nullptr};
  item.trigger();  // the error must not leave through Qt's event loop
  // Restored before the checks, because the sink refers to the local list and a failing ASSERT
  // returns at once.
  SetExceptionSink(previous);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(QStringLiteral("no table"))) << reported[0].toStdString();
}

}  // namespace
}  // namespace tabulon::vcl
