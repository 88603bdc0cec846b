// The record-number label: "%d:%d" on a record, "( %d )" without one,
// nothing while closed; it follows moves and edits of the dataset.
#include <gtest/gtest.h>

#include "platform/db/data_source.h"
#include "platform/dbctrls/db_status_label.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::dbctrls {
namespace {

TEST(DBStatusLabel, CaptionFollowsTheDataset) {
  auto ds = db::testing::MakeSampleDataSet(3);
  db::TDataSource source;
  source.SetDataSet(ds.get());
  TDBStatusLabel label;
  label.SetDataSource(&source);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* caption;
  };
  const Step steps[] = {
      {"closed", [] {}, ""},
      {"opened", [&] { ds->Open(); }, "1:3"},
      {"last", [&] { ds->Last(); }, "3:3"},
      {"moved back", [&] { ds->Prior(); }, "2:3"},
      {"deleted", [&] { ds->Delete(); }, "2:2"},
      {"emptied",
       [&] {
         ds->Delete();
         ds->Delete();
       },
       "( 0 )"},
      {"closed again", [&] { ds->Close(); }, ""},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(label.text(), QString::fromUtf8(s.caption)) << s.what;
  }
  EXPECT_EQ(RecordNumberCaption(nullptr), QString());
}

}  // namespace
}  // namespace tabulon::dbctrls
