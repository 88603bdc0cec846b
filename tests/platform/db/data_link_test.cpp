// Data sources and data links: the record window a grid sees (moving with
// the current record, the new record while inserting, pointed rows, cached
// rows), the notices and DisableControls, and the lifetimes of dataset,
// source and link.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include <string>

#include "platform/db/data_link.h"
#include "platform/db/data_source.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::db {
namespace {

using testing::MakeIdDataSet;
using testing::TMemoryDataSet;

// A link that records the notices it gets.
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> notices;
  // Runs inside UpdateData, so a test can write a field at the moment the dataset asks its links
  // for pending input.
  std::function<void()> on_update_data;

  int Count(const std::string& notice) const {
    return static_cast<int>(std::count(notices.begin(), notices.end(), notice));
  }

 protected:
  // The notice text reflects what Active() returns during the call, so these tests also check that
  // the link's state has already changed when it is told.
  void ActiveChanged() override { notices.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { notices.emplace_back("changed"); }
  void DataSetScrolled(int distance) override { notices.push_back("scrolled " + std::to_string(distance)); }
  void RecordChanged(TField* field) override {
    // A null field stands for the whole record; otherwise the notice names the field that changed.
    notices.push_back(field ? "record " + field->FieldName().toStdString() : "record");
  }
  void EditingChanged() override { notices.push_back(Editing() ? "editing" : "not editing"); }
  void LayoutChanged() override { notices.emplace_back("layout"); }
  void UpdateData() override {
    notices.emplace_back("update data");
    if (on_update_data) on_update_data();
  }
};

// The IDs the window rows show, through the link's cell reader.
std::vector<QString> WindowTexts(TDataLink& link, TDataSet& ds) {
  std::vector<QString> texts;
  // Bounded by the link's RecordCount, which counts filled window rows and not the dataset's
  // records.
  for (int row = 0; row < link.RecordCount(); ++row) texts.push_back(link.DisplayText(row, ds.FieldByName("ID")));
  return texts;
}

// Member order matters: the source is built from ds, and destruction runs in reverse, so the link
// goes first, then the source, then the dataset.
struct Fixture {
  std::unique_ptr<TMemoryDataSet> ds;
  TDataSource source;
  RecordingLink link;
  explicit Fixture(int records, int buffer_count) : ds(MakeIdDataSet(records)), source(ds.get()) {
    link.SetBufferCount(buffer_count);
    link.SetDataSource(&source);
    // Attaching to an open dataset sends notices of its own; they are dropped so that a test sees
    // just what its own actions cause.
    link.notices.clear();
  }
};

// The steps are cumulative, each starting where the previous one ended. The window shifts by the
// least that makes the current record visible: from rows 16 to 20, a jump to 10 puts it on the top
// row (top 10), and a jump on to 17 puts it on the bottom row (top 17 - 4 = 13).
TEST(DataLinkTest, TheWindowMovesOnlyAsFarAsTheCurrentRecordNeeds) {
  Fixture f(20, 5);
  struct Step {
    const char* label;
    std::function<void(TDataSet&)> action;
    int top;
    int active_record;
  };
  const Step steps[] = {
      {"opened", [](TDataSet&) {}, 1, 0},
      {"within the window", [](TDataSet& d) { d.MoveBy(4); }, 1, 4},
      {"one past the bottom", [](TDataSet& d) { d.Next(); }, 2, 4},
      {"back up inside", [](TDataSet& d) { d.MoveBy(-3); }, 2, 1},
      {"one past the top", [](TDataSet& d) { d.MoveBy(-2); }, 1, 0},
      {"last", [](TDataSet& d) { d.Last(); }, 16, 4},
      {"jump up", [](TDataSet& d) { d.SetRecNo(10); }, 10, 0},
      {"jump down", [](TDataSet& d) { d.SetRecNo(17); }, 13, 4},
      {"first", [](TDataSet& d) { d.First(); }, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    s.action(*f.ds);
    EXPECT_EQ(f.link.TopRecNo(), s.top);
    EXPECT_EQ(f.link.ActiveRecord(), s.active_record);
    EXPECT_EQ(f.link.RecordCount(), 5);
    EXPECT_EQ(WindowTexts(f.link, *f.ds).front(), QString::number(s.top));
    EXPECT_EQ(f.ds->RecNo(), s.top + s.active_record);  // the cells left the current record current
  }
}

TEST(DataLinkTest, AShortDatasetFillsPartOfTheWindow) {
  Fixture f(3, 5);
  EXPECT_EQ(f.link.RecordCount(), 3);
  EXPECT_EQ(WindowTexts(f.link, *f.ds), (std::vector<QString>{"1", "2", "3"}));
  // Row 3 fits the buffer count of 5 but lies beyond the three filled rows, so the limit is the
  // number of records shown, not the size of the window.
  EXPECT_THROW(f.link.SetActiveRecord(3), EDatabaseError);
  f.ds->Close();
  EXPECT_EQ(f.link.RecordCount(), 0);
  EXPECT_EQ(f.link.TopRecNo(), 0);
}

TEST(DataLinkTest, APointedRowIsWhatTheFieldsShowUntilTheDatasetMoves) {
  Fixture f(10, 4);
  f.ds->SetRecNo(2);
  TField& id = f.ds->FieldByName("ID");
  // The window holds records 1 to 4 with record 2 current on row 1. Pointing at row 3 makes both
  // the fields and RecNo answer for record 4, without moving the dataset's cursor.
  f.link.SetActiveRecord(3);
  EXPECT_EQ(id.AsInteger(), 4);
  EXPECT_EQ(f.ds->RecNo(), 4);
  EXPECT_EQ(f.link.ActiveRecord(), 3);
  f.link.SetActiveRecord(1);  // the current record's row
  EXPECT_EQ(id.AsInteger(), 2);
  f.link.SetActiveRecord(0);
  // Leaves from the current record 2, not from the pointed record 1: the result is 3, on row 2.
  // Had the pointing moved the cursor, ID would be 2 here.
  f.ds->Next();
  EXPECT_EQ(id.AsInteger(), 3);
  EXPECT_EQ(f.link.ActiveRecord(), 2);
}

TEST(DataLinkTest, AnInsertedRecordTakesItsPlaceInTheWindow) {
  Fixture f(5, 5);
  f.ds->SetRecNo(3);
  // The new record takes position 3 and pushes the old 3 and 4 down a row; record 5 drops out of
  // the five-row window until the cancel.
  f.ds->Insert();
  EXPECT_EQ(f.link.ActiveRecord(), 2);
  EXPECT_EQ(WindowTexts(f.link, *f.ds), (std::vector<QString>{"1", "2", "", "3", "4"}));
  f.ds->FieldByName("ID").SetAsInteger(33);
  // The row of the record being inserted is read from the edit in progress, so a typed value shows
  // before any post.
  EXPECT_EQ(WindowTexts(f.link, *f.ds)[2], "33");
  f.ds->Cancel();
  EXPECT_EQ(WindowTexts(f.link, *f.ds), (std::vector<QString>{"1", "2", "3", "4", "5"}));

  f.ds->Append();
  // The appended record stands at position 6 behind the five stored ones, so the window has to
  // begin at 2 to hold it on its last row.
  EXPECT_EQ(f.link.TopRecNo(), 2);
  EXPECT_EQ(f.link.ActiveRecord(), 4);
  EXPECT_EQ(WindowTexts(f.link, *f.ds), (std::vector<QString>{"2", "3", "4", "5", ""}));
}

TEST(DataLinkTest, WindowRowsAreReadOnceUntilTheRecordsChange) {
  Fixture f(10, 5);
  WindowTexts(f.link, *f.ds);
  // The baseline for the later comparison: repeating the read must add nothing to the counter, and
  // the move to record 2 must add exactly one.
  const int reads = f.ds->reads_at;
  EXPECT_EQ(reads, 4);  // the current record's row comes from the dataset itself
  WindowTexts(f.link, *f.ds);
  f.ds->Next();
  WindowTexts(f.link, *f.ds);
  EXPECT_EQ(f.ds->reads_at, reads + 1);  // row 0, the former current record, is read now
  f.ds->Edit();
  f.ds->FieldByName("ID").SetAsInteger(50);
  f.ds->Post();
  f.ds->Prior();  // a post or a jump reloads the rows
  EXPECT_EQ(WindowTexts(f.link, *f.ds), (std::vector<QString>{"1", "50", "3", "4", "5"}));
}

TEST(DataLinkTest, ResyncShowsRecordsTheSubclassChangedUnderTheCursor) {
  Fixture f(3, 5);
  f.ds->SetRecNo(2);
  WindowTexts(f.link, *f.ds);
  // Rows count from 0 and fields from 1 here, so this overwrites the ID of the first record
  // directly in storage, past the rows the link has already read.
  f.ds->PutValue<int32_t>(0, 1, 10);  // changed behind the framework's back
  f.ds->PutValue<int32_t>(f.ds->AddRow(), 1, 4);
  f.link.notices.clear();
  // Drops the cached rows and picks up the new record count while staying on record 2; links get a
  // single general notice instead of one per change.
  f.ds->Resync();
  EXPECT_EQ(f.link.notices, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(f.ds->RecNo(), 2);
  EXPECT_EQ(f.ds->RecordCount(), 4);
  EXPECT_EQ(WindowTexts(f.link, *f.ds), (std::vector<QString>{"10", "2", "3", "4"}));
}

TEST(DataLinkTest, DisabledControlsGiveOneChangeNoticeAtTheOutermostEnable) {
  Fixture f(20, 5);
  f.ds->DisableControls();
  f.ds->DisableControls();
  // Twelve steps from record 1 lead to 13. The window is not told on the way, but after the
  // outermost enable it must fit: top 9 with the current record on row 4.
  for (int i = 0; i < 12; ++i) f.ds->Next();
  f.ds->Edit();
  f.ds->FieldByName("ID").SetAsInteger(100);
  f.ds->Post();
  f.ds->FieldByName("ID").SetDisplayLabel(QStringLiteral("Номер"));
  // Matches the inner disable only, so the notices are still held back.
  f.ds->EnableControls();
  EXPECT_TRUE(f.link.notices.empty());
  EXPECT_TRUE(f.ds->ControlsDisabled());
  f.ds->EnableControls();
  // The many moves, the post and the label change are merged into two notices, with the layout one
  // ahead of the data one.
  EXPECT_EQ(f.link.notices, (std::vector<std::string>{"layout", "changed"}));
  EXPECT_EQ(f.link.TopRecNo(), 9);
  EXPECT_EQ(f.link.ActiveRecord(), 4);
  f.ds->EnableControls();  // unbalanced: ignored
  EXPECT_FALSE(f.ds->ControlsDisabled());
}

TEST(DataLinkTest, OpeningAndClosingReachTheLinksEvenWhileDisabled) {
  Fixture f(3, 5);
  f.ds->DisableControls();
  f.ds->Close();
  // Closing is not held back by DisableControls, since a link must not go on believing that a
  // closed dataset is active. Only the general change notice waits for the enable.
  EXPECT_EQ(f.link.notices, (std::vector<std::string>{"inactive"}));
  EXPECT_FALSE(f.link.Active());
  f.ds->Open();
  f.ds->EnableControls();
  EXPECT_EQ(f.link.notices, (std::vector<std::string>{"inactive", "active", "changed"}));
}

TEST(DataLinkTest, NoticesFollowTheDatasetsWork) {
  Fixture f(10, 3);
  f.ds->Next();
  f.ds->MoveBy(3);
  f.ds->Last();
  // The number is how far the window's top moved, not the cursor. Going to record 2 keeps the top
  // at 1 (0); going on to 5 in a three-row window moves it to 3 (2). Last is a jump and gives a
  // general change.
  EXPECT_EQ(f.link.notices, (std::vector<std::string>{"scrolled 0", "scrolled 2", "changed"}));
  f.link.notices.clear();

  f.link.on_update_data = [&f] { f.ds->FieldByName("ID").SetAsInteger(77); };
  f.ds->Edit();
  f.ds->Post();
  // Post asks the links for their input before it stores anything: the field notice for ID follows
  // "update data" because the hook sets the value there, and 77 is what gets posted.
  EXPECT_EQ(f.link.notices,
            (std::vector<std::string>{"editing", "record", "update data", "record ID", "not editing", "changed"}));
  EXPECT_EQ(f.ds->FieldByName("ID").AsInteger(), 77);

  f.link.SetReadOnly(true);
  f.link.on_update_data = nullptr;
  f.ds->Edit();
  // The dataset itself is in edit state; a read-only link just does not count that as editing of
  // its own.
  EXPECT_FALSE(f.link.Editing());
  f.ds->Cancel();
}

TEST(DataLinkTest, LinksSurviveTheirDatasetAndSource) {
  auto ds = MakeIdDataSet(3);
  auto source = std::make_unique<TDataSource>(ds.get());
  RecordingLink link;
  link.SetDataSource(source.get());
  EXPECT_TRUE(link.Active());
  link.SetActiveRecord(0);
  // The dataset goes before its source and link. Both must let go of it: the source reports null
  // and the link hears a last "inactive".
  ds.reset();
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_EQ(link.notices.back(), "inactive");
  source.reset();
  EXPECT_EQ(link.DataSource(), nullptr);

  auto again = MakeIdDataSet(3);
  TDataSource other(again.get());
  {
    // Lives in an inner scope so that it is destroyed while pointing at row 2, with its source and
    // dataset still alive to be checked afterwards.
    TDataLink pointing;
    pointing.SetDataSource(&other);
    pointing.SetBufferCount(3);
    pointing.SetActiveRecord(2);
    EXPECT_EQ(again->RecNo(), 3);
  }
  EXPECT_EQ(again->RecNo(), 1);  // the destroyed link no longer points
  EXPECT_EQ(again->FieldByName("ID").AsInteger(), 1);
}

// A source that changes its dataset: its links see the old one go before
// the new one comes, and a row a link pointed the old one's fields at is
// let go with it.
TEST(DataLinkTest, ChangingTheSourcesDatasetLetsTheOldOneGoFirst) {
  struct Case {
    const char* what;
    bool old_open, new_open;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"open for open", true, true, {"inactive", "active"}},
      {"open for closed", true, false, {"inactive"}},
      {"closed for open", false, true, {"active"}},
      {"closed for closed", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(10, 4);
    auto other = MakeIdDataSet(2);
    if (!c.old_open) f.ds->Close();
    if (!c.new_open) other->Close();
    f.link.notices.clear();
    f.source.SetDataSet(other.get());
    // Notices depend on which side is open: an open old dataset gives "inactive", an open new one
    // "active", always in that order, and two closed ones give nothing.
    EXPECT_EQ(f.link.notices, c.notices);
    EXPECT_EQ(f.link.Active(), c.new_open);
    // other is declared after f and is destroyed first, so the source is detached from it
    // beforehand.
    f.source.SetDataSet(nullptr);
  }

  // The rest checks three ways for a pointed dataset to be let go: replaced by another, replaced
  // by null, and its source destroyed. In each the fields must return to the current record, ID 1.
  Fixture f(10, 4);
  auto other = MakeIdDataSet(2);
  f.link.SetActiveRecord(3);
  // Confirms that the fields really show the pointed row; without that the check after the switch
  // would prove nothing.
  ASSERT_EQ(f.ds->FieldByName("ID").AsInteger(), 4);
  f.source.SetDataSet(other.get());
  EXPECT_EQ(f.ds->FieldByName("ID").AsInteger(), 1) << "the old dataset shows its current record again";
  EXPECT_EQ(f.ds->RecNo(), 1);
  f.link.SetActiveRecord(1);
  EXPECT_EQ(other->FieldByName("ID").AsInteger(), 2);
  f.source.SetDataSet(nullptr);
  EXPECT_EQ(other->FieldByName("ID").AsInteger(), 1) << "and so does a dataset the source lets go";

  auto source = std::make_unique<TDataSource>(other.get());
  f.link.SetDataSource(source.get());
  f.link.SetActiveRecord(1);
  ASSERT_EQ(other->FieldByName("ID").AsInteger(), 2);
  source.reset();
  EXPECT_EQ(other->FieldByName("ID").AsInteger(), 1) << "and one whose source goes";
}

}  // namespace
}  // namespace tabulon::db
