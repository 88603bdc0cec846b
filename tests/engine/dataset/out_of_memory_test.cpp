// What the engine reports when memory runs out part way through an
// operation: whichever allocation fails, the operation never answers
// success for work it could not finish, and nothing escapes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/failing_allocations.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::DefinePeople;
using testing::FailingAllocation;
using testing::NewDataset;

std::vector<testing::Row> People(int count) {
  std::vector<testing::Row> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({i, "p" + std::to_string(i)});
  return rows;
}

// A dataset of eight people, each renamed once with logging on while the
// change view shows inserted records only, and a cursor on it. Widening
// the view then needs more room than it ever had.
struct EditedTable {
  EditedTable() : ds(NewDataset()), cursor((DefinePeople(ds.Get(), People(8)), ds.Get())) {
    EXPECT_EQ(ds->AssignProperty(kPropChangeFilter, kStatusInserted), 0u);
    for (uint32_t seq = 1; seq <= 8; ++seq) {
      EXPECT_EQ(cursor->GoToSeqNo(seq), 0u);
      EXPECT_EQ(cursor.Rename("new"), 0u);
    }
  }
  ComPtr<IDSBase> ds;
  CursorView cursor;
};

TEST(OutOfMemory, ChangeLogOperationsReportEveryFailedAllocation) {
  struct Case {
    const char* name;
    std::function<DSResult(EditedTable&)> run;
  };
  const Case cases[] = {
      {"undo", [](EditedTable& t) { return t.cursor->UndoLast(1); }},
      {"change filter widened", [](EditedTable& t) { return t.ds->AssignProperty(kPropChangeFilter, 0); }},
      {"commit", [](EditedTable& t) { return t.ds->CommitChanges(); }},
      {"revert", [](EditedTable& t) { return t.cursor->RevertCurrent(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int64_t nth = 1;; ++nth) {
      EditedTable table;
      DSResult rc = kOk;
      bool failed = false;
      {
        FailingAllocation failure(nth);
        EXPECT_NO_THROW(rc = c.run(table)) << "allocation " << nth;
        failed = failure.happened();
      }
      if (!failed) {
        EXPECT_EQ(rc, kOk);
        break;
      }
      EXPECT_EQ(rc, kOutOfMemory) << "allocation " << nth;
    }
  }
}

}  // namespace
}  // namespace tabulon::engine
