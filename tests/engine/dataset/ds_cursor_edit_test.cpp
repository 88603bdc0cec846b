// Record edits through IDSCursor and IDSBase only: the change log with
// its net view, savepoints, undo, revert and commit, a save that carries
// the log and reloads to the same state, edits without a log, field and
// blob writes into record buffers, and the change notification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/field_layout.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::DefinePeople;
using testing::kId;
using testing::kName;
using testing::kNote;
using testing::Load;
using testing::MakeField;
using testing::NewCursor;
using testing::NewDataset;
using testing::Packet;
using testing::Row;
using testing::Save;

// IDs run 1, 2, 3 in record order, so until a test edits something, GoToSeqNo(n) lands on the
// record with ID n, in record order and in ID order alike. The sequence numbers and expected lists
// below depend on this, so a row added or moved here changes them. The rows give no note, and the
// BlobWrites test relies on finding NOTE blank in the first one.
const std::vector<Row> kThree = {{1, "ann"}, {2, "bob"}, {3, "cid"}};

// The start value is neither 0 nor 1, so a query that fails without writing cannot pass for a real
// count or flag. The EXPECT does not stop the test; the caller's own comparison then fails as
// well.
uint32_t Property(IDSBase* ds, uint32_t property) {
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ds->QueryProperty(property, &value, 4), 0u) << property;
  return value;
}

// Counts net changes, not edits: two renames of one record count as 1, and an insertion that is
// deleted again counts as 0.
uint32_t PendingChanges(IDSBase* ds) { return Property(ds, kPropPendingChanges); }

// Puts a cursor in ID order (record order moves a record whose delete
// is undone to the end, and a reloaded change log shows slot order).
void SortById(const CursorView& cursor) {
  const uint32_t by_id[] = {kId};
  // A failed ASSERT leaves this helper only; the caller then runs on with the cursor in its former
  // order.
  ASSERT_EQ(cursor->SortByFields(1, by_id, nullptr, nullptr), 0u);
}

// The rows as "id:name" in ID order.
std::vector<std::string> Contents(IDSBase* ds) {
  // A cursor of its own leaves the position and order of the caller's cursor alone, so tests can
  // compare contents between two moves.
  CursorView cursor(ds);
  SortById(cursor);
  std::vector<std::string> rows;
  EXPECT_EQ(cursor->GoBeforeFirst(), 0u);
  // Starting before the first row, the first MoveBy(1) lands on row 1. Any nonzero answer ends the
  // loop, the end code as well as an error, so an error shows up as missing rows in the caller's
  // comparison.
  while (cursor->MoveBy(1) == 0) {
    const std::vector<uint8_t> record = cursor.Current();
    rows.push_back(std::to_string(cursor.IdOf(record)) + ":" + cursor.NameOf(record));
  }
  return rows;
}

// Works in ID order, so that sequence numbers stay easy to follow: after the insertion 1 to 4 are
// ann, bob, cid and dan. The log grows to three entries, is cut back to the first by savepoint,
// grows by one again and is then undone step by step until it is empty.
TEST(ChangeLog, EditsUndoAndSavepoints) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  SortById(cursor);
  const std::vector<std::string> start = Contents(ds.Get());
  EXPECT_EQ(PendingChanges(ds.Get()), 0u);

  ASSERT_EQ(cursor.Insert(4, "dan"), 0u);
  // Taken when the log holds the insertion alone, so going back to it must keep dan and leave one
  // pending change.
  const uint32_t after_insert = Property(ds.Get(), kPropSavepoint);
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  ASSERT_EQ(cursor.Rename("bea"), 0u);
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor->DeleteCurrent(), 0u);
  EXPECT_EQ(Contents(ds.Get()), (std::vector<std::string>{"2:bea", "3:cid", "4:dan"}));
  // The three edits touch three different records, so none of them merge in the net count.
  EXPECT_EQ(PendingChanges(ds.Get()), 3u);
  EXPECT_EQ(Property(ds.Get(), kPropHasChanges), 1u);

  // Back to the savepoint: the rename and the delete are undone.
  ASSERT_EQ(ds->RevertToSavepoint(after_insert), 0u);
  EXPECT_EQ(Contents(ds.Get()), (std::vector<std::string>{"1:ann", "2:bob", "3:cid", "4:dan"}));
  EXPECT_EQ(PendingChanges(ds.Get()), 1u);

  // Undo with follow puts the cursor on the record the undo restored.
  ASSERT_EQ(cursor->GoToSeqNo(3), 0u);
  ASSERT_EQ(cursor.Rename("cyd"), 0u);
  // Moves away from record 3 before the undo; otherwise the cursor would already stand there and
  // the check could not tell whether it followed.
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor->UndoLast(1), 0u);
  EXPECT_EQ(cursor.CurrentId(), 3);
  EXPECT_EQ(cursor.NameOf(cursor.Current()), "cid");
  ASSERT_EQ(cursor->UndoLast(1), 0u);  // the insert
  // The undone insertion leaves no record to follow to. CurrentId hands back the result code
  // negated, which cannot be confused with the positive IDs used here.
  EXPECT_EQ(cursor.CurrentId(), -kRecordDeleted);
  EXPECT_EQ(Contents(ds.Get()), start);
  EXPECT_EQ(cursor->UndoLast(1), static_cast<uint32_t>(kNothingToUndo));
  EXPECT_EQ(PendingChanges(ds.Get()), 0u);
  // Reverting to "no savepoint" (0) on an empty log is harmless.
  EXPECT_EQ(ds->RevertToSavepoint(0), 0u);
}

// Each case edits a fresh copy of kThree and then compares the net count with the has-changes
// flag, which must be 1 exactly when the count is not 0.
TEST(ChangeLog, NetLogDropsWhatCancelsOut) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture; what they need comes in
    // through the cursor.
    void (*edit)(const CursorView&);
    uint32_t pending;
  };
  const Case cases[] = {
      {"insert, modify twice, delete",
       [](const CursorView& c) {
         // Insert leaves the cursor on the new record, so the renames and the deletion that follow
         // apply to it without another move.
         ASSERT_EQ(c.Insert(9, "new"), 0u);
         ASSERT_EQ(c.Rename("newer"), 0u);
         ASSERT_EQ(c.Rename("newest"), 0u);
         ASSERT_EQ(c->DeleteCurrent(), 0u);
       },
       0},
      {"modify and modify back",
       [](const CursorView& c) {
         ASSERT_EQ(c->GoToSeqNo(2), 0u);
         ASSERT_EQ(c.Rename("bo"), 0u);
         // "bob" is the stored name from kThree. The log took two modifications, but the first and
         // last versions are equal, so the net count is 0.
         ASSERT_EQ(c.Rename("bob"), 0u);
       },
       0},
      {"modify twice",
       [](const CursorView& c) {
         ASSERT_EQ(c->GoToSeqNo(2), 0u);
         ASSERT_EQ(c.Rename("bo"), 0u);
         ASSERT_EQ(c.Rename("b"), 0u);
       },
       1},
      {"modify then delete",
       [](const CursorView& c) {
         ASSERT_EQ(c->GoToSeqNo(2), 0u);
         ASSERT_EQ(c.Rename("bo"), 0u);
         // The rename is absorbed by the deletion: one record is affected, so one change is
         // pending and not two.
         ASSERT_EQ(c->DeleteCurrent(), 0u);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDSBase> ds = NewDataset();
    DefinePeople(ds.Get(), kThree);
    CursorView cursor(ds.Get());
    // A failed ASSERT inside the lambda returns from the lambda only; the two checks below still
    // run for that case.
    c.edit(cursor);
    EXPECT_EQ(PendingChanges(ds.Get()), c.pending);
    EXPECT_EQ(Property(ds.Get(), kPropHasChanges), c.pending != 0 ? 1u : 0u);
  }
}

// Commits one change of each kind and checks that the data stays while the log and the record
// marks go.
TEST(ChangeLog, CommitKeepsTheDataAndEmptiesTheLog) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  ASSERT_EQ(cursor.Insert(4, "dan"), 0u);
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor.Rename("amy"), 0u);
  // In record order the new record went to the end, so sequence number 2 is still bob.
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  ASSERT_EQ(cursor->DeleteCurrent(), 0u);
  ASSERT_EQ(ds->CommitChanges(), 0u);
  EXPECT_EQ(PendingChanges(ds.Get()), 0u);
  // After the commit there is no way back: the older versions can no longer be reached through
  // undo.
  EXPECT_EQ(cursor->UndoLast(0), static_cast<uint32_t>(kNothingToUndo));
  EXPECT_EQ(Contents(ds.Get()), (std::vector<std::string>{"1:amy", "3:cid", "4:dan"}));
  uint8_t status = 0xFF;
  // This record was renamed to amy before the commit. Its status must now be 0 like that of a
  // record never touched, and starting from 0xFF proves that the call wrote it.
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  EXPECT_EQ(cursor->ReadRecordStatus(&status), 0u);
  EXPECT_EQ(status, 0u);
}

// Covers all three kinds of change plus a rename of a freshly inserted record, so the packet has
// to carry the separate steps and not just the net result.
TEST(ChangeLog, SavedLogReloadsToTheSameState) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  {
    CursorView cursor(ds.Get());
    ASSERT_EQ(cursor.Insert(4, "dan"), 0u);
    ASSERT_EQ(cursor.Rename("dana"), 0u);
    ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
    ASSERT_EQ(cursor.Rename("bea"), 0u);
    ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
    ASSERT_EQ(cursor->DeleteCurrent(), 0u);
  }
  // Starts at 1 so that the check below passes only if Save reports success itself.
  uint32_t rc = 1;
  const Packet saved = Save(ds.Get(), &rc);
  ASSERT_EQ(rc, 0u);

  ComPtr<IDSBase> copy = NewDataset();
  ASSERT_EQ(Load(copy.Get(), saved), 0u);
  EXPECT_EQ(Contents(copy.Get()), Contents(ds.Get()));
  EXPECT_EQ(PendingChanges(copy.Get()), PendingChanges(ds.Get()));
  // Saving the reloaded dataset must give the same bytes, so loading may not reorder or drop
  // anything the packet records.
  EXPECT_EQ(Save(copy.Get()), saved);
  // The reloaded log undoes the same way, step by step.
  CursorView original(ds.Get()), reloaded(copy.Get());
  // Undo goes by edit, newest first, not by net change: ann comes back, then bea becomes bob, then
  // dana becomes dan, and last the inserted record goes. Inserting and renaming record 4 is one
  // net change but two steps here, hence four rounds for four edits.
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(original->UndoLast(0), 0u);
    ASSERT_EQ(reloaded->UndoLast(0), 0u);
    EXPECT_EQ(Contents(copy.Get()), Contents(ds.Get()));
  }
  EXPECT_EQ(Contents(copy.Get()), (std::vector<std::string>{"1:ann", "2:bob", "3:cid"}));
}

TEST(ChangeLog, EditsWithoutLoggingLeaveNoLog) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  // Switched off after the rows are defined and before the first edit, so no edit below reaches
  // the log.
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, 0), 0u);
  CursorView cursor(ds.Get());
  ASSERT_EQ(cursor.Insert(4, "dan"), 0u);
  ASSERT_EQ(cursor.Rename("dana"), 0u);
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor->DeleteCurrent(), 0u);
  // With ann deleted, bob has moved up to sequence number 1, which is why the same number now
  // names another record and the rename gives "2:bea".
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor.Rename("bea"), 0u);
  EXPECT_EQ(Contents(ds.Get()), (std::vector<std::string>{"2:bea", "3:cid", "4:dana"}));
  EXPECT_EQ(PendingChanges(ds.Get()), 0u);
  EXPECT_EQ(Property(ds.Get(), kPropHasChanges), 0u);
  EXPECT_EQ(cursor->UndoLast(0), static_cast<uint32_t>(kNothingToUndo));
  uint8_t status = 0xFF;
  EXPECT_EQ(cursor->ReadRecordStatus(&status), 0u);
  // The cursor stands on the record just renamed, yet without a log it carries no modified mark.
  EXPECT_EQ(status, 0u);
  // A save carries no change log and reloads to the same rows.
  ComPtr<IDSBase> copy = NewDataset();
  ASSERT_EQ(Load(copy.Get(), Save(ds.Get())), 0u);
  EXPECT_EQ(Contents(copy.Get()), Contents(ds.Get()));
}

// Reverts a modification, an insertion and a deletion in turn on one dataset. Unlike UndoLast,
// which takes back the newest edit wherever it was made, RevertCurrent acts on the record the
// cursor stands on.
TEST(ChangeLog, RevertCurrentRecord) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  SortById(cursor);
  // A record modified twice goes back to its stored values; the cursor
  // stays on it.
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  ASSERT_EQ(cursor.Rename("bo"), 0u);
  ASSERT_EQ(cursor.Rename("b"), 0u);
  // One call takes back both renames, where UndoLast would need two.
  ASSERT_EQ(cursor->RevertCurrent(), 0u);
  EXPECT_EQ(cursor.CurrentId(), 2);
  EXPECT_EQ(cursor.NameOf(cursor.Current()), "bob");
  // An inserted record vanishes; the cursor reports it deleted.
  ASSERT_EQ(cursor.Insert(4, "dan"), 0u);
  ASSERT_EQ(cursor->RevertCurrent(), 0u);
  EXPECT_EQ(cursor.CurrentId(), -kRecordDeleted);
  // A deleted record comes back, and the cursor that deleted it (and
  // stands at its place) is on it again; its neighbours keep their edits.
  ASSERT_EQ(cursor->GoToSeqNo(3), 0u);
  // An edit to a neighbour, made so that the revert below has something it must leave alone; it is
  // the one change still pending at the end.
  ASSERT_EQ(cursor.Rename("cy"), 0u);
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor->DeleteCurrent(), 0u);
  // The cursor has no live record here, only the place of the deleted one, and that is enough for
  // the revert to find it.
  ASSERT_EQ(cursor->RevertCurrent(), 0u);
  EXPECT_EQ(cursor.CurrentId(), 1);
  EXPECT_EQ(Contents(ds.Get()), (std::vector<std::string>{"1:ann", "2:bob", "3:cy"}));
  EXPECT_EQ(PendingChanges(ds.Get()), 1u);
}

// The cases share one dataset and run in order. Insert puts its records at the end, so sequence
// numbers 1 and 2 still name ann and bob in the later cases. ID 7 is inserted twice, which works
// because these fields demand no unique ID.
TEST(RecordEdits, StatusOfInsertedThenModifiedRecordIsInserted) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  struct Case {
    uint32_t seq;  // 0: insert a new record
    int renames;
    uint8_t status;
  };
  // An inserted record stays inserted however often it is renamed, here twice; a stored record
  // renamed once is modified; one that was only visited has status 0.
  const Case cases[] = {{0, 0, kStatusInserted}, {0, 2, kStatusInserted}, {1, 1, kStatusModified}, {2, 0, 0}};
  for (const Case& c : cases) {
    if (c.seq == 0) {
      ASSERT_EQ(cursor.Insert(7, "x"), 0u);
    } else {
      ASSERT_EQ(cursor->GoToSeqNo(c.seq), 0u);
    }
    // The names r0, r1 differ from each other and from the name before, so each rename is a real
    // change.
    for (int i = 0; i < c.renames; ++i) ASSERT_EQ(cursor.Rename("r" + std::to_string(i)), 0u);
    uint8_t status = 0xFF;
    EXPECT_EQ(cursor->ReadRecordStatus(&status), 0u);
    EXPECT_EQ(status, c.status) << c.seq << " " << c.renames;
  }
}

TEST(RecordEdits, UnchangedBufferAndUnchangedIndicators) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  std::vector<uint8_t> record = cursor.Current();
  // Writing back what was read succeeds but is no edit, so nothing is logged.
  EXPECT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  EXPECT_EQ(PendingChanges(ds.Get()), 0u);

  // A field marked unchanged keeps its stored value (never turns blank).
  DSFLDDesc fields[3];
  ASSERT_EQ(cursor->ReadFieldInfo(fields), 0u);
  cursor.Put(record, kId, 22);
  // The indicator is one byte in the record at the offset the field description gives. Field
  // numbers start at 1 and the array at 0, hence the minus one. The name bytes in the buffer are
  // left as they are; the mark alone tells the update to skip them.
  record[static_cast<size_t>(fields[kName - 1].iNullOffsInRec)] = kNullUnchanged;
  ASSERT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  const std::vector<uint8_t> now = cursor.Current();
  EXPECT_EQ(cursor.IdOf(now), 22);
  EXPECT_EQ(cursor.NameOf(now), "bob");
  int32_t blank = -1;
  char name[21] = {};
  // A null record pointer reads from the cursor's current record instead of a buffer.
  EXPECT_EQ(cursor->ReadField(nullptr, kName, name, &blank), 0u);
  EXPECT_EQ(blank, 0);
  EXPECT_STREQ(name, "bob");
}

// First the ways a required field can be missing in an insertion, then the read-only flag set
// through one cursor and tried through two.
TEST(RecordEdits, RequiredAndReadOnlyFields) {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("NAME", kFldZString, 10)};
  fields[1].iFldAttr = kAttrRequired;
  ASSERT_EQ(ds->DefineDataset(2, fields, "T"), 0u);
  CursorView cursor(ds.Get());
  std::vector<uint8_t> record = cursor.Cleared();
  cursor.Put(record, kId, 1);
  // Cleared leaves NAME marked unchanged. An insertion has no older version to take the value
  // from, so the mark counts as missing.
  EXPECT_EQ(cursor->InsertNew(record.data()), static_cast<uint32_t>(kFieldRequired));  // unchanged (2)
  cursor.Put(record, kName, std::string());
  EXPECT_EQ(cursor->InsertNew(record.data()), static_cast<uint32_t>(kFieldRequired));  // empty string
  // A null value makes the field blank, the third way to lack a value.
  EXPECT_EQ(cursor->WriteField(record.data(), kName, nullptr), 0u);
  EXPECT_EQ(cursor->InsertNew(record.data()), static_cast<uint32_t>(kFieldRequired));  // blank
  cursor.Put(record, kName, "x");
  ASSERT_EQ(cursor->InsertNew(record.data()), 0u);
  // An update to an empty string with a present value is allowed.
  record = cursor.Current();
  cursor.Put(record, kName, std::string());
  EXPECT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  EXPECT_EQ(cursor.NameOf(cursor.Current()), "");

  // Read-only is the cursor's own flag.
  CursorView other(ds.Get());
  ASSERT_EQ(other->MoveBy(1), 0u);
  // Property 5 makes the field read-only for this cursor, and property 4 below lifts that again.
  ASSERT_EQ(cursor->AssignCursorProp(5, kId), 0u);
  record = cursor.Current();
  cursor.Put(record, kId, 5);
  EXPECT_EQ(cursor->UpdateCurrent(record.data()), static_cast<uint32_t>(kReadOnlyField));
  std::vector<uint8_t> through_other = other.Current();
  other.Put(through_other, kId, 5);
  EXPECT_EQ(other->UpdateCurrent(through_other.data()), 0u);
  ASSERT_EQ(cursor->AssignCursorProp(4, kId), 0u);
  // Read anew because the other cursor has meanwhile changed ID from 1 to 5; the buffer above
  // still holds the refused edit.
  record = cursor.Current();
  cursor.Put(record, kId, 6);
  EXPECT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  EXPECT_EQ(cursor.CurrentId(), 6);
}

TEST(RecordEdits, InsertInRecordOrderGoesBeforeTheCurrentRecord) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  // With false the record goes in where the cursor stands: dan takes sequence number 2 from bob,
  // who moves to 3. Without that argument, as for eve below, the record goes to the end.
  ASSERT_EQ(cursor.Insert(4, "dan", false), 0u);
  EXPECT_EQ(cursor.CurrentId(), 4);
  uint32_t seq = 0;
  EXPECT_EQ(cursor->ReadSeqNo(&seq), 0u);
  EXPECT_EQ(seq, 2u);
  ASSERT_EQ(cursor.Insert(5, "eve"), 0u);  // after the last: appended
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{1, 4, 2, 3, 5}));
}

TEST(RecordEdits, AutoIncrementValues) {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32, 0, kSubTypeAutoInc), MakeField("NAME", kFldZString, 10)};
  // ID is required, yet the test never sets it: the assigned counter value has to satisfy the
  // requirement.
  fields[0].iFldAttr = kAttrRequired;
  ASSERT_EQ(ds->DefineDataset(2, fields, "T"), 0u);
  CursorView cursor(ds.Get());
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_EQ(cursor->GoAfterLast(), 0u);
    std::vector<uint8_t> record = cursor.Cleared();
    cursor.Put(record, kName, name);
    ASSERT_EQ(cursor->InsertNew(record.data()), 0u);
  }
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{1, 2, 3}));
  // Undoing the last insert gives its value back.
  ASSERT_EQ(cursor->UndoLast(0), 0u);
  ASSERT_EQ(cursor->GoAfterLast(), 0u);
  std::vector<uint8_t> record = cursor.Cleared();
  cursor.Put(record, kName, "d");
  ASSERT_EQ(cursor->InsertNew(record.data()), 0u);
  // The value 3 is handed out a second time. Had the undo not given it back, the last ID would be
  // 4.
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{1, 2, 3}));
}

// One cursor edits in record order while the other looks at the same dataset through the change
// index, where one rename shows up as two rows.
TEST(RecordEdits, EditsThroughTheChangeViewAreRefused) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get()), changes(ds.Get());
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  ASSERT_EQ(cursor.Rename("amy"), 0u);
  ASSERT_EQ(changes->SelectIndex(kChangeIndexName), 0u);
  ASSERT_EQ(changes->MoveBy(1), 0u);
  EXPECT_EQ(changes.CurrentId(), 1);
  // The three refused edits leave the view where it was, on the older version; the moves below
  // count on that.
  EXPECT_EQ(changes.Rename("x"), static_cast<uint32_t>(kIndexReadOnly));
  EXPECT_EQ(changes->DeleteCurrent(), static_cast<uint32_t>(kIndexReadOnly));
  EXPECT_EQ(changes.Insert(9, "x", false), static_cast<uint32_t>(kIndexReadOnly));
  // The view lists the older version, then the new one; property 3 gives
  // a record's oldest version.
  std::vector<uint8_t> older = changes.Cleared();
  // This row is itself the oldest version, so there is none before it to return.
  EXPECT_EQ(changes->QueryCursorProp(3, older.data()), static_cast<uint32_t>(kRecordNotFound));
  ASSERT_EQ(changes->MoveBy(1), 0u);
  EXPECT_EQ(changes.NameOf(changes.Current()), "amy");
  EXPECT_EQ(changes->QueryCursorProp(3, older.data()), 0u);
  EXPECT_EQ(changes.NameOf(older), "ann");
  EXPECT_EQ(changes->MoveBy(1), static_cast<uint32_t>(kAtEnd));
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  // bob was never modified, so there is no older version to find from an ordinary cursor either.
  EXPECT_EQ(cursor->QueryCursorProp(3, older.data()), static_cast<uint32_t>(kRecordNotFound));
  IDSBase* base = nullptr;
  EXPECT_EQ(cursor->QueryCursorProp(1, &base), 0u);
  EXPECT_EQ(base, ds.Get());
  EXPECT_EQ(cursor->QueryCursorProp(2, &base), static_cast<uint32_t>(kInvalidParameter));
}

TEST(FieldWrites, StringsAreCutAndTrimmed) {
  struct Case {
    const char* name;
    uint32_t keep_blanks;
    uint32_t code_page;
    std::string given;
    std::string stored;
  };
  // The field holds 6 bytes. Cutting comes before trimming: "abcde  xyz" is cut to "abcde" and one
  // blank, and the blank then goes. With code page 65001 the cut respects characters: the accented
  // letter takes bytes 6 and 7, so it is dropped whole, while after "abcd" it ends at byte 6 and
  // fits.
  const Case cases[] = {
      {"trailing blanks dropped", 0, 0, "ab  ", "ab"},
      {"trailing blanks kept", 1, 0, "ab  ", "ab  "},
      {"only blanks", 0, 0, "   ", ""},
      {"inner blanks stay", 0, 0, "a b", "a b"},
      {"cut to the field", 0, 0, "abcdefghij", "abcdef"},
      {"cut, then trimmed", 0, 0, "abcde  xyz", "abcde"},
      {"UTF-8 cut at a character", 0, 65001, "abcde\xC3\xA9xyz", "abcde"},
      {"UTF-8 that fits", 0, 65001, "abcd\xC3\xA9", "abcd\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDSBase> ds = NewDataset();
    // AFTER is a guard: it is filled before the string is written, so a write past the end of S
    // would show in its value.
    DSFLDDesc fields[] = {MakeField("S", kFldZString, 6), MakeField("AFTER", kFldInt32)};
    ASSERT_EQ(ds->DefineDataset(2, fields, "T"), 0u);
    ASSERT_EQ(ds->AssignProperty(kPropKeepTrailingBlanks, c.keep_blanks), 0u);
    if (c.code_page != 0) {
      ASSERT_EQ(ds->AssignProperty(kPropCodePage, c.code_page), 0u);
    }
    CursorView cursor(ds.Get());
    std::vector<uint8_t> record = cursor.Cleared();
    cursor.Put(record, 2, 0x11223344);
    ASSERT_EQ(cursor->WriteField(record.data(), 1, c.given.c_str()), 0u);
    // Six bytes for the longest value and one for the terminator, which is checked on its own
    // below.
    char stored[7] = {};
    int32_t blank = -1, after = 0;
    ASSERT_EQ(cursor->ReadField(record.data(), 1, stored, &blank), 0u);
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(stored[6], '\0');
    EXPECT_EQ(std::string(stored), c.stored);
    ASSERT_EQ(cursor->ReadField(record.data(), 2, &after, nullptr), 0u);
    EXPECT_EQ(after, 0x11223344);  // the next field is untouched
  }
}

// Works on a cleared buffer that is never inserted: WriteField and ReadField act on the buffer
// alone.
TEST(FieldWrites, WideStringsAndBcd) {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("W", kFldWideString, 8), MakeField("D", kFldBcd, 5), MakeField("N", kFldInt32)};
  // Five digits in all with two after the point leave three before it.
  fields[1].iUnits2 = 2;
  ASSERT_EQ(ds->DefineDataset(3, fields, "T"), 0u);
  CursorView cursor(ds.Get());
  std::vector<uint8_t> record = cursor.Cleared();
  struct Case {
    std::u16string given;
    std::u16string stored;
  };
  // Eight bytes are four UTF-16 units. The emoji takes units 4 and 5 as a surrogate pair, so a cut
  // at four would split it; the pair is dropped whole and "abc" stays.
  const Case cases[] = {{u"ab  ", u"ab"}, {u"abcdefgh", u"abcd"}, {u"abc\U0001F600", u"abc"}, {u"", u""}};
  for (const Case& c : cases) {
    // A wide string value is a two-byte length, counted in bytes and not in characters, followed
    // by the units.
    std::vector<uint8_t> value(2 + c.given.size() * 2);
    const auto bytes = static_cast<uint16_t>(c.given.size() * 2);
    std::memcpy(value.data(), &bytes, 2);
    std::memcpy(value.data() + 2, c.given.data(), bytes);
    ASSERT_EQ(cursor->WriteField(record.data(), 1, value.data()), 0u);
    uint8_t stored[10] = {};
    ASSERT_EQ(cursor->ReadField(record.data(), 1, stored, nullptr), 0u);
    uint16_t length = 0;
    std::memcpy(&length, stored, 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stored + 2), length / 2), c.stored);
  }
  // A BCD value that does not fit the precision is refused and the field
  // keeps what it had.
  const uint8_t fits[34] = {5, 2, 0x12, 0x34, 0x50};           // 123.45
  // The first two bytes give the digit count and the decimals, then come two digits per byte. This
  // value needs five digits before the point and the field has room for three, so it is refused
  // rather than cut as a string would be.
  const uint8_t too_big[34] = {7, 2, 0x12, 0x34, 0x56, 0x70};  // 12345.67
  ASSERT_EQ(cursor->WriteField(record.data(), 2, fits), 0u);
  EXPECT_EQ(cursor->WriteField(record.data(), 2, too_big), static_cast<uint32_t>(kOutOfRange));
  uint8_t stored[34] = {};
  int32_t blank = -1;
  ASSERT_EQ(cursor->ReadField(record.data(), 2, stored, &blank), 0u);
  EXPECT_EQ(blank, 0);
  // Five bytes are the two header bytes and the three that hold the digits 12345.
  EXPECT_EQ(std::memcmp(stored, fits, 5), 0);
}

TEST(FieldWrites, NullBlanksAnAdtWithItsChildren) {
  ComPtr<IDSBase> ds = NewDataset();
  // The 2 given for ROW is its number of children: A and B, the two fields after it, belong to it
  // and C does not.
  DSFLDDesc fields[] = {MakeField("ROW", kFldAdt, 2), MakeField("A", kFldInt32), MakeField("B", kFldZString, 4),
                        MakeField("C", kFldInt32)};
  ASSERT_EQ(ds->DefineDataset(4, fields, "T"), 0u);
  CursorView cursor(ds.Get());
  std::vector<uint8_t> record = cursor.Cleared();
  cursor.Put(record, 2, 7);
  cursor.Put(record, 3, "x");
  cursor.Put(record, 4, 9);
  ASSERT_EQ(cursor->WriteField(record.data(), 1, nullptr), 0u);
  for (uint32_t f = 1; f <= 4; ++f) {
    int32_t blank = -1;
    ASSERT_EQ(cursor->ReadField(record.data(), f, nullptr, &blank), 0u);
    // Fields 1 to 3 are ROW, A and B, blanked together by the one null write; field 4 is C and
    // keeps its value.
    EXPECT_EQ(blank, f <= 3 ? kNullBlank : kNullValue) << f;
  }
}

// Asks for the size first and then reads that many bytes. A null record means the cursor's current
// record. Meant for notes that hold a value: a blank one reports size 0, but ReadBlob answers
// kFieldBlank and the check inside fails.
std::string ReadNote(const CursorView& cursor, const uint8_t* record) {
  uint32_t size = 0;
  const uint32_t rc = cursor->ReadBlobSize(record, kNote, &size);
  // The code is returned as text, so a failed comparison in the caller shows which error came
  // back.
  if (rc != 0) return "error " + std::to_string(rc);
  std::string text(size, '\0');
  // In and out: the room in the buffer going in, the number of bytes delivered coming out.
  uint32_t length = size;
  EXPECT_EQ(cursor->ReadBlob(record, kNote, 0, text.data(), &length), 0u);
  text.resize(length);
  return text;
}

// Writes through the record buffer; the stored record shows the new text only after UpdateCurrent
// with that buffer.
uint32_t WriteNote(const CursorView& cursor, std::vector<uint8_t>& record, const std::string& text,
                   uint32_t offset = 0) {
  return cursor->WriteBlob(record.data(), kNote, offset, text.data(), static_cast<uint32_t>(text.size()));
}

TEST(BlobWrites, ReadSizesOffsetsAndBlanks) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  ASSERT_EQ(cursor->MoveBy(1), 0u);
  std::vector<uint8_t> record = cursor.Current();
  uint32_t size = 7, length = 4;
  char bytes[8] = {};
  EXPECT_EQ(cursor->ReadBlobSize(record.data(), kNote, &size), 0u);
  // A blank note answers its size with success and 0, whereas reading it, or writing at an offset
  // into it, gives kFieldBlank.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(cursor->ReadBlob(record.data(), kNote, 0, bytes, &length), static_cast<uint32_t>(kFieldBlank));
  EXPECT_EQ(WriteNote(cursor, record, "xyz", 1), static_cast<uint32_t>(kFieldBlank));
  ASSERT_EQ(WriteNote(cursor, record, "hello"), 0u);
  EXPECT_EQ(ReadNote(cursor, record.data()), "hello");
  // Set again before each read, because the call before replaced it with the number of bytes it
  // delivered.
  length = 8;
  EXPECT_EQ(cursor->ReadBlob(record.data(), kNote, 3, bytes, &length), 0u);
  EXPECT_EQ(std::string(bytes, length), "lo");
  length = 8;
  // Reading from beyond the end is no error and delivers 0 bytes.
  EXPECT_EQ(cursor->ReadBlob(record.data(), kNote, 9, bytes, &length), 0u);
  EXPECT_EQ(length, 0u);
  // The note has 5 bytes, so a write at 6 would leave a gap and is refused; reads are more
  // lenient, as the call above shows.
  EXPECT_EQ(WriteNote(cursor, record, "!", 6), static_cast<uint32_t>(kOutOfRange));
  ASSERT_EQ(WriteNote(cursor, record, "p!", 3), 0u);
  // The first three bytes "hel" stay and "p!" replaces "lo".
  EXPECT_EQ(ReadNote(cursor, record.data()), "help!");
  ASSERT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  EXPECT_EQ(ReadNote(cursor, nullptr), "help!");
  // No bytes and no length make the field blank.
  ASSERT_EQ(cursor->WriteBlob(record.data(), kNote, 0, nullptr, 0), 0u);
  int32_t blank = -1;
  ASSERT_EQ(cursor->ReadField(record.data(), kNote, nullptr, &blank), 0u);
  EXPECT_EQ(blank, kNullBlank);
  // Blob operations on a field that holds no blob are refused.
  EXPECT_EQ(cursor->ReadBlobSize(record.data(), kName, &size), static_cast<uint32_t>(kInvalidParameter));
}

// The parameter says whether changes are logged while the notes are edited.
class BlobEdits : public ::testing::TestWithParam<bool> {};

// A memo edit that is cancelled keeps the stored blob, also when it wrote
// into it at an offset; a committed one replaces it, and with logging on
// undo brings the old text back.
TEST_P(BlobEdits, CancelledEditsKeepTheStoredBlob) {
  const bool logging = GetParam();
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  CursorView cursor(ds.Get());
  ASSERT_EQ(cursor->MoveBy(1), 0u);
  std::vector<uint8_t> record = cursor.Current();
  ASSERT_EQ(WriteNote(cursor, record, "first"), 0u);
  ASSERT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  // Set after "first" has been stored, so both runs begin with the same stored note and differ
  // only in the edits that follow.
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, logging), 0u);

  for (const uint32_t offset : {0u, 2u}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> cancelled = cursor.Current();
    // The buffer is dropped at the end of the round without UpdateCurrent, and that is all a
    // cancelled edit is. The write must therefore go to a blob of the buffer's own, even at offset
    // 2, where it builds on the stored text.
    ASSERT_EQ(WriteNote(cursor, cancelled, "XX", offset), 0u);
    EXPECT_NE(ReadNote(cursor, cancelled.data()), "first");
    EXPECT_EQ(ReadNote(cursor, nullptr), "first");
  }
  // A copy of the record from before the edit; it still refers to the old blob and shows below
  // whether that blob lives on.
  const std::vector<uint8_t> before = cursor.Current();
  std::vector<uint8_t> edited = cursor.Current();
  ASSERT_EQ(WriteNote(cursor, edited, "second"), 0u);
  ASSERT_EQ(cursor->UpdateCurrent(edited.data()), 0u);
  EXPECT_EQ(ReadNote(cursor, nullptr), "second");
  if (logging) {
    EXPECT_EQ(ReadNote(cursor, before.data()), "first");  // the older version still names it
    ASSERT_EQ(cursor->UndoLast(1), 0u);
    EXPECT_EQ(ReadNote(cursor, nullptr), "first");
  } else {
    // No log entry needs the old blob, so the stale reference reads as an empty text and not as an
    // error.
    EXPECT_EQ(ReadNote(cursor, before.data()), "");  // freed with the commit
  }
}

INSTANTIATE_TEST_SUITE_P(Logging, BlobEdits, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// The parameter says whether changes are logged; notification must work the same both ways.
class Notification : public ::testing::TestWithParam<bool> {};

TEST_P(Notification, EverySuccessfulEditCallsTheOtherCursors) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kThree);
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, GetParam()), 0u);
  CursorView editor(ds.Get()), listener(ds.Get());
  int calls = 0;
  // The callback is a plain function without captures, so the counter travels as the pointer
  // registered with it. That pointer refers to a local variable, and the registration is cleared
  // further down, before the variable goes out of scope.
  ASSERT_EQ(listener->SetChangeCallback(&calls, [](void* value) { ++*static_cast<int*>(value); }), 0u);
  ASSERT_EQ(editor.Insert(4, "dan"), 0u);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(editor.Rename("dana"), 0u);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(editor->DeleteCurrent(), 0u);
  EXPECT_EQ(calls, 3);
  // Only a log gives undo something to take back; without one it would answer kNothingToUndo and
  // notify nobody.
  if (GetParam()) {
    ASSERT_EQ(editor->UndoLast(0), 0u);
    EXPECT_EQ(calls, 4);
  }
  // The count so far is 4 with logging and 3 without, so the rest is checked relative to it.
  const int before = calls;
  ASSERT_EQ(editor->GoToSeqNo(1), 0u);
  EXPECT_EQ(editor.Rename(std::string(30, 'x')), 0u);  // cut, still an edit
  EXPECT_EQ(calls, before + 1);
  ASSERT_EQ(listener->SetChangeCallback(nullptr, nullptr), 0u);
  ASSERT_EQ(editor.Rename("amy"), 0u);
  // The rename succeeded, but the listener no longer has a callback, so the count stands still.
  EXPECT_EQ(calls, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Logging, Notification, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace tabulon::engine
