// The data grid's key rules: insert and append guards, deleting by key and
// the frozen columns, as a table of situations.
#include "viewer/grid/zk_key_rules.h"

#include <Qt>

#include <gtest/gtest.h>

namespace tabulon::viewer {
namespace {

// Feeds hand-built key contexts to DecideKey and compares the returned action, with no grid or
// event loop involved. Contexts start either from a default TzkKeyContext or from Frozen, whose
// layout has two frozen columns, five data columns and column 3 as the leftmost scrollable one. A
// case then changes just the fields it is about, so whatever it leaves out rests on those two
// starting points.
TzkKeyContext Frozen(int key, int current_col, bool ctrl = false) {
  TzkKeyContext c;
  c.key = key;
  c.ctrl = ctrl;
  c.frozen_cols = 2;
  c.data_cols = 5;
  c.current_col = current_col;
  c.left_col = 3;
  return c;
}

TEST(ZkKeyRules, DecideEachSituation) {
  using A = TzkKeyAction;
  struct Case {
    const char* what;
    TzkKeyContext context;
    A expected;
  };
  // Takes the context by value, so a change lands in a copy and the shared starting context stays
  // the same for the next case.
  auto with = [](TzkKeyContext c, auto change) {
    change(c);
    return c;
  };
  // The defaults matter here: inserting is allowed and deleting a record is not. That is why
  // "Insert with CanInsert" sets only the key, while "Delete, allowed" has to switch
  // can_delete_record on.
  const TzkKeyContext plain{};
  // Frozen columns matter by position: with left_col 3, Left on column 3 is swallowed, while on
  // column 4 it passes because there is still a scrollable column to its left.
  const std::vector<Case> cases = {
      {"Insert without CanInsert", with(plain, [](auto& c) { c.key = Qt::Key_Insert, c.can_insert = false; }),
       A::kSwallow},
      {"Insert with CanInsert", with(plain, [](auto& c) { c.key = Qt::Key_Insert; }), A::kPass},
      {"Down at the end without CanInsert",
       with(plain, [](auto& c) { c.key = Qt::Key_Down, c.can_insert = false, c.at_end = true; }), A::kSwallow},
      {"Down before the end without CanInsert",
       with(plain, [](auto& c) { c.key = Qt::Key_Down, c.can_insert = false; }), A::kPass},
      {"Ctrl+Down at the end without CanInsert",
       with(plain, [](auto& c) { c.key = Qt::Key_Down, c.ctrl = true, c.can_insert = false, c.at_end = true; }),
       A::kPass},
      {"Down at the end with CanInsert", with(plain, [](auto& c) { c.key = Qt::Key_Down, c.at_end = true; }), A::kPass},
      {"Delete, allowed", with(plain, [](auto& c) { c.key = Qt::Key_Delete, c.can_delete_record = true; }),
       A::kDeleteRecords},
      {"Delete, not allowed", with(plain, [](auto& c) { c.key = Qt::Key_Delete; }), A::kSwallow},
      {"Delete in the editor",
       with(plain, [](auto& c) { c.key = Qt::Key_Delete, c.editing_cell = true, c.can_delete_record = true; }),
       A::kPass},
      {"Ctrl+Delete in the editor",
       with(plain,
            [](auto& c) { c.key = Qt::Key_Delete, c.ctrl = true, c.editing_cell = true, c.can_delete_record = true; }),
       A::kDeleteRecords},
      {"Home with frozen columns", Frozen(Qt::Key_Home, 6), A::kJumpToLeftColumn},
      {"Home with frozen columns and row select", with(Frozen(Qt::Key_Home, 6), [](auto& c) { c.row_select = true; }),
       A::kPass},
      {"Home with one data column", with(Frozen(Qt::Key_Home, 6), [](auto& c) { c.data_cols = 1; }), A::kPass},
      {"Home without frozen columns", with(Frozen(Qt::Key_Home, 6), [](auto& c) { c.frozen_cols = 0; }), A::kPass},
      {"Ctrl+Home with frozen columns", Frozen(Qt::Key_Home, 6, true), A::kPass},
      {"Left on the first column after the frozen ones", Frozen(Qt::Key_Left, 3), A::kSwallow},
      {"Left further right", Frozen(Qt::Key_Left, 4), A::kPass},
      {"Left with row select", with(Frozen(Qt::Key_Left, 3), [](auto& c) { c.row_select = true; }), A::kPass},
      {"Ctrl+Left with frozen columns", Frozen(Qt::Key_Left, 6, true), A::kJumpToLeftColumn},
      {"Ctrl+Left without frozen columns", with(Frozen(Qt::Key_Left, 6, true), [](auto& c) { c.frozen_cols = 0; }),
       A::kPass},
      {"Right with frozen columns", Frozen(Qt::Key_Right, 3), A::kPass},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every failing situation by its label.
  for (const Case& c : cases) EXPECT_EQ(DecideKey(c.context), c.expected) << c.what;
}

}  // namespace
}  // namespace tabulon::viewer
