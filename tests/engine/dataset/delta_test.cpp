// Deltas and clones through IDSBase and IDSCursor: the rows, marks, blobs,
// name and parameters of an extracted delta, nested deltas with their link
// values, the three kinds of empty clone, random edits whose saved delta
// reloads as their net changes, and ExtractDelta running out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/failing_allocations.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::FieldsOf;
using testing::Load;
using testing::MakeField;
using testing::NewDataset;
using testing::Packet;
using testing::QueryU32;
using testing::Save;

// ---- Reading datasets ----

// Every row a cursor walks (in a delta: every slot), with its status and
// record buffer; values are read out of the buffers.
class Walk {
 public:
  explicit Walk(IDSBase* ds) : cursor_(ds), fields_(FieldsOf(ds)) {
    EXPECT_EQ(cursor_->GoBeforeFirst(), 0u);
    while (cursor_->MoveBy(1) == 0) {
      uint8_t status = 0xFF;
      EXPECT_EQ(cursor_->ReadRecordStatus(&status), 0u);
      statuses_.push_back(status);
      records_.push_back(cursor_.Current());
    }
  }
  const std::vector<uint8_t>& statuses() const { return statuses_; }
  size_t size() const { return records_.size(); }
  const std::vector<uint8_t>& record(size_t row) const { return records_[row]; }
  const DSFLDDesc& field(uint32_t f) const { return fields_[f - 1]; }

  uint8_t Indicator(size_t row, uint32_t f) const { return records_[row][field(f).iNullOffsInRec]; }
  std::vector<uint8_t> Indicators(size_t row) const {
    std::vector<uint8_t> out;
    for (uint32_t f = 1; f <= fields_.size(); ++f) out.push_back(Indicator(row, f));
    return out;
  }
  int32_t Int(size_t row, uint32_t f) const {
    int32_t v = 0;
    std::memcpy(&v, records_[row].data() + field(f).iFldOffsInRec, 4);
    return v;
  }
  // The value bytes of a fixed-width field (a string up to its NUL).
  std::string Bytes(size_t row, uint32_t f) const {
    const auto* at = reinterpret_cast<const char*>(records_[row].data() + field(f).iFldOffsInRec);
    const auto width = static_cast<size_t>(field(f).iFldLen);
    return field(f).iFldType == kFldZString ? std::string(at, strnlen(at, width)) : std::string(at, width);
  }
  std::string Blob(size_t row, uint32_t f) const {
    const uint8_t* record = records_[row].data();
    uint32_t size = 0;
    EXPECT_EQ(cursor_->ReadBlobSize(record, f, &size), 0u);
    std::string bytes(size, '\0');
    uint32_t length = size;
    if (size != 0) {
      EXPECT_EQ(cursor_->ReadBlob(record, f, 0, bytes.data(), &length), 0u);
    }
    bytes.resize(length);
    return bytes;
  }

 private:
  CursorView cursor_;
  std::vector<DSFLDDesc> fields_;
  std::vector<uint8_t> statuses_;
  std::vector<std::vector<uint8_t>> records_;
};

// The number of references an object holds.
uint32_t References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

std::string NameOf(IDSBase* ds) {
  DSProps props{};
  EXPECT_EQ(ds->ReadDatasetProps(&props), 0u);
  return props.szName;
}

uint32_t Extract(IDSBase* ds, ComPtr<IDSBase>* delta) { return ds->ExtractDelta(delta->Put()); }

// A stored dataset parameter's 32-bit value, or nothing when absent.
std::optional<int32_t> ParamValue(IDSBase* ds, const char* name, uint32_t* type_word = nullptr) {
  char text[260] = {};
  std::snprintf(text, sizeof text, "%s", name);
  uint32_t type = 0, length = 0;
  void* value = nullptr;
  if (ds->ReadOptParam(0, 0, text, &type, &length, &value) != 0) return std::nullopt;
  if (type_word != nullptr) *type_word = type;
  int32_t v = 0;
  std::memcpy(&v, value, std::min<uint32_t>(length, 4));
  return v;
}

// ---- The table of most tests ----

constexpr uint32_t kId = 1, kName = 2, kNote = 3, kCalc = 4;

// Where the calculated field's callback finds ID and puts CALC = ID * 10.
struct CalcLayout {
  int32_t id_offset, id_null, calc_offset, calc_null;
};

uint32_t TimesTen(void* context, uint8_t* record) {
  const auto* at = static_cast<const CalcLayout*>(context);
  int32_t id = 0;
  std::memcpy(&id, record + at->id_offset, 4);
  const int32_t calc = id * 10;
  std::memcpy(record + at->calc_offset, &calc, 4);
  record[at->calc_null] = record[at->id_null] == kNullValue ? kNullValue : kNullBlank;
  return 0;
}

// A table (ID, NAME, NOTE blob, CALC = ID * 10) of committed rows, and a
// cursor on it.
class Table {
 public:
  struct Person {
    int32_t id;
    std::string name;
    std::string note;  // empty: blank
  };

  explicit Table(const char* name = "T",
                 const std::vector<Person>& rows = {{1, "ann", "ann's note"}, {2, "bob", "bob's note"}, {3, "cy", ""}})
      : ds_(Define(name)), cursor_(ds_.Get()) {
    for (const Person& p : rows) EXPECT_EQ(Insert(p), 0u);
    EXPECT_EQ(ds_->CommitChanges(), 0u);
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  IDSBase* ds() const { return ds_.Get(); }
  const CursorView& cursor() const { return cursor_; }

  uint32_t Insert(const Person& p) const {
    EXPECT_EQ(cursor_->GoAfterLast(), 0u);
    std::vector<uint8_t> record = cursor_.Cleared();
    cursor_.Put(record, kId, p.id);
    cursor_.Put(record, kName, p.name);
    EXPECT_EQ(WriteNote(record, p.note), 0u);
    return cursor_->InsertNew(record.data());
  }
  // Puts the cursor on the record with this ID.
  void GoTo(int32_t id) const {
    ASSERT_EQ(cursor_->GoBeforeFirst(), 0u);
    while (cursor_->MoveBy(1) == 0) {
      if (cursor_.CurrentId() == id) return;
    }
    FAIL() << "no record " << id;
  }
  // Rewrites fields of the record with this ID.
  uint32_t Modify(int32_t id, const std::function<void(std::vector<uint8_t>&)>& edit) const {
    GoTo(id);
    std::vector<uint8_t> record = cursor_.Current();
    edit(record);
    return cursor_->UpdateCurrent(record.data());
  }
  uint32_t Rename(int32_t id, const std::string& name) const {
    return Modify(id, [&](std::vector<uint8_t>& r) { cursor_.Put(r, kName, name); });
  }
  uint32_t Renote(int32_t id, const std::string& note) const {
    return Modify(id, [&](std::vector<uint8_t>& r) { EXPECT_EQ(WriteNote(r, note), 0u); });
  }
  uint32_t Delete(int32_t id) const {
    GoTo(id);
    return cursor_->DeleteCurrent();
  }
  // An empty note makes the field blank.
  uint32_t WriteNote(std::vector<uint8_t>& record, const std::string& note) const {
    if (note.empty()) return cursor_->WriteBlob(record.data(), kNote, 0, nullptr, 0);
    return cursor_->WriteBlob(record.data(), kNote, 0, note.data(), static_cast<uint32_t>(note.size()));
  }

 private:
  ComPtr<IDSBase> Define(const char* name) {
    ComPtr<IDSBase> ds = NewDataset();
    DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("NAME", kFldZString, 20),
                          MakeField("NOTE", kFldBlob, 0, kSubTypeText), MakeField("CALC", kFldInt32)};
    fields[kCalc - 1].bCalculated = 1;
    EXPECT_EQ(ds->DefineDataset(4, fields, name), 0u);
    const std::vector<DSFLDDesc> laid = FieldsOf(ds.Get());
    calc_ = {laid[kId - 1].iFldOffsInRec, laid[kId - 1].iNullOffsInRec, laid[kCalc - 1].iFldOffsInRec,
             laid[kCalc - 1].iNullOffsInRec};
    EXPECT_EQ(ds->SetCalcCallback(&calc_, TimesTen), 0u);
    return ds;
  }

  CalcLayout calc_{};
  ComPtr<IDSBase> ds_;
  CursorView cursor_;
};

// ---- Extracting deltas ----

// An insertion, a modification of ID alone and a deletion: rows 4; 1 and
// 8; 2, the new version naming only ID (NAME and NOTE equal, CALC
// calculated).
TEST(ExtractDelta, RowsOfAnInsertionAModificationAndADeletion) {
  Table t;
  const int32_t one = 1;
  ASSERT_EQ(t.ds()->WriteOptParam(0, "TABLENAME", 0x10004, 4, &one), 0u);
  ASSERT_EQ(t.Insert({4, "dee", "dee's note"}), 0u);
  ASSERT_EQ(t.Modify(2, [&](std::vector<uint8_t>& r) { t.cursor().Put(r, kId, 20); }), 0u);
  ASSERT_EQ(t.Delete(3), 0u);
  ASSERT_EQ(QueryU32(t.ds(), kPropPendingChanges), 3u);

  ComPtr<IDSBase> delta;
  ASSERT_EQ(Extract(t.ds(), &delta), 0u);
  ASSERT_TRUE(delta);
  EXPECT_EQ(NameOf(delta.Get()), "T_DELTA");
  EXPECT_EQ(QueryU32(delta.Get(), kPropDeltaMode), 1u);
  EXPECT_EQ(QueryU32(delta.Get(), kPropLogChanges), 0u);
  uint32_t type_word = 0;
  EXPECT_EQ(ParamValue(delta.Get(), "DATASET_DELTA", &type_word), 1);
  EXPECT_EQ(type_word, 0x20004u);
  EXPECT_TRUE(ParamValue(delta.Get(), "TABLENAME").has_value());
  // The source is left as it was.
  EXPECT_EQ(QueryU32(t.ds(), kPropPendingChanges), 3u);
  EXPECT_EQ(QueryU32(t.ds(), kPropDeltaMode), 0u);

  const Walk rows(delta.Get());
  ASSERT_EQ(rows.statuses(),
            (std::vector<uint8_t>{kStatusInserted, kStatusOlderVersion, kStatusModified, kStatusDeleted}));
  EXPECT_EQ(rows.Int(0, kId), 4);
  EXPECT_EQ(rows.Bytes(0, kName), "dee");
  EXPECT_EQ(rows.Blob(0, kNote), "dee's note");
  EXPECT_EQ(rows.Int(0, kCalc), 40);
  // Without a blob limit the older version's note stays behind.
  EXPECT_EQ(rows.Indicators(1), (std::vector<uint8_t>{kNullValue, kNullValue, kNullBlank, kNullValue}));
  EXPECT_EQ(rows.Int(1, kId), 2);
  EXPECT_EQ(rows.Bytes(1, kName), "bob");
  EXPECT_EQ(rows.Int(1, kCalc), 20);
  EXPECT_EQ(rows.Indicators(2), (std::vector<uint8_t>{kNullValue, kNullUnchanged, kNullUnchanged, kNullUnchanged}));
  EXPECT_EQ(rows.Int(2, kId), 20);
  EXPECT_EQ(rows.Int(3, kId), 3);
  EXPECT_EQ(rows.Indicator(3, kNote), kNullBlank);

  // Saved and loaded again it is a delta holding the same rows and marks.
  const Packet saved = Save(delta.Get());
  ASSERT_FALSE(saved.empty());
  ComPtr<IDSBase> back = NewDataset();
  ASSERT_EQ(Load(back.Get(), saved), 0u);
  EXPECT_EQ(QueryU32(back.Get(), kPropDeltaMode), 1u);
  const Walk reloaded(back.Get());
  ASSERT_EQ(reloaded.statuses(), rows.statuses());
  for (size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(reloaded.Indicators(row), rows.Indicators(row));
    EXPECT_EQ(reloaded.Int(row, kId), rows.Int(row, kId));
    if (rows.Indicator(row, kName) == kNullValue) {
      EXPECT_EQ(reloaded.Bytes(row, kName), rows.Bytes(row, kName));
    }
    if (rows.Indicator(row, kNote) == kNullValue) {
      EXPECT_EQ(reloaded.Blob(row, kNote), rows.Blob(row, kNote));
    }
  }
  EXPECT_EQ(Save(back.Get()), saved);
}

// The delta's name, its packet format and which stored parameters it
// takes: those meant for deltas.
TEST(ExtractDelta, NameFormatAndParameters) {
  const struct {
    const char* source;
    const char* delta;
  } names[] = {
      {"T", "T_DELTA"},
      {"A_NAME_OF_TWENTY_FIVE_CHR", "A_NAME_OF_TWENTY_FIVE_CHR_DELTA"},  // 31 characters
      {"A_NAME_OF_TWENTY_SIX_CHARS", "A_NAME_OF_TWENTY_SIX_CHARS"},      // 32 would not fit
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.source);
    Table t(n.source);
    ASSERT_EQ(t.ds()->AssignProperty(kPropPacketFormat, kPacketFormatXml), 0u);
    const int32_t lcid = 1033;
    ASSERT_EQ(t.ds()->WriteOptParam(0, "LCID", 0x10004, 4, &lcid), 0u);  // for deltas
    ASSERT_EQ(t.ds()->WriteOptParam(0, "OWN", 0x10004, 4, &lcid), 0u);   // for no copy
    const int32_t one = 1;
    ASSERT_EQ(t.ds()->WriteOptParam(0, "MD_SEMANTICS", 0x10004, 4, &one), 0u);  // for no copy
    ASSERT_EQ(t.Rename(1, "anne"), 0u);
    ComPtr<IDSBase> delta;
    ASSERT_EQ(Extract(t.ds(), &delta), 0u);
    EXPECT_EQ(NameOf(delta.Get()), n.delta);
    EXPECT_EQ(QueryU32(delta.Get(), kPropPacketFormat), kPacketFormatXml);
    EXPECT_EQ(ParamValue(delta.Get(), "LCID"), lcid);
    EXPECT_FALSE(ParamValue(delta.Get(), "OWN").has_value());
    EXPECT_FALSE(ParamValue(delta.Get(), "MD_SEMANTICS").has_value());
  }
}

// What reaches the delta after edits that cancel out: nothing (16385 and
// no delta), or only the changes that remain.
TEST(ExtractDelta, ChangesThatCancelOut) {
  const struct {
    const char* name;
    std::function<void(const Table&)> edit;
    std::vector<uint8_t> statuses;  // empty: 16385
  } cases[] = {
      {"nothing pending", [](const Table&) {}, {}},
      {"inserted and deleted",
       [](const Table& t) {
         ASSERT_EQ(t.Insert({9, "x", ""}), 0u);
         ASSERT_EQ(t.Delete(9), 0u);
       },
       {}},
      {"renamed and renamed back",
       [](const Table& t) {
         ASSERT_EQ(t.Rename(1, "x"), 0u);
         ASSERT_EQ(t.Rename(1, "ann"), 0u);
       },
       {}},
      {"note rewritten with its own text", [](const Table& t) { ASSERT_EQ(t.Renote(2, "bob's note"), 0u); }, {}},
      {"renamed back beside an insertion",
       [](const Table& t) {
         ASSERT_EQ(t.Rename(1, "x"), 0u);
         ASSERT_EQ(t.Insert({9, "x", ""}), 0u);
         ASSERT_EQ(t.Rename(1, "ann"), 0u);
       },
       {kStatusInserted}},
      {"modified twice, then deleted",
       [](const Table& t) {
         ASSERT_EQ(t.Rename(1, "x"), 0u);
         ASSERT_EQ(t.Rename(1, "y"), 0u);
         ASSERT_EQ(t.Delete(1), 0u);
       },
       {kStatusDeleted}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    ASSERT_NO_FATAL_FAILURE(c.edit(t));
    ComPtr<IDSBase> delta;
    const uint32_t rc = Extract(t.ds(), &delta);
    if (c.statuses.empty()) {
      EXPECT_EQ(rc, static_cast<uint32_t>(kDeltaEmpty));
      EXPECT_FALSE(delta);
      continue;
    }
    ASSERT_EQ(rc, 0u);
    const Walk rows(delta.Get());
    EXPECT_EQ(rows.statuses(), c.statuses);
    if (c.statuses == std::vector<uint8_t>{kStatusDeleted}) {
      // The deletion row holds the values before the first change.
      EXPECT_EQ(rows.Bytes(0, kName), "ann");
    }
  }
}

// A delta, extracted or loaded from a saved one, is its own delta.
TEST(ExtractDelta, ADeltaReturnsItself) {
  Table t;
  ASSERT_EQ(t.Rename(1, "anne"), 0u);
  ComPtr<IDSBase> delta;
  ASSERT_EQ(Extract(t.ds(), &delta), 0u);
  ComPtr<IDSBase> loaded = NewDataset();
  ASSERT_EQ(Load(loaded.Get(), Save(delta.Get())), 0u);
  for (IDSBase* ds : {delta.Get(), loaded.Get()}) {
    const uint32_t before = References(ds);
    ComPtr<IDSBase> again;
    ASSERT_EQ(Extract(ds, &again), 0u);
    EXPECT_EQ(again.Get(), ds);
    EXPECT_EQ(References(ds), before + 1);
  }
}

// Blobs: copied into inserted rows and new versions; into older versions
// and deletions only when property 9 is set and the blob fits within it.
TEST(ExtractDelta, BlobsOfOlderVersionsAndDeletionsFollowTheBlobLimit) {
  const std::string old_note = "ann's note";  // 10 bytes
  const std::string deleted_note = "bob's note";
  const struct {
    uint32_t limit;
    bool older_copied;
  } cases[] = {{0, false}, {9, false}, {10, true}, {1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    Table t;
    ASSERT_EQ(t.ds()->AssignProperty(kPropBlobLimit, c.limit), 0u);
    ASSERT_EQ(t.Renote(1, "new"), 0u);
    ASSERT_EQ(t.Delete(2), 0u);
    ASSERT_EQ(t.Insert({4, "dee", "inserted"}), 0u);
    ComPtr<IDSBase> delta;
    ASSERT_EQ(Extract(t.ds(), &delta), 0u);
    const Walk rows(delta.Get());
    ASSERT_EQ(rows.statuses(),
              (std::vector<uint8_t>{kStatusOlderVersion, kStatusModified, kStatusDeleted, kStatusInserted}));
    const uint8_t older_mark = c.older_copied ? kNullValue : kNullBlank;
    EXPECT_EQ(rows.Indicator(0, kNote), older_mark);
    EXPECT_EQ(rows.Indicator(2, kNote), older_mark);
    if (c.older_copied) {
      EXPECT_EQ(rows.Blob(0, kNote), old_note);
      EXPECT_EQ(rows.Blob(2, kNote), deleted_note);
    }
    EXPECT_EQ(rows.Indicators(1), (std::vector<uint8_t>{kNullUnchanged, kNullUnchanged, kNullValue, kNullUnchanged}));
    EXPECT_EQ(rows.Blob(1, kNote), "new");
    EXPECT_EQ(rows.Blob(3, kNote), "inserted");
    // The blobs travel with the saved delta.
    ComPtr<IDSBase> back = NewDataset();
    ASSERT_EQ(Load(back.Get(), Save(delta.Get())), 0u);
    const Walk reloaded(back.Get());
    ASSERT_EQ(reloaded.size(), 4u);
    EXPECT_EQ(reloaded.Blob(1, kNote), "new");
    EXPECT_EQ(reloaded.Blob(3, kNote), "inserted");
    EXPECT_EQ(reloaded.Indicator(0, kNote), older_mark);
    if (c.older_copied) {
      EXPECT_EQ(reloaded.Blob(2, kNote), deleted_note);
    }
  }
}

// ---- Nested deltas ----

using testing::InsertDetail;
using testing::IntOf;
using testing::Pair;
using testing::Tables;

// Puts a detail cursor on the detail with this VAL.
void GoToDetail(const CursorView& detail, uint32_t val_field, int32_t value) {
  ASSERT_EQ(detail->GoBeforeFirst(), 0u);
  while (detail->MoveBy(1) == 0) {
    if (IntOf(detail, detail.Current(), val_field) == value) return;
  }
  FAIL() << "no detail " << value;
}

// The VAL a detail row stands for: a new version's is its older version's
// (the row before it), as a reloaded delta marks it unchanged.
int32_t ValueOfRow(const Walk& details, size_t row, uint32_t val_field) {
  if (details.statuses()[row] == kStatusModified && row > 0) --row;
  return details.Int(row, val_field);
}

ComPtr<IDSBase> NestedOf(IDSBase* ds, uint32_t field) {
  ComPtr<IDSBase> nested;
  EXPECT_EQ(ds->GetNestedDataset(field, nested.Put()), 0u) << field;
  return nested;
}

// Edits through a detail cursor of master 3: its row in the delta has
// status 64, and the nested delta's rows carry the master row's link id,
// also once saved and loaded again.
TEST(NestedDelta, DetailEditsGiveANestedChangeRowAndLinkedRows) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  {
    Pair pair(t.master.Get(), t.detail.Get());
    ASSERT_NO_FATAL_FAILURE(testing::GoToKey(pair.master, t.at, 3));
    ASSERT_EQ(InsertDetail(pair.detail, t.at, 303, "d303"), 0u);
    ASSERT_NO_FATAL_FAILURE(GoToDetail(pair.detail, t.at.val, 301));
    std::vector<uint8_t> record = pair.detail.Current();
    pair.detail.Put(record, t.at.text, "changed");
    ASSERT_EQ(pair.detail->UpdateCurrent(record.data()), 0u);
    ASSERT_NO_FATAL_FAILURE(GoToDetail(pair.detail, t.at.val, 302));
    ASSERT_EQ(pair.detail->DeleteCurrent(), 0u);
  }
  ComPtr<IDSBase> delta;
  ASSERT_EQ(Extract(t.master.Get(), &delta), 0u);
  for (const bool reloaded : {false, true}) {
    SCOPED_TRACE(reloaded ? "reloaded" : "extracted");
    ComPtr<IDSBase> ds = delta;
    if (reloaded) {
      ds = NewDataset();
      ASSERT_EQ(Load(ds.Get(), Save(delta.Get())), 0u);
    }
    const Walk masters(ds.Get());
    ASSERT_EQ(masters.statuses(), std::vector<uint8_t>{kStatusNestedChange});
    EXPECT_EQ(masters.Int(0, t.at.key), 3);
    const int32_t id = masters.Int(0, t.at.nested);
    EXPECT_GT(id, 0);
    ComPtr<IDSBase> nested = NestedOf(ds.Get(), t.at.nested);
    ASSERT_TRUE(nested);
    EXPECT_EQ(QueryU32(nested.Get(), kPropDeltaMode), 1u);
    const Walk details(nested.Get());
    std::map<int32_t, std::vector<uint8_t>> by_value;  // VAL -> statuses
    for (size_t row = 0; row < details.size(); ++row) {
      EXPECT_EQ(details.Int(row, t.at.link), id) << row;
      by_value[ValueOfRow(details, row, t.at.val)].push_back(details.statuses()[row]);
    }
    const std::map<int32_t, std::vector<uint8_t>> expected = {
        {301, {kStatusOlderVersion, kStatusModified}}, {302, {kStatusDeleted}}, {303, {kStatusInserted}}};
    EXPECT_EQ(by_value, expected);
  }
}

// Master 3 of a detail linked by key (KEY = MKEY) loses detail 302 and then
// gets KEY 30, its detail 301 following by a cascaded update: the nested
// delta's deletion row carries the new key, while 301's own rows keep
// theirs (3 in the older version, 30 in the new one).
TEST(NestedDelta, ChangedMasterLinkFieldsReachTheDetailRows) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(true, testing::StartingModel(), &t));
  ASSERT_EQ(t.master->AssignProperty(kPropFlags, kFlagCascadeUpdates), 0u);
  {
    Pair pair(t.master.Get(), t.detail.Get());
    ASSERT_NO_FATAL_FAILURE(testing::GoToKey(pair.master, t.at, 3));
    ASSERT_NO_FATAL_FAILURE(GoToDetail(pair.detail, t.at.val, 302));
    ASSERT_EQ(pair.detail->DeleteCurrent(), 0u);
    std::vector<uint8_t> record = pair.master.Current();
    pair.master.Put(record, t.at.key, 30);
    ASSERT_EQ(pair.master->UpdateCurrent(record.data()), 0u);
  }
  ComPtr<IDSBase> delta;
  ASSERT_EQ(Extract(t.master.Get(), &delta), 0u);
  const Walk masters(delta.Get());
  ASSERT_EQ(masters.statuses(), (std::vector<uint8_t>{kStatusOlderVersion, kStatusModified}));
  EXPECT_EQ(masters.Int(0, t.at.key), 3);
  EXPECT_EQ(masters.Int(1, t.at.key), 30);
  ComPtr<IDSBase> nested = NestedOf(delta.Get(), t.at.nested);
  ASSERT_TRUE(nested);
  const Walk details(nested.Get());
  std::map<int32_t, std::vector<std::pair<uint8_t, int32_t>>> by_value;  // VAL -> (status, MKEY)
  for (size_t row = 0; row < details.size(); ++row)
    by_value[ValueOfRow(details, row, t.at.val)].emplace_back(details.statuses()[row], details.Int(row, t.at.mkey));
  const std::map<int32_t, std::vector<std::pair<uint8_t, int32_t>>> expected = {
      {301, {{kStatusOlderVersion, 3}, {kStatusModified, 30}}}, {302, {{kStatusDeleted, 30}}}};
  EXPECT_EQ(by_value, expected);
}

// ---- Clones ----

// A source of three fields with attributes (ID auto-increment and
// read-only, NAME required and hidden, AMOUNT plain), one row, and stored
// parameters for deltas and plain copies (TABLENAME, KEEP), for deltas
// only (LCID) and for no copy (OWN).
ComPtr<IDSBase> CloneSource() {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32, 0, kSubTypeAutoInc), MakeField("NAME", kFldZString, 20),
                        MakeField("AMOUNT", kFldFloat)};
  fields[0].iFldAttr = kAttrReadOnly;
  fields[1].iFldAttr = kAttrRequired | kAttrHidden;
  EXPECT_EQ(ds->DefineDataset(3, fields, "SRC"), 0u);
  CursorView cursor(ds.Get());
  EXPECT_EQ(cursor.Insert(1, "one"), 0u);
  EXPECT_EQ(ds->CommitChanges(), 0u);
  const int32_t one = 1, lcid = 1033;
  EXPECT_EQ(ds->WriteOptParam(0, "TABLENAME", 0x10004, 4, &one), 0u);
  EXPECT_EQ(ds->WriteOptParam(0, "KEEP", 0x10004 | kTypeRoundTrip, 4, &one), 0u);
  EXPECT_EQ(ds->WriteOptParam(0, "LCID", 0x10004, 4, &lcid), 0u);
  EXPECT_EQ(ds->WriteOptParam(0, "OWN", 0x10004, 4, &one), 0u);
  return ds;
}

ComPtr<IDSBase> Clone(IDSBase* ds, uint32_t kind, uint32_t recursive, uint32_t copy_params) {
  ComPtr<IDSBase> clone;
  EXPECT_EQ(ds->CloneDataset(kind, recursive, copy_params, clone.Put()), 0u) << kind;
  return clone;
}

TEST(CloneDataset, ErrorDatasetStartsWithTheSixErrorFields) {
  ComPtr<IDSBase> source = CloneSource();
  ComPtr<IDSBase> errors = Clone(source.Get(), 2, 0, 1);
  ASSERT_TRUE(errors);
  const std::vector<DSFLDDesc> fields = FieldsOf(errors.Get());
  ASSERT_EQ(fields.size(), 9u);
  const struct {
    const char* name;
    int32_t type;
    int32_t units1;  // strings
  } expected[] = {{"ERROR_RECORDNO", kFldUInt32, 0},   {"ERROR_RESPONSE", kFldUInt32, 0},
                  {"ERROR_MESSAGE", kFldZString, 255}, {"ERROR_CONTEXT", kFldZString, 127},
                  {"ERROR_CATEGORY", kFldUInt32, 0},   {"ERROR_CODE", kFldUInt32, 0}};
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_STREQ(fields[k].szName, expected[k].name);
    EXPECT_EQ(fields[k].iFldType, expected[k].type);
    if (expected[k].type == kFldZString) {
      EXPECT_EQ(fields[k].iUnits1, expected[k].units1);
    } else {
      EXPECT_EQ(fields[k].iFldLen, 4);
    }
    EXPECT_EQ(fields[k].iFieldID, k + 1);
  }
  // The source's fields follow, read-only and required bits cleared.
  const std::vector<DSFLDDesc> own = FieldsOf(source.Get());
  for (size_t k = 0; k < own.size(); ++k) {
    SCOPED_TRACE(own[k].szName);
    const DSFLDDesc& f = fields[k + 6];
    EXPECT_STREQ(f.szName, own[k].szName);
    EXPECT_EQ(f.iFldType, own[k].iFldType);
    EXPECT_EQ(f.iFldLen, own[k].iFldLen);
    EXPECT_EQ(f.iFieldID, k + 7);
    EXPECT_EQ(f.iFldAttr, own[k].iFldAttr & ~(kAttrReadOnly | kAttrRequired));
  }
  EXPECT_EQ(fields[7].iFldAttr, kAttrHidden);
  // Empty, logging, no auto-increment field, no parameters.
  EXPECT_EQ(QueryU32(errors.Get(), kPropRecordCount), 0u);
  EXPECT_EQ(QueryU32(errors.Get(), kPropLogChanges), 1u);
  EXPECT_EQ(QueryU32(source.Get(), kPropAutoIncOff), 0u);
  EXPECT_EQ(QueryU32(errors.Get(), kPropAutoIncOff), 1u);
  EXPECT_EQ(QueryU32(errors.Get(), kPropDeltaMode), 0u);
  DSProps props{};
  ASSERT_EQ(errors->ReadDatasetProps(&props), 0u);
  EXPECT_EQ(props.iOptParams, 0u);
}

TEST(CloneDataset, PlainCopyClearsReadOnlyOnEveryField) {
  ComPtr<IDSBase> source = CloneSource();
  ComPtr<IDSBase> copy = Clone(source.Get(), 4, 0, 0);
  ASSERT_TRUE(copy);
  const std::vector<DSFLDDesc> own = FieldsOf(source.Get());
  const std::vector<DSFLDDesc> fields = FieldsOf(copy.Get());
  ASSERT_EQ(fields.size(), own.size());
  for (size_t k = 0; k < own.size(); ++k) {
    SCOPED_TRACE(own[k].szName);
    EXPECT_STREQ(fields[k].szName, own[k].szName);
    EXPECT_EQ(fields[k].iFldAttr, own[k].iFldAttr & ~kAttrReadOnly);
  }
  EXPECT_EQ(fields[1].iFldAttr, kAttrRequired | kAttrHidden);
  EXPECT_EQ(QueryU32(copy.Get(), kPropRecordCount), 0u);
  EXPECT_EQ(QueryU32(copy.Get(), kPropDeltaMode), 0u);
  // A delta keeps the attributes as they are.
  ComPtr<IDSBase> delta = Clone(source.Get(), 1, 0, 0);
  ASSERT_TRUE(delta);
  const std::vector<DSFLDDesc> delta_fields = FieldsOf(delta.Get());
  ASSERT_EQ(delta_fields.size(), own.size());
  for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(delta_fields[k].iFldAttr, own[k].iFldAttr) << k;
  EXPECT_EQ(NameOf(delta.Get()), "SRC_DELTA");
  EXPECT_EQ(QueryU32(delta.Get(), kPropDeltaMode), 1u);
}

// Stored parameters reach a clone when asked for and their copy mask
// shares a bit with the kind; an error dataset receives none.
TEST(CloneDataset, ParametersFollowTheCopyMask) {
  const char* const names[] = {"DATASET_DELTA", "TABLENAME", "KEEP", "LCID", "OWN"};
  const struct {
    uint32_t kind;
    uint32_t copy;
    std::vector<std::string> present;
  } cases[] = {
      {1, 0, {"DATASET_DELTA"}},
      {1, 1, {"DATASET_DELTA", "TABLENAME", "KEEP", "LCID"}},
      {4, 0, {}},
      {4, 1, {"TABLENAME", "KEEP"}},
      {2, 0, {}},
      {2, 1, {}},
  };
  ComPtr<IDSBase> source = CloneSource();
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " copy " + std::to_string(c.copy));
    ComPtr<IDSBase> clone = Clone(source.Get(), c.kind, 0, c.copy);
    ASSERT_TRUE(clone);
    std::vector<std::string> present;
    for (const char* name : names) {
      if (ParamValue(clone.Get(), name).has_value()) present.push_back(name);
    }
    EXPECT_EQ(present, c.present);
  }
}

// Recursive clones of a master hold a clone of its nested dataset at the
// nested field (six fields on in an error dataset), made the same way.
TEST(CloneDataset, RecursiveClonesAttachNestedDatasets) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  const std::vector<DSFLDDesc> detail_fields = FieldsOf(t.detail.Get());
  const struct {
    uint32_t kind;
    uint32_t shift;
  } cases[] = {{1, 0}, {2, 6}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<IDSBase> flat = Clone(t.master.Get(), c.kind, 0, 0);
    ASSERT_TRUE(flat);
    ComPtr<IDSBase> none;
    EXPECT_EQ(flat->GetNestedDataset(t.at.nested + c.shift, none.Put()), static_cast<uint32_t>(kNotApplicable));
    ComPtr<IDSBase> deep = Clone(t.master.Get(), c.kind, 1, 0);
    ASSERT_TRUE(deep);
    ComPtr<IDSBase> nested = NestedOf(deep.Get(), t.at.nested + c.shift);
    ASSERT_TRUE(nested);
    EXPECT_NE(nested.Get(), t.detail.Get());
    EXPECT_EQ(QueryU32(nested.Get(), kPropDeltaMode), c.kind == 1 ? 1u : 0u);
    EXPECT_EQ(QueryU32(nested.Get(), kPropRecordCount), 0u);
    const std::vector<DSFLDDesc> fields = FieldsOf(nested.Get());
    ASSERT_GE(fields.size(), c.shift + 2);
    if (c.shift != 0) {
      EXPECT_STREQ(fields[0].szName, "ERROR_RECORDNO");
    }
    EXPECT_STREQ(fields[c.shift + t.at.val - 1].szName, detail_fields[t.at.val - 1].szName);
    EXPECT_STREQ(fields[c.shift + t.at.text - 1].szName, detail_fields[t.at.text - 1].szName);
  }
}

TEST(CloneDataset, UnknownKindsAreRefused) {
  ComPtr<IDSBase> source = CloneSource();
  for (const uint32_t kind : {0u, 3u, 5u, 6u, 8u, 0xFFFFFFFFu}) {
    IDSBase* clone = source.Get();  // must come back null
    EXPECT_EQ(source->CloneDataset(kind, 1, 1, &clone), static_cast<uint32_t>(kInvalidParameter)) << kind;
    EXPECT_EQ(clone, nullptr) << kind;
  }
  EXPECT_EQ(source->CloneDataset(1, 0, 0, nullptr), static_cast<uint32_t>(kInvalidParameter));
}

// ---- Random edits: the saved delta against a model of the net changes ----

// Fields of the random table: ID (the identity, never edited), two
// strings, a 16-bit integer, a float and a blob.
constexpr uint32_t kRandomFields = 6;
constexpr uint32_t kRandomBlob = 6;
const DSFLDDesc kRandomLayout[kRandomFields] = {
    MakeField("ID", kFldInt32), MakeField("S", kFldZString, 12), MakeField("L", kFldZString, 40),
    MakeField("N", kFldInt16),  MakeField("R", kFldFloat),       MakeField("B", kFldBlob, 0, kSubTypeText)};

// A field's value: its bytes (a string's text, a blob's content), or
// nothing when blank.
using Value = std::optional<std::string>;
using Values = std::vector<Value>;  // fields 1..6 at 0..5

struct ModelRecord {
  bool existed = false;  // before the edits
  Values original;
  bool alive = true;
  Values current;
  int first_change = -1;  // the sequence number of its first edit
};

class RandomEdits {
 public:
  explicit RandomEdits(uint32_t seed) : random_(seed) {
    ds_ = NewDataset();
    DSFLDDesc fields[kRandomFields];
    std::copy(std::begin(kRandomLayout), std::end(kRandomLayout), fields);
    EXPECT_EQ(ds_->DefineDataset(kRandomFields, fields, "RANDOM"), 0u);
    cursor_ = std::make_unique<CursorView>(ds_.Get());
    const uint32_t limits[] = {0, 6, 1u << 20};
    limit_ = limits[Below(3)];
    EXPECT_EQ(ds_->AssignProperty(kPropBlobLimit, limit_), 0u);
    for (uint32_t n = Below(9); n > 0; --n) Insert(/*existed=*/true);
    EXPECT_EQ(ds_->CommitChanges(), 0u);
    for (uint32_t n = 1 + Below(20); n > 0; --n) Edit();
  }

  IDSBase* ds() const { return ds_.Get(); }

  // The rows the delta should hold, as (status, per field: mark and value).
  struct ExpectedRow {
    uint8_t status;
    std::vector<uint8_t> marks;
    Values values;
  };
  std::vector<ExpectedRow> Expected() const {
    std::vector<std::pair<int, int32_t>> order;  // (first change, id)
    for (const auto& [id, r] : records_) {
      if (r.first_change >= 0) order.emplace_back(r.first_change, id);
    }
    std::sort(order.begin(), order.end());
    std::vector<ExpectedRow> rows;
    for (const auto& [first, id] : order) {
      const ModelRecord& r = records_.at(id);
      if (r.existed && !r.alive) {
        rows.push_back(Row(kStatusDeleted, Limited(r.original)));
      } else if (r.existed && r.current != r.original) {
        rows.push_back(Row(kStatusOlderVersion, Limited(r.original)));
        ExpectedRow newer = Row(kStatusModified, r.current);
        for (size_t k = 0; k < kRandomFields; ++k) {
          if (r.current[k] == r.original[k]) newer.marks[k] = kNullUnchanged;
        }
        rows.push_back(newer);
      } else if (!r.existed && r.alive) {
        rows.push_back(Row(kStatusInserted, r.current));
      }
    }
    return rows;
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  std::string Letters(uint32_t max_length, const char* alphabet) {
    std::string text(1 + Below(max_length), ' ');
    const size_t n = std::strlen(alphabet);
    for (char& c : text) c = alphabet[Below(static_cast<uint32_t>(n))];
    return text;
  }
  template <class T>
  static std::string BytesOf(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  }
  // A random value of field f (2..6); small ranges, so that values repeat.
  Value RandomValue(uint32_t f) {
    if (Below(5) == 0) return std::nullopt;
    switch (f) {
      case 2: return Letters(12, "abc");
      case 3: return Letters(40, "abcdefghijklmnopqrstuvwxyz");
      case 4: return BytesOf(static_cast<int16_t>(static_cast<int>(Below(21)) - 10));
      case 5: return BytesOf(static_cast<double>(static_cast<int>(Below(41)) - 20) / 4);
      default: return Letters(12, "ab");
    }
  }
  Values RandomValues(int32_t id) {
    Values v{BytesOf(id)};
    for (uint32_t f = 2; f <= kRandomFields; ++f) v.push_back(RandomValue(f));
    return v;
  }
  ExpectedRow Row(uint8_t status, const Values& values) const {
    ExpectedRow row{status, {}, values};
    for (const Value& v : values) row.marks.push_back(v ? kNullValue : kNullBlank);
    return row;
  }
  // Older versions and deletions carry a blob within the blob limit only.
  Values Limited(Values values) const {
    Value& blob = values[kRandomBlob - 1];
    if (blob && (limit_ == 0 || blob->size() > limit_)) blob.reset();
    return values;
  }

  void Write(std::vector<uint8_t>& record, const Values& values) const {
    IDSCursor* c = cursor_->get();
    for (uint32_t f = 1; f <= kRandomFields; ++f) {
      const Value& v = values[f - 1];
      uint32_t rc = 0;
      if (f == kRandomBlob) {
        rc = v ? c->WriteBlob(record.data(), f, 0, v->data(), static_cast<uint32_t>(v->size()))
               : c->WriteBlob(record.data(), f, 0, nullptr, 0);
      } else if (!v) {
        rc = c->WriteField(record.data(), f, nullptr);
      } else if (kRandomLayout[f - 1].iFldType == kFldZString) {
        rc = c->WriteField(record.data(), f, v->c_str());
      } else {
        rc = c->WriteField(record.data(), f, v->data());
      }
      EXPECT_EQ(rc, 0u) << f;
    }
  }
  void GoTo(int32_t id) const {
    IDSCursor* c = cursor_->get();
    ASSERT_EQ(c->GoBeforeFirst(), 0u);
    while (c->MoveBy(1) == 0) {
      if (cursor_->CurrentId() == id) return;
    }
    FAIL() << "no record " << id;
  }
  void Insert(bool existed) {
    const int32_t id = next_id_++;
    ModelRecord& r = records_[id];
    r.existed = existed;
    r.current = RandomValues(id);
    if (existed) r.original = r.current;
    if (!existed) r.first_change = sequence_++;
    std::vector<uint8_t> record = cursor_->Cleared();
    Write(record, r.current);
    ASSERT_EQ((*cursor_)->GoAfterLast(), 0u);
    ASSERT_EQ((*cursor_)->InsertNew(record.data()), 0u);
  }
  void Edit() {
    std::vector<int32_t> alive;
    for (const auto& [id, r] : records_) {
      if (r.alive) alive.push_back(id);
    }
    const uint32_t what = Below(4);
    if (alive.empty() || what == 0) return Insert(/*existed=*/false);
    const int32_t id = alive[Below(static_cast<uint32_t>(alive.size()))];
    ModelRecord& r = records_[id];
    ASSERT_NO_FATAL_FAILURE(GoTo(id));
    if (what == 1) {
      if (r.first_change < 0) r.first_change = sequence_++;
      r.alive = false;
      ASSERT_EQ((*cursor_)->DeleteCurrent(), 0u);
      return;
    }
    if (r.existed && Below(4) == 0) {
      r.current = r.original;  // the old values back
    } else {
      for (uint32_t f = 2; f <= kRandomFields; ++f) {
        if (Below(2) == 0) r.current[f - 1] = RandomValue(f);
      }
    }
    const std::vector<uint8_t> stored = cursor_->Current();
    std::vector<uint8_t> record = stored;
    Write(record, r.current);
    // A buffer that holds the stored record byte for byte changes nothing
    // and is not logged.
    if (record != stored && r.first_change < 0) r.first_change = sequence_++;
    ASSERT_EQ((*cursor_)->UpdateCurrent(record.data()), 0u);
  }

  std::mt19937 random_;
  ComPtr<IDSBase> ds_;
  std::unique_ptr<CursorView> cursor_;
  uint32_t limit_ = 0;
  std::map<int32_t, ModelRecord> records_;
  int32_t next_id_ = 1;
  int sequence_ = 0;
};

// Each row of a delta (or its reload) against the model's rows: status,
// marks and the values of the fields that carry one.
void ExpectRows(IDSBase* delta, const std::vector<RandomEdits::ExpectedRow>& expected) {
  const Walk rows(delta);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(rows.statuses()[row], expected[row].status);
    EXPECT_EQ(rows.Indicators(row), expected[row].marks);
    for (uint32_t f = 1; f <= kRandomFields; ++f) {
      if (expected[row].marks[f - 1] != kNullValue) continue;
      const std::string value = f == kRandomBlob ? rows.Blob(row, f) : rows.Bytes(row, f);
      EXPECT_EQ(value, *expected[row].values[f - 1]) << "field " << f;
    }
  }
}

TEST(ExtractDelta, RandomEditsSaveAndReloadAsTheirNetChanges) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEdits edits(seed);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<RandomEdits::ExpectedRow> expected = edits.Expected();
    ComPtr<IDSBase> delta;
    const uint32_t rc = Extract(edits.ds(), &delta);
    if (expected.empty()) {
      EXPECT_EQ(rc, static_cast<uint32_t>(kDeltaEmpty));
      continue;
    }
    ASSERT_EQ(rc, 0u);
    ASSERT_NO_FATAL_FAILURE(ExpectRows(delta.Get(), expected));
    const Packet saved = Save(delta.Get());
    ComPtr<IDSBase> back = NewDataset();
    ASSERT_EQ(Load(back.Get(), saved), 0u);
    EXPECT_EQ(QueryU32(back.Get(), kPropDeltaMode), 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectRows(back.Get(), expected));
    EXPECT_EQ(Save(back.Get()), saved);
  }
}

// ---- Running out of memory ----

// Whichever allocation of ExtractDelta fails, it answers 9473, hands out
// nothing and leaves the source as it was: its pending changes and its
// saved packet.
TEST(ExtractDelta, OutOfMemoryLeavesTheSourceAsItWas) {
  struct Source {
    std::unique_ptr<Table> table;
    Tables tables;
    IDSBase* ds() const { return table ? table->ds() : tables.master.Get(); }
  };
  const struct {
    const char* name;
    std::function<void(Source&)> make;
  } cases[] = {
      {"flat with blobs",
       [](Source& s) {
         s.table = std::make_unique<Table>();
         ASSERT_EQ(s.table->ds()->AssignProperty(kPropBlobLimit, 100), 0u);
         ASSERT_EQ(s.table->Insert({4, "dee", "dee's note"}), 0u);
         ASSERT_EQ(s.table->Renote(1, "new"), 0u);
         ASSERT_EQ(s.table->Delete(2), 0u);
       }},
      {"linked master whose key changed",
       [](Source& s) {
         ASSERT_NO_FATAL_FAILURE(testing::MakeTables(true, testing::StartingModel(), &s.tables));
         const Tables& t = s.tables;
         ASSERT_EQ(t.master->AssignProperty(kPropFlags, kFlagCascadeUpdates), 0u);
         Pair pair(t.master.Get(), t.detail.Get());
         ASSERT_NO_FATAL_FAILURE(testing::GoToKey(pair.master, t.at, 3));
         ASSERT_NO_FATAL_FAILURE(GoToDetail(pair.detail, t.at.val, 302));
         ASSERT_EQ(pair.detail->DeleteCurrent(), 0u);
         ASSERT_EQ(InsertDetail(pair.detail, t.at, 305, "d305", 3), 0u);
         std::vector<uint8_t> record = pair.master.Current();
         pair.master.Put(record, t.at.key, 30);
         ASSERT_EQ(pair.master->UpdateCurrent(record.data()), 0u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Packet reference;  // the delta's packet when memory suffices
    {
      Source source;
      ASSERT_NO_FATAL_FAILURE(c.make(source));
      ComPtr<IDSBase> delta;
      ASSERT_EQ(Extract(source.ds(), &delta), 0u);
      reference = Save(delta.Get());
    }
    for (int64_t nth = 1;; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      Source source;
      ASSERT_NO_FATAL_FAILURE(c.make(source));
      const uint32_t pending = QueryU32(source.ds(), kPropPendingChanges);
      const Packet before = Save(source.ds());
      IDSBase* delta = nullptr;
      DSResult rc = kOk;
      bool failed = false;
      {
        testing::FailingAllocation failure(nth);
        EXPECT_NO_THROW(rc = source.ds()->ExtractDelta(&delta));
        failed = failure.happened();
      }
      ComPtr<IDSBase> held;
      held.Attach(delta);
      EXPECT_EQ(QueryU32(source.ds(), kPropPendingChanges), pending);
      EXPECT_EQ(Save(source.ds()), before);
      // Success is the right delta (a sort may do without the memory it
      // asked for); failure hands out nothing.
      if (rc == kOk) {
        ASSERT_NE(delta, nullptr);
        EXPECT_EQ(Save(delta), reference);
      } else {
        EXPECT_EQ(rc, kOutOfMemory);
        EXPECT_EQ(delta, nullptr);
      }
      if (!failed) break;
    }
  }
}
}  // namespace
}  // namespace tabulon::engine
