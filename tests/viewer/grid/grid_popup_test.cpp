// The grid's popup menu as its companions build it: the menu of a grid
// without a popup of its own, one separator after a user's popup, moving
// and removing a companion's items, no doubled commands beside a grid
// that has its own, and the items' shortcuts pressed on the grid.
#include "viewer/grid/grid_popup.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/form.h"
#include "services/gui/show_hint.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "tests/viewer/grid/popup_fixtures.h"
#include "viewer/grid/zk_book_mark.h"
#include "viewer/grid/zk_db_grid.h"
#include "viewer/grid/zk_finder.h"

namespace tabulon::viewer {
namespace {

using testing::AlertLog;
using testing::Holder;
using testing::MenuText;
using testing::UserPopup;

using Rig = tabulon::testing::GridRig<TzkDBGrid>;

// Loaded() is what builds the menu. MenuText joins the captions with bars, gives the number of
// subitems in brackets and shows a separator as a dash, so one string checks both order and
// content.
TEST(GridPopup, AGridWithoutAPopupGetsTheCompanionsMenu) {
  TzkDBGrid grid;
  EXPECT_EQ(grid.PopupMenu(), nullptr) << "nothing before Loaded";
  grid.Loaded();
  QMenu* popup = grid.PopupMenu();
  ASSERT_NE(dynamic_cast<TzkFinderPopupMenu*>(popup), nullptr) << "the first companion's popup";
  EXPECT_EQ(MenuText(popup), QStringLiteral("Поиск в таблице|Закладки[20]|Сохранить..[5]|Редактор таблицы"));
  EXPECT_EQ(popup->defaultAction(), nullptr);

  auto* find = dynamic_cast<TzkFinderMenuItem*>(popup->actions()[0]);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  EXPECT_EQ(find->HelpContext(), 10100);
  EXPECT_TRUE(find->HasBitmap());
  // The item belongs to the finder that the grid itself holds, not to the grid or the popup.
  EXPECT_EQ(find->Owner(), grid.Finder());

  auto* marks = dynamic_cast<TzkCommonBookMarkMenuItem*>(popup->actions()[1]);
  ASSERT_NE(marks, nullptr);
  EXPECT_TRUE(marks->HasBitmap());
  EXPECT_EQ(marks->ShortCut(), QKeySequence());
  ASSERT_EQ(marks->Count(), 20);
  // The first ten items use Alt and the last ten Ctrl, both with the digits 0 to 9. Item 13, for
  // example, has the caption "3", the shortcut Ctrl+3 and the class used for the second half.
  for (int i = 0; i < 20; ++i) {
    const vcl::TMenuItem* item = marks->Items(i);
    const int digit = i % 10;
    const bool go = i >= 10;
    SCOPED_TRACE(i);
    EXPECT_EQ(item->Caption(), QString::number(digit));
    EXPECT_EQ(item->ShortCut(), QKeySequence((go ? Qt::CTRL : Qt::ALT) | (Qt::Key_0 + digit)));
    // The digit is 0 for items 0 and 10, so the first item of each half carries a picture.
    EXPECT_EQ(item->HasBitmap(), digit == 0);
    EXPECT_EQ(dynamic_cast<const TzkBookMark1MenuItem*>(item) != nullptr, go);
    EXPECT_EQ(dynamic_cast<const TzkBookMarkMenuItem*>(item) != nullptr, !go);
  }
  // A second Loaded() must find the companions' items already there and leave the menu as it is.
  grid.Loaded();
  EXPECT_EQ(MenuText(grid.PopupMenu()), QStringLiteral("Поиск в таблице|Закладки[20]|Сохранить..[5]|Редактор таблицы"))
      << "only once";
}

// Nothing calls the grid's Loaded() directly here. The form's EndLoading() has to reach the grid
// it owns and its companions, and the menu order must come out the same as after a direct call.
TEST(GridPopup, FormLoadingLoadsTheCompanionsInMenuOrder) {
  Holder form;
  auto* grid = new TzkDBGrid(nullptr, &form);
  form.BeginLoading();
  form.EndLoading();
  EXPECT_EQ(MenuText(grid->PopupMenu()),
            QStringLiteral("Поиск в таблице|Закладки[20]|Сохранить..[5]|Редактор таблицы"));
}

// The first companion to add an item to a user's popup puts a separator before it, and the later
// ones find a companion item at the end and add none.
TEST(GridPopup, OneSeparatorFollowsAUserPopupWhateverTheNumberOfCompanions) {
  UserPopup user;
  Holder form;
  auto* grid = new TzkDBGrid(nullptr, &form);
  grid->SetName(QStringLiteral("zkDBGrid1"));
  grid->SetPopupMenu(&user.popup);
  grid->Loaded();
  // A bookmarks companion of the form for a plain grid adds to that grid's
  // user popup the same way.
  vcl::TDBGrid plain;
  UserPopup other;
  plain.SetPopupMenu(&other.popup);
  auto* marks = new TzkBookMark(&form);
  marks->SetThisGrid(&plain);
  marks->Loaded();
  EXPECT_EQ(MenuText(&user.popup),
            QStringLiteral("Обновить|-|Поиск в таблице|Закладки[20]|Сохранить..[5]|Редактор таблицы"));
  EXPECT_EQ(MenuText(&other.popup), QStringLiteral("Обновить|-|Закладки[20]"));

  // Freeing the grid takes the companions' items and separator with it; the
  // user's popup stays.
  delete grid;
  EXPECT_EQ(MenuText(&user.popup), QStringLiteral("Обновить"));
}

TEST(GridPopup, APopupEndingInACompanionItemGetsNoSeparator) {
  UserPopup user;
  TzkDBGrid grid;
  grid.SetPopupMenu(&user.popup);
  // The grid's own bookmarks are kept out of the menu, so the bookmarks item that appears later
  // can come just from the separate companion.
  grid.SetBookMarkAutoPopup(false);
  grid.Loaded();
  ASSERT_EQ(MenuText(&user.popup), QStringLiteral("Обновить|-|Поиск в таблице|Сохранить..[5]|Редактор таблицы"));
  Holder form;
  auto* marks = new TzkBookMark(&form);
  // The companion is loaded while it has no grid and adds nothing yet. Assigning the grid
  // afterwards has to add the item at once, without another Loaded().
  marks->Loaded();
  marks->SetThisGrid(&grid);  // moves onto the grid: appended after the grid's own items
  EXPECT_EQ(MenuText(&user.popup),
            QStringLiteral("Обновить|-|Поиск в таблице|Сохранить..[5]|Редактор таблицы|Закладки[20]"));
}

TEST(GridPopup, AMovedFinderTakesItsItemAndSeparatorAlong) {
  UserPopup first_popup;
  Holder form;
  vcl::TDBGrid first, second;
  first.SetPopupMenu(&first_popup.popup);
  auto* marks = new TzkBookMark(&form);
  auto* finder = new TzkFinder(&form);
  // The bookmarks companion is created first but the finder is assigned and loaded first, and the
  // menu shows the finder first. The order of these calls counts, not the order of creation.
  finder->SetThisGrid(&first);
  marks->SetThisGrid(&first);
  finder->Loaded();
  marks->Loaded();
  ASSERT_EQ(MenuText(&first_popup.popup), QStringLiteral("Обновить|-|Поиск в таблице|Закладки[20]"));

  UserPopup second_popup;
  second.SetPopupMenu(&second_popup.popup);
  // The move removes the item and its separator from the old popup and adds both to the new one,
  // where the last item is again the user's.
  finder->SetThisGrid(&second);
  EXPECT_EQ(MenuText(&first_popup.popup), QStringLiteral("Обновить|Закладки[20]"))
      << "the finder's separator goes; none is put back before the bookmarks";
  EXPECT_EQ(MenuText(&second_popup.popup), QStringLiteral("Обновить|-|Поиск в таблице"));

  // Onto a grid without a popup: a finder popup is made; moving away again
  // frees it.
  vcl::TDBGrid third;
  finder->SetThisGrid(&third);
  EXPECT_EQ(MenuText(&second_popup.popup), QStringLiteral("Обновить"));
  ASSERT_NE(dynamic_cast<TzkFinderPopupMenu*>(third.PopupMenu()), nullptr);
  finder->SetThisGrid(&second);
  EXPECT_EQ(third.PopupMenu(), nullptr);

  // A grid that goes is forgotten.
  {
    // This grid is destroyed at the end of the block while the finder lives on, so the finder must
    // drop its pointer to it.
    vcl::TDBGrid gone;
    finder->SetThisGrid(&gone);
  }
  EXPECT_EQ(finder->ThisGrid(), nullptr);
}

// When the grid's own finder is in the menu, the outside finder adds nothing. When it is switched
// off, the outside finder supplies the command, and the item comes last because the grid's other
// companions were loaded earlier.
TEST(GridPopup, ACompanionBesideAGridWithItsOwnAddsNoSecondCommand) {
  struct Case {
    bool grid_finder_auto_popup;
    const char* menu;
  };
  for (const Case& c : {Case{true, "Поиск в таблице|Закладки[20]|Сохранить..[5]|Редактор таблицы"},
                        Case{false, "Закладки[20]|Сохранить..[5]|Редактор таблицы|Поиск в таблице"}}) {
    Holder form;
    auto* grid = new TzkDBGrid(nullptr, &form);
    // The setting has to be made before Loaded(), which builds the items according to it.
    grid->SetFinderAutoPopup(c.grid_finder_auto_popup);
    grid->Loaded();
    auto* finder = new TzkFinder(&form);
    finder->SetThisGrid(grid);
    finder->Loaded();
    EXPECT_EQ(MenuText(grid->PopupMenu()), QString::fromUtf8(c.menu)) << c.grid_finder_auto_popup;
  }
}

TEST(GridPopup, ShortcutsActWhenPressedOnTheGrid) {
  AlertLog alerts;
  Rig rig(5);
  rig.grid.Loaded();
  // With the dataset closed the finder answers with a message, which the alert log can catch, so
  // the message proves that the shortcut reached it.
  rig.dataset->Close();
  rig.Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(alerts.Messages(), QStringList{QStringLiteral("Таблица не открыта.")}) << "Ctrl+F ran the finder";
}

// Two shortcuts are pressed with the cell editor open: one the editor uses itself and one it does
// not know. The first stays with the editor, and the second goes on to the popup's item.
TEST(GridPopup, TheEditorsOwnKeysComeBeforeThePopupsShortcuts) {
  Rig rig(5);
  vcl::TPopupMenu popup(nullptr);
  vcl::TMenuItem select_all(nullptr), other(nullptr);
  QStringList clicked;
  for (const auto& [item, key] : {std::pair{&select_all, QKeySequence(Qt::CTRL | Qt::Key_A)},
                                  std::pair{&other, QKeySequence(Qt::CTRL | Qt::Key_K)}}) {
    item->SetShortCut(key);
    // The key's text is copied into the handler, because the list of pairs the loop runs over is
    // gone by the time a shortcut is pressed.
    item->OnClick = {[&clicked, text = key.toString()](vcl::TComponent*) { clicked.append(text); }, nullptr};
    popup.Add(item);
  }
  rig.grid.SetPopupMenu(&popup);
  rig.grid.Loaded();
  rig.grid.SetSelectedIndex(1);
  rig.Key(Qt::Key_F2);
  ASSERT_TRUE(rig.grid.EditorMode());
  rig.Key(Qt::Key_A, Qt::ControlModifier);
  rig.Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(clicked, QStringList{QStringLiteral("Ctrl+K")}) << "Ctrl+A selects the editor's text";
  EXPECT_TRUE(rig.grid.EditorMode());
  rig.Key(Qt::Key_Escape);
  // The same key is pressed again after Escape has closed the editor, and now it runs the popup's
  // item. This shows that the editor, not a missing shortcut, held it back before.
  rig.Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(clicked, (QStringList{QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+A")}));
}

}  // namespace
}  // namespace tabulon::viewer
