// The master-detail test datasets, their reference model and the checks
// against it.
#include "tests/engine/dataset/master_detail_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::testing {

using engine::kFldInt32;
using engine::kFldTable;
using engine::kFldZString;
using engine::kNoCurrentRecord;
using engine::kPropRecordCount;

uint32_t QueryU32(IDSBase* ds, uint32_t property) {
  // The filler is no plausible count, so a query that returns 0 without writing the value shows up
  // in the caller's comparison.
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ds->QueryProperty(property, &value, 4), 0u) << property;
  return value;
}

// A failed read is recorded without stopping the test, and a blank field can't be told from a
// stored 0.
int32_t IntOf(const CursorView& c, const std::vector<uint8_t>& record, uint32_t field) {
  int32_t value = 0;
  int32_t blank = 0;
  EXPECT_EQ(c->ReadField(record.data(), field, &value, &blank), 0u) << field;
  return blank != 0 ? 0 : value;
}

std::string TextOf(const CursorView& c, const std::vector<uint8_t>& record, uint32_t field) {
  // ReadField is given no buffer size, so the field must fit in 32 bytes; the fixture's strings
  // are declared 20 wide. A wider field needs a larger buffer here.
  char text[32] = {};
  EXPECT_EQ(c->ReadField(record.data(), field, text, nullptr), 0u) << field;
  return std::string(text, strnlen(text, sizeof text));
}

Pair::Pair(IDSBase* master_ds, IDSBase* detail_ds) : master(master_ds), detail(detail_ds) {
  // No key fields are passed, so the two datasets must already be joined, by nesting or by
  // LinkAsDetail.
  EXPECT_EQ(master->LinkToMaster(0, nullptr, nullptr, detail.get()), 0u);
}

std::optional<int32_t> KeyAt(const CursorView& master, const Layout& at) {
  uint32_t rc = 0;
  const std::vector<uint8_t> record = master.Current(&rc);
  // A nonzero code means the cursor stands on no record, as before the first or after the last.
  if (rc != 0) return std::nullopt;
  return IntOf(master, record, at.key);
}

// Scans from the start, and on a miss fails with the cursor run off the end. The failure returns
// only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop too.
void GoToKey(const CursorView& master, const Layout& at, int32_t key) {
  ASSERT_EQ(master->GoBeforeFirst(), 0u);
  while (master->MoveBy(1) == 0) {
    if (KeyAt(master, at) == key) return;
  }
  FAIL() << "no master " << key;
}

uint32_t InsertMaster(const CursorView& master, const Layout& at, int32_t key, const std::string& name) {
  EXPECT_EQ(master->GoAfterLast(), 0u);
  // The nested-dataset field is left as cleared: ExpectModel wants a positive id there, which the
  // dataset has to supply.
  std::vector<uint8_t> record = master.Cleared();
  master.Put(record, at.key, key);
  master.Put(record, at.name, name);
  return master->InsertNew(record.data());
}

uint32_t InsertDetail(const CursorView& detail, const Layout& at, int32_t value, const std::string& text,
                      int32_t master_key) {
  std::vector<uint8_t> record = detail.Cleared();
  // Zero means no key to write, so a master key of 0 can't be passed. With the nested layout
  // `master_key` must stay 0, as there is no MKEY field to put it in.
  if (master_key != 0) detail.Put(record, at.mkey, master_key);
  detail.Put(record, at.val, value);
  detail.Put(record, at.text, text);
  return detail->InsertNew(record.data());
}

Model StartingModel() {
  Model model;
  for (int32_t k = 1; k <= 4; ++k) {
    MasterRow& row = model[k];
    row.name = "m" + std::to_string(k);
    // Master 1 gets no details and master 4 gets 401, 402 and 403, six in all; the factor of 100
    // keeps values unique across masters.
    for (int32_t j = 1; j < k; ++j) row.details[k * 100 + j] = "d" + std::to_string(k * 100 + j);
  }
  return model;
}

void FillMasters(const Tables& t, const Model& model) {
  CursorView master(t.master.Get());
  for (const auto& [key, row] : model) ASSERT_EQ(InsertMaster(master, t.at, key, row.name), 0u);
}

namespace {

// A master (KEY, NAME, DETAILS) with its detail (VAL, TEXT) defined from
// the descriptors, filled through a linked cursor pair.
void MakeNested(const Model& model, Tables* t) {
  DSFLDDesc fields[] = {MakeField("KEY", kFldInt32), MakeField("NAME", kFldZString, 20),
                        MakeField("DETAILS", kFldTable), MakeField("VAL", kFldInt32),
                        MakeField("TEXT", kFldZString, 20)};
  // Counts the descriptors after DETAILS that belong to the nested level: VAL and TEXT. With
  // deeper nesting it takes in the lower levels' descriptors as well.
  fields[2].iUnits1 = fields[2].iUnits2 = 2;
  t->master = NewDataset();
  ASSERT_EQ(t->master->DefineDataset(5, fields, "MASTER"), 0u);
  ASSERT_EQ(t->master->GetNestedDataset(3, t->detail.Put()), 0u);
  // The link field comes after the two declared ones, hence 3; `mkey` stays 0, which turns off the
  // key-copy checks.
  t->at = Layout{.val = 1, .text = 2, .link = 3};
  ASSERT_NO_FATAL_FAILURE(FillMasters(*t, model));
  Pair pair(t->master.Get(), t->detail.Get());
  for (const auto& [key, row] : model) {
    // The master cursor must stand on the right master before its details go in, since the linked
    // detail cursor takes the link value from there.
    ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t->at, key));
    for (const auto& [value, text] : row.details) ASSERT_EQ(InsertDetail(pair.detail, t->at, value, text), 0u);
  }
  // Leaves no pending changes, so a later undo stops at this model instead of taking the setup
  // apart.
  ASSERT_EQ(t->master->CommitChanges(), 0u);
}

// A master (KEY, NAME) and a separate detail (MKEY, VAL, TEXT) filled
// apart, then linked on KEY = MKEY.
void MakeLinked(const Model& model, Tables* t) {
  DSFLDDesc master_fields[] = {MakeField("KEY", kFldInt32), MakeField("NAME", kFldZString, 20)};
  DSFLDDesc detail_fields[] = {MakeField("MKEY", kFldInt32), MakeField("VAL", kFldInt32),
                               MakeField("TEXT", kFldZString, 20)};
  t->master = NewDataset();
  t->detail = NewDataset();
  ASSERT_EQ(t->master->DefineDataset(2, master_fields, "MASTER"), 0u);
  ASSERT_EQ(t->detail->DefineDataset(3, detail_fields, "DETAIL"), 0u);
  // Field 4 is not among the three defined below VAL and TEXT; it can be read only once
  // LinkAsDetail has run.
  t->at = Layout{.val = 2, .text = 3, .link = 4, .mkey = 1};
  ASSERT_NO_FATAL_FAILURE(FillMasters(*t, model));
  CursorView detail(t->detail.Get());
  for (const auto& [key, row] : model) {
    // This cursor has no master yet, so the key is written explicitly for LinkAsDetail to match
    // on.
    for (const auto& [value, text] : row.details) ASSERT_EQ(InsertDetail(detail, t->at, value, text, key), 0u);
  }
  // Still two independent datasets at this point, so each needs its own commit.
  ASSERT_EQ(t->master->CommitChanges(), 0u);
  ASSERT_EQ(t->detail->CommitChanges(), 0u);
  // Field numbers, counted from 1: KEY and MKEY are each the first field of their dataset.
  const uint32_t master_key[] = {1};
  const uint32_t detail_key[] = {1};
  ASSERT_EQ(t->master->LinkAsDetail(t->detail.Get(), 1, master_key, detail_key, "DETAILS", nullptr), 0u);
}

}  // namespace

void MakeTables(bool linked, const Model& model, Tables* t) {
  if (linked) {
    MakeLinked(model, t);
  } else {
    MakeNested(model, t);
  }
}

namespace {

// The details a linked detail cursor walks, with their link ids and key
// copies checked against its master record's.
void ExpectRange(const Pair& pair, const Layout& at, const Model& model) {
  uint32_t rc = 0;
  const std::vector<uint8_t> master = pair.master.Current(&rc);
  uint32_t count = 0xDEADBEEF;
  if (rc != 0) {
    EXPECT_EQ(pair.detail->CountRecords(&count), 0u);
    EXPECT_EQ(count, 0u);
    // This result is not checked; the move after it is what must report that there is no record.
    static_cast<void>(pair.detail->GoBeforeFirst());
    EXPECT_EQ(pair.detail->MoveBy(1), static_cast<uint32_t>(kNoCurrentRecord));
    return;
  }
  const int32_t key = IntOf(pair.master, master, at.key);
  const int32_t id = IntOf(pair.master, master, at.nested);
  const auto row = model.find(key);
  // Must be fatal, because `row` is dereferenced below.
  ASSERT_NE(row, model.end()) << "master " << key << " should be gone";
  EXPECT_EQ(pair.detail->CountRecords(&count), 0u);
  EXPECT_EQ(count, row->second.details.size()) << "master " << key;
  // Keyed by value, so a detail walked twice would collapse into one entry; the count above
  // catches that.
  std::map<int32_t, std::string> walked;
  ASSERT_EQ(pair.detail->GoBeforeFirst(), 0u);
  while (pair.detail->MoveBy(1) == 0) {
    const std::vector<uint8_t> record = pair.detail.Current();
    const int32_t value = IntOf(pair.detail, record, at.val);
    walked[value] = TextOf(pair.detail, record, at.text);
    EXPECT_EQ(IntOf(pair.detail, record, at.link), id) << value;
    if (at.mkey != 0) {
      EXPECT_EQ(IntOf(pair.detail, record, at.mkey), key) << value;
    }
  }
  EXPECT_EQ(walked, row->second.details) << "master " << key;
}

}  // namespace

void ExpectModel(const Tables& t, const Model& model, const std::vector<const Pair*>& pairs) {
  const Layout& at = t.at;
  std::map<int32_t, std::string> names;
  std::map<int32_t, int32_t> ids;
  // An unlinked cursor, so it walks every master wherever the pairs' cursors stand.
  CursorView masters(t.master.Get());
  ASSERT_EQ(masters->GoBeforeFirst(), 0u);
  while (masters->MoveBy(1) == 0) {
    const std::vector<uint8_t> record = masters.Current();
    const int32_t key = IntOf(masters, record, at.key);
    names[key] = TextOf(masters, record, at.name);
    ids[key] = IntOf(masters, record, at.nested);
  }
  std::map<int32_t, std::string> expected_names;
  for (const auto& [key, row] : model) expected_names[key] = row.name;
  EXPECT_EQ(names, expected_names);
  // Two masters sharing an id shrink the set: ids 1, 2, 2, 4 give 3 against 4.
  std::set<int32_t> distinct;
  for (const auto& [key, id] : ids) {
    EXPECT_GT(id, 0) << "master " << key;
    distinct.insert(id);
  }
  EXPECT_EQ(distinct.size(), ids.size());

  using Detail = std::tuple<std::string, int32_t, int32_t>;  // text, link id, key copy
  std::map<int32_t, Detail> details;
  std::map<int32_t, Detail> expected;
  for (const auto& [key, row] : model) {
    // Link ids are taken from the masters just read, not fixed in the model, as the dataset
    // chooses them.
    for (const auto& [value, text] : row.details) expected[value] = {text, ids[key], at.mkey != 0 ? key : 0};
  }
  // Also unlinked, so details left behind by a deleted master turn up as extra entries.
  CursorView all(t.detail.Get());
  ASSERT_EQ(all->GoBeforeFirst(), 0u);
  while (all->MoveBy(1) == 0) {
    const std::vector<uint8_t> record = all.Current();
    details[IntOf(all, record, at.val)] = {TextOf(all, record, at.text), IntOf(all, record, at.link),
                                           at.mkey != 0 ? IntOf(all, record, at.mkey) : 0};
  }
  EXPECT_EQ(details, expected);
  // The maps hide repeated keys and values; these counts don't.
  EXPECT_EQ(QueryU32(t.master.Get(), kPropRecordCount), model.size());
  EXPECT_EQ(QueryU32(t.detail.Get(), kPropRecordCount), expected.size());
  // Moves each pair's detail cursor to the end of its range but leaves the master cursors in
  // place, so callers must position a detail again before editing it.
  for (const Pair* pair : pairs) ASSERT_NO_FATAL_FAILURE(ExpectRange(*pair, at, model));
}

}  // namespace tabulon::testing
