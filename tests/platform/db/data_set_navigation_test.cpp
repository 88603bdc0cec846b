// Opening, closing and moving: Bof/Eof at the ends, MoveBy past the ends,
// RecNo, empty and closed datasets, the events and their order, default
// and persistent fields.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include <functional>
#include <string>

#include "tabulon/engine/type_words.h"
#include "platform/db/integer_fields.h"
#include "platform/db/string_fields.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;
using testing::FieldDesc;
using testing::TMemoryDataSet;

// Records with ID 1..n and a NAME.
std::unique_ptr<TMemoryDataSet> Numbers(int n) {
  // NAME repeats the ID as text, so a test can tell from either column which record the fields
  // read. With n = 0 the dataset still has both columns but no rows.
  auto ds = std::make_unique<TMemoryDataSet>(
      std::vector<DSFLDDesc>{FieldDesc("ID", e::kFldInt32), FieldDesc("NAME", e::kFldZString, 10)});
  for (int i = 1; i <= n; ++i) {
    // AddRow returns the row's index, which counts from 0, while field numbers count from 1: ID is
    // field 1, NAME is field 2.
    const int row = ds->AddRow();
    ds->PutValue<int32_t>(row, 1, i);
    ds->PutString(row, 2, std::to_string(i).c_str());
  }
  return ds;
}

// Reads the ID of the current record. IDs run 1..n in record order, so the result is also the
// expected RecNo.
int Id(const TDataSet& ds) { return ds.FieldByName("ID").AsInteger(); }

using Action = std::function<int(TDataSet&)>;  // MoveBy's result, 0 for the others

// One row of the navigation table: an action and the state it must leave. id is compared with both
// the ID field and RecNo, which works only while Numbers gives record k the ID k.
struct Step {
  const char* label;
  Action action;
  int moved;
  int id;
  bool bof;
  bool eof;
};

// Wraps a move that returns nothing. The 0 stands in for a result, so such rows carry 0 in moved
// even when the cursor does move.
Action Call(void (TDataSet::*move)()) {
  return [move](TDataSet& d) {
    (d.*move)();
    return 0;
  };
}
// Passes on MoveBy's own result, the signed number of records really moved, which can be smaller
// than the distance asked for.
Action MoveBy(int distance) {
  return [distance](TDataSet& d) { return d.MoveBy(distance); };
}
Action GoTo(int rec_no) {
  return [rec_no](TDataSet& d) {
    d.SetRecNo(rec_no);
    return 0;
  };
}

// All steps run on one open dataset, so each starts where the one before ended. Adding, dropping
// or reordering a step changes what the later ones must expect.
TEST(DataSetNavigationTest, MovesStopAtTheEndsAndSetBofAndEof) {
  auto ds = Numbers(5);
  ds->Open();
  EXPECT_EQ(Id(*ds), 1);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  // From record 4 of 5, MoveBy(10) moves 1 and sets Eof; MoveBy(-10) from 5 then moves -4 and sets
  // Bof. Landing exactly on the last record with MoveBy(4) leaves Eof false, while Last sets it at
  // once. SetRecNo clamps 99 to 5 and 0 to 1 and leaves both flags false, even on an end record.
  const Step steps[] = {
      {"next", Call(&TDataSet::Next), 0, 2, false, false},
      {"last", Call(&TDataSet::Last), 0, 5, false, true},
      {"move past the end", MoveBy(1), 0, 5, false, true},
      {"prior", Call(&TDataSet::Prior), 0, 4, false, false},
      {"move by 10", MoveBy(10), 1, 5, false, true},
      {"move by -10", MoveBy(-10), -4, 1, true, false},
      {"prior at the start", MoveBy(-1), 0, 1, true, false},
      {"move exactly to the last", MoveBy(4), 4, 5, false, false},
      {"rec no 3", GoTo(3), 0, 3, false, false},
      {"rec no beyond the count", GoTo(99), 0, 5, false, false},
      {"rec no 0", GoTo(0), 0, 1, false, false},
      {"first", Call(&TDataSet::First), 0, 1, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    // The action has to run before the other checks, which read the state it leaves behind.
    EXPECT_EQ(s.action(*ds), s.moved);
    EXPECT_EQ(Id(*ds), s.id);
    EXPECT_EQ(ds->RecNo(), s.id);
    EXPECT_EQ(ds->Bof(), s.bof);
    EXPECT_EQ(ds->Eof(), s.eof);
  }
}

TEST(DataSetNavigationTest, OneRecordIsFirstAndLast) {
  auto ds = Numbers(1);
  ds->Open();
  EXPECT_TRUE(ds->Bof());
  // There is no second record to go to, so the cursor stays on record 1 and only the flags change,
  // from Bof to Eof. Prior below turns them back.
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  EXPECT_FALSE(ds->Bof());
  EXPECT_EQ(Id(*ds), 1);
  ds->Prior();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST(DataSetNavigationTest, AnEmptyDatasetHasNoRecord) {
  auto ds = Numbers(0);
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  // With no records both flags are true together, and RecNo is 0 because real records count from
  // 1.
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ds->MoveBy(1), 0);
  // These two calls carry no check of their own, but an exception from either would fail the test:
  // on an empty dataset they must do nothing quietly, unlike Delete below.
  ds->Last();
  ds->SetRecNo(1);
  // The field objects exist even without a record; they read as null and show an empty text.
  EXPECT_TRUE(ds->FieldByName("ID").IsNull());
  EXPECT_EQ(ds->FieldByName("NAME").DisplayText(), "");
  EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST(DataSetNavigationTest, AClosedDatasetRefusesWork) {
  auto ds = Numbers(3);
  // Queries on a closed dataset answer with empty values and do not raise, so callers may ask
  // without checking Active first. The operations further down raise instead.
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->State(), TDataSetState::dsInactive);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_EQ(ds->Fields().Count(), 0);
  EXPECT_THROW(ds->First(), EDatabaseError);
  EXPECT_THROW(ds->Next(), EDatabaseError);
  EXPECT_THROW(ds->SetRecNo(2), EDatabaseError);
  EXPECT_THROW(ds->Edit(), EDatabaseError);
  EXPECT_THROW(ds->Insert(), EDatabaseError);
  EXPECT_THROW(ds->Post(), EDatabaseError);
  ds->Cancel();  // nothing to cancel
  // The dataset's name becomes the prefix of its error messages, which is why the text checked
  // below starts with "CDS: ".
  ds->SetName(QStringLiteral("CDS"));
  // A try block is used because the message is compared too; FAIL reports the case where Next
  // returns without raising.
  try {
    ds->Next();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "CDS: Cannot perform this operation on a closed dataset");
  }
}

// Collects event names in the order they are raised. The handlers keep a pointer to this object,
// so it must stay alive and at the same address as long as an attached dataset may still raise
// events.
struct EventLog {
  std::vector<std::string> events;
  void Attach(TDataSet& ds) {
    // Builds one handler per event. Only the name's pointer is captured, which is enough because
    // the callers pass string literals.
    auto log = [this](const char* name) { return [this, name](TDataSet&) { events.emplace_back(name); }; };
    ds.BeforeOpen = log("BeforeOpen");
    ds.AfterOpen = log("AfterOpen");
    ds.BeforeClose = log("BeforeClose");
    ds.AfterClose = log("AfterClose");
    ds.BeforeScroll = log("BeforeScroll");
    ds.AfterScroll = log("AfterScroll");
  }
  // Hands over the list and leaves it empty, so each check sees only the events since the previous
  // Take.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

using Events = std::vector<std::string>;

TEST(DataSetNavigationTest, EventsComeInTheirOrder) {
  auto ds = Numbers(2);
  EventLog log;
  log.Attach(*ds);
  ds->Open();
  // Opening puts the cursor on the first record, which raises AfterScroll but no BeforeScroll, as
  // there was no record to leave.
  EXPECT_EQ(log.Take(), (Events{"BeforeOpen", "AfterOpen", "AfterScroll"}));
  ds->Next();
  EXPECT_EQ(log.Take(), (Events{"BeforeScroll", "AfterScroll"}));
  ds->Next();  // already on the last record: Eof, no move
  ds->Next();
  // The two Next calls that cannot move raise one pair of scroll events between them, not two.
  EXPECT_EQ(log.Take(), (Events{"BeforeScroll", "AfterScroll"}));
  ds->SetRecNo(2);  // already there
  EXPECT_EQ(log.Take(), Events{});
  // No Take follows this second Open, so the check after Close also proves that opening an open
  // dataset raises nothing.
  ds->Open();  // already open
  ds->Close();
  EXPECT_EQ(log.Take(), (Events{"BeforeClose", "AfterClose"}));

  auto empty = Numbers(0);
  log.Attach(*empty);
  empty->Open();
  // No AfterScroll here: without records there is nothing to scroll to.
  EXPECT_EQ(log.Take(), (Events{"BeforeOpen", "AfterOpen"}));
}

TEST(DataSetNavigationTest, AThrowingBeforeHandlerStopsTheOperation) {
  auto ds = Numbers(3);
  // The exception passes through Open to the caller, and the dataset stays closed.
  ds->BeforeOpen = [](TDataSet&) { throw EDatabaseError(QStringLiteral("no")); };
  EXPECT_THROW(ds->Open(), EDatabaseError);
  EXPECT_FALSE(ds->Active());
  // The handler must be taken off, or the next Open would be stopped as well.
  ds->BeforeOpen = nullptr;
  ds->Open();
  // Last would go to record 3, but the handler raises before the cursor moves, so RecNo is still
  // 1.
  ds->BeforeScroll = [](TDataSet&) { throw EDatabaseError(QStringLiteral("stay")); };
  EXPECT_THROW(ds->Last(), EDatabaseError);
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST(DataSetNavigationTest, DefaultFieldsLiveWhileTheDatasetIsOpen) {
  auto ds = Numbers(2);
  ds->Open();
  // No field was added before Open, so one field per column was made. They vanish on Close, so
  // pointers to them must not be kept past it.
  ASSERT_EQ(ds->Fields().Count(), 2);
  EXPECT_NE(dynamic_cast<TIntegerField*>(ds->Fields()[0]), nullptr);
  EXPECT_EQ(ds->FindField(QStringLiteral("name")), ds->Fields()[1]);
  // FindField answers an unknown name with null, FieldByName raises. Both lookups ignore letter
  // case, as "name" above shows.
  EXPECT_EQ(ds->FindField(QStringLiteral("NONE")), nullptr);
  EXPECT_THROW(ds->FieldByName(QStringLiteral("NONE")), EDatabaseError);
  // Persistent fields can be added only while the dataset is closed.
  EXPECT_THROW(ds->AddField(std::make_unique<TIntegerField>()), EDatabaseError);
  ds->Close();
  EXPECT_EQ(ds->Fields().Count(), 0);
}

TEST(DataSetNavigationTest, PersistentFieldsAreBoundByNameAndOutliveClose) {
  auto ds = Numbers(2);
  auto name = std::make_unique<TStringField>();
  name->SetFieldName(QStringLiteral("name"));
  name->SetDisplayLabel(QStringLiteral("Имя"));
  // The dataset now owns the field. The returned reference stays valid through Close and the
  // second Open, so the test uses it to the end.
  TField& persistent = ds->AddField(std::move(name));
  ds->Open();
  ASSERT_EQ(ds->Fields().Count(), 1);  // only the persistent one
  EXPECT_EQ(persistent.AsString(), "1");
  // FieldNo is the column's place in the record, not in Fields: NAME is column 2 though it is the
  // only field.
  EXPECT_EQ(persistent.FieldNo(), 2);
  // The name is what binds the field to its column, so it cannot be changed while the dataset is
  // open.
  EXPECT_THROW(persistent.SetFieldName(QStringLiteral("OTHER")), EDatabaseError);
  ds->Close();
  ASSERT_EQ(ds->Fields().Count(), 1);
  // Close unbinds the field: it has no column number and reads as null, but keeps its label and is
  // bound again by the next Open.
  EXPECT_EQ(persistent.FieldNo(), 0);
  EXPECT_TRUE(persistent.IsNull());
  ds->Open();
  ds->Last();
  EXPECT_EQ(persistent.AsString(), "2");
  EXPECT_EQ(persistent.DisplayLabel(), "Имя");
  ds->Close();

  auto duplicate = std::make_unique<TStringField>();
  // "NAME" and the existing "name" differ only in case and so count as the same field.
  duplicate->SetFieldName(QStringLiteral("NAME"));
  EXPECT_THROW(ds->AddField(std::move(duplicate)), EDatabaseError);
}

TEST(DataSetNavigationTest, APersistentFieldThatDoesNotFitStopsTheOpen) {
  auto missing = Numbers(1);
  auto field = std::make_unique<TIntegerField>();
  field->SetFieldName(QStringLiteral("GONE"));
  missing->AddField(std::move(field));
  // Binding fails inside Open, which must then leave the dataset closed, not half open.
  EXPECT_THROW(missing->Open(), EDatabaseError);
  EXPECT_FALSE(missing->Active());

  auto mismatch = Numbers(1);
  auto wrong = std::make_unique<TIntegerField>();
  wrong->SetFieldName(QStringLiteral("NAME"));  // a string field in the records
  mismatch->AddField(std::move(wrong));
  try {
    mismatch->Open();
    FAIL();
  } catch (const EDatabaseError& error) {
    // "expecting" gives the type of the field object, "actual" the type of the column in the
    // records.
    EXPECT_EQ(error.Message(), "Type mismatch for field 'NAME', expecting: ftInteger actual: ftString");
  }
  EXPECT_FALSE(mismatch->Active());
}

}  // namespace
}  // namespace tabulon::db
