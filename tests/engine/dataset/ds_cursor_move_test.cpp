// Cursor navigation through IDSCursor: statuses at the edges, following
// edits made through another cursor (checked step by step against a
// simple reference container), bookmarks, and choosing an order by index
// name or by fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tests/engine/dataset/cursor_fixture.h"

namespace tabulon::engine {
namespace {

using testing::AddIndex;
using testing::CursorView;
using testing::DefinePeople;
using testing::kId;
using testing::kName;
using testing::NewCursor;
using testing::NewDataset;
using testing::Row;

// The names run against the ids, so name order is the exact reverse of id order and record order:
// "a" is 50, "b" is 40, up to "e" for 10. A cursor that walks the wrong order therefore gives a
// visibly different list of ids.
const std::vector<Row> kFive = {{10, "e"}, {20, "d"}, {30, "c"}, {40, "b"}, {50, "a"}};

// The orders a navigation contract holds in: record order, and a unique
// index (whose deleted-record follower is found by a key search).
struct Variant {
  const char* index;  // null: the default order
  bool logging;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter when a case
// fails. It has to stay in the same namespace as Variant.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << (v.index != nullptr ? v.index : "record order") << (v.logging ? ", logged" : ", unlogged");
}

// Carries only the parameter. The plain TEST cases that share this suite name derive from
// ::testing::Test instead, so they run once and cannot call GetParam().
class CursorEdges : public ::testing::TestWithParam<Variant> {};

// A cursor status as the cases keep it in place of an id.
constexpr int32_t Negated(uint32_t status) { return -static_cast<int32_t>(status); }

// Each case gets a new dataset and cursor, because several cases delete records. The expected ids
// are the same for all variants: kFive is inserted in ascending id order, so record order and the
// BYID index agree.
TEST_P(CursorEdges, StatusesAndLandingPlaces) {
  enum Op { kMove, kSeq, kFirst, kLast, kDelete, kGap };
  struct Step {
    Op op;
    // Used by kMove and kSeq only; the other operations ignore it and the table passes 0.
    int32_t arg;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Results of earlier steps are overwritten unchecked, so a setup step that fails shows up only
    // through the final result or id. A case without steps expects the initial 0.
    uint32_t result;  // of the last step
    int32_t id;       // current id afterwards, or -status
  };
  // After deleting 20 the order is 10, 30, 40, 50 and the cursor stands in the hole. The first
  // step forward reaches the follower 30, so a move by 3 ends on 50, and a move by -1 ends on 10.
  // The gap cases start on 30 and stand just behind it: back gives 30 again, next gives 40.
  // INT32_MIN has no positive counterpart in 32 bits, so a move that simply negated its distance
  // would overflow there.
  const Case cases[] = {
      {"fresh cursor", {}, 0, Negated(kAtBeginning)},
      {"past the end", {{kMove, 6}}, kAtEnd, Negated(kAtEnd)},
      {"back from after last", {{kLast, 0}, {kMove, -1}}, 0, 50},
      {"back from before first", {{kFirst, 0}, {kMove, -1}}, kAtBeginning, Negated(kAtBeginning)},
      {"sequence 0", {{kSeq, 0}}, kAtBeginning, Negated(kAtBeginning)},
      {"sequence beyond", {{kSeq, 6}}, kAtEnd, Negated(kAtEnd)},
      {"sequence 2", {{kSeq, 2}}, 0, 20},
      {"move 0 keeps", {{kSeq, 3}, {kMove, 0}}, 0, 30},
      {"far back", {{kSeq, 3}, {kMove, -10}}, kAtBeginning, Negated(kAtBeginning)},
      {"most negative", {{kSeq, 3}, {kMove, INT32_MIN}}, kAtBeginning, Negated(kAtBeginning)},
      {"most positive", {{kSeq, 3}, {kMove, INT32_MAX}}, kAtEnd, Negated(kAtEnd)},
      {"deleted reads its status", {{kSeq, 2}, {kDelete, 0}}, 0, Negated(kRecordDeleted)},
      {"after delete, next", {{kSeq, 2}, {kDelete, 0}, {kMove, 1}}, 0, 30},
      {"after delete, three on", {{kSeq, 2}, {kDelete, 0}, {kMove, 3}}, 0, 50},
      {"after delete, back", {{kSeq, 2}, {kDelete, 0}, {kMove, -1}}, 0, 10},
      {"after deleting the first, back", {{kSeq, 1}, {kDelete, 0}, {kMove, -1}}, kAtBeginning, Negated(kAtBeginning)},
      {"after deleting the last, next", {{kSeq, 5}, {kDelete, 0}, {kMove, 1}}, kAtEnd, Negated(kAtEnd)},
      {"after deleting the last, back", {{kSeq, 5}, {kDelete, 0}, {kMove, -1}}, 0, 40},
      {"gap, back", {{kSeq, 3}, {kGap, 0}, {kMove, -1}}, 0, 30},
      {"gap, next", {{kSeq, 3}, {kGap, 0}, {kMove, 1}}, 0, 40},
      {"gap reads no record", {{kSeq, 3}, {kGap, 0}}, 0, Negated(kNoCurrentRecord)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDSBase> ds = NewDataset();
    DefinePeople(ds.Get(), kFive);
    // The index is added after the rows, so it has to take in records that already exist.
    if (GetParam().index != nullptr) {
      ASSERT_EQ(AddIndex(ds.Get(), GetParam().index, {kId}, false, true), 0u);
    }
    // Set after the rows are in, so the parameter governs the deletes in the steps and not the
    // initial inserts.
    ASSERT_EQ(ds->AssignProperty(kPropLogChanges, GetParam().logging), 0u);
    CursorView cursor(ds.Get(), GetParam().index);
    uint32_t result = 0;
    for (const Step& s : c.steps) {
      switch (s.op) {
        case kMove: result = cursor->MoveBy(s.arg); break;
        case kSeq: result = cursor->GoToSeqNo(static_cast<uint32_t>(s.arg)); break;
        case kFirst: result = cursor->GoBeforeFirst(); break;
        case kLast: result = cursor->GoAfterLast(); break;
        case kDelete: result = cursor->DeleteCurrent(); break;
        // Puts the cursor in the gap behind its current record, where it has a position but no
        // record to read.
        case kGap: result = cursor->AssignCursorProp(2, 0); break;
      }
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(cursor.CurrentId(), c.id);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, CursorEdges,
                         ::testing::Values(Variant{nullptr, true}, Variant{nullptr, false}, Variant{"BYID", true},
                                           Variant{"BYID", false}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // suffixes, so the text from PrintTo, with its spaces and comma, cannot
                           // serve here. The four names must also differ from each other.
                           return std::string(info.param.index != nullptr ? "ById" : "RecordOrder") +
                                  (info.param.logging ? "Logged" : "Unlogged");
                         });

// With no records the two edges are still distinct: one step forward from the beginning reports
// the end, and one step back reports the beginning again.
TEST(CursorEdges, EmptyDataset) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), {});
  CursorView cursor(ds.Get());
  EXPECT_EQ(cursor.CurrentId(), Negated(kAtBeginning));
  EXPECT_EQ(cursor->MoveBy(1), static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(cursor->MoveBy(-1), static_cast<uint32_t>(kAtBeginning));
  // Starts at a value other than 0, so the check below proves that the call wrote the count.
  uint32_t count = 7;
  EXPECT_EQ(cursor->CountRecords(&count), 0u);
  EXPECT_EQ(count, 0u);
  uint32_t seq = 0;
  EXPECT_EQ(cursor->ReadSeqNo(&seq), static_cast<uint32_t>(kAtBeginning));
}

// Sequence numbers count places in the cursor's order, record numbers follow insertion, and both
// start at 1. By name the ids run 50, 40, 30, 20, 10, so place 2 is id 40, which was inserted
// fourth.
TEST(CursorEdges, SequenceAndRecordNumbers) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kFive);
  ASSERT_EQ(AddIndex(ds.Get(), "BYNAME", {kName}), 0u);
  CursorView cursor(ds.Get(), "BYNAME");
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  uint32_t seq = 0, record = 0;
  EXPECT_EQ(cursor->ReadSeqNo(&seq), 0u);
  EXPECT_EQ(seq, 2u);
  EXPECT_EQ(cursor->ReadRecordNo(&record), 0u);
  EXPECT_EQ(record, 4u);  // "b" is the fourth record inserted
  EXPECT_EQ(cursor.CurrentId(), 40);
}

// A model of one cursor's order: the ids in index order, with ties kept in
// the order the index receives them (an edit of the key moves the record
// behind its equals).
struct OrderModel {
  bool by_name;
  std::vector<int32_t> ids;
  // Inserts before the first entry that is strictly greater, which puts a new id behind its
  // equals. With 3 and 7 named "ab" and 5 named "ac", placing 9 as "ab" gives 3, 7, 9, 5. The map
  // must already hold the new name, and a name for each listed id, since at() throws on a missing
  // key.
  void Place(int32_t id, const std::map<int32_t, std::string>& names) {
    auto after = std::find_if(ids.begin(), ids.end(),
                              [&](int32_t other) { return by_name ? names.at(other) > names.at(id) : other > id; });
    ids.insert(after, id);
  }
  // The id must be in the list, because erasing the end iterator is undefined. For a changed key,
  // call this before Place, or the id is listed twice.
  void Remove(int32_t id) { ids.erase(std::find(ids.begin(), ids.end(), id)); }
};

// The parameter is the value given to kPropLogChanges: the same edits must leave the same orders
// with change logging on and off.
class CursorFollowsEdits : public ::testing::TestWithParam<bool> {};

// Cursor A walks by ID (unique), cursor B by NAME (with ties). Random
// inserts, renames and deletes go through either; after each, both
// cursors are compared with the model: the whole order, and that the
// cursor that did not edit still stands on its record (or reports it
// deleted and moves on to its follower).
TEST_P(CursorFollowsEdits, TwoOrdersAgainstAModel) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), {});
  ASSERT_EQ(AddIndex(ds.Get(), "BYID", {kId}, false, true), 0u);
  ASSERT_EQ(AddIndex(ds.Get(), "BYNAME", {kName}), 0u);
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, GetParam()), 0u);
  CursorView by_id(ds.Get(), "BYID");
  CursorView by_name(ds.Get(), "BYNAME");
  // The full orders are read through these two cursors, so by_id and by_name are moved only by the
  // steps of the test itself.
  CursorView walker_id(ds.Get(), "BYID");
  CursorView walker_name(ds.Get(), "BYNAME");
  std::map<int32_t, std::string> names;
  OrderModel id_order{false, {}}, name_order{true, {}};
  // The fixed seed repeats the same draws on each run, so the step number in a failure's trace can
  // be reached again.
  std::mt19937 random(20261212);
  // Gives 0 to n - 1; n must not be 0, which is why the positioning below is guarded by the check
  // for an empty map.
  auto pick = [&](size_t n) { return static_cast<uint32_t>(random() % n); };
  const std::string letters = "abcd";
  // Only 16 names are possible, so ties in BYNAME are frequent, and they are what tests the order
  // among equals.
  auto random_name = [&] { return std::string(1, letters[pick(4)]) + letters[pick(4)]; };

  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const bool through_id = pick(2) == 0;
    const CursorView& editor = through_id ? by_id : by_name;
    const CursorView& other = through_id ? by_name : by_id;
    OrderModel& editor_order = through_id ? id_order : name_order;
    // Put both cursors on records (when there are any).
    if (!names.empty()) {
      // Sequence numbers start at 1, hence the + 1. The two draws are independent, so both cursors
      // can land on the same record, and that is how the other cursor gets its record deleted
      // under it.
      ASSERT_EQ(editor->GoToSeqNo(pick(names.size()) + 1), 0u);
      ASSERT_EQ(other->GoToSeqNo(pick(names.size()) + 1), 0u);
    }
    // Read before the edit. At the first step there are no records and this is a negated status,
    // which the check on watched > 0 leaves out later.
    const int32_t watched = other.CurrentId();
    // Below three records the step is forced to insert. A delete therefore leaves at least two,
    // and the dataset is empty only before the first step.
    const uint32_t action = names.size() < 3 ? 0 : pick(3);
    // Ids are drawn from 1 upward, so 0 matches no watched record unless a delete sets it.
    int32_t deleted = 0;
    if (action == 0) {
      int32_t id;
      // Draws again until the id is unused, since BYID is unique. At most 400 of the 1000 ids can
      // be taken, so the loop ends.
      do id = static_cast<int32_t>(pick(1000)) + 1;
      while (names.count(id) != 0);
      names[id] = random_name();
      ASSERT_EQ(editor.Insert(id, names[id]), 0u);
      id_order.Place(id, names);
      name_order.Place(id, names);
      ASSERT_EQ(editor.CurrentId(), id);  // the editor stands on the new record
    } else if (action == 1) {
      const int32_t id = editor.CurrentId();
      const std::string name = random_name();
      // Compared before the map is overwritten. Renaming to the same name must keep the record's
      // place among its equals, while a real change moves it behind the equals of the new name.
      // The id order is untouched either way, as the key of BYID does not change.
      const bool moved = name != names[id];
      names[id] = name;
      ASSERT_EQ(editor.Rename(name), 0u);
      if (moved) {
        name_order.Remove(id);
        name_order.Place(id, names);
      }
      ASSERT_EQ(editor.CurrentId(), id);
    } else {
      deleted = editor.CurrentId();
      // The place is taken before the removal, because afterwards the same place holds the
      // follower. Deleting 20 from 10, 20, 30 gives place 1, where 30 then stands; deleting 30
      // gives place 2, which equals the new size, so the cursor must reach the end.
      const auto at = std::find(editor_order.ids.begin(), editor_order.ids.end(), deleted) - editor_order.ids.begin();
      ASSERT_EQ(editor->DeleteCurrent(), 0u);
      names.erase(deleted);
      id_order.Remove(deleted);
      name_order.Remove(deleted);
      // The deleting cursor moves on to the follower.
      const int32_t follower =
          static_cast<size_t>(at) < editor_order.ids.size() ? editor_order.ids[at] : Negated(kAtEnd);
      ASSERT_EQ(editor.CurrentId(), Negated(kRecordDeleted));
      EXPECT_EQ(editor->MoveBy(1), follower == Negated(kAtEnd) ? kAtEnd : kOk);
      ASSERT_EQ(editor.CurrentId(), follower);
    }
    // The other cursor still stands on the record it stood on.
    if (watched > 0) {
      // A cursor that did not edit keeps its record even when a rename moved that record or an
      // insert shifted its sequence number.
      ASSERT_EQ(other.CurrentId(), watched == deleted ? Negated(kRecordDeleted) : watched);
    }
    // Compared after every step, so a wrong order is reported at the edit that caused it.
    ASSERT_EQ(walker_id.Ids(), id_order.ids);
    ASSERT_EQ(walker_name.Ids(), name_order.ids);
  }
}

INSTANTIATE_TEST_SUITE_P(Logging, CursorFollowsEdits, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// Both cursors start on 30 in record order. Once a has deleted it, b still has a place between 20
// and 40, so its next step lands on 40. After 50 and 40 are gone too, only 10 and 20 remain:
// forward from b's place is the end, and back from there is 20.
TEST(CursorFollowsEdits, DeletedElsewhereThenMovesToFollower) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kFive);
  CursorView a(ds.Get()), b(ds.Get());
  ASSERT_EQ(b->GoToSeqNo(3), 0u);
  ASSERT_EQ(a->GoToSeqNo(3), 0u);
  ASSERT_EQ(a->DeleteCurrent(), 0u);
  EXPECT_EQ(b.CurrentId(), Negated(kRecordDeleted));
  EXPECT_EQ(b->MoveBy(1), 0u);
  EXPECT_EQ(b.CurrentId(), 40);
  ASSERT_EQ(a->GoToSeqNo(4), 0u);  // 50 is now fourth
  ASSERT_EQ(a->DeleteCurrent(), 0u);
  ASSERT_EQ(a->GoToSeqNo(3), 0u);
  ASSERT_EQ(a->DeleteCurrent(), 0u);  // 40, where b stands
  // Every record from b's place on is gone: b's follower is the gap after
  // the last record.
  EXPECT_EQ(b->MoveBy(1), static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(b->MoveBy(-1), 0u);
  EXPECT_EQ(b.CurrentId(), 20);
}

// By name the ids start as 50, 40, 30, 20, 10. CompareBookmarks gives -1 when its first bookmark
// comes earlier in this order, 1 when it comes later and 0 for the same place.
TEST(CursorBookmarks, SurviveEditsAndCompareByPosition) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kFive);
  ASSERT_EQ(AddIndex(ds.Get(), "BYNAME", {kName}), 0u);
  CursorView cursor(ds.Get(), "BYNAME"), other(ds.Get(), "BYNAME");
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);  // "b" = 40
  DSBookmark b40{}, b20{};
  ASSERT_EQ(cursor->ReadBookmark(&b40), 0u);
  ASSERT_EQ(cursor->GoToSeqNo(4), 0u);  // "d" = 20
  ASSERT_EQ(cursor->ReadBookmark(&b20), 0u);
  int32_t order = 0;
  EXPECT_EQ(cursor->CompareBookmarks(&b40, &b20, &order), 0u);
  EXPECT_EQ(order, -1);
  EXPECT_EQ(cursor->CompareBookmarks(&b20, &b40, &order), 0u);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(cursor->CompareBookmarks(&b20, &b20, &order), 0u);
  EXPECT_EQ(order, 0);

  // Another cursor inserts in front, and renames the bookmarked record
  // (a new version with logging on): the bookmarks still find theirs.
  ASSERT_EQ(other.Insert(60, "aa"), 0u);
  // "aa" sorts between "a" and "b", so 40 has moved from place 2 to place 3. Renamed to "zz" it
  // goes behind 10, and the order becomes 50, 60, 30, 20, 10, 40.
  ASSERT_EQ(other->GoToSeqNo(3), 0u);
  ASSERT_EQ(other.CurrentId(), 40);
  ASSERT_EQ(other.Rename("zz"), 0u);
  EXPECT_EQ(cursor->GoToBookmark(&b40), 0u);
  EXPECT_EQ(cursor.CurrentId(), 40);
  EXPECT_EQ(cursor.NameOf(cursor.Current()), "zz");
  EXPECT_EQ(cursor->GoToBookmark(&b20), 0u);
  EXPECT_EQ(cursor.CurrentId(), 20);
  EXPECT_EQ(cursor->MoveBy(1), 0u);
  EXPECT_EQ(cursor.CurrentId(), 10);  // "e"

  // A bookmark of a record deleted since goes before the first record.
  ASSERT_EQ(other->GoToSeqNo(1), 0u);
  DSBookmark gone{};
  ASSERT_EQ(other->ReadBookmark(&gone), 0u);
  ASSERT_EQ(other->DeleteCurrent(), 0u);
  // The lost record shows in where the cursor lands and not in the result, which is still 0. A
  // caller has to read the position to notice it.
  EXPECT_EQ(cursor->GoToBookmark(&gone), 0u);
  EXPECT_EQ(cursor.CurrentId(), Negated(kAtBeginning));

  // Bookmarks of the edges.
  ASSERT_EQ(cursor->GoAfterLast(), 0u);
  DSBookmark end{};
  ASSERT_EQ(cursor->ReadBookmark(&end), 0u);
  // Leaves the end first, so that the bookmark has to bring the cursor back there.
  ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
  EXPECT_EQ(cursor->GoToBookmark(&end), 0u);
  EXPECT_EQ(cursor.CurrentId(), Negated(kAtEnd));
}

// Pins down no exact landing place for these values: the call must succeed and leave the cursor on
// an edge or on one of the five records. Only a null pointer is refused.
TEST(CursorBookmarks, ForeignBytesAreHarmless) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kFive);
  CursorView cursor(ds.Get());
  const DSBookmark cases[] = {
      {3, 0, 0xFFFFFFF0, 77, 99}, {0xFFFFFFFF, 0, 3, 1, 1}, {2, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF}, {}};
  for (const DSBookmark& b : cases) {
    EXPECT_EQ(cursor->GoToBookmark(&b), 0u);
    const int32_t id = cursor.CurrentId();
    EXPECT_TRUE(id == Negated(kAtBeginning) || id == Negated(kAtEnd) || (id >= 10 && id <= 50)) << id;
  }
  EXPECT_EQ(cursor->GoToBookmark(nullptr), static_cast<uint32_t>(kInvalidParameter));
}

TEST(CursorOrder, SelectIndexAndSortByFields) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), {{1, "Bob"}, {2, "alice"}, {3, "bob"}, {4, "Alice"}, {5, "carl"}});
  ASSERT_EQ(AddIndex(ds.Get(), "IDDESC", {kId}, true), 0u);
  CursorView cursor(ds.Get());
  EXPECT_EQ(cursor->SelectIndex("IDDESC"), 0u);
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(cursor->SelectIndex("NOSUCH"), static_cast<uint32_t>(kNoSuchIndex));
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{5, 4, 3, 2, 1}));  // unchanged
  EXPECT_EQ(cursor->SelectIndex(""), 0u);
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{1, 2, 3, 4, 5}));

  struct Case {
    // Parallel arrays with one entry for each sort field; a 1 in the flag arrays turns that option
    // on for the field at the same place.
    std::vector<uint32_t> fields, descending, case_insensitive;
    std::vector<int32_t> ids;
  };
  // In the second row names descend without regard to case: carl (5), then the two Bobs, then the
  // two Alices. The ascending id settles each tie, giving 1, 3 and 2, 4. Comparing with case would
  // split these pairs and the id field would decide nothing.
  const Case cases[] = {
      {{kName, kId}, {0, 1}, {1, 0}, {4, 2, 3, 1, 5}},  // names alike in case: higher id first
      {{kName, kId}, {1, 0}, {1, 0}, {5, 1, 3, 2, 4}},
      {{kId}, {1}, {0}, {5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(cursor->SortByFields(static_cast<uint32_t>(c.fields.size()), c.fields.data(), c.descending.data(),
                                   c.case_insensitive.data()),
              0u);
    EXPECT_EQ(cursor.Ids(), c.ids);
    DSIDXDesc desc{};
    ASSERT_EQ(cursor->ReadIndexInfo(1, &desc), 0u);
    // An order made by SortByFields is reported under the name of its first field, even when it
    // has more fields.
    EXPECT_STREQ(desc.szName, c.fields[0] == kName ? "NAME" : "ID");
  }
  // The sort order is the cursor's own: the dataset lists no new index.
  DSProps props{};
  ASSERT_EQ(ds->ReadDatasetProps(&props), 0u);
  const uint32_t indexes = props.iIndexes;  // packed: read it out first
  EXPECT_EQ(indexes, 3u);                   // default order, change view, IDDESC
}

// The position belongs to the record: the cursor stays on 40 while the order changes from name, to
// name and id, to id.
TEST(CursorOrder, SortKeepsThePositionAndRefusesBadFields) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kFive);
  CursorView cursor(ds.Get());
  const uint32_t by_name[] = {kName};
  ASSERT_EQ(cursor->SortByFields(1, by_name, nullptr, nullptr), 0u);
  ASSERT_EQ(cursor->GoToSeqNo(2), 0u);
  ASSERT_EQ(cursor.CurrentId(), 40);
  const uint32_t by_name_id[] = {kName, kId};
  ASSERT_EQ(cursor->SortByFields(2, by_name_id, nullptr, nullptr), 0u);
  EXPECT_EQ(cursor.CurrentId(), 40);
  // Sorting by the leading fields of the current order changes nothing.
  DSIDXDesc before{}, after{};
  ASSERT_EQ(cursor->ReadIndexInfo(1, &before), 0u);
  ASSERT_EQ(cursor->SortByFields(1, by_name, nullptr, nullptr), 0u);
  ASSERT_EQ(cursor->ReadIndexInfo(1, &after), 0u);
  // The names are unique, so the ids would look the same for one or two fields. The field count is
  // what proves that the existing order was kept.
  EXPECT_EQ(after.iFields, 2);
  EXPECT_EQ(cursor.CurrentId(), 40);
  const uint32_t by_id[] = {kId};
  ASSERT_EQ(cursor->SortByFields(1, by_id, nullptr, nullptr), 0u);
  EXPECT_EQ(cursor.CurrentId(), 40);

  const std::vector<uint32_t> seventeen(17, kId);
  struct Case {
    uint32_t count;
    const uint32_t* fields;
  };
  const uint32_t zero[] = {0};
  const uint32_t beyond[] = {4};
  // Refused here are 17 fields, field number 0 (numbers start at 1), a number past the last field,
  // an empty list, and a null list with a count of 1. The checks after the loop show that a
  // refused sort leaves both position and order in place.
  const Case cases[] = {{17, seventeen.data()}, {1, zero}, {1, beyond}, {0, by_id}, {1, nullptr}};
  for (const Case& c : cases)
    EXPECT_EQ(cursor->SortByFields(c.count, c.fields, nullptr, nullptr), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(cursor.CurrentId(), 40);
  EXPECT_EQ(cursor.Ids(), (std::vector<int32_t>{10, 20, 30, 40, 50}));
}

TEST(CursorLifetime, CursorKeepsItsDatasetAndDropsItsSortOrder) {
  // The counter covers the whole process, so the test compares with this starting value and not
  // with 0.
  const int32_t before = DSBASE::live_objects();
  // The pointer is itself on the heap so that the test can drop its reference in the middle of the
  // block, while the cursors are still in scope.
  auto* ds = new ComPtr<IDSBase>(NewDataset());
  DefinePeople(ds->Get(), kFive);
  ASSERT_EQ(AddIndex(ds->Get(), "BYNAME", {kName}), 0u);
  {
    CursorView sorted(ds->Get()), named(ds->Get(), "BYNAME");
    const uint32_t by_id[] = {kId};
    uint32_t descending[] = {1};
    ASSERT_EQ(sorted->SortByFields(1, by_id, descending, nullptr), 0u);
    // Refused because the cursor named is using the index at this moment.
    EXPECT_EQ(ds->Get()->DeleteIndex("BYNAME"), static_cast<uint32_t>(kIndexInUse));
    delete ds;  // the cursors still hold the dataset
    // Exactly one dataset more than at the start: it outlives the test's own reference. It goes
    // when the block ends and the cursors are destroyed, which the last check confirms.
    EXPECT_EQ(DSBASE::live_objects(), before + 1);
    EXPECT_EQ(sorted.Ids(), (std::vector<int32_t>{50, 40, 30, 20, 10}));
    EXPECT_EQ(named.Ids(), (std::vector<int32_t>{50, 40, 30, 20, 10}));
  }
  EXPECT_EQ(DSBASE::live_objects(), before);
}

TEST(CursorLifetime, FieldNumbersAreChecked) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), kFive);
  CursorView cursor(ds.Get());
  std::vector<uint8_t> record = cursor.Cleared();
  int32_t value = 0;
  // The number just below the range, one past its end, and the largest value. Each call must
  // refuse them before using them to find a place in the record.
  for (const uint32_t field : {0u, 4u, 0xFFFFFFFFu}) {
    EXPECT_EQ(cursor->ReadField(record.data(), field, &value, nullptr), static_cast<uint32_t>(kInvalidParameter));
    EXPECT_EQ(cursor->WriteField(record.data(), field, &value), static_cast<uint32_t>(kInvalidParameter));
    uint32_t size = 0;
    EXPECT_EQ(cursor->ReadBlobSize(record.data(), field, &size), static_cast<uint32_t>(kInvalidParameter));
    // Here the field number is passed as the value of a cursor property and gets the same check.
    EXPECT_EQ(cursor->AssignCursorProp(5, field), static_cast<uint32_t>(kInvalidParameter));
  }
  ComPtr<IDSCursor> unattached = NewCursor();
  EXPECT_EQ(unattached->MoveBy(1), static_cast<uint32_t>(kNotApplicable));
  // Field 1 is in range and the buffer is a real record, so the refusal comes from the cursor
  // having no dataset.
  EXPECT_EQ(unattached->ReadField(record.data(), 1, &value, nullptr), static_cast<uint32_t>(kNotApplicable));
  // Attaching works once: a cursor that already has a dataset refuses even the same one again.
  EXPECT_EQ(cursor->AttachToDataset(ds.Get()), static_cast<uint32_t>(kNotApplicable));
}

}  // namespace
}  // namespace tabulon::engine
