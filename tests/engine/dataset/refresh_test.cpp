// Refreshing records from a packet of current rows, through IDSBase and
// IDSCursor: rows located by the unique default order or given by record
// number, the user's changes kept along a modified record's versions,
// blobs, nested rows, refused packets and memory running out part way.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/failing_allocations.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::FailingAllocation;
using testing::MakeField;
using testing::NewCursor;
using testing::NewDataset;
using testing::Packet;
using testing::PacketScript;

// The table: ID, NAME, CITY and a text blob NOTE ("" leaves it blank).
constexpr uint32_t kId = 1;
// Fields are numbered from 1 in the order People defines them. These numbers are also what the
// index on ID is built from.
constexpr uint32_t kName = 2;
constexpr uint32_t kCity = 3;
constexpr uint32_t kNote = 4;

// One row of the table. An empty `note` is written as a blank field, while an empty `city` or
// `name` is written as an empty string.
struct Person {
  int32_t id;
  std::string name;
  std::string city;
  std::string note;
};

// `name_width` exists so that a packet can be built whose NAME column does not fit the dataset's;
// `unique_order` decides whether rows can be located by ID.
struct TableOptions {
  bool unique_order = true;
  int32_t name_width = 20;
};

// The record size depends on the table's fields, so it is asked of the cursor. The bytes start as
// zeros, and a failed property call shows up as a test failure on top of an empty buffer.
std::vector<uint8_t> Buffer(IDSCursor* cursor) {
  DSProps props{};
  EXPECT_EQ(cursor->ReadCursorProps(&props), 0u);
  return std::vector<uint8_t>(props.iRecBufSize);
}

// Writes all four fields into a record buffer that the caller has already cleared. It returns
// nothing because the ASSERT macros leave the function with a bare return, so a failure stops the
// filling but not the calling helper.
void Fill(IDSCursor* cursor, std::vector<uint8_t>& record, const Person& p) {
  ASSERT_EQ(cursor->WriteField(record.data(), kId, &p.id), 0u);
  ASSERT_EQ(cursor->WriteField(record.data(), kName, p.name.c_str()), 0u);
  ASSERT_EQ(cursor->WriteField(record.data(), kCity, p.city.c_str()), 0u);
  // A null value makes the field blank. WriteBlob is kept for real text, which goes in at offset 0
  // with its length and no terminator.
  if (p.note.empty()) {
    ASSERT_EQ(cursor->WriteField(record.data(), kNote, nullptr), 0u);
  } else {
    ASSERT_EQ(cursor->WriteBlob(record.data(), kNote, 0, p.note.data(), static_cast<uint32_t>(p.note.size())), 0u);
  }
}

// The table holding `rows`, committed; its default order is unique on ID
// unless told otherwise.
ComPtr<IDSBase> People(const std::vector<Person>& rows, const TableOptions& options = {}) {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("NAME", kFldZString, options.name_width),
                        MakeField("CITY", kFldZString, 20), MakeField("NOTE", kFldBlob, 0, kSubTypeText)};
  EXPECT_EQ(ds->DefineDataset(4, fields, "PEOPLE"), 0u);
  if (options.unique_order) {
    EXPECT_EQ(testing::AddIndex(ds.Get(), "DEFAULT_ORDER", {kId}, false, true), 0u);
  }
  ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
  for (const Person& p : rows) {
    std::vector<uint8_t> record = Buffer(cursor.Get());
    EXPECT_EQ(cursor->ClearRecordBuffer(record.data()), 0u);
    Fill(cursor.Get(), record, p);
    EXPECT_EQ(cursor->GoAfterLast(), 0u);
    EXPECT_EQ(cursor->InsertNew(record.data()), 0u) << p.id;
  }
  // Without the commit the inserts would count as the user's pending changes, and tests that
  // expect zero pending changes after a refresh would start from the wrong number.
  EXPECT_EQ(ds->CommitChanges(), 0u);
  return ds;
}

// A packet of current rows, written by our writer from a table of its own.
Packet RowsPacket(const std::vector<Person>& rows, const TableOptions& options = {}) {
  // The source table has no unique order on ID, so rows are not bound by that index while the
  // packet is made. Only the name width is taken from the caller's options.
  TableOptions plain = options;
  plain.unique_order = false;
  return testing::Save(People(rows, plain).Get());
}

// A blank field and an empty string both come back as "", so expected texts cannot tell the two
// apart. The 64 bytes are ample for the widest text column used here, 30.
std::string Text(IDSCursor* cursor, const std::vector<uint8_t>& record, uint32_t f) {
  char text[64] = {};
  int32_t blank = 0;
  EXPECT_EQ(cursor->ReadField(record.data(), f, text, &blank), 0u);
  return blank != 0 ? "" : text;
}

// A size that cannot be read, as for a blob not fetched, gives the same "" as a blank one. A test
// that must tell them apart calls ReadBlobSize itself and checks the code.
std::string Note(IDSCursor* cursor, const std::vector<uint8_t>& record) {
  uint32_t size = 0;
  if (cursor->ReadBlobSize(record.data(), kNote, &size) != 0 || size == 0) return "";
  std::string note(size, '\0');
  EXPECT_EQ(cursor->ReadBlob(record.data(), kNote, 0, note.data(), &size), 0u);
  return note;
}

// Joins ID, NAME, CITY and NOTE with single spaces and keeps the separators around empty values.
// So ID 4 with an empty city reads "4 DAN  new d" with two spaces, and ID 2 without a note reads
// "2 bob rome " with one at the end.
std::string Describe(IDSCursor* cursor, const std::vector<uint8_t>& record) {
  int32_t id = 0;
  int32_t blank = 0;
  EXPECT_EQ(cursor->ReadField(record.data(), kId, &id, &blank), 0u);
  return std::to_string(id) + " " + Text(cursor, record, kName) + " " + Text(cursor, record, kCity) + " " +
         Note(cursor, record);
}

// Every record in the default order, described.
std::vector<std::string> Rows(IDSBase* ds) {
  // A new cursor starts before the first record, so the first MoveBy(1) lands on it, and the loop
  // ends at the first move that fails. With the unique order in place rows come sorted by ID.
  ComPtr<IDSCursor> cursor = NewCursor(ds);
  std::vector<uint8_t> record = Buffer(cursor.Get());
  std::vector<std::string> rows;
  while (cursor->MoveBy(1) == 0) {
    EXPECT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
    rows.push_back(Describe(cursor.Get(), record));
  }
  return rows;
}

// A cursor standing on the record of an ID.
ComPtr<IDSCursor> CursorAt(IDSBase* ds, int32_t id) {
  // Walks the records one by one and compares the ID in their current version, so a record whose
  // ID the user changed is found by its new ID only. If nothing matches, the test fails and the
  // cursor handed back stands on no record.
  ComPtr<IDSCursor> cursor = NewCursor(ds);
  std::vector<uint8_t> record = Buffer(cursor.Get());
  while (cursor->MoveBy(1) == 0) {
    EXPECT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
    int32_t at = 0, blank = 0;
    EXPECT_EQ(cursor->ReadField(record.data(), kId, &at, &blank), 0u);
    if (at == id) return cursor;
  }
  ADD_FAILURE() << "no record " << id;
  return cursor;
}

// Gives the number of the version that is current at the time of the call. Taken before an edit or
// a delete, it afterwards names an older version or a deleted record, which the refusal cases rely
// on.
uint32_t RecordNoOf(IDSBase* ds, int32_t id) {
  uint32_t record_no = 0;
  EXPECT_EQ(CursorAt(ds, id)->ReadRecordNo(&record_no), 0u);
  return record_no;
}

// Rewrites one string field of the record of an ID (a logged change).
void Edit(IDSBase* ds, int32_t id, uint32_t f, const std::string& text) {
  // Reads the whole record, replaces one field and writes it back, so the new version differs from
  // the one before it in that field alone.
  ComPtr<IDSCursor> cursor = CursorAt(ds, id);
  std::vector<uint8_t> record = Buffer(cursor.Get());
  ASSERT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
  ASSERT_EQ(cursor->WriteField(record.data(), f, text.c_str()), 0u);
  ASSERT_EQ(cursor->UpdateCurrent(record.data()), 0u);
}

// Record number 0 means that rows are located by key; another number aims the packet's row at that
// record. The array stays the caller's and is destroyed here after the call, whether or not the
// refresh worked.
uint32_t Refresh(IDSBase* ds, const Packet& packet, uint32_t record_no = 0) {
  SAFEARRAY* array = testing::ToArray(packet);
  const uint32_t rc = ds->RefreshFromPacket(array, record_no);
  SafeArrayDestroy(array);
  return rc;
}

// Counts changed records rather than edits: the three edits of ThreeTimes give 1.
uint32_t PendingChanges(IDSBase* ds) {
  uint32_t count = 0;
  EXPECT_EQ(ds->QueryProperty(kPropPendingChanges, &count, sizeof count), 0u);
  return count;
}

// IDs run from 1 to 5 without gaps, so in ID order row i of Rows() holds ID i + 1. IDs 2 and 5
// have no note, which gives the blob tests a blank to fill.
const std::vector<Person> kFive = {{1, "ann", "oslo", "a"},
                                   {2, "bob", "rome", ""},
                                   {3, "cat", "lima", "c"},
                                   {4, "dan", "kiev", "d"},
                                   {5, "eve", "bern", ""}};

TEST(Refresh, RowsTakeTheirRecordsValues) {
  struct Case {
    const char* name;
    std::vector<Person> packet;
    bool by_record;  // the first row onto record 3's record number
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"rows located by key, in any order; an unknown key is skipped",
       {{4, "DAN", "", "new d"}, {9, "nobody", "x", ""}, {2, "bob", "ROME", "new b"}},
       false,
       {"1 ann oslo a", "2 bob ROME new b", "3 cat lima c", "4 DAN  new d", "5 eve bern "}},
      {"a blank value blanks the field, a blank blob too",
       {{3, "cat", "", ""}},
       false,
       {"1 ann oslo a", "2 bob rome ", "3 cat  ", "4 dan kiev d", "5 eve bern "}},
      {"the given record takes the row whole, its key too",
       {{7, "gus", "faro", "g"}},
       true,
       {"1 ann oslo a", "2 bob rome ", "4 dan kiev d", "5 eve bern ", "7 gus faro g"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDSBase> ds = People(kFive);
    // The number is looked up in this case's own dataset, after it is built. In the by-record case
    // record 3 becomes ID 7, so it also has to move to the end of the ID order.
    const uint32_t record_no = c.by_record ? RecordNoOf(ds.Get(), 3) : 0;
    ASSERT_EQ(Refresh(ds.Get(), RowsPacket(c.packet), record_no), 0u);
    EXPECT_EQ(Rows(ds.Get()), c.expected);
    EXPECT_EQ(PendingChanges(ds.Get()), 0u) << "a refresh is no change of the user's";
  }
}

TEST(Refresh, FieldsThePacketLeavesUnchangedKeepTheirValues) {
  ComPtr<IDSBase> ds = People(kFive);
  // The row 4 "x" "KIEV" "y" with NAME and NOTE marked unchanged.
  testing::ReadResult read = testing::ReadPacket(RowsPacket({{4, "x", "KIEV", "y"}}));
  ASSERT_EQ(read.code, 0u);
  // The pointers lead into `read.script.calls`, so that vector must not grow or shrink between
  // here and WriteScript. Changing a call through its pointer edits the script itself.
  std::vector<testing::WriterCall*> values;
  for (testing::WriterCall& call : read.script.calls)
    if (call.kind == testing::CallKind::kValue) values.push_back(&call);
  ASSERT_EQ(values.size(), 5u);  // status, ID, NAME, CITY, NOTE
  // Value kind 2 marks a field as unchanged and carries no bytes, so "x" and "y" never reach the
  // dataset. Of the row's fields only CITY has a new value, and ID 4 ends as "4 dan KIEV d".
  for (testing::WriterCall* call : {values[2], values[4]}) {
    call->value_kind = 2;
    call->bytes.clear();
  }
  const testing::WriteResult packet = testing::WriteScript(read.script);
  ASSERT_EQ(packet.code, 0u);
  ASSERT_EQ(Refresh(ds.Get(), packet.packet), 0u);
  EXPECT_EQ(Rows(ds.Get())[3], "4 dan KIEV d");
}

// Record 3 modified three times: NAME, then CITY, then NAME again. The
// packet changes every field.
struct ThreeTimes {
  // Leaves record 3 with four versions, oldest first: "cat lima c", "cal lima c", "cal rome c",
  // "cy rome c". NOTE is the same in all of them, so a refreshed NOTE must reach each one.
  ThreeTimes() : ds(People(kFive)) {
    Edit(ds.Get(), 3, kName, "cal");
    Edit(ds.Get(), 3, kCity, "rome");
    Edit(ds.Get(), 3, kName, "cy");
  }
  ComPtr<IDSBase> ds;
};

// Traced oldest to newest with the row "srv nice server": the first version becomes the row
// itself; the second keeps "cal"; the third keeps "cal" and "rome"; the newest keeps "cy" and
// "rome". NOTE was never edited, so it reads "server" throughout.
TEST(Refresh, AModifiedRecordKeepsTheUsersFieldsAlongItsVersions) {
  ThreeTimes t;
  ASSERT_EQ(Refresh(t.ds.Get(), RowsPacket({{3, "srv", "nice", "server"}})), 0u);
  // Newest to first, each version keeps the fields where it differs from
  // the first version; the first takes the row whole.
  EXPECT_EQ(Rows(t.ds.Get())[2], "3 cy rome server");
  {
    ComPtr<IDSCursor> cursor = CursorAt(t.ds.Get(), 3);
    std::vector<uint8_t> oldest = Buffer(cursor.Get());
    // This property fills the buffer with the record's first version, while the cursor stays on
    // the current one. That lets the oldest values be checked before the undo steps below take
    // versions away.
    ASSERT_EQ(cursor->QueryCursorProp(3, oldest.data()), 0u);
    EXPECT_EQ(Describe(cursor.Get(), oldest), "3 srv nice server");
  }
  EXPECT_EQ(PendingChanges(t.ds.Get()), 1u);
  // What record 3 shows after one, two and three undos. Each undo drops the newest version, so the
  // refreshed versions come to light from newest to oldest.
  const std::vector<std::string> versions = {"3 cal rome server", "3 cal nice server", "3 srv nice server"};
  ComPtr<IDSCursor> cursor = NewCursor(t.ds.Get());
  for (const std::string& version : versions) {
    ASSERT_EQ(cursor->UndoLast(1), 0u);
    EXPECT_EQ(Rows(t.ds.Get())[2], version);
  }
  EXPECT_EQ(PendingChanges(t.ds.Get()), 0u);
}

TEST(Refresh, AModifiedRecordWhoseFirstVersionIsTheRowStaysAsItIs) {
  ThreeTimes t;
  // Saving before and after compares whole packets, so a stray change to another record or to the
  // user's pending edits would show as well as one to record 3's visible values.
  const Packet before = testing::Save(t.ds.Get());
  ASSERT_EQ(Refresh(t.ds.Get(), RowsPacket({{3, "cat", "lima", "c"}})), 0u);
  EXPECT_EQ(testing::Save(t.ds.Get()), before);
}

TEST(Refresh, AVersionThatWentBackToTheFirstTakesTheRowWhole) {
  ComPtr<IDSBase> ds = People(kFive);
  Edit(ds.Get(), 3, kName, "cal");
  Edit(ds.Get(), 3, kName, "cat");  // back to the first version's values
  Edit(ds.Get(), 3, kCity, "rome");
  // The versions were, oldest first, "cat lima", "cal lima", "cat lima", "cat rome". The third
  // differs from the second in NAME but not from the first, and the first is what counts, so its
  // NAME becomes "srv". The newest keeps only "rome", and the second keeps only "cal".
  ASSERT_EQ(Refresh(ds.Get(), RowsPacket({{3, "srv", "nice", "c"}})), 0u);
  const std::vector<std::string> versions = {"3 srv rome c", "3 srv nice c", "3 cal nice c", "3 srv nice c"};
  ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
  for (size_t i = 0; i < versions.size(); ++i) {
    EXPECT_EQ(Rows(ds.Get())[2], versions[i]) << "version " << versions.size() - i;
    // Four versions allow three undos. After the last comparison the record is back at its first
    // version, so no further undo is asked for.
    if (i + 1 < versions.size()) {
      ASSERT_EQ(cursor->UndoLast(1), 0u);
    }
  }
}

// The five people loaded from a packet in which the NOTE of ID 2 was not
// fetched.
ComPtr<IDSBase> PeopleWithNoteNotFetched() {
  testing::ReadResult read = testing::ReadPacket(RowsPacket(kFive));
  EXPECT_EQ(read.code, 0u);
  std::vector<testing::WriterCall*> values;
  for (testing::WriterCall& call : read.script.calls)
    if (call.kind == testing::CallKind::kValue) values.push_back(&call);
  EXPECT_EQ(values.size(), 25u);  // five values a row
  // Each row writes five values, its status and then four fields. The row of ID 2 therefore starts
  // at index 5, and its NOTE is four further on, at index 9.
  testing::WriterCall& note = *values[5 + 4];
  // Kind 0 with length -1 and no bytes is how the script says that a blob exists at the source but
  // was not fetched. A blank would be a different kind, and ReadBlobSize would not answer
  // kBlobNotFetched for it.
  note.value_kind = 0;
  note.length = -1;
  note.bytes.clear();
  ComPtr<IDSBase> ds = NewDataset();
  EXPECT_EQ(testing::Load(ds.Get(), testing::WriteScript(read.script).packet), 0u);
  // RowsPacket writes its rows from a table without the unique order, so the index has to be added
  // after loading. Without it the refresh could not locate rows by ID.
  EXPECT_EQ(testing::AddIndex(ds.Get(), "DEFAULT_ORDER", {kId}, false, true), 0u);
  return ds;
}

TEST(Refresh, BlobsComeIntoTheDatasetAndIntoOlderVersions) {
  for (const bool fetched : {true, false}) {
    SCOPED_TRACE(fetched ? "NOTE of 2 blank" : "NOTE of 2 not fetched");
    ComPtr<IDSBase> ds = fetched ? People(kFive) : PeopleWithNoteNotFetched();
    // Describe shows a blob not fetched as empty text, so this checks directly that the dataset
    // really starts in that state. Otherwise both rounds might test the same thing.
    if (!fetched) {
      ComPtr<IDSCursor> cursor = CursorAt(ds.Get(), 2);
      std::vector<uint8_t> record = Buffer(cursor.Get());
      ASSERT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
      uint32_t size = 0;
      ASSERT_EQ(cursor->ReadBlobSize(record.data(), kNote, &size), kBlobNotFetched);
    }
    Edit(ds.Get(), 2, kName, "bo");   // NOTE blank or not fetched in both versions
    Edit(ds.Get(), 3, kName, "cal");  // NOTE "c" shared by both versions
    ASSERT_EQ(Refresh(ds.Get(), RowsPacket({{2, "bob", "rome", "new b"}, {3, "cat", "lima", "new c"}})), 0u);
    for (const auto& [id, row] : {std::pair{2, "2 bo rome new b"}, std::pair{3, "3 cal lima new c"}}) {
      SCOPED_TRACE(id);
      ComPtr<IDSCursor> cursor = CursorAt(ds.Get(), id);
      std::vector<uint8_t> record = Buffer(cursor.Get());
      ASSERT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
      EXPECT_EQ(Describe(cursor.Get(), record), row);
      // The buffer is reused: it now holds the record's first version in place of the current one.
      // The user edited only NAME, so the new NOTE must appear in both versions.
      ASSERT_EQ(cursor->QueryCursorProp(3, record.data()), 0u);
      EXPECT_EQ(Note(cursor.Get(), record), id == 2 ? "new b" : "new c") << "the older version";
    }
    // The blobs reload with the records.
    ComPtr<IDSBase> again = NewDataset();
    ASSERT_EQ(testing::Load(again.Get(), testing::Save(ds.Get())), 0u);
    EXPECT_EQ(Rows(again.Get()), Rows(ds.Get()));
  }
}

TEST(Refresh, RefusedPacketsChangeNothing) {
  struct Case {
    const char* name;
    // The packets are built once with the table of cases, but each case runs against a dataset of
    // its own.
    Packet packet;
    // Prepares the dataset and gives the record number to refresh.
    std::function<uint32_t(IDSBase*)> record_no;
    uint32_t expected;  // 0: the loader's own code
  };
  // One of the table's four columns: the packet is well formed and its ID exists, so the refusal
  // comes from the missing fields.
  PacketScript id_only;
  id_only.Column("ID", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(1));
  auto none = [](IDSBase*) { return 0u; };
  const Case cases[] = {
      {"a field of another width", RowsPacket({{1, "x", "y", ""}}, {false, 30}), none, kPacketMismatch},
      {"fields missing", testing::WriteScript(id_only).packet, none, kPacketMismatch},
      {"a deleted record's number", RowsPacket({{2, "x", "y", ""}}),
       [](IDSBase* ds) {
         // The number must be read before the delete, because CursorAt can no longer find the ID
         // afterwards.
         const uint32_t record_no = RecordNoOf(ds, 2);
         EXPECT_EQ(CursorAt(ds, 2)->DeleteCurrent(), 0u);
         return record_no;
       },
       kNotApplicable},
      {"an older version's number", RowsPacket({{2, "x", "y", ""}}),
       [](IDSBase* ds) {
         // The edit gives the record a newer version with its own number, so the number read here
         // is left naming the older one.
         const uint32_t record_no = RecordNoOf(ds, 2);
         Edit(ds, 2, kName, "b2");
         return record_no;
       },
       kNotApplicable},
      {"a record number beyond the records", RowsPacket({{2, "x", "y", ""}}), [](IDSBase*) { return 99u; },
       kNotApplicable},
      {"two rows with a record number", RowsPacket({{2, "x", "y", ""}, {3, "x", "y", ""}}),
       [](IDSBase* ds) { return RecordNoOf(ds, 2); }, kNotApplicable},
      {"no row", RowsPacket({}), none, kNotApplicable},
      {"no row for a record number", RowsPacket({}), [](IDSBase* ds) { return RecordNoOf(ds, 2); }, kNotApplicable},
      {"bytes that are no packet", Packet{1, 2, 3, 4}, none, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDSBase> ds = People(kFive);
    // A pending edit on a record that the packets do not touch puts the user's change log into the
    // comparison too.
    Edit(ds.Get(), 4, kName, "d2");
    const uint32_t record_no = c.record_no(ds.Get());
    // The snapshot comes after `record_no` has run, since that function may itself delete or edit
    // a record. Taken earlier, it would blame the refresh for the case's own preparation.
    const Packet before = testing::Save(ds.Get());
    const uint32_t rc = Refresh(ds.Get(), c.packet, record_no);
    if (c.expected != 0) {
      EXPECT_EQ(rc, c.expected);
    } else {
      EXPECT_NE(rc, 0u);
    }
    EXPECT_EQ(testing::Save(ds.Get()), before);
  }
}

TEST(Refresh, ARowAnIndexRefusesTakesBackTheRowsBeforeIt) {
  ComPtr<IDSBase> ds = People(kFive);
  // The second unique index is what makes a row fail part way: locating by ID succeeds for all
  // three rows, and only the name "zed", used twice, collides.
  ASSERT_EQ(testing::AddIndex(ds.Get(), "BY_NAME", {kName}, false, true), 0u);
  // Gives record 1 two versions before it is refreshed. Taking back its row must then restore the
  // older version as well as the current one, with "riga" still pending.
  Edit(ds.Get(), 1, kCity, "riga");
  const Packet before = testing::Save(ds.Get());
  // The second row would give record 2 the name the first gave record 1.
  EXPECT_EQ(Refresh(ds.Get(), RowsPacket({{1, "zed", "oslo", "new a"}, {5, "eli", "", ""}, {2, "zed", "rome", ""}})),
            kKeyViolation);
  EXPECT_EQ(testing::Save(ds.Get()), before);
  EXPECT_EQ(Rows(ds.Get())[0], "1 ann riga a");
}

// The same row is refused and then accepted on the same dataset. The only difference is the record
// number, which replaces the lookup by key.
TEST(Refresh, RowsByKeyNeedAUniqueDefaultOrder) {
  TableOptions options;
  options.unique_order = false;
  ComPtr<IDSBase> ds = People(kFive, options);
  const Packet before = testing::Save(ds.Get());
  EXPECT_EQ(Refresh(ds.Get(), RowsPacket({{2, "x", "y", ""}})), kNotApplicable);
  EXPECT_EQ(testing::Save(ds.Get()), before);
  // The given record needs no order.
  EXPECT_EQ(Refresh(ds.Get(), RowsPacket({{2, "x", "y", ""}}), RecordNoOf(ds.Get(), 2)), 0u);
  EXPECT_EQ(Rows(ds.Get())[1], "2 x y ");
}

// ---- Nested rows ----

// A master (ID, ITEMS) whose nested rows hold V: masters 1 (rows not
// fetched), 2 (20), 3 (30, 31), 4 (a blank ITEMS), unique on ID.
PacketScript MasterColumns() {
  // Columns named after ITEMS belong to its nested level until it is closed. The first CloseLevel
  // ends the nested columns and the second ends the master's own.
  PacketScript s;
  s.Column("ID", 0x10004).Column("ITEMS", 0x50E0001).Column("V", 0x10004).CloseLevel().CloseLevel();
  return s;
}

// The null pointer stands for a blank ITEMS field, which is not the same as an empty list: the
// latter would write a row count of 0. Nested rows follow their master at once, one per counted
// value.
void MasterRow(PacketScript& s, int32_t id, const std::vector<int32_t>* items) {
  s.Row().Value(Bytes(id));
  if (items == nullptr) {
    s.Blank();
    return;
  }
  s.NestedCount(static_cast<int32_t>(items->size()), static_cast<int32_t>(items->size()));
  for (int32_t v : *items) s.Row().Value(Bytes(v));
}

ComPtr<IDSBase> Masters() {
  PacketScript s = MasterColumns();
  const std::vector<int32_t> two = {20}, three = {30, 31};
  // A row count of INT32_MIN says that the nested rows exist at the source but were not fetched,
  // so no nested rows follow it.
  s.Row().Value(Bytes<int32_t>(1)).NestedCount(INT32_MIN, INT32_MIN);
  MasterRow(s, 2, &two);
  MasterRow(s, 3, &three);
  MasterRow(s, 4, nullptr);
  ComPtr<IDSBase> ds = NewDataset();
  EXPECT_EQ(testing::Load(ds.Get(), testing::WriteScript(s).packet), 0u);
  EXPECT_EQ(testing::AddIndex(ds.Get(), "DEFAULT_ORDER", {1}, false, true), 0u);
  return ds;
}

Packet MastersRefresh() {
  PacketScript s = MasterColumns();
  const std::vector<int32_t> one = {10, 11}, two = {99}, four = {40}, five = {50};
  MasterRow(s, 1, &one);     // fills the rows not fetched
  MasterRow(s, 2, &two);     // the record's rows stay
  MasterRow(s, 3, nullptr);  // the rows are gone
  MasterRow(s, 4, &four);    // rows for a blank field
  MasterRow(s, 5, &five);    // no such master
  return testing::WriteScript(s).packet;
}

// Each master's ID and its nested values; "?" when not fetched.
std::vector<std::string> MastersWithItems(IDSBase* ds) {
  ComPtr<IDSBase> nested;
  EXPECT_EQ(ds->GetNestedDataset(0, nested.Put()), 0u);
  ComPtr<IDSCursor> masters = NewCursor(ds);
  ComPtr<IDSCursor> details = NewCursor(nested.Get());
  // Linking makes the detail cursor show only the rows of the master that `masters` stands on, so
  // moving the master is enough to switch the group. A blank ITEMS and one without rows both come
  // out as the bare ID, like "4:".
  EXPECT_EQ(masters->LinkToMaster(0, nullptr, nullptr, details.Get()), 0u);
  std::vector<uint8_t> master = Buffer(masters.Get());
  std::vector<uint8_t> detail = Buffer(details.Get());
  std::vector<std::string> out;
  while (masters->MoveBy(1) == 0) {
    EXPECT_EQ(masters->ReadCurrentRecord(master.data()), 0u);
    int32_t id = 0, blank = 0;
    EXPECT_EQ(masters->ReadField(master.data(), 1, &id, &blank), 0u);
    std::string line = std::to_string(id) + ":";
    uint32_t count = 0;
    // The check comes before the walk, because a walk over rows not fetched would look like a
    // master without rows. The `continue` moves on to the next master with "?" recorded.
    if (details->CountRecords(&count) == kDetailsNotFetched) {
      out.push_back(line + "?");
      continue;
    }
    EXPECT_EQ(details->GoBeforeFirst(), 0u);
    while (details->MoveBy(1) == 0) {
      EXPECT_EQ(details->ReadCurrentRecord(detail.data()), 0u);
      int32_t v = 0;
      EXPECT_EQ(details->ReadField(detail.data(), 1, &v, &blank), 0u);
      line += " " + std::to_string(v);
    }
    out.push_back(line);
  }
  return out;
}

// Master 1 gains 10 and 11, master 2 keeps 20 although the packet says 99, master 3 loses 30 and
// 31, master 4 gains 40, and the row for the absent ID 5 adds nothing. Filling and deleting nested
// rows must not count as the user's changes either.
TEST(Refresh, NestedRowsAreFilledKeptOrDeleted) {
  ComPtr<IDSBase> ds = Masters();
  ASSERT_EQ(MastersWithItems(ds.Get()), (std::vector<std::string>{"1:?", "2: 20", "3: 30 31", "4:"}));
  ASSERT_EQ(Refresh(ds.Get(), MastersRefresh()), 0u);
  const std::vector<std::string> expected = {"1: 10 11", "2: 20", "3:", "4: 40"};
  EXPECT_EQ(MastersWithItems(ds.Get()), expected);
  EXPECT_EQ(PendingChanges(ds.Get()), 0u);
  // Saved and reloaded, the rows stay with their masters.
  ComPtr<IDSBase> again = NewDataset();
  ASSERT_EQ(testing::Load(again.Get(), testing::Save(ds.Get())), 0u);
  EXPECT_EQ(MastersWithItems(again.Get()), expected);
}

TEST(Refresh, NestedRowsOfAModifiedMasterReachItsOlderVersions) {
  ComPtr<IDSBase> ds = Masters();
  {
    // Master 1 gets a new ID: a logged change, the not-fetched id shared.
    ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
    ASSERT_EQ(cursor->MoveBy(1), 0u);
    std::vector<uint8_t> record = Buffer(cursor.Get());
    ASSERT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
    const int32_t id = 6;
    ASSERT_EQ(cursor->WriteField(record.data(), 1, &id), 0u);
    ASSERT_EQ(cursor->UpdateCurrent(record.data()), 0u);
  }
  // The source knows the master by its first ID: the row goes to the
  // record by its number.
  PacketScript s = MasterColumns();
  const std::vector<int32_t> one = {10, 11};
  MasterRow(s, 1, &one);
  // The row carries ID 1, which matches the record's first version. The current version keeps the
  // user's 6 because it differs there, and ID order then reads 2, 3, 4, 6, which puts the master
  // at index 3 below.
  ASSERT_EQ(Refresh(ds.Get(), testing::WriteScript(s).packet, RecordNoOf(ds.Get(), 6)), 0u);
  EXPECT_EQ(MastersWithItems(ds.Get())[3], "6: 10 11");
  ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
  ASSERT_EQ(cursor->UndoLast(1), 0u);
  EXPECT_EQ(MastersWithItems(ds.Get()), (std::vector<std::string>{"1: 10 11", "2: 20", "3: 30 31", "4:"}))
      << "the older version names the filled rows";
}

TEST(Refresh, FilledRowsLeaveTheirOwnNestedRowsNotFetched) {
  // Masters (ID, ITEMS), items (V, SUB), sub-items (W).
  auto columns = [] {
    PacketScript s;
    s.Column("ID", 0x10004).Column("ITEMS", 0x50E0003).Column("V", 0x10004).Column("SUB", 0x50E0001);
    s.Column("W", 0x10004).CloseLevel().CloseLevel().CloseLevel();
    return s;
  };
  PacketScript loaded = columns();
  loaded.Row().Value(Bytes<int32_t>(1)).NestedCount(INT32_MIN, INT32_MIN);
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(testing::Load(ds.Get(), testing::WriteScript(loaded).packet), 0u);
  ASSERT_EQ(testing::AddIndex(ds.Get(), "DEFAULT_ORDER", {1}, false, true), 0u);

  PacketScript rows = columns();
  rows.Row().Value(Bytes<int32_t>(1)).NestedCount(1, 1);
  // The packet does bring a sub-item, 100, under item 10. The test expects that it is not taken
  // over and that the new item reports its own nested rows as not fetched.
  rows.Row().Value(Bytes<int32_t>(10)).NestedCount(1, 1).Row().Value(Bytes<int32_t>(100));
  ASSERT_EQ(Refresh(ds.Get(), testing::WriteScript(rows).packet), 0u);

  ComPtr<IDSBase> items_ds, sub_ds;
  ASSERT_EQ(ds->GetNestedDataset(0, items_ds.Put()), 0u);
  ASSERT_EQ(items_ds->GetNestedDataset(0, sub_ds.Put()), 0u);
  ComPtr<IDSCursor> masters = NewCursor(ds.Get());
  ComPtr<IDSCursor> items = NewCursor(items_ds.Get());
  ComPtr<IDSCursor> sub = NewCursor(sub_ds.Get());
  // The links form a chain from masters to items to sub-items, so each cursor must stand on a
  // record before the one below it can be asked about its rows.
  ASSERT_EQ(masters->LinkToMaster(0, nullptr, nullptr, items.Get()), 0u);
  ASSERT_EQ(items->LinkToMaster(0, nullptr, nullptr, sub.Get()), 0u);
  ASSERT_EQ(masters->MoveBy(1), 0u);
  uint32_t count = 0;
  ASSERT_EQ(items->CountRecords(&count), 0u);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(items->MoveBy(1), 0u);
  EXPECT_EQ(sub->CountRecords(&count), kDetailsNotFetched);
}

// ---- Memory running out ----

TEST(Refresh, MemoryRunningOutLeavesTheDatasetUnchangedOrFullyRefreshed) {
  struct Case {
    const char* name;
    // Builds a new dataset for each attempt, since a refresh that succeeded would spoil the next
    // one. Each call must give the same dataset, because results from different attempts are
    // compared as packets.
    std::function<ComPtr<IDSBase>()> make;
    Packet packet;
  };
  const Case cases[] = {
      {"values, versions and blobs",
       [] {
         // `t` dies when the function returns, but the returned handle holds its own reference to
         // the dataset.
         ThreeTimes t;
         Edit(t.ds.Get(), 2, kName, "bo");
         Edit(t.ds.Get(), 4, kCity, "riga");
         return t.ds;
       },
       RowsPacket(
           {{2, "bob", "rome", "new b"}, {3, "srv", "nice", "server"}, {4, "dan", "kiev", ""}, {5, "eve", "", "e"}})},
      {"nested rows", [] { return Masters(); }, MastersRefresh()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet refreshed;
    {
      ComPtr<IDSBase> ds = c.make();
      ASSERT_EQ(Refresh(ds.Get(), c.packet), 0u);
      // The result of a refresh with no failing allocation. An attempt that reports success must
      // match it exactly, even when an allocation failed along the way.
      refreshed = testing::Save(ds.Get());
    }
    // Makes the first allocation fail, then the second, and so on, each on a new dataset. The loop
    // ends when `nth` is beyond the number of allocations the refresh makes, so no failure
    // happened and each point has had its turn.
    for (int64_t nth = 1;; ++nth) {
      ComPtr<IDSBase> ds = c.make();
      const Packet before = testing::Save(ds.Get());
      // Made before the failure is armed, so that the test's own allocation is not counted among
      // those of the refresh.
      SAFEARRAY* array = testing::ToArray(c.packet);
      uint32_t rc = 0;
      bool failed = false;
      {
        // The failure is confined to this block. Destroying the array and saving the dataset below
        // must run with allocations working again, or the check itself could fail.
        FailingAllocation failure(nth);
        EXPECT_NO_THROW(rc = ds->RefreshFromPacket(array, 0)) << "allocation " << nth;
        failed = failure.happened();
      }
      SafeArrayDestroy(array);
      const Packet after = testing::Save(ds.Get());
      if (rc == 0) {
        EXPECT_EQ(after, refreshed) << "allocation " << nth;
      } else {
        // Two outcomes are accepted: success with the full result, or kOutOfMemory with the packet
        // saved beforehand. A mixture, such as some rows refreshed and others not, matches
        // neither.
        EXPECT_EQ(rc, kOutOfMemory) << "allocation " << nth;
        EXPECT_EQ(after, before) << "allocation " << nth;
      }
      if (!failed) break;
    }
  }
}

}  // namespace
}  // namespace tabulon::engine
