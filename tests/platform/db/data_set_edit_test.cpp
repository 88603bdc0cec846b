// Editing: the state machine (edit, insert, append, post, cancel, delete),
// where new records go and where the dataset stands afterwards, failed
// posts, required fields, read-only datasets, pending edits posted by
// moving, and the order of the events.
#include <gtest/gtest.h>

#include "tests/support/qt/qt_print.h"

#include <string>

#include "tabulon/engine/type_words.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;
using testing::FieldDesc;
using testing::TMemoryDataSet;

// Builds an open dataset with IDs 1 to n and an unset MEMO. Rows are put straight into storage
// before Open, so no edit state or events are involved. id_attributes goes into the ID descriptor,
// which lets a test make the field required.
std::unique_ptr<TMemoryDataSet> Numbers(int n, int32_t id_attributes = 0) {
  auto ds = std::make_unique<TMemoryDataSet>(std::vector<DSFLDDesc>{
      FieldDesc("ID", e::kFldInt32, 0, 0, 0, id_attributes), FieldDesc("MEMO", e::kFldBlob, 0, 0, 22)});
  for (int i = 1; i <= n; ++i) ds->PutValue<int32_t>(ds->AddRow(), 1, i);
  ds->Open();
  return ds;
}

// The IDs of the stored records, in order.
std::vector<int> Ids(const TMemoryDataSet& ds) {
  // Reads the raw stored rows and not the fields, so an edit that has not been posted does not
  // show. A null ID is listed as 0, which no record made by Numbers uses.
  std::vector<int> ids;
  for (int r = 0; r < ds.Rows(); ++r) {
    const uint8_t* row = ds.Row(r);
    ids.push_back(row[8] == 0 ? LoadValue<int32_t>(row) : 0);  // ID's null byte follows both 4-byte slots
  }
  return ids;
}

// Unlike Ids, this goes through the field and so sees the value being edited.
int Id(TDataSet& ds) { return ds.FieldByName("ID").AsInteger(); }
TField& IdField(TDataSet& ds) { return ds.FieldByName("ID"); }

TEST(DataSetEditTest, EditPostWritesAndCancelRestores) {
  auto ds = Numbers(3);
  ds->SetRecNo(2);
  ds->Edit();
  EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
  // Entering edit state alone is no modification; setting a field is. Moving off a record relies
  // on this difference to choose between posting and dropping.
  EXPECT_FALSE(ds->Modified());
  IdField(*ds).SetAsInteger(20);
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 2, 3}));  // not stored before the post
  ds->Post();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 20, 3}));
  EXPECT_EQ(ds->RecNo(), 2);

  ds->Edit();
  IdField(*ds).SetAsInteger(99);
  ds->Cancel();
  EXPECT_EQ(Id(*ds), 20);
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 20, 3}));
  EXPECT_THROW(ds->Post(), EDatabaseError);  // nothing to post while browsing
}

// One row describes both outcomes of the same insert: the stored IDs and position after a post,
// and the record stood on after a cancel.
struct InsertCase {
  const char* label;
  int records;
  int stand_on;  // RecNo before the insert (0: as opened)
  bool append;
  int rec_no_while_inserting;
  std::vector<int> after_post;
  int rec_no_after_post;
  int id_after_cancel;  // 0: empty
};

// Cancelling does not always return to the starting record: the append case starts on record 1,
// stands at 4 while inserting, and ends on 3, the last record. An insert at 2 comes back to record
// 2.
TEST(DataSetEditTest, NewRecordsGoInFrontOfTheCurrentOrAtTheEnd) {
  const InsertCase cases[] = {
      {"insert in the middle", 3, 2, false, 2, {1, 99, 2, 3}, 2, 2},
      {"insert at the first", 3, 1, false, 1, {99, 1, 2, 3}, 1, 1},
      {"append", 3, 1, true, 4, {1, 2, 3, 99}, 4, 3},
      {"insert into an empty dataset", 0, 0, false, 1, {99}, 1, 0},
      {"append to an empty dataset", 0, 0, true, 1, {99}, 1, 0},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool post : {true, false}) {
      // A fresh dataset for each outcome, so the post run cannot affect the cancel run.
      auto ds = Numbers(c.records);
      if (c.stand_on > 0) ds->SetRecNo(c.stand_on);
      c.append ? ds->Append() : ds->Insert();
      EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
      EXPECT_EQ(ds->RecNo(), c.rec_no_while_inserting);
      // Holds with no stored records too: the new record counts while it is being inserted.
      EXPECT_FALSE(ds->IsEmpty());
      EXPECT_TRUE(IdField(*ds).IsNull());
      // An append stands at the end and an insert does not, even in an empty dataset where both
      // put the record at position 1.
      EXPECT_EQ(ds->Eof(), c.append);
      IdField(*ds).SetAsInteger(99);
      if (post) {
        ds->Post();
        EXPECT_EQ(Ids(*ds), c.after_post);
        EXPECT_EQ(ds->RecNo(), c.rec_no_after_post);
        EXPECT_EQ(Id(*ds), 99);
        EXPECT_EQ(ds->RecordCount(), c.records + 1);
      } else {
        ds->Cancel();
        EXPECT_EQ(ds->RecordCount(), c.records);
        // An expected ID of 0 marks the cases that began empty; there is no current record to read
        // then, so the ID check is skipped.
        EXPECT_EQ(ds->IsEmpty(), c.id_after_cancel == 0);
        if (c.id_after_cancel != 0) {
          EXPECT_EQ(Id(*ds), c.id_after_cancel);
        }
      }
    }
  }
}

TEST(DataSetEditTest, DeleteStandsOnTheNextRecordOrTheNewLast) {
  auto ds = Numbers(4);
  ds->SetRecNo(2);
  ds->Delete();
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Id(*ds), 3);
  // The position stays at 2 while the records close up, so the former third record becomes
  // current. When the last one is deleted there is no follower, and the position falls back to the
  // new last.
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Last();
  ds->Delete();
  EXPECT_EQ(Id(*ds), 3);
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Edit();  // deleting an edited record drops the edit
  IdField(*ds).SetAsInteger(30);
  // Removes the stored record 3 itself; the value 30 never reaches storage.
  ds->Delete();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1}));
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
  // With no records left both ends are reported at once, and a further delete is refused.
  EXPECT_TRUE(ds->Bof() && ds->Eof());
  EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST(DataSetEditTest, DeleteWhileInsertingCancelsTheNewRecord) {
  auto ds = Numbers(2);
  ds->Insert();
  // The insert stands in front of record 1. Delete must discard only the unsaved record; both
  // stored ones have to remain.
  ds->Delete();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 2}));
}

TEST(DataSetEditTest, EditOnAnEmptyDatasetInserts) {
  auto ds = Numbers(0);
  // There is no record to edit, so the call starts a new one and the state is dsInsert, not
  // dsEdit.
  ds->Edit();
  EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
}

TEST(DataSetEditTest, AFailedPostKeepsTheEdit) {
  auto ds = Numbers(2);
  ds->Edit();
  IdField(*ds).SetAsInteger(10);
  // Makes a single write fail: the second Post below succeeds without the flag being reset by the
  // test. The edit and its value must survive the first failure for that retry to store 10.
  ds->fail_next_write = true;
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
  EXPECT_EQ(Id(*ds), 10);
  ds->Post();
  EXPECT_EQ(Ids(*ds), (std::vector<int>{10, 2}));
}

TEST(DataSetEditTest, ARequiredFieldNeedsAValue) {
  auto ds = Numbers(1, 4 /* required */);
  ds->Append();
  // Uses try and catch instead of EXPECT_THROW because the message is checked as well; FAIL is
  // reached if Post accepts the empty field.
  try {
    ds->Post();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.Message(), "Field 'ID' must have a value");
  }
  // The refused record stays in insert state, so the missing value can be supplied and the same
  // record posted.
  EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
  IdField(*ds).SetAsInteger(5);
  ds->Post();
  EXPECT_EQ(Ids(*ds), (std::vector<int>{1, 5}));
}

TEST(DataSetEditTest, AReadOnlyDatasetRefusesChanges) {
  auto ds = Numbers(2);
  ds->read_only = true;
  EXPECT_FALSE(IdField(*ds).CanModify());
  EXPECT_THROW(ds->Edit(), EDatabaseError);
  EXPECT_THROW(ds->Insert(), EDatabaseError);
  EXPECT_THROW(ds->Append(), EDatabaseError);
  EXPECT_THROW(ds->Delete(), EDatabaseError);
  // Each call is refused before any state change; an attempt must not leave the dataset half in
  // edit or insert.
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST(DataSetEditTest, MovingPostsAModifiedEditAndDropsAnUnmodifiedOne) {
  auto ds = Numbers(3);
  ds->Edit();
  IdField(*ds).SetAsInteger(10);
  // The move first posts 10 to record 1 and then goes on, so it ends on record 2 in browse state.
  ds->Next();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Ids(*ds), (std::vector<int>{10, 2, 3}));
  EXPECT_EQ(Id(*ds), 2);

  ds->Edit();
  ds->Last();
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Ids(*ds), (std::vector<int>{10, 2, 3}));

  ds->Insert();  // an untouched new record is dropped, not posted
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 3);
}

TEST(DataSetEditTest, BlobValuesAreWrittenThroughTheRecordInterface) {
  auto ds = Numbers(1);
  ds->Edit();
  // The text is stored in a single-byte code page, five letters as five bytes, while the field
  // still returns it as the same Unicode string.
  ds->FieldByName("MEMO").SetAsString(QStringLiteral("Текст"));
  ds->Post();
  EXPECT_EQ(ds->FieldByName("MEMO").AsString(), "Текст");
  EXPECT_EQ(ds->Blob(0, 2), QByteArray("\xD2\xE5\xEA\xF1\xF2"));  // windows-1251
}

TEST(DataSetEditTest, EditEventsComeInTheirOrder) {
  auto ds = Numbers(2);
  std::vector<std::string> log;
  // Makes a handler that appends its own name. The log is captured by reference, so the vector has
  // to outlive the handlers; the names are string literals and stay valid.
  auto note = [&log](const char* name) { return [&log, name](TDataSet&) { log.emplace_back(name); }; };
  ds->BeforeEdit = note("BeforeEdit");
  ds->AfterEdit = note("AfterEdit");
  ds->BeforeInsert = note("BeforeInsert");
  ds->AfterInsert = note("AfterInsert");
  ds->BeforePost = note("BeforePost");
  ds->AfterPost = note("AfterPost");
  ds->BeforeCancel = note("BeforeCancel");
  ds->AfterCancel = note("AfterCancel");
  ds->BeforeDelete = note("BeforeDelete");
  ds->AfterDelete = note("AfterDelete");
  ds->BeforeScroll = note("BeforeScroll");
  ds->AfterScroll = note("AfterScroll");

  ds->Edit();
  IdField(*ds).SetAsInteger(7);
  ds->Post();
  ds->Insert();
  ds->Cancel();
  ds->Delete();
  // Editing and posting in place give no scroll events. Insert and Delete do, nested the same way:
  // the Before pair runs with the scroll second, and the After pair also ends with the scroll.
  // Cancel gives none.
  const std::vector<std::string> expected = {
      "BeforeEdit",  "AfterEdit",    "BeforePost",  "AfterPost",    "BeforeInsert", "BeforeScroll", "AfterInsert",
      "AfterScroll", "BeforeCancel", "AfterCancel", "BeforeDelete", "BeforeScroll", "AfterDelete",  "AfterScroll"};
  EXPECT_EQ(log, expected);

  log.clear();
  ds->BeforePost = [](TDataSet&) { throw EDatabaseError(QStringLiteral("not now")); };
  // Two records minus the deleted one leave one, so this Edit really edits; on an empty dataset it
  // would insert and the state check below would fail.
  ds->Edit();
  IdField(*ds).SetAsInteger(8);
  // An exception from BeforePost passes through to the caller and stops the post, with the edit
  // still open.
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
}

}  // namespace
}  // namespace tabulon::db
