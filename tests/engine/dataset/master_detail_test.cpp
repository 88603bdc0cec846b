// Nested datasets and detail links through IDSBase and IDSCursor: linking a
// separate dataset as a detail, a detail cursor following its master's
// current record, and the rules the edits apply to linked records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/failing_allocations.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::MakeField;

constexpr uint32_t kMasterKey = 1;  // ID of the master
constexpr uint32_t kDetailKey = 1;  // MKEY of the detail: the master's ID
// Master() defines two fields, so the table field that LinkAsDetail appends becomes field 3. Field
// numbers passed to the engine count from 1, while the descriptor arrays in these tests are
// indexed from 0.
constexpr uint32_t kNestedField = 3;

// A master (ID, NAME) with the given IDs and a detail (MKEY, VAL) with
// the given (MKEY, VAL) rows, committed.
ComPtr<IDSBase> Master(const std::vector<int32_t>& ids) {
  ComPtr<IDSBase> ds = testing::NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("NAME", kFldZString, 20)};
  EXPECT_EQ(ds->DefineDataset(2, fields, "MASTER"), 0u);
  CursorView cursor(ds.Get());
  for (int32_t id : ids) EXPECT_EQ(cursor.Insert(id, "m" + std::to_string(id)), 0u);
  // Committing leaves no pending changes, which matters because LinkAsDetail refuses a master that
  // still has some (see RefusesWhatWouldBreakTheLink).
  EXPECT_EQ(ds->CommitChanges(), 0u);
  return ds;
}

// Fills the rows through a plain cursor and a record buffer of its own, since both fields are
// integers. The rows go in unlinked and in the order given, so a key that matches no master is
// accepted here and only becomes an unclaimed detail when the dataset is linked.
ComPtr<IDSBase> Detail(const std::vector<std::pair<int32_t, int32_t>>& rows, const char* name = "DETAIL") {
  ComPtr<IDSBase> ds = testing::NewDataset();
  DSFLDDesc fields[] = {MakeField("MKEY", kFldInt32), MakeField("VAL", kFldInt32)};
  EXPECT_EQ(ds->DefineDataset(2, fields, name), 0u);
  ComPtr<IDSCursor> cursor = testing::NewCursor(ds.Get());
  DSProps props{};
  EXPECT_EQ(cursor->ReadCursorProps(&props), 0u);
  std::vector<uint8_t> record(props.iRecBufSize);
  for (const auto& [key, value] : rows) {
    // One buffer serves all the rows, so it is cleared before each one to drop the values of the
    // row before.
    EXPECT_EQ(cursor->ClearRecordBuffer(record.data()), 0u);
    EXPECT_EQ(cursor->WriteField(record.data(), 1, &key), 0u);
    EXPECT_EQ(cursor->WriteField(record.data(), 2, &value), 0u);
    EXPECT_EQ(cursor->InsertNew(record.data()), 0u);
  }
  EXPECT_EQ(ds->CommitChanges(), 0u);
  return ds;
}

// Ties field 1 of the master to field 1 of the detail, under a nested field named DETAILS. The
// result code is returned unchecked because some callers expect a refusal.
uint32_t Link(IDSBase* master, IDSBase* detail) {
  const uint32_t master_fields[] = {kMasterKey};
  const uint32_t detail_fields[] = {kDetailKey};
  return master->LinkAsDetail(detail, 1, master_fields, detail_fields, "DETAILS", nullptr);
}

// A master cursor and a detail cursor linked to it.
struct Linked {
  // The cursors are declared after the datasets they are opened on: they are built later, and
  // destroyed before the dataset references are released.
  ComPtr<IDSBase> master;
  ComPtr<IDSBase> detail;
  CursorView masters;
  CursorView details;

  Linked(ComPtr<IDSBase> m, ComPtr<IDSBase> d) : master(m), detail(d), masters(m.Get()), details(d.Get()) {
    // The call is made on the master's cursor, with the cursor that is to follow it as the
    // argument. No link fields are given, so the two datasets must already be linked, either by
    // Link() or because one is nested in the other.
    EXPECT_EQ(masters->LinkToMaster(0, nullptr, nullptr, details.get()), 0u);
  }

  // The VAL of every detail of the master record the master cursor is on.
  std::vector<int32_t> Values() const {
    // Walks the details cursor from before the first record until MoveBy returns anything but 0,
    // so the cursor no longer stands on a record afterwards. Tests that then read a detail first
    // go back with GoBeforeFirst and MoveBy(1).
    std::vector<int32_t> values;
    EXPECT_EQ(details->GoBeforeFirst(), 0u);
    while (details->MoveBy(1) == 0) {
      int32_t value = 0;
      EXPECT_EQ(details->ReadField(details.Current().data(), 2, &value, nullptr), 0u);
      values.push_back(value);
    }
    return values;
  }
  // The count comes back even when CountRecords returns a nonzero code, because details that were
  // not fetched give both a code and a marker value. Pass rc where the code matters; otherwise it
  // is dropped.
  uint32_t Count(uint32_t* rc = nullptr) const {
    uint32_t count = 0;
    const uint32_t code = details->CountRecords(&count);
    if (rc != nullptr) *rc = code;
    return count;
  }
  // Moves the master cursor onto the master with this ID.
  void ToMaster(int32_t id) const {
    // Scans from the start, so it works wherever the master cursor stood before. The details
    // cursor needs no call of its own, as it follows the master's position. If the ID is missing
    // the test fails but carries on, with the master cursor past its last record.
    EXPECT_EQ(masters->GoBeforeFirst(), 0u);
    while (masters->MoveBy(1) == 0)
      if (masters.CurrentId() == id) return;
    ADD_FAILURE() << "no master " << id;
  }
  uint32_t InsertDetail(int32_t value) const {
    // Only VAL is written. MKEY stays blank, and the engine fills it from the record the master
    // cursor is on.
    std::vector<uint8_t> record = details.Cleared();
    details.Put(record, 2, value);
    return details->InsertNew(record.data());
  }
};

Linked LinkedPair() {
  ComPtr<IDSBase> master = Master({1, 2, 3});
  // Covers each situation the tests need: master 1 has two details, master 2 has one, master 3 has
  // none, and the row with key 9 belongs to no master. The rows are not in key order, so an
  // ordered result must come from an index or the link.
  ComPtr<IDSBase> detail = Detail({{2, 20}, {1, 10}, {1, 11}, {9, 90}});
  EXPECT_EQ(Link(master.Get(), detail.Get()), 0u);
  return Linked(master, detail);
}

// The table field's descriptor is followed by those of its own fields, so the four descriptors
// give an outer dataset with ID and ITEMS and a nested one with QTY and NOTE. The engine adds the
// link field to the nested one as its third.
TEST(NestedDatasets, DescriptorsMakeAHiddenLinkFieldThatLeadsEveryIndex) {
  ComPtr<IDSBase> ds = testing::NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("ITEMS", kFldTable), MakeField("QTY", kFldInt32),
                        MakeField("NOTE", kFldZString, 8)};
  // Both values match the two descriptors after ITEMS, QTY and NOTE, which belong to the nested
  // dataset.
  fields[1].iUnits1 = 2;
  fields[1].iUnits2 = 2;
  ASSERT_EQ(ds->DefineDataset(4, fields, "ORDERS"), 0u);
  ComPtr<IDSBase> first, by_number;
  // Number 0 asks for a nested dataset without naming its field, and here gives the same object as
  // field number 2. Field 1 is a plain integer, so asking for it gives kNotApplicable.
  ASSERT_EQ(ds->GetNestedDataset(0, first.Put()), 0u);
  ASSERT_EQ(ds->GetNestedDataset(2, by_number.Put()), 0u);
  EXPECT_EQ(first.Get(), by_number.Get());
  ComPtr<IDSBase> none;
  EXPECT_EQ(ds->GetNestedDataset(1, none.Put()), kNotApplicable);

  const std::vector<DSFLDDesc> nested = testing::FieldsOf(first.Get());
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_STREQ(nested[2].szName, "LINK_FIELD");
  EXPECT_EQ(nested[2].iFldType, kFldUInt32);
  EXPECT_EQ(nested[2].iFldAttr, kAttrHidden | kAttrLinkField);
  // The index is asked for on field 1 alone, yet the loop below expects field 3, the link field,
  // as its first key. That keeps the details of one master together in every index checked;
  // CHANGEINDEX is left out of the rule.
  ASSERT_EQ(testing::AddIndex(first.Get(), "BY_QTY", {1}), 0u);
  DSProps props{};
  ASSERT_EQ(first->ReadDatasetProps(&props), 0u);
  std::vector<DSIDXDesc> indexes(props.iIndexes);
  ASSERT_EQ(first->ReadIndexDescs(indexes.data()), 0u);
  for (const DSIDXDesc& index : indexes) {
    if (std::string(index.szName) == "CHANGEINDEX") continue;
    ASSERT_GE(index.iFields, 1) << index.szName;
    EXPECT_EQ(index.iKeyFields[0], 3) << index.szName;
  }
}

TEST(LinkAsDetail, LinksMatchingDetailsAndLeavesOthersBlank) {
  Linked l = LinkedPair();
  const std::vector<DSFLDDesc> master_fields = testing::FieldsOf(l.master.Get());
  ASSERT_EQ(master_fields.size(), 3u);
  EXPECT_STREQ(master_fields[2].szName, "DETAILS");
  EXPECT_EQ(master_fields[2].iFldType, kFldTable);
  uint32_t flags = 0;
  ASSERT_EQ(l.master->QueryProperty(kPropFlags, &flags, 4), 0u);
  EXPECT_EQ(flags & kFlagMaster, kFlagMaster);
  ASSERT_EQ(l.detail->QueryProperty(kPropFlags, &flags, 4), 0u);
  EXPECT_EQ(flags & 0x02u, 0x02u);

  const std::map<int32_t, std::vector<int32_t>> expected = {{1, {10, 11}}, {2, {20}}, {3, {}}};
  // Each step moves only the master cursor; the count and the values then have to change through
  // the link between the cursors.
  for (const auto& [id, values] : expected) {
    l.ToMaster(id);
    EXPECT_EQ(l.Count(), values.size()) << id;
    EXPECT_EQ(l.Values(), values) << id;
  }
  // The detail nobody claims keeps a blank link.
  CursorView all(l.detail.Get());
  // The link field is the last one, and numbers count from 1, so the number of fields is also its
  // number.
  const uint32_t link = static_cast<uint32_t>(testing::FieldsOf(l.detail.Get()).size());
  ASSERT_EQ(all->GoBeforeFirst(), 0u);
  int blank_links = 0;
  while (all->MoveBy(1) == 0) {
    int32_t mkey = 0, blank = 0;
    ASSERT_EQ(all->ReadField(nullptr, 1, &mkey, nullptr), 0u);
    // With no value buffer, only the blank flag is read. The null record means the cursor's
    // current record, which is why no buffer is filled in this loop.
    ASSERT_EQ(all->ReadField(nullptr, link, nullptr, &blank), 0u);
    EXPECT_EQ(blank != 0, mkey == 9) << mkey;
    blank_links += blank != 0;
  }
  // The comparison in the loop would also hold if row 9 were never visited, so the count makes
  // sure that exactly one blank link was seen.
  EXPECT_EQ(blank_links, 1);
  // The detail has its LINK_INDEX, the master the nested field in its saves.
  CursorView by_link(l.detail.Get(), "LINK_INDEX");
  // Ids() gives field 1, here MKEY. The rows were inserted as 2, 1, 1, 9, so this sequence shows
  // that LINK_INDEX sorts by the key and includes the unclaimed detail.
  EXPECT_EQ(by_link.Ids(), (std::vector<int32_t>{1, 1, 2, 9}));
  ComPtr<IDSBase> reloaded = testing::NewDataset();
  ASSERT_EQ(testing::Load(reloaded.Get(), testing::Save(l.master.Get())), 0u);
  ComPtr<IDSBase> nested;
  EXPECT_EQ(reloaded->GetNestedDataset(kNestedField, nested.Put()), 0u);
}

TEST(LinkAsDetail, RefusesWhatWouldBreakTheLink) {
  struct Case {
    const char* what;
    uint32_t count;
    std::vector<uint32_t> master_fields, detail_fields;
    uint32_t expected;
  };
  // Both datasets have two fields, so master field 3 is the first number out of range. Seventeen
  // link fields are refused for their count, although each number in the lists is valid.
  const std::vector<Case> cases = {
      {"seventeen link fields", 17, std::vector<uint32_t>(17, 1), std::vector<uint32_t>(17, 1), kOutOfRange},
      {"master field 0", 1, {0}, {1}, kInvalidParameter},
      {"master field beyond the master", 1, {3}, {1}, kInvalidParameter},
      {"detail field beyond the detail", 1, {1}, {7}, kInvalidParameter},
  };
  for (const Case& c : cases) {
    // New datasets for each case, so that no case depends on what an earlier call did to them.
    ComPtr<IDSBase> master = Master({1});
    ComPtr<IDSBase> detail = Detail({{1, 10}});
    EXPECT_EQ(master->LinkAsDetail(detail.Get(), c.count, c.master_fields.data(), c.detail_fields.data(), "D", nullptr),
              c.expected)
        << c.what;
    // A refused link must leave no trace: the master still has its own two fields and no nested
    // one.
    EXPECT_EQ(testing::FieldsOf(master.Get()).size(), 2u) << c.what;
  }

  ComPtr<IDSBase> master = Master({1});
  ComPtr<IDSBase> detail = Detail({{1, 10}});
  const uint32_t one[] = {1};
  EXPECT_EQ(master->LinkAsDetail(master.Get(), 1, one, one, "SELF", nullptr), kNotApplicable);
  {
    CursorView cursor(master.Get());
    // The insertion stays uncommitted, which alone makes the link fail: after CommitChanges the
    // same call on the same datasets succeeds.
    ASSERT_EQ(cursor.Insert(5, "pending"), 0u);
    EXPECT_EQ(Link(master.Get(), detail.Get()), kNotApplicable) << "changes pending";
    ASSERT_EQ(master->CommitChanges(), 0u);
  }
  ASSERT_EQ(Link(master.Get(), detail.Get()), 0u);
  ComPtr<IDSBase> second = Master({1});
  EXPECT_EQ(Link(second.Get(), detail.Get()), kNotApplicable) << "a second master";
  // The detail already hangs below the master, so linking them the other way round would close a
  // circle.
  EXPECT_EQ(Link(detail.Get(), master.Get()), kNotApplicable) << "below its own detail";
}

TEST(DetailCursor, HasNoRecordWhenTheMasterStandsOnNone) {
  Linked l = LinkedPair();
  // Having no master record is an error for moving and reading but not for counting: CountRecords
  // succeeds and gives 0.
  auto expect_none = [&](const char* where) {
    EXPECT_EQ(l.details->MoveBy(1), kNoCurrentRecord) << where;
    uint32_t rc = 0;
    l.details.Current(&rc);
    EXPECT_EQ(rc, kNoCurrentRecord) << where;
    EXPECT_EQ(l.Count(&rc), 0u) << where;
    EXPECT_EQ(rc, 0u) << where;
  };
  ASSERT_EQ(l.masters->GoBeforeFirst(), 0u);
  expect_none("before the first");
  ASSERT_EQ(l.masters->GoAfterLast(), 0u);
  expect_none("after the last");
  // On a master deleted through another cursor (its details go with it).
  ASSERT_EQ(l.master->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
  l.ToMaster(3);
  CursorView other(l.master.Get());
  // A new cursor starts before the first record, so three steps take it to ID 3, the record
  // l.masters is standing on.
  ASSERT_EQ(other->MoveBy(3), 0u);
  ASSERT_EQ(other->DeleteCurrent(), 0u);
  expect_none("on a deleted record");
  // Back on a record, the details show again.
  ASSERT_EQ(l.masters->GoBeforeFirst(), 0u);
  ASSERT_EQ(l.masters->MoveBy(1), 0u);
  EXPECT_EQ(l.Values(), (std::vector<int32_t>{10, 11}));
}

TEST(DetailCursor, InsertsUnderTheCurrentMasterAndMarksIt) {
  // The same insertion is checked with change logging off and on. The property is set on both
  // datasets, because a logged detail change is also counted by the master.
  for (const uint32_t logging : {0u, 1u}) {
    Linked l = LinkedPair();
    ASSERT_EQ(l.master->AssignProperty(kPropLogChanges, logging), 0u);
    ASSERT_EQ(l.detail->AssignProperty(kPropLogChanges, logging), 0u);
    l.ToMaster(3);
    ASSERT_EQ(l.InsertDetail(30), 0u) << logging;
    int32_t value = 0;
    ASSERT_EQ(l.details->ReadField(l.details.Current().data(), 2, &value, nullptr), 0u);
    EXPECT_EQ(value, 30) << "the cursor stands on the new detail";
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{30})) << logging;
    // The master's key went into the new detail's link field.
    ASSERT_EQ(l.details->GoBeforeFirst(), 0u);
    ASSERT_EQ(l.details->MoveBy(1), 0u);
    int32_t mkey = 0;
    ASSERT_EQ(l.details->ReadField(nullptr, 1, &mkey, nullptr), 0u);
    EXPECT_EQ(mkey, 3);
    uint32_t changes = 0;
    ASSERT_EQ(l.master->QueryProperty(kPropPendingChanges, &changes, 4), 0u);
    // Only the detail dataset was edited, yet the master reports one pending change with logging
    // on, and none with it off.
    EXPECT_EQ(changes, logging) << "a detail change counts for its master";
    l.ToMaster(1);
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{10, 11})) << logging;
    // With logging off no change was recorded, so there is nothing for the undo below to take
    // back.
    if (logging == 0) continue;
    // The master's undo takes the detail back.
    ASSERT_EQ(l.masters->UndoLast(0), 0u);
    l.ToMaster(3);
    EXPECT_EQ(l.Count(), 0u);
    ASSERT_EQ(l.master->QueryProperty(kPropPendingChanges, &changes, 4), 0u);
    EXPECT_EQ(changes, 0u);
  }
}

// Each block starts from a new linked pair, since the edits that succeed change the records the
// next rule would be tested on.
TEST(DetailCursor, ReferentialRules) {
  // A detail whose key names no master.
  {
    Linked l = LinkedPair();
    l.ToMaster(1);
    std::vector<uint8_t> record = l.details.Cleared();
    // A key written into the record takes precedence over the master cursor's position: the cursor
    // is on master 1, but the insertion is judged by key 77, which no master has.
    l.details.Put(record, 1, 77);
    l.details.Put(record, 2, 770);
    EXPECT_EQ(l.details->InsertNew(record.data()), kNoMasterRecord);
    ASSERT_EQ(l.detail->AssignProperty(kPropFlags, kFlagNoMasterNeeded), 0u);
    EXPECT_EQ(l.details->InsertNew(record.data()), 0u) << "a detail that needs no master";
  }
  // Deleting a master with details.
  {
    Linked l = LinkedPair();
    l.ToMaster(1);
    EXPECT_EQ(l.masters->DeleteCurrent(), kMasterHasDetails);
    // The refused deletion left both details of master 1 in place.
    EXPECT_EQ(l.Count(), 2u);
    // The cascade flag is set on the master dataset, the one whose record is deleted, not on the
    // detail.
    ASSERT_EQ(l.master->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
    ASSERT_EQ(l.masters->DeleteCurrent(), 0u);
    CursorView all(l.detail.Get());
    EXPECT_EQ(all.Ids(), (std::vector<int32_t>{9, 2})) << "the details went with it (the unlinked one first)";
  }
  // Changing a master's key.
  {
    Linked l = LinkedPair();
    l.ToMaster(1);
    std::vector<uint8_t> record = l.masters.Current();
    l.masters.Put(record, kMasterKey, 5);
    EXPECT_EQ(l.masters->UpdateCurrent(record.data()), kCascadeNotEnabled);
    ASSERT_EQ(l.master->AssignProperty(kPropFlags, kFlagCascadeUpdates), 0u);
    // One buffer is tried with three situations. Key 5 is refused while cascading is off; with it
    // on, key 2 is refused because another master has it, and key 5 then goes through. The
    // refusals leave the cursor on master 1, so the last update still applies to that record.
    l.masters.Put(record, kMasterKey, 2);
    EXPECT_EQ(l.masters->UpdateCurrent(record.data()), kLinkFieldsNotUnique) << "two masters would share a key";
    l.masters.Put(record, kMasterKey, 5);
    ASSERT_EQ(l.masters->UpdateCurrent(record.data()), 0u);
    l.ToMaster(5);
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{10, 11}));
    ASSERT_EQ(l.details->GoBeforeFirst(), 0u);
    ASSERT_EQ(l.details->MoveBy(1), 0u);
    int32_t mkey = 0;
    ASSERT_EQ(l.details->ReadField(nullptr, 1, &mkey, nullptr), 0u);
    EXPECT_EQ(mkey, 5) << "the details took the new key";
  }
  // A master whose key another master has.
  {
    Linked l = LinkedPair();
    EXPECT_EQ(l.masters.Insert(2, "again"), kLinkFieldsNotUnique);
    EXPECT_EQ(l.masters.Insert(4, "new"), 0u);
  }
}

// The refusal has to come from the third level. Detail 10 has no details and could be deleted, but
// 11 has one and its dataset does not cascade. With logging off, nothing is recorded to restore 10
// from, so every level must be checked before the first deletion.
TEST(DetailCursor, CascadedDeleteWithLoggingOffChecksEveryLevelFirst) {
  // A master, its details, and their own details without cascades.
  ComPtr<IDSBase> top = Master({1});
  ComPtr<IDSBase> middle = Detail({{1, 10}, {1, 11}});
  ComPtr<IDSBase> bottom = Detail({{11, 1}}, "BOTTOM");
  // The middle level is a master by its VAL and a detail by its MKEY, so bottom row (11, 1)
  // belongs to middle row (1, 11).
  const uint32_t val[] = {2}, mkey[] = {1};
  ASSERT_EQ(middle->LinkAsDetail(bottom.Get(), 1, val, mkey, "BOTTOMS", nullptr), 0u);
  ASSERT_EQ(Link(top.Get(), middle.Get()), 0u);
  ASSERT_EQ(top->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
  for (IDSBase* ds : {top.Get(), middle.Get(), bottom.Get()}) ASSERT_EQ(ds->AssignProperty(kPropLogChanges, 0), 0u);
  CursorView tops(top.Get());
  ASSERT_EQ(tops->MoveBy(1), 0u);
  EXPECT_EQ(tops->DeleteCurrent(), kMasterHasDetails);
  EXPECT_EQ(CursorView(top.Get()).Ids(), (std::vector<int32_t>{1}));
  EXPECT_EQ(CursorView(middle.Get()).Ids(), (std::vector<int32_t>{1, 1})) << "no detail was deleted";
  // Now both levels that have details allow the cascade. The bottom level needs no flag, as
  // nothing hangs below it.
  ASSERT_EQ(middle->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
  ASSERT_EQ(tops->DeleteCurrent(), 0u);
  EXPECT_TRUE(CursorView(middle.Get()).Ids().empty());
  EXPECT_TRUE(CursorView(bottom.Get()).Ids().empty());
}

TEST(DetailCursor, ACascadedDeleteThatRunsOutOfMemoryChangesNothing) {
  for (const uint32_t logging : {0u, 1u}) {
    // Each round makes a later allocation fail, starting with the first. The loop ends with the
    // round in which the nth allocation was never reached, so the last round is an undisturbed
    // deletion.
    for (int64_t nth = 1;; ++nth) {
      ComPtr<IDSBase> top = Master({1, 2});
      // Master 1 owns 10, 11 and 12, of which 10 and 12 have a detail of their own. A whole
      // deletion leaves only master 2, its detail 20 and the bottom row with key 20.
      ComPtr<IDSBase> middle = Detail({{1, 10}, {2, 20}, {1, 11}, {1, 12}});
      ComPtr<IDSBase> bottom = Detail({{10, 1}, {12, 2}, {20, 3}}, "BOTTOM");
      const uint32_t val[] = {2}, mkey[] = {1};
      ASSERT_EQ(middle->LinkAsDetail(bottom.Get(), 1, val, mkey, "BOTTOMS", nullptr), 0u);
      ASSERT_EQ(Link(top.Get(), middle.Get()), 0u);
      for (IDSBase* ds : {top.Get(), middle.Get(), bottom.Get()}) {
        ASSERT_EQ(ds->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
        ASSERT_EQ(ds->AssignProperty(kPropLogChanges, logging), 0u);
      }
      CursorView tops(top.Get());
      ASSERT_EQ(tops->MoveBy(1), 0u);
      const testing::Packet before = testing::Save(top.Get());
      DSResult rc = kOk;
      bool failed = false;
      {
        // The failure is confined to this block, so that neither building the datasets nor reading
        // the results can run into it.
        testing::FailingAllocation failure(nth);
        rc = tops->DeleteCurrent();
        failed = failure.happened();
      }
      // In key order of MKEY: the default orders follow the link ids.
      std::vector<int32_t> left = CursorView(middle.Get()).Ids();
      std::vector<int32_t> bottom_left = CursorView(bottom.Get()).Ids();
      std::sort(left.begin(), left.end());
      std::sort(bottom_left.begin(), bottom_left.end());
      // Done whole (an allocation whose failure the engine can do
      // without), or not at all.
      SCOPED_TRACE("allocation " + std::to_string(nth) + (logging ? " logging" : ""));
      if (rc == kOk) {
        EXPECT_EQ(CursorView(top.Get()).Ids(), (std::vector<int32_t>{2}));
        EXPECT_EQ(left, (std::vector<int32_t>{2}));
        EXPECT_EQ(bottom_left, (std::vector<int32_t>{20}));
      } else {
        EXPECT_EQ(rc, kOutOfMemory);
        EXPECT_EQ(CursorView(top.Get()).Ids(), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(left, (std::vector<int32_t>{1, 1, 1, 2}));
        EXPECT_EQ(bottom_left, (std::vector<int32_t>{10, 12, 20}));
        // Comparing the complete saves catches what the ID lists can't, such as a log entry left
        // behind by a deletion that was given up.
        EXPECT_EQ(testing::Save(top.Get()), before) << "change logs and all";
      }
      if (!failed) break;
    }
  }
}

TEST(LinkAsDetail, RunningOutOfMemoryIsReportedAndLosesNoRecord) {
  for (int64_t nth = 1;; ++nth) {
    // Built anew each round, because a successful Link adds a field to the master and cannot be
    // repeated with the same detail.
    ComPtr<IDSBase> master = Master({1, 2, 3});
    ComPtr<IDSBase> detail = Detail({{2, 20}, {1, 10}, {1, 11}, {9, 90}});
    DSResult rc = kOk;
    bool failed = false;
    {
      testing::FailingAllocation failure(nth);
      rc = Link(master.Get(), detail.Get());
      failed = failure.happened();
    }
    SCOPED_TRACE("allocation " + std::to_string(nth));
    EXPECT_TRUE(rc == kOk || rc == kOutOfMemory) << rc;
    // Every record is still there (an order that could not be built again
    // is left empty, the records stay in the dataset and its saves).
    for (const auto& [ds, count] : {std::pair<IDSBase*, uint32_t>{master.Get(), 3}, {detail.Get(), 4}}) {
      uint32_t records = 0;
      EXPECT_EQ(ds->QueryProperty(kPropRecordCount, &records, 4), 0u);
      EXPECT_EQ(records, count);
    }
    if (rc == kOk) {
      // Only a successful link can be followed by cursors. Even when an allocation failed on the
      // way, a result of kOk must mean a link that works fully.
      Linked l(master, detail);
      l.ToMaster(1);
      EXPECT_EQ(l.Values(), (std::vector<int32_t>{10, 11}));
    }
    if (!failed) break;
  }
}

TEST(DetailCursor, CopiesFollowTheSameMasterAndMayBeReleasedInAnyOrder) {
  // The numbers stand for what is released: 0 the master dataset, 1 the detail dataset, 2 to 4 the
  // entries of cursors[]. They start sorted so that next_permutation goes through all 120 orders,
  // each with newly built objects.
  std::vector<int> order = {0, 1, 2, 3, 4};
  do {
    ComPtr<IDSBase> master = Master({1, 2});
    ComPtr<IDSBase> detail = Detail({{1, 10}, {2, 20}, {2, 21}});
    ASSERT_EQ(Link(master.Get(), detail.Get()), 0u);
    ComPtr<IDSCursor> masters = testing::NewCursor(master.Get());
    ComPtr<IDSCursor> details = testing::NewCursor(detail.Get());
    ComPtr<IDSCursor> copy = testing::NewCursor();
    ASSERT_EQ(masters->LinkToMaster(0, nullptr, nullptr, details.Get()), 0u);
    ASSERT_EQ(masters->MoveBy(1), 0u);
    // The copy is made while the master cursor is on master 1, which has one detail. After the
    // move to master 2 it must count two, so it follows the cursor and did not just keep the range
    // it was copied with.
    ASSERT_EQ(copy->CopyCursor(details.Get()), 0u);
    uint32_t count = 0;
    ASSERT_EQ(copy->CountRecords(&count), 0u);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(masters->MoveBy(1), 0u);
    ASSERT_EQ(copy->CountRecords(&count), 0u);
    EXPECT_EQ(count, 2u) << "the copy follows the same master";
    // Whatever goes first, what is left still reads what it follows.
    ComPtr<IDSCursor>* cursors[] = {&masters, &details, &copy};
    for (const int which : order) {
      switch (which) {
        case 0: master.Reset(); break;
        case 1: detail.Reset(); break;
        default: cursors[which - 2]->Reset(); break;
      }
      for (ComPtr<IDSCursor>* c : {&details, &copy}) {
        // A cursor that has been released already is skipped. The ones left must still count the
        // two details of master 2, even after the master cursor itself was released.
        if (*c == nullptr) continue;
        EXPECT_EQ((*c)->CountRecords(&count), 0u);
        EXPECT_EQ(count, 2u);
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DetailCursor, RangesAndSeeksStayWithinTheMastersDetails) {
  Linked l = LinkedPair();
  ASSERT_EQ(testing::AddIndex(l.detail.Get(), "BY_VAL", {2}), 0u);
  ASSERT_EQ(l.details->SelectIndex("BY_VAL"), 0u);
  l.ToMaster(1);
  EXPECT_EQ(l.Values(), (std::vector<int32_t>{10, 11}));
  std::vector<uint8_t> key = l.details.Cleared();
  l.details.Put(key, 2, 20);
  // Row (2, 20) is in BY_VAL, but the seek sees only the part of the index that belongs to master
  // 1.
  EXPECT_EQ(l.details->SeekKey(0, 1, 0, key.data()), kRecordNotFound) << "20 is another master's";
  l.details.Put(key, 2, 11);
  ASSERT_EQ(l.details->SeekKey(0, 1, 0, key.data()), 0u);
  // The seek stops just before the match: 11 is the last detail of master 1, so this step could
  // not succeed if the cursor were already on it.
  ASSERT_EQ(l.details->MoveBy(1), 0u);
  ASSERT_EQ(l.details->SetKeyRange(1, key.data(), 1, key.data(), 1), 0u);
  EXPECT_EQ(l.Values(), (std::vector<int32_t>{11}));
  ASSERT_EQ(l.details->ClearKeyRange(), 0u);
  // Clearing the range must not open up the whole index, which would also show 20 and 90.
  EXPECT_EQ(l.Values(), (std::vector<int32_t>{10, 11})) << "back to the master's range";
}

TEST(DetailCursor, DetailsNotFetchedCountAsUnknown) {
  using testing::Bytes;
  testing::PacketScript s;
  s.Column("ID", 0x10004).Column("ITEMS", 0x50E0001).Column("V", 0x10004).CloseLevel().CloseLevel();
  // Row 1 arrives with one nested row whose value is 10, while row 2 carries only a count and no
  // nested rows.
  s.Row().Value(Bytes<int32_t>(1)).NestedCount(1, 1).Row().Value(Bytes<int32_t>(10));
  // A count with bit 31 says the rows were not fetched.
  s.Row().Value(Bytes<int32_t>(2)).NestedCount(INT32_MIN, INT32_MIN);
  ComPtr<IDSBase> ds = testing::NewDataset();
  ASSERT_EQ(testing::Load(ds.Get(), testing::WriteScript(s).packet), 0u);
  ComPtr<IDSBase> nested;
  ASSERT_EQ(ds->GetNestedDataset(0, nested.Put()), 0u);
  Linked l(ds, nested);
  l.ToMaster(1);
  EXPECT_EQ(l.Count(), 1u);
  l.ToMaster(2);
  uint32_t rc = 0;
  // INT32_MIN has bit 31 as its only bit set, so the count read as unsigned is 0x80000000. The
  // caller gets that marker together with the code, not a count of 0.
  EXPECT_EQ(l.Count(&rc), 0x80000000u);
  EXPECT_EQ(rc, kDetailsNotFetched);
  EXPECT_EQ(l.InsertDetail(5), kDetailsNotFetched);
  // Details that were not fetched still block the deletion, as their master can't be taken to have
  // none.
  EXPECT_EQ(l.masters->DeleteCurrent(), kMasterHasDetails);
}

namespace fly_away {

// A detail moved to a master inserted after its own master's first change
// must be applied after that insertion: the change log keeps the order
// (kind 256), unless the master is itself a detail, which is refused.
struct Chain {
  // The top level is optional and stays null when MakeChain is called without it.
  ComPtr<IDSBase> top, master, detail;
  ComPtr<IDSCursor> tops, masters, details;
};

Chain MakeChain(bool with_top) {
  Chain c;
  // The middle dataset is built with Detail() so that it can play both parts: VAL 10 is the key
  // its detail refers to, and MKEY 1 refers to the top record if there is one.
  c.master = Detail({{1, 10}});
  c.detail = Detail({{10, 100}}, "LINES");
  const uint32_t val[] = {2}, mkey[] = {1};
  EXPECT_EQ(c.master->LinkAsDetail(c.detail.Get(), 1, val, mkey, "LINES", nullptr), 0u);
  if (with_top) {
    c.top = Master({1});
    EXPECT_EQ(Link(c.top.Get(), c.master.Get()), 0u);
    c.tops = testing::NewCursor(c.top.Get());
    EXPECT_EQ(c.tops->MoveBy(1), 0u);
  }
  c.masters = testing::NewCursor(c.master.Get());
  c.details = testing::NewCursor(c.detail.Get());
  if (with_top) {
    EXPECT_EQ(c.tops->LinkToMaster(0, nullptr, nullptr, c.masters.Get()), 0u);
  }
  EXPECT_EQ(c.masters->LinkToMaster(0, nullptr, nullptr, c.details.Get()), 0u);
  return c;
}

// Inserts masters 12 and 13 (in that order), puts a detail under 12 and
// moves it to 13; the move's result.
uint32_t MoveToLaterMaster(Chain& c) {
  for (const int32_t val : {12, 13}) {
    // The record buffers in this function have a fixed size of 64 bytes, so the records of both
    // datasets have to fit into that.
    std::vector<uint8_t> record(64);
    EXPECT_EQ(c.masters->ClearRecordBuffer(record.data()), 0u);
    // With a top level, 1 is the key of its only record; without one it is an ordinary value.
    const int32_t one = 1;
    EXPECT_EQ(c.masters->WriteField(record.data(), 1, &one), 0u);
    EXPECT_EQ(c.masters->WriteField(record.data(), 2, &val), 0u);
    EXPECT_EQ(c.masters->InsertNew(record.data()), 0u) << val;
  }
  // The master cursor onto 12.
  EXPECT_EQ(c.masters->GoBeforeFirst(), 0u);
  int32_t val = 0;
  while (c.masters->MoveBy(1) == 0) {
    EXPECT_EQ(c.masters->ReadField(nullptr, 2, &val, nullptr), 0u);
    if (val == 12) break;
  }
  EXPECT_EQ(val, 12);
  std::vector<uint8_t> record(64);
  EXPECT_EQ(c.details->ClearRecordBuffer(record.data()), 0u);
  const int32_t line = 120;
  EXPECT_EQ(c.details->WriteField(record.data(), 2, &line), 0u);
  // The new detail has only its VAL set and gets key 12 from the master cursor, so that cursor
  // must be on 12 by now.
  EXPECT_EQ(c.details->InsertNew(record.data()), 0u);
  EXPECT_EQ(c.details->GoBeforeFirst(), 0u);
  EXPECT_EQ(c.details->MoveBy(1), 0u);
  EXPECT_EQ(c.details->ReadCurrentRecord(record.data()), 0u);
  const int32_t later = 13;
  // Rewriting MKEY is what moves the detail. Master 13 was inserted after 12, so its insertion is
  // the later entry in the change log.
  EXPECT_EQ(c.details->WriteField(record.data(), 1, &later), 0u);
  return c.details->UpdateCurrent(record.data());
}

TEST(FlyAway, AMasterThatIsItselfADetailRefusesTheMove) {
  Chain c = MakeChain(true);
  // MoveToLaterMaster checks its own steps, so the refusal can only come from the final update.
  EXPECT_EQ(MoveToLaterMaster(c), kWrongUpdateOrder);
}

TEST(FlyAway, TheOrderSurvivesASaveAndUndoesAsBefore) {
  Chain c = MakeChain(false);
  ASSERT_EQ(MoveToLaterMaster(c), 0u);
  const testing::Packet saved = testing::Save(c.master.Get());
  ComPtr<IDSBase> reloaded = testing::NewDataset();
  ASSERT_EQ(testing::Load(reloaded.Get(), saved), 0u);
  EXPECT_EQ(testing::Save(reloaded.Get()), saved) << "the change log came back whole";
  // Undo by undo, the reloaded dataset goes back as the original does.
  ComPtr<IDSCursor> again = testing::NewCursor(reloaded.Get());
  // Both datasets are undone in step and must give the same code and the same save each time. The
  // loop ends at the first nonzero code, after that round has been compared too.
  for (int step = 0;; ++step) {
    const uint32_t original = c.masters->UndoLast(0);
    ASSERT_EQ(again->UndoLast(0), original) << step;
    ASSERT_EQ(testing::Save(reloaded.Get()), testing::Save(c.master.Get())) << step;
    if (original != 0) break;
  }
  // Starts at 1 so that the 0 checked below must have been written by the query.
  uint32_t changes = 1;
  ASSERT_EQ(reloaded->QueryProperty(kPropPendingChanges, &changes, 4), 0u);
  EXPECT_EQ(changes, 0u);
}

}  // namespace fly_away
}  // namespace
}  // namespace tabulon::engine
