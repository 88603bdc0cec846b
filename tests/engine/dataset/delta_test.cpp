// Extracted deltas through IDSBase and IDSCursor: the rows and unchanged
// marks of each kind of change, the name and parameters, changes that
// cancel out, blobs by the blob limit, nested deltas with their link
// values, ExtractDelta running out of memory; and small reproductions of
// what the reconcile fuzzer found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/delta_fixture.h"
#include "tests/engine/dataset/failing_allocations.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::engine {
namespace {

using testing::Extract;
using testing::GoToDetail;
using testing::InsertDetail;
using testing::Load;
using testing::NameOf;
using testing::NestedOf;
using testing::NewDataset;
using testing::Packet;
using testing::Pair;
using testing::ParamValue;
using testing::QueryU32;
using testing::References;
using testing::Save;
using testing::Table;
using testing::Tables;
using testing::ValueOfRow;
using testing::Walk;

constexpr uint32_t kId = testing::kTableId, kName = testing::kTableName, kNote = testing::kTableNote,
                   kCalc = testing::kTableCalc;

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
  // CALC followed ID, yet as a calculated field it is marked unchanged.
  ASSERT_NO_FATAL_FAILURE(t.GoTo(20));
  ASSERT_EQ(testing::IntOf(t.cursor(), t.cursor().Current(), kCalc), 200);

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
using testing::Pair;
using testing::Tables;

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
// ---- Faults the reconcile fuzzer found (fuzz/corpus/reconcile_fuzz) ----

// Whether every detail of a nested master-detail pair carries the link id
// of a live master, and the master's packet loads again.
void ExpectWholeTables(const Tables& t) {
  std::vector<int32_t> ids;
  const Walk masters(t.master.Get());
  for (size_t row = 0; row < masters.size(); ++row) ids.push_back(masters.Int(row, t.at.nested));
  const Walk details(t.detail.Get());
  for (size_t row = 0; row < details.size(); ++row) {
    const bool has_master = std::find(ids.begin(), ids.end(), details.Int(row, t.at.link)) != ids.end();
    EXPECT_TRUE(has_master) << "detail " << details.Int(row, t.at.val);
  }
  uint32_t rc = 0;
  const Packet saved = Save(t.master.Get(), &rc);
  ASSERT_EQ(rc, 0u);
  ComPtr<IDSBase> back = NewDataset();
  EXPECT_EQ(Load(back.Get(), saved), 0u);
}

uint32_t AlwaysCancel(void*, uint32_t, uint32_t, uint32_t, uint32_t, const char*, const char*, uint8_t*, uint8_t*,
                      uint8_t*) {
  return 5;
}

// Cancelling (action 5) the insertion of a master that has details takes
// the details with it: none is left without a master, and the saved
// packet loads again.
TEST(FoundByReconcileFuzzer, CancelledMasterInsertionTakesItsDetails) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  {
    Pair pair(t.master.Get(), t.detail.Get());
    ASSERT_EQ(testing::InsertMaster(pair.master, t.at, 5, "m5"), 0u);
    ASSERT_EQ(InsertDetail(pair.detail, t.at, 501, "d501"), 0u);
  }
  ComPtr<IDSBase> delta;
  ASSERT_EQ(Extract(t.master.Get(), &delta), 0u);
  ASSERT_EQ(Walk(delta.Get()).statuses(), std::vector<uint8_t>{kStatusInserted});
  // The applier's answer: the insertion (row 1) failed.
  ComPtr<IDSBase> errors;
  ASSERT_EQ(t.master->CloneDataset(2, 1, 0, errors.Put()), 0u);
  {
    testing::CursorView cursor(errors.Get());
    std::vector<uint8_t> record = cursor.Cleared();
    cursor.Put(record, 1, 1);  // ERROR_RECORDNO
    cursor.Put(record, 6, 1);  // ERROR_CODE
    ASSERT_EQ(cursor->InsertNew(record.data()), 0u);
  }
  SAFEARRAY* delta_packet = testing::ToArray(Save(delta.Get()));
  SAFEARRAY* error_packet = testing::ToArray(Save(errors.Get()));
  EXPECT_EQ(t.master->ReconcileErrors(delta_packet, error_packet, nullptr, AlwaysCancel), 0u);
  EXPECT_EQ(SafeArrayDestroy(delta_packet), S_OK);
  EXPECT_EQ(SafeArrayDestroy(error_packet), S_OK);
  ASSERT_NO_FATAL_FAILURE(ExpectWholeTables(t));
}

// Reverting a detail's modification whose new version is not the last
// slot drops that slot (blanking its link id) while the log still holds
// another change: the saved packet must load again (it once gave 16389).
TEST(FoundByReconcileFuzzer, RevertedDetailModificationBeforeAnotherSavesAndLoads) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  {
    Pair pair(t.master.Get(), t.detail.Get());
    ASSERT_NO_FATAL_FAILURE(testing::GoToKey(pair.master, t.at, 3));
    for (const int32_t value : {301, 302}) {
      ASSERT_NO_FATAL_FAILURE(GoToDetail(pair.detail, t.at.val, value));
      std::vector<uint8_t> record = pair.detail.Current();
      pair.detail.Put(record, t.at.text, "changed");
      ASSERT_EQ(pair.detail->UpdateCurrent(record.data()), 0u);
    }
    ASSERT_NO_FATAL_FAILURE(GoToDetail(pair.detail, t.at.val, 301));
    ASSERT_EQ(pair.detail->RevertCurrent(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectWholeTables(t));
}

uint32_t g_abort_calls = 0;

uint32_t AbortAtOnce(void*, uint32_t, uint32_t, uint32_t, uint32_t, const char*, const char*, uint8_t*, uint8_t*,
                     uint8_t*, uint32_t, const uint32_t*) {
  ++g_abort_calls;
  return 2;
}

// An abort (action 2) holds for every level: the error rows of the nested
// level that follow no longer reach the callback.
TEST(FoundByReconcileFuzzer, AbortEndsTheCallsAtEveryLevel) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  {
    Pair pair(t.master.Get(), t.detail.Get());
    ASSERT_NO_FATAL_FAILURE(testing::GoToKey(pair.master, t.at, 3));
    ASSERT_EQ(InsertDetail(pair.detail, t.at, 303, "d303"), 0u);
  }
  ComPtr<IDSBase> delta;
  ASSERT_EQ(Extract(t.master.Get(), &delta), 0u);
  ASSERT_EQ(Walk(delta.Get()).statuses(), std::vector<uint8_t>{kStatusNestedChange});
  // Errors for the master's row and, under it, for the detail's.
  ComPtr<IDSBase> errors;
  ASSERT_EQ(t.master->CloneDataset(2, 1, 0, errors.Put()), 0u);
  ComPtr<IDSBase> nested_errors = NestedOf(errors.Get(), t.at.nested + 6);
  ASSERT_TRUE(nested_errors);
  {
    Pair pair(errors.Get(), nested_errors.Get());
    for (const testing::CursorView* cursor : {&pair.master, &pair.detail}) {
      std::vector<uint8_t> record = cursor->Cleared();
      cursor->Put(record, 1, 1);  // ERROR_RECORDNO
      cursor->Put(record, 6, 1);  // ERROR_CODE
      ASSERT_EQ((*cursor)->InsertNew(record.data()), 0u);
    }
  }
  ComPtr<IDSBase> work;
  ASSERT_EQ(t.master->CloneDataset(2, 1, 0, work.Put()), 0u);
  SAFEARRAY* delta_packet = testing::ToArray(Save(delta.Get()));
  SAFEARRAY* error_packet = testing::ToArray(Save(errors.Get()));
  g_abort_calls = 0;
  EXPECT_EQ(t.master->ReconcileNestedErrors(work.Get(), delta_packet, error_packet, nullptr, AbortAtOnce), 0u);
  EXPECT_EQ(SafeArrayDestroy(delta_packet), S_OK);
  EXPECT_EQ(SafeArrayDestroy(error_packet), S_OK);
  EXPECT_EQ(g_abort_calls, 1u);
}

}  // namespace
}  // namespace tabulon::engine
