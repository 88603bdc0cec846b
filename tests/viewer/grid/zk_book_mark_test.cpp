// The bookmarks companion through key presses on the grid: Alt+digit
// remembers the record, Ctrl+digit returns to it; an empty slot or one
// from an earlier opening does nothing; what is missing is reported.
#include "viewer/grid/zk_book_mark.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "services/gui/message_form.h"
#include "services/gui/modal_responder.h"
#include "tests/support/grid/grid_rig.h"
#include "tests/support/qt/qt_print.h"
#include "viewer/grid/zk_db_grid.h"

namespace tabulon::viewer {
namespace {

using Rig = testing::GridRig<TzkDBGrid>;

// Records the text of every message box and closes it.
struct MessageLog {
  QStringList texts;
  services::ScopedModalResponder responder{
      [this](QDialog& dialog) { texts.append(dynamic_cast<services::TMessageForm&>(dialog).Labmess()->text()); }};
};

struct BookMarkRig : Rig {
  BookMarkRig() : Rig(10) {
    grid.Loaded();
    grid.setFocus();
  }
  void Set(int digit) { Key(Qt::Key_0 + digit, Qt::AltModifier); }
  void Go(int digit) { Key(Qt::Key_0 + digit, Qt::ControlModifier); }
  int RecNo() const { return dataset->RecNo(); }
};

TEST(ZkBookMark, AltDigitRemembersAndCtrlDigitReturns) {
  MessageLog messages;
  BookMarkRig rig;
  rig.dataset->SetRecNo(3);
  rig.Set(3);
  rig.dataset->SetRecNo(5);
  rig.Set(7);
  rig.dataset->Last();
  rig.Go(3);
  EXPECT_EQ(rig.RecNo(), 3);
  rig.Go(7);
  EXPECT_EQ(rig.RecNo(), 5);

  // Setting a slot again keeps only the newer record.
  rig.dataset->SetRecNo(8);
  rig.Set(3);
  rig.dataset->First();
  rig.Go(3);
  EXPECT_EQ(rig.RecNo(), 8);

  // An empty slot does nothing.
  rig.Go(4);
  EXPECT_EQ(rig.RecNo(), 8);
  EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(ZkBookMark, ASlotFromAnEarlierOpeningIsIgnored) {
  MessageLog messages;
  BookMarkRig rig;
  rig.dataset->SetRecNo(6);
  rig.Set(2);
  rig.dataset->Close();
  rig.dataset->Open();
  rig.Go(2);
  EXPECT_EQ(rig.RecNo(), 1);
  EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(ZkBookMark, AClosedTableIsReportedForEitherKey) {
  MessageLog messages;
  BookMarkRig rig;
  rig.dataset->Close();
  rig.Set(1);
  rig.Go(1);
  EXPECT_EQ(messages.texts, QStringList(2, QStringLiteral("Таблица не открыта.")));
}

TEST(ZkBookMark, CheckReportsTheFirstThingMissing) {
  MessageLog messages;
  TzkBookMark alone(nullptr);
  EXPECT_FALSE(alone.Check());
  vcl::TDBGrid grid;
  alone.SetThisGrid(&grid);
  EXPECT_FALSE(alone.Check());
  db::TDataSource source;
  grid.SetDataSource(&source);
  EXPECT_FALSE(alone.Check());
  EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("Не определена сетка."),
                                         QStringLiteral("Не определен объект, к которому обращается сетка."),
                                         QStringLiteral("Не определена таблица, к которой обращается сетка.")}));
}

}  // namespace
}  // namespace tabulon::viewer
