// The data navigator: which buttons each dataset state enables, and that
// the buttons act on the dataset.
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/data_source.h"
#include "platform/dbctrls/db_navigator.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::dbctrls {
namespace {

// The enabled buttons in button order, as a string: First, Prior, Next,
// Last, Insert, Delete, Edit, Post, Cancel, Refresh; '1' on, '.' off.
std::string Enabled(const TDBNavigator& nav) {
  std::string s;
  // The index is cast straight to a button, so the enumerators must run from 0 without gaps in the
  // order First to Refresh; a reordered enum would shift the expected strings below.
  for (int i = 0; i < kNavigateBtnCount; ++i) s += nav.Button(static_cast<TNavigateBtn>(i))->isEnabled() ? '1' : '.';
  return s;
}

TEST(DBNavigator, ButtonsFollowTheDatasetState) {
  struct Case {
    const char* what;
    int rows;
    bool read_only;
    std::function<void(db::TDataSet&)> act;
    const char* enabled;  // FPNLIDEPCR
  };
  const Case cases[] = {
      {"closed", 3, false, [](db::TDataSet& ds) { ds.Close(); }, ".........."},
      {"on the first record", 3, false, [](db::TDataSet& ds) { ds.First(); }, "..11111..1"},
      {"in the middle", 3, false, [](db::TDataSet& ds) { ds.Next(); }, "1111111..1"},
      {"on the last record", 3, false, [](db::TDataSet& ds) { ds.Last(); }, "11..111..1"},
      {"empty", 0, false, [](db::TDataSet&) {}, "....1....1"},
      {"read-only", 3, true, [](db::TDataSet& ds) { ds.Next(); }, "1111.....1"},
      {"editing", 3, false, [](db::TDataSet& ds) { ds.Edit(); }, ".......11."},
      {"inserting", 3, false, [](db::TDataSet& ds) { ds.Insert(); }, ".......11."},
      {"after a cancel", 3, false,
       [](db::TDataSet& ds) {
         ds.Next();
         ds.Edit();
         ds.Cancel();
       },
       "1111111..1"},
  };
  // Each case gets its own dataset, source and navigator. They are declared in that order so that
  // the navigator is destroyed first and the dataset last.
  for (const Case& c : cases) {
    auto ds = db::testing::MakeIdDataSet(c.rows);
    ds->read_only = c.read_only;
    db::TDataSource source(ds.get());
    TDBNavigator nav;
    nav.SetDataSource(&source);
    // The action runs after the source is attached, so the buttons have to follow the change
    // itself and not just the state found when connecting.
    c.act(*ds);
    EXPECT_EQ(Enabled(nav), c.enabled) << c.what;
    // The widget is also compared with the plain rule function on the same dataset, which ties the
    // two together besides the literal string.
    EXPECT_EQ(Enabled(nav), [&] {
      std::string s;
      for (bool on : NavigatorButtonsEnabled(ds.get())) s += on ? '1' : '.';
      return s;
    }()) << c.what;
  }
}

TEST(DBNavigator, WithoutDataSourceAllButtonsAreOff) {
  TDBNavigator nav;
  EXPECT_EQ(Enabled(nav), "..........");
}

TEST(DBNavigator, ButtonsActOnTheDataset) {
  auto ds = db::testing::MakeIdDataSet(3);
  db::TDataSource source(ds.get());
  TDBNavigator nav;
  nav.SetDataSource(&source);
  struct Step {
    TNavigateBtn button;
    db::TDataSetState state;
    int rec_no;
    int count;
  };
  // The steps share one dataset, so each row starts where the one before ended. Insert at record 2
  // shows number 2 with a count of still 3; posting makes it 4, and deleting that record leaves
  // the cursor at 2 of 3.
  const Step steps[] = {
      {TNavigateBtn::nbLast, db::TDataSetState::dsBrowse, 3, 3},
      {TNavigateBtn::nbPrior, db::TDataSetState::dsBrowse, 2, 3},
      {TNavigateBtn::nbFirst, db::TDataSetState::dsBrowse, 1, 3},
      {TNavigateBtn::nbNext, db::TDataSetState::dsBrowse, 2, 3},
      {TNavigateBtn::nbEdit, db::TDataSetState::dsEdit, 2, 3},
      {TNavigateBtn::nbCancel, db::TDataSetState::dsBrowse, 2, 3},
      {TNavigateBtn::nbInsert, db::TDataSetState::dsInsert, 2, 3},
      {TNavigateBtn::nbPost, db::TDataSetState::dsBrowse, 2, 4},
      {TNavigateBtn::nbDelete, db::TDataSetState::dsBrowse, 2, 3},
      {TNavigateBtn::nbRefresh, db::TDataSetState::dsBrowse, 2, 3},
  };
  for (const Step& s : steps) {
    // QToolButton ignores click() while disabled, so a step also proves that its button was
    // enabled in the state left by the step before.
    nav.Button(s.button)->click();
    const int n = static_cast<int>(s.button);
    EXPECT_EQ(ds->State(), s.state) << n;
    EXPECT_EQ(ds->RecNo(), s.rec_no) << n;
    EXPECT_EQ(ds->RecordCount(), s.count) << n;
  }
  // A disabled button does nothing, also when called directly.
  ds->Edit();
  // This call does not pass through the widget's own disabled check, so BtnClick must test the
  // state itself. Otherwise the cursor would leave record 2 or the edit would end.
  nav.BtnClick(TNavigateBtn::nbNext);
  EXPECT_EQ(ds->State(), db::TDataSetState::dsEdit);
  EXPECT_EQ(ds->RecNo(), 2);
}

TEST(DBNavigator, HintsShowOnlyWhenTurnedOn) {
  TDBNavigator nav;
  nav.SetHint(TNavigateBtn::nbPost, QStringLiteral("Подтвердить"));
  // The stored hint stays out of the tooltip until hints are turned on.
  EXPECT_EQ(nav.Button(TNavigateBtn::nbPost)->toolTip(), QString());
  nav.SetShowHint(true);
  EXPECT_EQ(nav.Button(TNavigateBtn::nbPost)->toolTip(), QStringLiteral("Подтвердить"));
  EXPECT_EQ(nav.Hint(TNavigateBtn::nbPost), QStringLiteral("Подтвердить"));
  nav.SetFlat(true);
  EXPECT_TRUE(nav.Button(TNavigateBtn::nbFirst)->autoRaise());
}

}  // namespace
}  // namespace tabulon::dbctrls
