// Aggregates and groups through IDSCursor and IDSBase: values checked
// against values recomputed from scratch after every random edit (logging
// on and off, undo included), group numbers kept by inserts between groups,
// group states, stepping from group to group, aggregate ids, descriptors,
// result codes, and aggregates following the cursor's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/expr/expression_text.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::engine {
namespace {

using testing::AddIndex;
using testing::FieldsOf;
using testing::MakeField;
using testing::NewCursor;
using testing::NewDataset;

// The table: a unique ID, two grouping fields, a float value that may be
// blank, and a string.
constexpr uint32_t kId = 1, kG1 = 2, kG2 = 3, kV = 4, kS = 5;

// An empty v stands for a blank V field, which is different from 0: blanks count towards count(*)
// but not towards the other aggregates. Table::Current does not read s back, so a row it returns
// carries the default string.
struct Row {
  int32_t id;
  int32_t g1;
  int32_t g2;
  std::optional<double> v;
  std::string s = "x";
};

// Field names in the text are resolved against the fields the dataset has at the time of the call.
// A parse error is recorded as a test failure, but the block is still returned and the test goes
// on.
std::vector<uint8_t> Block(IDSBase* ds, const char* text) {
  const expr::ParseResult parsed = expr::ParseExpression(text, expr::ExpressionTextOptions{}, FieldsOf(ds));
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error;
  return parsed.block;
}

// A cursor with helpers for the table's records and aggregates.
class Table {
 public:
  // The record size is read once, here. A test that changes the record layout has to make a new
  // Table before it builds records again, as ValuesFollowAnAppendedField does.
  explicit Table(IDSBase* ds) : ds_(ds), cursor_(NewCursor(ds)) {
    DSProps props{};
    EXPECT_EQ(cursor_->ReadCursorProps(&props), 0u);
    length_ = props.iRecBufSize;
  }
  // Through the arrow a test reaches the cursor's own calls and their result codes; through the
  // dot it reaches the helpers below.
  IDSCursor* operator->() const { return cursor_.Get(); }

  std::vector<uint8_t> Record(const Row& row) const {
    std::vector<uint8_t> r(length_);
    // Clearing comes first so that Put writes into a valid empty record rather than into plain
    // zero bytes.
    EXPECT_EQ(cursor_->ClearRecordBuffer(r.data()), 0u);
    Put(r, row);
    return r;
  }
  void Put(std::vector<uint8_t>& r, const Row& row) const {
    EXPECT_EQ(cursor_->WriteField(r.data(), kId, &row.id), 0u);
    EXPECT_EQ(cursor_->WriteField(r.data(), kG1, &row.g1), 0u);
    EXPECT_EQ(cursor_->WriteField(r.data(), kG2, &row.g2), 0u);
    // Passing a null pointer instead of a value stores a blank, so an empty optional stays
    // distinct from 0.
    EXPECT_EQ(cursor_->WriteField(r.data(), kV, row.v ? &*row.v : nullptr), 0u);
    EXPECT_EQ(cursor_->WriteField(r.data(), kS, row.s.c_str()), 0u);
  }
  uint32_t Insert(const Row& row) const {
    const std::vector<uint8_t> r = Record(row);
    // The result code is handed back unchecked, so the caller decides whether a refused insert
    // ends the test.
    return cursor_->InsertNew(r.data());
  }
  // The current record's row; id -(status) when there is none.
  Row Current() const {
    // Ids in these tests start at 1 and the status is negated, so the sign of id tells a record
    // from a failure: on kAtEnd the row's id is -kAtEnd.
    std::vector<uint8_t> r(length_);
    if (const uint32_t rc = cursor_->ReadCurrentRecord(r.data()); rc != 0)
      return Row{-static_cast<int32_t>(rc), 0, 0, {}};
    Row row{};
    int32_t blank = 0;
    EXPECT_EQ(cursor_->ReadField(r.data(), kId, &row.id, &blank), 0u);
    EXPECT_EQ(cursor_->ReadField(r.data(), kG1, &row.g1, &blank), 0u);
    EXPECT_EQ(cursor_->ReadField(r.data(), kG2, &row.g2, &blank), 0u);
    double v = 0;
    EXPECT_EQ(cursor_->ReadField(r.data(), kV, &v, &blank), 0u);
    // The blank variable is overwritten by every ReadField above, so V has to be the last field
    // read before this test.
    if (blank == 0) row.v = v;
    return row;
  }
  uint32_t Define(uint32_t level, const char* text, uint32_t* id) const {
    const std::vector<uint8_t> block = Block(ds_, text);
    // This overload returns the code, for tests that expect a refusal. The block is a local vector
    // and goes away when the call returns.
    return cursor_->DefineAggregate(level, static_cast<uint32_t>(block.size()), block.data(), id);
  }
  uint32_t Define(uint32_t level, const char* text) const {
    uint32_t id = 0;
    // For definitions that must succeed. On a failure the test is marked failed and the returned
    // id is whatever the call left, 0 if it wrote nothing.
    EXPECT_EQ(Define(level, text, &id), 0u) << text;
    return id;
  }
  // An aggregate's value as a double (integer results converted); empty
  // when blank.
  std::optional<double> Value(uint32_t id, uint32_t* rc_out = nullptr) const {
    DSFLDDesc desc{};
    uint8_t value[64] = {};
    uint32_t blank = 0;
    // The description is read first because its field type decides how the value's bytes are to be
    // taken: four bytes for an integer, eight for a float.
    uint32_t rc = cursor_->ReadAggregateDesc(id, &desc);
    if (rc == 0) rc = cursor_->ReadAggregateValue(id, value, &blank);
    if (rc_out != nullptr) *rc_out = rc;
    EXPECT_TRUE(rc == 0 || rc_out != nullptr) << "aggregate " << id << ": " << rc;
    if (rc != 0 || blank != 0) return std::nullopt;
    if (desc.iFldType == kFldInt32) {
      int32_t i;
      // The value is copied out because the byte buffer has no alignment guarantee for an int32_t
      // or a double.
      std::memcpy(&i, value, 4);
      return i;
    }
    // A string result such as max(S) fails here, so this helper suits numeric aggregates alone.
    EXPECT_EQ(desc.iFldType, kFldFloat);
    double d;
    std::memcpy(&d, value, 8);
    return d;
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    EXPECT_EQ(cursor_->GoBeforeFirst(), 0u);
    while (cursor_->MoveBy(1) == 0) ids.push_back(Current().id);
    return ids;
  }

 private:
  IDSBase* ds_;
  ComPtr<IDSCursor> cursor_;
  uint32_t length_ = 0;
};

void DefineTable(IDSBase* ds) {
  DSFLDDesc fields[] = {MakeField("ID", kFldInt32), MakeField("G1", kFldInt32), MakeField("G2", kFldInt32),
                        MakeField("V", kFldFloat), MakeField("S", kFldZString, 8)};
  ASSERT_EQ(ds->DefineDataset(5, fields, "T"), 0u);
  // The key fields of this index define the group levels: level 1 groups by G1, level 2 by G1 and
  // G2 together. Level 0 is the whole order.
  ASSERT_EQ(AddIndex(ds, "BYG", {kG1, kG2}), 0u);
  ASSERT_EQ(AddIndex(ds, "BYID", {kId}, false, true), 0u);
}

// ---- the reference: aggregates recomputed from the rows ----

struct Expected {
  // These stay empty when the group has no V that is filled in, matching the blank an aggregate
  // reports. The counts are 0 in that case, and are doubles so that they compare directly with
  // Table::Value.
  std::optional<double> sum, avg, min, max;
  double count = 0, count_all = 0;
};

// Visits the rows that in_group accepts and rebuilds the figures without using the engine. For V
// values 5, blank and 9 it gives count_all 3, count 2, sum 14, avg 7, min 5 and max 9.
template <class Pick>
Expected Recompute(const std::map<int32_t, Row>& rows, Pick in_group) {
  Expected e;
  for (const auto& [id, row] : rows) {
    if (!in_group(row)) continue;
    ++e.count_all;
    // A blank V has been counted in count_all by now and must not reach the other figures.
    if (!row.v) continue;
    ++e.count;
    e.sum = e.sum.value_or(0) + *row.v;
    e.min = std::min(e.min.value_or(*row.v), *row.v);
    e.max = std::max(e.max.value_or(*row.v), *row.v);
  }
  // With no values the sum is empty and must not be dereferenced, so the average stays empty too.
  if (e.count > 0) e.avg = *e.sum / e.count;
  return e;
}

void ExpectNear(const std::optional<double>& got, const std::optional<double>& want, const std::string& what) {
  // Blank against blank passes and blank against a number fails. The assertion leaves just this
  // helper, so the caller carries on.
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  const double g = got.value_or(0), w = want.value_or(0);
  // The tolerance grows with the expected value but does not fall below 1e-9: for 27 it is 2.7e-8,
  // for 0.5 it is 1e-9.
  EXPECT_NEAR(g, w, 1e-9 * std::max(1.0, std::abs(w))) << what;
}

// The parameter says whether the dataset logs its changes; undo steps are possible only when it is
// true.
class RandomEdits : public ::testing::TestWithParam<bool> {};

TEST_P(RandomEdits, AggregatesMatchValuesRecomputedFromScratch) {
  const bool logging = GetParam();
  ComPtr<IDSBase> ds = NewDataset();
  DefineTable(ds.Get());
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, logging ? 1 : 0), 0u);
  // Two cursors share the dataset. The aggregates belong to the reader while the edits go through
  // the editor, so the values must follow changes made by another cursor.
  Table reader(ds.Get());
  Table editor(ds.Get());
  ASSERT_EQ(reader->SelectIndex("BYG"), 0u);

  struct Defined {
    uint32_t level;
    const char* text;
    // A pointer to the member of Expected to compare with. When it is null, count_all chooses
    // between count(*) and count(V).
    std::optional<double> Expected::*value;  // null: the counts
    bool count_all = false;
  };
  const Defined defined[] = {
      {0, "sum(V)", &Expected::sum}, {0, "count(V)", nullptr},       {0, "count(*)", nullptr, true},
      {0, "avg(V)", &Expected::avg}, {0, "min(V)", &Expected::min},  {0, "max(V)", &Expected::max},
      {1, "sum(V)", &Expected::sum}, {1, "count(*)", nullptr, true}, {1, "max(V)", &Expected::max},
      {1, "min(V)", &Expected::min}, {2, "sum(V)", &Expected::sum},  {2, "count(V)", nullptr},
      {2, "max(V)", &Expected::max}, {2, "avg(V)", &Expected::avg},
  };
  std::vector<uint32_t> ids;
  // All definitions are made on the empty table, so the values have to come from the edits that
  // follow. ids[i] belongs to defined[i], which the check relies on.
  for (const Defined& d : defined) ids.push_back(reader.Define(d.level, d.text));
  // An expression over aggregates: the spread of the group plus its size.
  const uint32_t spread = reader.Define(1, "max(V) - min(V) + count(*)");

  // The fixed seed repeats the same edits on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random(17);
  std::map<int32_t, Row> rows;
  // Snapshots of the whole reference map, one for each edit that can still be undone, with the
  // newest at the back.
  std::vector<std::map<int32_t, Row>> undo;  // the rows before each logged edit
  int32_t next_id = 1;
  auto random_row = [&](int32_t id) {
    // G1 is one of 0, 10 to 50 and G2 one of 0 to 2, so records keep meeting in the same few
    // groups and groups empty out again. V is blank about one time in five, else -50 to 149. The
    // cast precedes the subtraction because random() is unsigned: 10 gives -40 instead of wrapping
    // round.
    Row row{id, static_cast<int32_t>(random() % 6) * 10, static_cast<int32_t>(random() % 3),
            random() % 5 == 0 ? std::nullopt : std::optional<double>(static_cast<double>(random() % 200) - 50)};
    return row;
  };
  // Walks the reader through its order and compares the aggregates at every record. A failed
  // ASSERT leaves just this lambda; the HasFailure test in the main loop then ends the run.
  auto check = [&](int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_EQ(reader->GoBeforeFirst(), 0u);
    // With no rows this step ends at kAtEnd, yet the loop below still runs once: Current gives a
    // negative id, level 0 is checked on the empty table and the group levels are skipped.
    ASSERT_EQ(reader->MoveBy(1), rows.empty() ? static_cast<uint32_t>(kAtEnd) : 0u);
    for (bool first_record = true;; first_record = false) {
      const Row here = reader.Current();
      for (size_t i = 0; i < std::size(defined); ++i) {
        const Defined& d = defined[i];
        // Level 0 covers the whole order and does not depend on the record, so one comparison per
        // walk is enough.
        if (d.level == 0 && !first_record) continue;
        if (d.level > 0 && here.id < 0) continue;
        // The predicate mirrors the levels: everything at level 0, equal G1 at level 1, equal G1
        // and G2 at level 2.
        const Expected e = Recompute(
            rows, [&](const Row& r) { return d.level == 0 || (r.g1 == here.g1 && (d.level == 1 || r.g2 == here.g2)); });
        const std::optional<double> want = d.value != nullptr ? e.*d.value : (d.count_all ? e.count_all : e.count);
        ExpectNear(reader.Value(ids[i]), want, std::string(d.text) + " at level " + std::to_string(d.level));
      }
      if (here.id > 0) {
        const Expected e = Recompute(rows, [&](const Row& r) { return r.g1 == here.g1; });
        std::optional<double> want;
        // The expression is blank when max and min are, even though count(*) has a value. Three
        // records with V from 5 to 9 give 9 - 5 + 3 = 7.
        if (e.max && e.min) want = e.max.value_or(0) - e.min.value_or(0) + e.count_all;
        ExpectNear(reader.Value(spread), want, "spread");
      }
      if (reader->MoveBy(1) != 0) break;
    }
  };

  for (int step = 0; step < 400; ++step) {
    // An empty table forces an insert, since the other edits need a row and the position below is
    // taken modulo the number of rows. Otherwise 0 to 3 insert, 4 to 6 modify, 7 and 8 delete, and
    // 9 undoes, or deletes when there is nothing to undo or logging is off.
    const uint32_t kind = rows.empty() ? 0 : random() % 10;
    const std::map<int32_t, Row> before = rows;
    uint32_t rc = 0;
    if (kind < 4) {  // insert
      const Row row = random_row(next_id++);
      ASSERT_EQ(rc = editor.Insert(row), 0u);
      rows[row.id] = row;
    } else if (kind == 9 && logging && !undo.empty()) {
      ASSERT_EQ(editor->UndoLast(0), 0u);
      // The reference goes back to its state before the undone edit. The continue skips the push
      // below, because an undo does not add an edit that could be undone.
      rows = undo.back();
      undo.pop_back();
      check(step);
      continue;
    } else {
      // Positions count from 1, so the range is 1 to rows.size(). The record's id is then read
      // back, which spares the test from knowing the editor's order.
      ASSERT_EQ(editor->GoToSeqNo(1 + static_cast<uint32_t>(random() % rows.size())), 0u);
      const Row current = editor.Current();
      ASSERT_GT(current.id, 0);
      if (kind < 7) {  // modify: the value, sometimes the groups
        // The id is kept so that the map key stays valid. In about half the cases the groups are
        // kept too and just V changes; in the rest the record may move to another group, which
        // changes two groups at once.
        Row changed = random_row(current.id);
        if (random() % 2 == 0) {
          changed.g1 = current.g1;
          changed.g2 = current.g2;
        }
        std::vector<uint8_t> record = editor.Record(changed);
        ASSERT_EQ(editor->UpdateCurrent(record.data()), 0u);
        rows[current.id] = changed;
      } else {
        ASSERT_EQ(editor->DeleteCurrent(), 0u);
        rows.erase(current.id);
      }
    }
    // Pushed after the edit has succeeded, so the snapshots stay in step with the edits that
    // UndoLast can take back.
    if (logging) undo.push_back(before);
    check(step);
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Logging, RandomEdits, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "on" : "off"; });

// ---- groups ----

class Groups : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineTable(ds_.Get());
    // G1 groups: 10 (ids 1-3), 20 (id 4), 40 (ids 5-6).
    const Row rows[] = {{1, 10, 0, 5}, {2, 10, 1, 9}, {3, 10, 1, 7}, {4, 20, 0, 1}, {5, 40, 0, 2}, {6, 40, 0, 3}};
    // V adds up to 21 in group 10, 1 in group 20 and 5 in group 40, so to 27 over the six records.
    // The tests below build their expected values on these sums.
    Table writer(ds_.Get());
    for (const Row& row : rows) ASSERT_EQ(writer.Insert(row), 0u);
    // The writer used the default order; the tests' own cursor is made after it and put on BYG,
    // whose key fields give the group levels.
    table_.emplace(ds_.Get());
    ASSERT_EQ(t()->SelectIndex("BYG"), 0u);
  }
  // The group state of every record at a level, in index order.
  std::vector<uint32_t> States(uint32_t level) {
    std::vector<uint32_t> states;
    EXPECT_EQ(t()->GoBeforeFirst(), 0u);
    while (t()->MoveBy(1) == 0) {
      // 99 is not among the expected states, so a call that succeeds without writing the state
      // shows up in the comparison.
      uint32_t state = 99;
      EXPECT_EQ(t()->ReadGroupState(level, &state), 0u);
      states.push_back(state);
    }
    return states;
  }
  // Sums of G1 groups by the first id of each.
  std::map<int32_t, double> Sums(uint32_t id) {
    // Starting before the first record makes the first step land on the first group. Level 1 needs
    // an aggregate for the steps to succeed. A blank sum appears as -1, and being a map the result
    // says nothing about the order of the groups.
    std::map<int32_t, double> sums;
    EXPECT_EQ(t()->GoBeforeFirst(), 0u);
    while (t()->GoToNextGroup(1) == 0) sums[t().Current().id] = t().Value(id).value_or(-1);
    return sums;
  }

  ComPtr<IDSBase> ds_ = NewDataset();
  // Made once the table is defined.
  std::optional<Table> table_;
  Table& t() { return *table_; }
};

TEST_F(Groups, StatesAtEachLevel) {
  // A level exists for ReadGroupState once it has an aggregate, so one is defined at each level
  // even though its value is not read.
  t().Define(1, "count(*)");
  t().Define(2, "count(*)");
  // First 1, last 2, both 3, inside 0; a single-record group is 3.
  EXPECT_EQ(States(1), (std::vector<uint32_t>{1, 0, 2, 3, 1, 2}));
  // At level 2 group 10 splits in two: id 1 stands alone with G2 0, while ids 2 and 3 share G2 1.
  EXPECT_EQ(States(2), (std::vector<uint32_t>{3, 1, 2, 3, 1, 2}));
}

TEST_F(Groups, NextGroupLandsOnTheRecordAndEndsAtTheEnd) {
  const uint32_t sum = t().Define(1, "sum(V)");
  ASSERT_EQ(t()->GoBeforeFirst(), 0u);
  std::vector<int32_t> landed;
  uint32_t rc = 0;
  while ((rc = t()->GoToNextGroup(1)) == 0) landed.push_back(t().Current().id);
  EXPECT_EQ(rc, static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(landed, (std::vector<int32_t>{1, 4, 5}));
  // The step that fails still moves the cursor past the last record, so one step back lands on id
  // 6.
  EXPECT_EQ(t().Current().id, -static_cast<int32_t>(kAtEnd));
  EXPECT_EQ(t()->MoveBy(-1), 0u);
  EXPECT_EQ(t().Current().id, 6);

  // The landing place is noted: a change made elsewhere does not move the
  // cursor back to where it stood before the step.
  ASSERT_EQ(t()->GoBeforeFirst(), 0u);
  ASSERT_EQ(t()->MoveBy(1), 0u);
  ASSERT_EQ(t()->GoToNextGroup(1), 0u);
  Table other(ds_.Get());
  // G1 5 sorts ahead of every other record, so all positions shift by one. The cursor must still
  // be on id 4, whose group sum is 1, and go on to id 5.
  ASSERT_EQ(other.Insert({7, 5, 0, 100}), 0u);
  EXPECT_EQ(t().Current().id, 4);
  EXPECT_EQ(t().Value(sum), 1.0);
  EXPECT_EQ(t()->MoveBy(1), 0u);
  EXPECT_EQ(t().Current().id, 5);
}

TEST_F(Groups, RecordBetweenGroupsStartsANewGroupAndOthersKeepTheirs) {
  const uint32_t sum = t().Define(1, "sum(V)");
  const uint32_t max = t().Define(1, "max(V)");
  EXPECT_EQ(Sums(sum), (std::map<int32_t, double>{{1, 21}, {4, 1}, {5, 5}}));
  Table other(ds_.Get());
  ASSERT_EQ(other.Insert({7, 30, 0, 50}), 0u);  // between 20 and 40
  EXPECT_EQ(Sums(sum), (std::map<int32_t, double>{{1, 21}, {4, 1}, {7, 50}, {5, 5}}));
  EXPECT_EQ(States(1), (std::vector<uint32_t>{1, 0, 2, 3, 3, 1, 2}));
  ASSERT_EQ(other.Insert({8, 20, 9, 4}), 0u);  // joins 20 at its end
  // G2 9 puts the new record after id 4 within group 20, so the group is still entered at id 4 and
  // its sum is 1 + 4 = 5.
  EXPECT_EQ(Sums(sum), (std::map<int32_t, double>{{1, 21}, {4, 5}, {7, 50}, {5, 5}}));
  ASSERT_EQ(other.Insert({9, 40, 0, 1}), 0u);  // joins 40
  // Group 10 gives 1, 0, 2, group 20 gives 1, 2, group 30 a single 3, and group 40 has three
  // records now: 1, 0, 2.
  EXPECT_EQ(States(1), (std::vector<uint32_t>{1, 0, 2, 1, 2, 3, 1, 0, 2}));

  // Deleting a group's maximum: the next read recomputes the group.
  ASSERT_EQ(other->SelectIndex("BYID"), 0u);
  ASSERT_EQ(other->GoToSeqNo(2), 0u);  // id 2, V 9
  ASSERT_EQ(other->DeleteCurrent(), 0u);
  ASSERT_EQ(t()->GoBeforeFirst(), 0u);
  ASSERT_EQ(t()->MoveBy(1), 0u);
  // Ids 1 and 3 remain with V 5 and 7, so the maximum falls back to 7 and the sum is 12.
  EXPECT_EQ(t().Value(max), 7.0);
  EXPECT_EQ(t().Value(sum), 12.0);
}

TEST_F(Groups, ValuesFollowTheCursorsOrderAndADataReset) {
  const uint32_t total = t().Define(0, "sum(V)");
  const uint32_t per_g1 = t().Define(1, "count(*)");
  // Another index: the aggregates go along and keep their ids.
  ASSERT_EQ(t()->SelectIndex("BYID"), 0u);
  EXPECT_EQ(t().Value(total), 27.0);
  ASSERT_EQ(t()->GoToSeqNo(5), 0u);  // id 5, in G1 40: but BYID groups by ID
  EXPECT_EQ(t().Value(per_g1), 1.0);
  // A failed sort leaves the index and its aggregates.
  const uint32_t bad_fields[] = {0};
  EXPECT_EQ(t()->SortByFields(1, bad_fields, nullptr, nullptr), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(t().Value(total), 27.0);
  // A sort by G1: grouped by it again.
  const uint32_t by_g1[] = {kG1};
  // The level 1 aggregate defined on the index goes along to the cursor's own sort, although
  // ResultCodes shows that a new one at that level is refused there.
  ASSERT_EQ(t()->SortByFields(1, by_g1, nullptr, nullptr), 0u);
  ASSERT_EQ(t()->GoToSeqNo(1), 0u);
  EXPECT_EQ(t().Value(per_g1), 3.0);
  EXPECT_EQ(t().Value(total), 27.0);

  ASSERT_EQ(ds_->ResetData(), 0u);
  // The reset removes the records but keeps the definitions: the sum over no records is blank
  // rather than 0, and the old ids answer again once rows are added.
  EXPECT_EQ(t().Value(total), std::nullopt);
  Table other(ds_.Get());
  ASSERT_EQ(other.Insert({1, 10, 0, 4}), 0u);
  ASSERT_EQ(other.Insert({2, 10, 0, 6}), 0u);
  EXPECT_EQ(t().Value(total), 10.0);
  ASSERT_EQ(t()->GoToSeqNo(2), 0u);
  EXPECT_EQ(t().Value(per_g1), 2.0);
}

TEST_F(Groups, ValuesFollowAnAppendedField) {
  const uint32_t total = t().Define(0, "sum(V) + count(V)");
  const uint32_t per_g1 = t().Define(1, "max(V) + count(*)");
  // Another record size moves the null indicators: the aggregates are
  // compiled again. Each step adds a record with V blank to group 10.
  DSFLDDesc calc = MakeField("C", kFldZString, 10);
  calc.bCalculated = 1;
  double records_in_10 = 3;
  // The first pass appends the calculated field and the second passes a null pointer, which must
  // be accepted as well.
  for (DSFLDDesc* append : {&calc, static_cast<DSFLDDesc*>(nullptr)}) {
    ASSERT_EQ(ds_->AppendFieldDesc(append), 0u);
    // Made anew in each pass because a Table reads the record size in its constructor.
    Table other(ds_.Get());
    ASSERT_EQ(other.Insert({append != nullptr ? 7 : 8, 10, 0, std::nullopt}), 0u);
    ++records_in_10;
    // The added records have a blank V, so sum and count(V) stay at 27 and 6, while count(*) in
    // group 10 grows: 9 + 4 and then 9 + 5 below.
    EXPECT_EQ(t().Value(total), 27.0 + 6);
    ASSERT_EQ(t()->GoToSeqNo(1), 0u);
    EXPECT_EQ(t().Value(per_g1), 9.0 + records_in_10);
  }
}

TEST_F(Groups, LevelZeroUnderAKeyRangeIsThatRangesValue) {
  const uint32_t total = t().Define(0, "sum(V) + count(*)");
  // Cursors on the same index with ranges on G1 of their own.
  Table low(ds_.Get()), high(ds_.Get());
  auto range = [&](Table& c, int32_t g1) {
    EXPECT_EQ(c->SelectIndex("BYG"), 0u);
    // The same record serves as both bounds, which narrows the range to a single G1 value; the id
    // and V in it play no part.
    const std::vector<uint8_t> key = c.Record({0, g1, 0, std::nullopt});
    return c->SetKeyRange(1, key.data(), 1, key.data(), 1);
  };
  if (range(low, 10) == kNotSupported) GTEST_SKIP() << "no key ranges";
  ASSERT_EQ(range(high, 40), 0u);
  // The second round shows that reading the value under one range does not disturb what the other
  // cursors on the index read.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(low.Value(total), 21.0 + 3);
    EXPECT_EQ(high.Value(total), 5.0 + 2);
    EXPECT_EQ(t().Value(total), 27.0 + 6);
  }
  // The new record lies in group 10, so the lower range and the unrestricted cursor gain 100 and
  // one record, while the range on 40 is unchanged.
  ASSERT_EQ(t().Insert({7, 10, 0, 100}), 0u);
  EXPECT_EQ(high.Value(total), 5.0 + 2);
  EXPECT_EQ(low.Value(total), 121.0 + 4);
  EXPECT_EQ(t().Value(total), 127.0 + 7);
  ASSERT_EQ(low->ClearKeyRange(), 0u);
  EXPECT_EQ(low.Value(total), 127.0 + 7);
}

TEST_F(Groups, AggregatesFollowTheCursorsFilters) {
  const uint32_t total = t().Define(0, "sum(V) + count(*)");
  const std::vector<uint8_t> filter = Block(ds_.Get(), "G1 <> 20");
  uint32_t filter_id = 0;
  if (t()->AddExprFilter(filter.data(), static_cast<uint32_t>(filter.size()), &filter_id) == kNotSupported)
    GTEST_SKIP() << "no filters";
  // Id 4 is the one record in group 20, so its V of 1 and its count drop out: 26 + 5.
  EXPECT_EQ(t().Value(total), 26.0 + 5);
  Table other(ds_.Get());
  ASSERT_EQ(other.Insert({7, 30, 0, 10}), 0u);
  ASSERT_EQ(other.Insert({8, 20, 0, 100}), 0u);  // filtered out
  EXPECT_EQ(t().Value(total), 36.0 + 6);
  // A refused filter leaves the filtered order with its aggregates.
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_NE(t()->AddExprFilter(junk, sizeof junk, nullptr), 0u);
  EXPECT_EQ(t().Value(total), 36.0 + 6);
  ASSERT_EQ(t()->RemoveFilter(filter_id), 0u);
  // Without the filter id 4 and id 8 come back: 27 + 10 + 100 = 137 over eight records.
  EXPECT_EQ(t().Value(total), 137.0 + 8);
}

// ---- ids, descriptors and result codes ----

TEST_F(Groups, IdsCarryTheirLevelAndDescribeTheirResult) {
  struct Case {
    uint32_t level;
    const char* text;
    // An id is the level times 65536 plus a number counted from 1 within the level, so the second
    // aggregate at level 2 is 131074.
    uint32_t id;
    int32_t type;
    int32_t width;
  };
  const Case cases[] = {
      {0, "sum(V)", 1, kFldFloat, 8},
      {0, "count(*)", 2, kFldInt32, 4},
      {1, "max(V)", 65537, kFldFloat, 8},
      {2, "count(V)", 2 * 65536 + 1, kFldInt32, 4},
      {2, "max(S)", 2 * 65536 + 2, kFldZString, 9},
  };
  for (const Case& c : cases) {
    uint32_t id = 0;
    ASSERT_EQ(t().Define(c.level, c.text, &id), 0u) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
    DSFLDDesc desc{};
    ASSERT_EQ(t()->ReadAggregateDesc(id, &desc), 0u) << c.text;
    EXPECT_EQ(desc.iFldType, c.type) << c.text;
    EXPECT_EQ(desc.iFldLen, c.width) << c.text;
  }
  ASSERT_EQ(t()->RemoveAggregate(65537), 0u);
  DSFLDDesc desc{};
  EXPECT_EQ(t()->ReadAggregateDesc(65537, &desc), static_cast<uint32_t>(kInvalidParameter));
  // Numbers are not given again while their level lives; a level freed
  // with its last aggregate starts again.
  ASSERT_EQ(t()->RemoveAggregate(2 * 65536 + 1), 0u);
  // max(S) still holds number 2 at this level, so the count goes on to 3. Level 1 lost its single
  // aggregate above and starts at 1 again.
  EXPECT_EQ(t().Define(2, "min(V)"), 2 * 65536 + 3u);
  EXPECT_EQ(t().Define(1, "min(V)"), 65537u);
}

TEST_F(Groups, ResultCodes) {
  Table fresh(ds_.Get());  // on the default order, with no aggregates
  uint32_t id = 0, state = 0, blank = 0;
  double value = 0;
  DSFLDDesc desc{};
  EXPECT_EQ(fresh->RemoveAggregate(1), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(fresh->ReadAggregateDesc(1, &desc), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(fresh->GoToNextGroup(1), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(fresh->ReadGroupState(1, &state), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(fresh->ReadAggregateValue(1, &value, &blank), static_cast<uint32_t>(kInvalidParameter));
  ASSERT_EQ(fresh->MoveBy(1), 0u);
  EXPECT_EQ(fresh->ReadAggregateValue(65537, &value, &blank), static_cast<uint32_t>(kAggregateNotFound));
  // The default order has no key fields to group by.
  EXPECT_EQ(fresh.Define(1, "sum(V)", &id), static_cast<uint32_t>(kOutOfRange));

  // BYG has two key fields, so level 2 is the deepest it can group by.
  EXPECT_EQ(t().Define(3, "sum(V)", &id), static_cast<uint32_t>(kOutOfRange));
  EXPECT_EQ(t().Define(17, "sum(V)", &id), static_cast<uint32_t>(kOutOfRange));
  const uint32_t g1 = t().Define(1, "sum(V)");
  EXPECT_EQ(t()->RemoveAggregate(g1 + 1), static_cast<uint32_t>(kInvalidParameter));
  // Not on a record: the status.
  ASSERT_EQ(t()->GoBeforeFirst(), 0u);
  EXPECT_EQ(t()->ReadAggregateValue(g1, &value, &blank), static_cast<uint32_t>(kAtBeginning));
  EXPECT_EQ(t()->ReadGroupState(1, &state), static_cast<uint32_t>(kAtBeginning));
  ASSERT_EQ(t()->MoveBy(1), 0u);
  EXPECT_EQ(t()->ReadAggregateValue(g1 + 1, &value, &blank), static_cast<uint32_t>(kAggregateNotFound));
  EXPECT_EQ(t()->ReadGroupState(2, &state), static_cast<uint32_t>(kInvalidParameter));  // no such level
  // For a level without aggregates the two calls answer differently: ReadGroupState gives
  // kInvalidParameter, GoToNextGroup kNotApplicable. The fresh cursor above, with no aggregates at
  // all, got kInvalidParameter from both.
  EXPECT_EQ(t()->GoToNextGroup(2), static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(t().Define(0, "count(*)"), 1u);
  EXPECT_EQ(t()->ReadGroupState(0, &state), static_cast<uint32_t>(kNotApplicable));  // level 0 has no groups
  EXPECT_EQ(t()->GoToNextGroup(0), static_cast<uint32_t>(kNotApplicable));
  // A block the compiler refuses: its code, nothing added.
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_NE(t()->DefineAggregate(0, sizeof junk, junk, &id), 0u);
  // Level 0 holds number 1, so 2 is the id the refused definition would have taken.
  EXPECT_EQ(t()->ReadAggregateDesc(2, &desc), static_cast<uint32_t>(kInvalidParameter));

  // Groups only on an ordinary index of the dataset's: a cursor's own sort
  // takes level 0 only.
  const uint32_t by_g1[] = {kG1};
  ASSERT_EQ(fresh->SortByFields(1, by_g1, nullptr, nullptr), 0u);
  EXPECT_EQ(fresh.Define(1, "sum(V)", &id), static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(fresh.Define(0, "sum(V)", &id), 0u);
  EXPECT_EQ(fresh->RemoveAggregate(id), static_cast<uint32_t>(kNotApplicable));
  // The refused removal leaves the aggregate in place, so it still reads the sum over all six
  // records.
  EXPECT_EQ(fresh.Value(id), 27.0);
}

}  // namespace
}  // namespace tabulon::engine
