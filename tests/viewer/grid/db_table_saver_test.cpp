// The table saver companion: its submenu and five commands, the separator
// after a user's popup, its own popup on a grid without one, Enabled and
// AutoPopup, moving to another grid, removal when it goes, the grid's own
// saver, and the commands reached from the menu and by Ctrl+C.
#include "viewer/grid/db_table_saver.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <memory>

#include "services/gui/show_hint.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "tests/viewer/grid/popup_fixtures.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

using testing::AlertLog;
using testing::Holder;
using testing::MenuText;
using testing::UserPopup;

// The saver's submenu item in `menu`, or null.
TzkTabSaverMenuItem* SaveItem(const QMenu* menu) {
  // A grid without a popup hands over null here, and callers treat that like a popup without the
  // submenu.
  if (menu == nullptr) return nullptr;
  // The saver's separator has the same class as its submenu item, so the class alone does not tell
  // them apart and separators are passed over.
  for (QAction* action : menu->actions())
    if (auto* item = dynamic_cast<TzkTabSaverMenuItem*>(action); item != nullptr && !item->isSeparator()) return item;
  return nullptr;
}

TEST(DBTableSaver, SubmenuHoldsTheFiveCommands) {
  vcl::TDBGrid grid;
  Holder form;
  auto* saver = new TDBTableSaver(&form);
  EXPECT_EQ(saver->ThisGrid(), nullptr) << "a form owner is no grid";
  EXPECT_TRUE(saver->Enabled());
  EXPECT_TRUE(saver->AutoPopup());
  saver->SetThisGrid(&grid);
  saver->Loaded();
  ASSERT_NE(dynamic_cast<TzkTabSaverPopupMenu*>(grid.PopupMenu()), nullptr) << "its own popup on a grid without one";
  // In this notation a bar stands between the items and the number in brackets is the size of a
  // submenu, so the popup holds one item with five commands.
  EXPECT_EQ(MenuText(grid.PopupMenu()), QStringLiteral("Сохранить..[5]"));
  TzkTabSaverMenuItem* submenu = SaveItem(grid.PopupMenu());
  ASSERT_NE(submenu, nullptr);
  EXPECT_TRUE(submenu->HasBitmap());
  struct Expected {
    const char* caption;
    QKeySequence shortcut;
    int help;
  };
  // The order counts, since the commands are reached by index, as the last test does with
  // Items(3). An empty key sequence stands for no shortcut and 0 for no help topic.
  const Expected expected[] = {
      {"Сохранить таблицу в файле", {}, 10200},
      {"Сохранить таблицу в буфере обмена", {}, 0},
      {"Сохранить поле в буфере обмена", QKeySequence(Qt::CTRL | Qt::Key_C), 0},
      {"Сохранить строку в буфере обмена", {}, 0},
      {"Сохранить строку с наименованиями в буфере обмена", {}, 0},
  };
  // Stops the test on a wrong count, so that the loop does not ask for an item that is not there.
  ASSERT_EQ(submenu->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    const vcl::TMenuItem* item = submenu->Items(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(item->Caption(), QString::fromUtf8(expected[i].caption));
    EXPECT_EQ(item->ShortCut(), expected[i].shortcut);
    EXPECT_EQ(item->HelpContext(), expected[i].help);
    EXPECT_EQ(dynamic_cast<const TzkCommonGridMenuItem*>(item), nullptr) << "plain items";
  }
}

TEST(DBTableSaver, SeparatorOnlyAfterAUsersItem) {
  struct Case {
    bool user_item_last;
    const char* menu;
  };
  // Both cases expect the same text but get there differently: in the first the saver adds the
  // separator, in the second it finds one at the end. A doubled one would read as two dashes in a
  // row.
  for (const Case& c : {Case{true, "Обновить|-|Сохранить..[5]"}, Case{false, "Обновить|-|Сохранить..[5]"}}) {
    UserPopup user;
    vcl::TDBGrid grid;
    grid.SetPopupMenu(&user.popup);
    Holder form;
    if (!c.user_item_last) {
      // A companion's separator already ends the popup: no second one.
      auto* line = new TzkTabSaverMenuItem(&form);
      // A caption of one dash makes the item a separator. It has the class of the saver's own
      // items, as if another companion had put it there.
      line->SetCaption(QStringLiteral("-"));
      user.popup.Add(line);
    }
    auto* saver = new TDBTableSaver(&form);
    saver->SetThisGrid(&grid);
    saver->Loaded();
    EXPECT_EQ(MenuText(&user.popup), QString::fromUtf8(c.menu)) << c.user_item_last;
  }
}

TEST(DBTableSaver, EnabledAndAutoPopupGateTheMenu) {
  struct Case {
    bool enabled;
    bool auto_popup;
    bool menu;
  };
  // The menu needs both switches: the second and third cases turn off one each, and either is
  // enough to keep it away. They are set before Loaded, which is when the menu is built.
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    UserPopup user;
    vcl::TDBGrid grid;
    grid.SetPopupMenu(&user.popup);
    Holder form;
    auto* saver = new TDBTableSaver(&form);
    saver->SetEnabled(c.enabled);
    saver->SetAutoPopup(c.auto_popup);
    saver->SetThisGrid(&grid);
    saver->Loaded();
    EXPECT_EQ(SaveItem(&user.popup) != nullptr, c.menu) << c.enabled << c.auto_popup;
  }
}

TEST(DBTableSaver, MovesToAnotherGridAndLeavesWhenFreed) {
  UserPopup first_popup, second_popup;
  vcl::TDBGrid first, second, third;
  first.SetPopupMenu(&first_popup.popup);
  second.SetPopupMenu(&second_popup.popup);
  Holder form;
  auto* saver = new TDBTableSaver(&form);
  saver->SetThisGrid(&first);
  saver->Loaded();
  ASSERT_EQ(MenuText(&first_popup.popup), QStringLiteral("Обновить|-|Сохранить..[5]"));

  // Once loaded, the saver moves its menu as soon as the grid changes, without a second call of
  // Loaded. The first popup must be back to the user's single item, with the separator gone as
  // well.
  saver->SetThisGrid(&second);
  EXPECT_EQ(MenuText(&first_popup.popup), QStringLiteral("Обновить"));
  EXPECT_EQ(MenuText(&second_popup.popup), QStringLiteral("Обновить|-|Сохранить..[5]"));

  // This grid has no popup, so the saver brings its own, just as on a first attachment.
  saver->SetThisGrid(&third);
  EXPECT_EQ(MenuText(&second_popup.popup), QStringLiteral("Обновить"));
  ASSERT_NE(dynamic_cast<TzkTabSaverPopupMenu*>(third.PopupMenu()), nullptr);
  // Going back to a grid with a user's popup shows the difference in clean-up: the saver takes its
  // items out of a popup it was given but removes a popup it made.
  saver->SetThisGrid(&second);
  EXPECT_EQ(third.PopupMenu(), nullptr) << "its own popup is freed when it moves away";

  // Its items (the separator too) go with it.
  delete saver;
  EXPECT_EQ(MenuText(&second_popup.popup), QStringLiteral("Обновить"));
}

TEST(DBTableSaver, GridOwnSaverAndTableSaverAutoPopup) {
  struct Case {
    bool grid_auto_popup;
    const char* menu;
  };
  // The place of the submenu tells who added it. The grid's own saver puts it before the table
  // editor's item, while the one beside the grid comes later and puts it last.
  for (const Case& c : {Case{true, "Поиск в таблице|Закладки[20]|Сохранить..[5]|Редактор таблицы"},
                        Case{false, "Поиск в таблице|Закладки[20]|Редактор таблицы|Сохранить..[5]"}}) {
    Holder form;
    auto* grid = new TzkDBGrid(nullptr, &form);
    grid->SetName(QStringLiteral("zkDBGrid1"));
    // Has to be set before the grid's Loaded, because that call decides whether the grid's own
    // saver adds its submenu.
    grid->SetTableSaverAutoPopup(c.grid_auto_popup);
    EXPECT_EQ(grid->TableSaver()->AutoPopup(), c.grid_auto_popup);
    grid->Loaded();
    // A second saver beside the grid adds its menu only when the grid's
    // own adds none.
    auto* beside = new TDBTableSaver(&form);
    beside->SetThisGrid(grid);
    beside->Loaded();
    EXPECT_EQ(MenuText(grid->PopupMenu()), QString::fromUtf8(c.menu)) << c.grid_auto_popup;
    // The grid goes while the second saver is still attached to it and owned by the form, so the
    // saver has to cope with losing its grid.
    delete grid;
  }
}

TEST(DBTableSaver, GridOwnSaverLeavesWithTheGrid) {
  UserPopup user;
  {
    TzkDBGrid grid;
    grid.SetPopupMenu(&user.popup);
    grid.Loaded();
    ASSERT_NE(SaveItem(&user.popup), nullptr);
  }
  // The popup outlives the grid, so nothing of the grid's may stay in it. The search, bookmark and
  // editor items have to leave too, not just the saver's submenu.
  EXPECT_EQ(MenuText(&user.popup), QStringLiteral("Обновить"));
}

TEST(DBTableSaver, CommandsWithoutAGridOrDataWarn) {
  AlertLog alerts;
  Holder form;
  TDBTableSaver saver(&form);
  // No grid is set yet, which counts as an error. The grid set next has no data source, which
  // gives just a warning and a different text.
  saver.SaveTable(QString(), {.with_dialog_file_name = true});
  vcl::TDBGrid bare;
  saver.SetThisGrid(&bare);
  saver.SaveFieldToClipboard();
  ASSERT_EQ(alerts.requests.size(), 2U);
  EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Не определена сетка."));
  EXPECT_EQ(alerts.requests[0].kind, services::TMsgDlgType::mtError);
  EXPECT_EQ(alerts.requests[0].header, QStringLiteral(" "));
  EXPECT_EQ(alerts.requests[1].message, QStringLiteral("Не определена таблица, к которой обращается сетка."));
  EXPECT_EQ(alerts.requests[1].kind, services::TMsgDlgType::mtWarning);
}

TEST(DBTableSaver, CtrlCAndTheMenuCopyFromTheGrid) {
  AlertLog alerts;
  tabulon::testing::GridRig<TzkDBGrid> rig(3);
  rig.grid.Loaded();
  rig.grid.setFocus();
  // Row 2 and column 1 are not where a grid starts, so a command that copied the first cell
  // instead of the selected one would be noticed.
  rig.dataset->SetRecNo(2);
  rig.grid.SetSelectedIndex(1);
  // A known text on the clipboard keeps the check from passing on something left there by an
  // earlier test.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  rig.Key(Qt::Key_C, Qt::ControlModifier);
  const QString name = rig.grid.SelectedField()->AsString();
  EXPECT_EQ(QApplication::clipboard()->text(), name);
  // Success is reported through the same channel as the warnings, so one request with this header
  // means that the copy was done once and without a complaint.
  ASSERT_EQ(alerts.requests.size(), 1U);
  EXPECT_EQ(alerts.requests[0].header, QStringLiteral("Поле сохранено в буфере обмена"));

  // The row command from the menu.
  TzkTabSaverMenuItem* submenu = SaveItem(rig.grid.PopupMenu());
  ASSERT_NE(submenu, nullptr);
  // Index 3 is the command that copies the row without the field names, by the order checked in
  // the first test.
  submenu->Items(3)->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().contains(name));
  // The field copied before already contained the name, so the semicolon between values is what
  // shows that a whole row has replaced it.
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QLatin1Char(';')));
}

}  // namespace
}  // namespace tabulon::viewer
