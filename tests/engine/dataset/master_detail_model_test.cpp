// Master and detail edits through two pairs of linked cursors, checked
// after every step against a reference model of masters and their details;
// cascaded deletes and updates, a failed cascade that leaves everything in
// place, and the master marks of detail edits saved, reloaded and undone.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::ExpectModel;
using testing::GoToKey;
using testing::InsertDetail;
using testing::InsertMaster;
using testing::IntOf;
using testing::KeyAt;
using testing::Layout;
using testing::MakeField;
using testing::MakeTables;
using testing::MasterRow;
using testing::Model;
using testing::Pair;
using testing::QueryU32;
using testing::StartingModel;
using testing::Tables;
using testing::TextOf;

// The kinds of every change-log entry a packet carries (any level).
std::set<uint32_t> ChangeKinds(const testing::Packet& packet) {
  const testing::ReadResult read = testing::ReadPacket(packet);
  EXPECT_EQ(read.code, 0u);
  std::set<uint32_t> kinds;
  for (const testing::WriterCall& call : read.script.calls) {
    if (call.kind != testing::CallKind::kDatasetParam || call.name != "CHANGE_LOG") continue;
    std::vector<uint32_t> words(call.bytes.size() / 4);
    std::memcpy(words.data(), call.bytes.data(), words.size() * 4);
    for (size_t k = 3; k < words.size(); k += 3) kinds.insert(words[k]);  // a count, then triples
  }
  return kinds;
}

// Masters in key order as "key:name/status", each followed by its details
// (found by link id) as "value:text:key copy/status"; then the master's
// pending changes. Plain cursors only, so nested ids may differ.
std::vector<std::string> Contents(IDSBase* master, const Layout& at) {
  ComPtr<IDSBase> detail;
  EXPECT_EQ(master->GetNestedDataset(at.nested, detail.Put()), 0u);
  const CursorView masters(master);
  const CursorView details(detail.Get());
  auto status_of = [](const CursorView& c) {
    uint8_t status = 0xFF;
    EXPECT_EQ(c->ReadRecordStatus(&status), 0u);
    return "/" + std::to_string(status);
  };
  std::map<int32_t, int32_t> key_of_id;
  std::map<int32_t, std::string> rows;
  EXPECT_EQ(masters->GoBeforeFirst(), 0u);
  while (masters->MoveBy(1) == 0) {
    const std::vector<uint8_t> record = masters.Current();
    const int32_t key = IntOf(masters, record, at.key);
    key_of_id[IntOf(masters, record, at.nested)] = key;
    rows[key] = std::to_string(key) + ":" + TextOf(masters, record, at.name) + status_of(masters);
  }
  std::map<int32_t, std::map<int32_t, std::string>> under;
  EXPECT_EQ(details->GoBeforeFirst(), 0u);
  while (details->MoveBy(1) == 0) {
    const std::vector<uint8_t> record = details.Current();
    const auto master_key = key_of_id.find(IntOf(details, record, at.link));
    under[master_key == key_of_id.end() ? 0 : master_key->second][IntOf(details, record, at.val)] =
        TextOf(details, record, at.text) + ":" + std::to_string(at.mkey != 0 ? IntOf(details, record, at.mkey) : 0) +
        status_of(details);
  }
  std::vector<std::string> out;
  for (auto& [key, row] : rows) {
    for (const auto& [value, text] : under[key]) row += " " + std::to_string(value) + ":" + text;
    out.push_back(row);
  }
  if (under.count(0) != 0) out.push_back("details without a master: " + std::to_string(under[0].size()));
  out.push_back("pending " + std::to_string(QueryU32(master, kPropPendingChanges)));
  return out;
}

// Undoes through a master cursor of each dataset, one step at a time,
// until nothing is left: both give the same results and contents at every
// step.
void ExpectUndoAlike(IDSBase* original, IDSBase* reloaded, const Layout& at) {
  const CursorView original_cursor(original);
  const CursorView reloaded_cursor(reloaded);
  uint32_t rc = 0;
  for (int undo = 0; rc == 0; ++undo) {
    SCOPED_TRACE(::testing::Message() << "undo " << undo);
    ASSERT_EQ(Contents(original, at), Contents(reloaded, at));
    ASSERT_LT(undo, 10000);
    rc = original_cursor->UndoLast(1);
    ASSERT_EQ(reloaded_cursor->UndoLast(1), rc);
  }
  EXPECT_EQ(rc, static_cast<uint32_t>(kNothingToUndo));
}

// Seeded random edits through two master cursors, each with its own detail
// cursor; cascaded deletes and updates are on.
class RandomEdits {
 public:
  RandomEdits(Tables& t, Model& model, uint32_t seed) : t_(t), model_(model), rng_(seed) {
    for (int k = 0; k < 2; ++k) pairs_.push_back(std::make_unique<Pair>(t.master.Get(), t.detail.Get()));
  }

  std::vector<const Pair*> Pairs() const { return {pairs_[0].get(), pairs_[1].get()}; }

  // One edit or move; `what` names it for the failure report.
  void Step(int step, std::string* what) {
    const Layout& at = t_.at;
    const Pair& pair = *pairs_[rng_() % 2];
    *what = pair.master.get() == pairs_[0]->master.get() ? "pair 0: " : "pair 1: ";
    const std::optional<int32_t> key = KeyAt(pair.master, at);
    const uint32_t op = rng_() % 12;
    const size_t details = key ? model_.at(*key).details.size() : 0;
    const std::string tag = std::to_string(step);
    if (op == 0) {
      const int32_t new_key = next_key_++;
      *what += "insert master " + std::to_string(new_key);
      ASSERT_EQ(InsertMaster(pair.master, at, new_key, "m" + tag), 0u);
      model_[new_key] = MasterRow{"m" + tag, {}};
    } else if (op <= 4 && key) {
      const int32_t value = next_value_++;
      *what += "insert detail " + std::to_string(value) + " under " + std::to_string(*key);
      ASSERT_EQ(InsertDetail(pair.detail, at, value, "d" + tag), 0u);
      model_[*key].details[value] = "d" + tag;
    } else if (op <= 6 && details > 0) {
      std::vector<uint8_t> record;
      ASSERT_NO_FATAL_FAILURE(PickDetail(pair, details, &record));
      const int32_t value = IntOf(pair.detail, record, at.val);
      *what += "modify detail " + std::to_string(value);
      pair.detail.Put(record, at.text, "e" + tag);
      ASSERT_EQ(pair.detail->UpdateCurrent(record.data()), 0u);
      model_[*key].details[value] = "e" + tag;
    } else if (op == 7 && key) {
      *what += "modify master " + std::to_string(*key);
      std::vector<uint8_t> record = pair.master.Current();
      pair.master.Put(record, at.name, "n" + tag);
      ASSERT_EQ(pair.master->UpdateCurrent(record.data()), 0u);
      model_[*key].name = "n" + tag;
    } else if (op == 8 && details > 0) {
      std::vector<uint8_t> record;
      ASSERT_NO_FATAL_FAILURE(PickDetail(pair, details, &record));
      const int32_t value = IntOf(pair.detail, record, at.val);
      *what += "delete detail " + std::to_string(value);
      ASSERT_EQ(pair.detail->DeleteCurrent(), 0u);
      model_[*key].details.erase(value);
    } else if (op == 9 && key) {
      *what += "delete master " + std::to_string(*key);
      ASSERT_EQ(pair.master->DeleteCurrent(), 0u);
      model_.erase(*key);
    } else if (op == 10 && key && at.mkey != 0) {
      const int32_t new_key = next_key_++;
      *what += "change master key " + std::to_string(*key) + " to " + std::to_string(new_key);
      std::vector<uint8_t> record = pair.master.Current();
      pair.master.Put(record, at.key, new_key);
      ASSERT_EQ(pair.master->UpdateCurrent(record.data()), 0u);
      model_[new_key] = model_[*key];
      model_.erase(*key);
    } else {
      // Before the first, after the last, a step or two either way, or
      // onto any master.
      const uint32_t move = rng_() % 8;
      *what += "move " + std::to_string(move);
      static constexpr int32_t kMoves[] = {-2, -1, 1, 2};
      if (move == 0) {
        ASSERT_EQ(pair.master->GoBeforeFirst(), 0u);
      } else if (move == 1) {
        ASSERT_EQ(pair.master->GoAfterLast(), 0u);
      } else if (move < 6) {
        static_cast<void>(pair.master->MoveBy(kMoves[move - 2]));
      } else if (!model_.empty()) {
        ASSERT_EQ(pair.master->GoBeforeFirst(), 0u);
        ASSERT_EQ(pair.master->MoveBy(static_cast<int32_t>(rng_() % model_.size()) + 1), 0u);
      }
    }
  }

 private:
  void PickDetail(const Pair& pair, size_t details, std::vector<uint8_t>* record) {
    ASSERT_EQ(pair.detail->GoBeforeFirst(), 0u);
    ASSERT_EQ(pair.detail->MoveBy(static_cast<int32_t>(rng_() % details) + 1), 0u);
    uint32_t rc = 0;
    *record = pair.detail.Current(&rc);
    ASSERT_EQ(rc, 0u);
  }

  Tables& t_;
  Model& model_;
  std::mt19937 rng_;
  std::vector<std::unique_ptr<Pair>> pairs_;
  int32_t next_key_ = 10;
  int32_t next_value_ = 10000;
};

TEST(MasterDetailModel, RandomEditsThroughTwoCursorPairs) {
  constexpr uint32_t kCascades = kFlagCascadeDeletes | kFlagCascadeUpdates;
  struct Case {
    bool linked;
    bool logging;
    uint32_t seed;
  };
  const Case cases[] = {{false, true, 1}, {false, false, 2}, {true, true, 3}, {true, false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "linked " << c.linked << " logging " << c.logging);
    Model model = StartingModel();
    Tables t;
    ASSERT_NO_FATAL_FAILURE(MakeTables(c.linked, model, &t));
    ASSERT_EQ(t.master->AssignProperty(kPropFlags, kCascades), 0u);
    ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, c.logging ? 1 : 0), 0u);
    RandomEdits edits(t, model, c.seed);
    ASSERT_NO_FATAL_FAILURE(ExpectModel(t, model, edits.Pairs()));
    for (int step = 0; step < 400; ++step) {
      std::string what;
      edits.Step(step, &what);
      SCOPED_TRACE(::testing::Message() << "step " << step << ": " << what);
      ASSERT_FALSE(::testing::Test::HasFailure());
      ASSERT_NO_FATAL_FAILURE(ExpectModel(t, model, edits.Pairs()));
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
    if (!c.logging) continue;
    // The log saved and reloaded undoes as the original; every detail edit
    // marked its master, so undoing the master's log through a master
    // cursor takes both datasets back to the start.
    ComPtr<IDSBase> reloaded = testing::NewDataset();
    ASSERT_EQ(testing::Load(reloaded.Get(), testing::Save(t.master.Get())), 0u);
    ASSERT_EQ(reloaded->AssignProperty(kPropFlags, kCascades), 0u);  // flags set so are not saved
    ASSERT_NO_FATAL_FAILURE(ExpectUndoAlike(t.master.Get(), reloaded.Get(), t.at));
    ASSERT_NO_FATAL_FAILURE(ExpectModel(t, StartingModel(), edits.Pairs()));
    EXPECT_EQ(QueryU32(t.master.Get(), kPropPendingChanges), 0u);
    EXPECT_EQ(QueryU32(t.detail.Get(), kPropPendingChanges), 0u);
  }
}

// Deleting a master through the second cursor pair while the first (the
// link's own detail cursor) stands on another master: flag 4 takes the
// deleted master's details and no others; without it a master with details
// stays (9734) and one without goes.
TEST(MasterDetailModel, CascadedDeletes) {
  struct Case {
    int32_t key;
    uint32_t flags;
    uint32_t expected;
  };
  const Case cases[] = {{3, kFlagCascadeDeletes, 0}, {3, 0, kMasterHasDetails}, {1, 0, 0}};
  for (const bool linked : {false, true}) {
    for (const bool logging : {true, false}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "linked " << linked << " logging " << logging << " key " << c.key << " flags " << c.flags);
        Model model = StartingModel();
        Tables t;
        ASSERT_NO_FATAL_FAILURE(MakeTables(linked, model, &t));
        ASSERT_EQ(t.master->AssignProperty(kPropFlags, c.flags), 0u);
        ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, logging ? 1 : 0), 0u);
        const Pair first(t.master.Get(), t.detail.Get());
        const Pair second(t.master.Get(), t.detail.Get());
        ASSERT_NO_FATAL_FAILURE(GoToKey(first.master, t.at, 4));
        ASSERT_NO_FATAL_FAILURE(GoToKey(second.master, t.at, c.key));
        ASSERT_EQ(second.master->DeleteCurrent(), c.expected);
        if (c.expected == 0) model.erase(c.key);
        ASSERT_NO_FATAL_FAILURE(ExpectModel(t, model, {&first, &second}));
      }
    }
  }
}

// Changing a master's key through the second pair moves its details' key
// copies along with flag 8 (and back on undo); without it a master with
// details refuses (16398).
TEST(MasterDetailModel, CascadedUpdates) {
  struct Case {
    int32_t key;
    uint32_t flags;
    uint32_t expected;
  };
  const Case cases[] = {{3, kFlagCascadeUpdates, 0}, {3, 0, kCascadeNotEnabled}, {1, 0, 0}};
  for (const bool logging : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "logging " << logging << " key " << c.key << " flags " << c.flags);
      const Model before = StartingModel();
      Tables t;
      ASSERT_NO_FATAL_FAILURE(MakeTables(true, before, &t));
      ASSERT_EQ(t.master->AssignProperty(kPropFlags, c.flags), 0u);
      ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, logging ? 1 : 0), 0u);
      const Pair first(t.master.Get(), t.detail.Get());
      const Pair second(t.master.Get(), t.detail.Get());
      ASSERT_NO_FATAL_FAILURE(GoToKey(first.master, t.at, 2));
      ASSERT_NO_FATAL_FAILURE(GoToKey(second.master, t.at, c.key));
      std::vector<uint8_t> record = second.master.Current();
      second.master.Put(record, t.at.key, c.key * 10);
      ASSERT_EQ(second.master->UpdateCurrent(record.data()), c.expected);
      Model after = before;
      if (c.expected == 0) {
        after[c.key * 10] = after[c.key];
        after.erase(c.key);
      }
      ASSERT_NO_FATAL_FAILURE(ExpectModel(t, after, {&first, &second}));
      if (logging && c.expected == 0) {
        // Undone through the master cursor until nothing is left (the
        // cascade's detail changes may be steps of their own), the key and
        // its copies are back.
        uint32_t rc = 0;
        for (int undo = 0; undo < 10 && rc == 0; ++undo) rc = second.master->UndoLast(1);
        ASSERT_EQ(rc, static_cast<uint32_t>(kNothingToUndo));
        ASSERT_NO_FATAL_FAILURE(ExpectModel(t, before, {&first, &second}));
      }
    }
  }
}

// Three levels from descriptors: master (KEY, NAME, DETAILS), detail (VAL,
// TEXT, SUB), sub-detail (X). Cascaded deletes on the master only, so
// deleting a detail that has sub-details fails.
TEST(MasterDetailModel, FailedCascadeLeavesMasterAndDetails) {
  for (const bool logging : {true, false}) {
    SCOPED_TRACE(::testing::Message() << "logging " << logging);
    DSFLDDesc fields[] = {MakeField("KEY", kFldInt32),        MakeField("NAME", kFldZString, 20),
                          MakeField("DETAILS", kFldTable),    MakeField("VAL", kFldInt32),
                          MakeField("TEXT", kFldZString, 20), MakeField("SUB", kFldTable),
                          MakeField("X", kFldInt32)};
    fields[2].iUnits1 = fields[2].iUnits2 = 4;
    fields[5].iUnits1 = fields[5].iUnits2 = 1;
    Tables t;
    t.master = testing::NewDataset();
    ASSERT_EQ(t.master->DefineDataset(7, fields, "MASTER"), 0u);
    ASSERT_EQ(t.master->GetNestedDataset(3, t.detail.Put()), 0u);
    ComPtr<IDSBase> sub;
    ASSERT_EQ(t.detail->GetNestedDataset(3, sub.Put()), 0u);
    t.at = Layout{.val = 1, .text = 2, .link = 4};
    const Pair pair(t.master.Get(), t.detail.Get());
    CursorView subs(sub.Get());
    ASSERT_EQ(pair.detail->LinkToMaster(0, nullptr, nullptr, subs.get()), 0u);
    // Master 1 with details 11, 12, 13 (13 with a sub-detail, deleted
    // last); master 2 with detail 21.
    Model model;
    model[1] = MasterRow{"m1", {{11, "a"}, {12, "b"}, {13, "c"}}};
    model[2] = MasterRow{"m2", {{21, "d"}}};
    ASSERT_NO_FATAL_FAILURE(FillMasters(t, model));
    for (const auto& [key, row] : model) {
      ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, key));
      for (const auto& [value, text] : row.details) ASSERT_EQ(InsertDetail(pair.detail, t.at, value, text), 0u);
    }
    ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, 1));
    ASSERT_EQ(pair.detail->GoAfterLast(), 0u);
    ASSERT_EQ(pair.detail->MoveBy(-1), 0u);
    ASSERT_EQ(IntOf(pair.detail, pair.detail.Current(), t.at.val), 13);
    std::vector<uint8_t> x = subs.Cleared();
    subs.Put(x, 1, 7);
    ASSERT_EQ(subs->InsertNew(x.data()), 0u);
    ASSERT_EQ(t.master->CommitChanges(), 0u);
    ASSERT_EQ(t.master->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
    ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, logging ? 1 : 0), 0u);

    ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, 1));
    EXPECT_EQ(pair.master->DeleteCurrent(), static_cast<uint32_t>(kMasterHasDetails));
    ASSERT_NO_FATAL_FAILURE(ExpectModel(t, model, {&pair}));
    EXPECT_EQ(QueryU32(sub.Get(), kPropRecordCount), 1u);
    EXPECT_EQ(QueryU32(t.master.Get(), kPropPendingChanges), 0u);
    EXPECT_EQ(QueryU32(t.detail.Get(), kPropPendingChanges), 0u);
  }
}

// A detail insert marks its master (kind 64, one pending change of the
// master's); moving a detail to a master inserted after its own master's
// first change logs that order (kind 256). The saved log reloads, and undo
// through a master cursor then goes step by step as on the original.
TEST(MasterDetailModel, MasterMarksSaveReloadAndUndoAlike) {
  Model model = StartingModel();
  Tables t;
  ASSERT_NO_FATAL_FAILURE(MakeTables(true, model, &t));
  ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, 1), 0u);
  const Pair first(t.master.Get(), t.detail.Get());
  const Pair second(t.master.Get(), t.detail.Get());
  ASSERT_NO_FATAL_FAILURE(GoToKey(first.master, t.at, 1));
  ASSERT_EQ(InsertDetail(first.detail, t.at, 900, "new"), 0u);
  model[1].details[900] = "new";
  EXPECT_EQ(QueryU32(t.master.Get(), kPropPendingChanges), 1u);
  EXPECT_EQ(ChangeKinds(testing::Save(t.master.Get())).count(64), 1u);

  std::vector<uint8_t> record = first.master.Current();
  first.master.Put(record, t.at.name, "changed");
  ASSERT_EQ(first.master->UpdateCurrent(record.data()), 0u);
  model[1].name = "changed";
  ASSERT_EQ(InsertMaster(second.master, t.at, 5, "m5"), 0u);
  model[5].name = "m5";
  ASSERT_EQ(first.detail->GoBeforeFirst(), 0u);
  ASSERT_EQ(first.detail->MoveBy(1), 0u);  // 900 is master 1's only detail
  record = first.detail.Current();
  ASSERT_EQ(IntOf(first.detail, record, t.at.val), 900);
  first.detail.Put(record, t.at.mkey, 5);
  ASSERT_EQ(first.detail->UpdateCurrent(record.data()), 0u);
  model[5].details[900] = "new";
  model[1].details.erase(900);
  ASSERT_NO_FATAL_FAILURE(ExpectModel(t, model, {&first, &second}));

  const testing::Packet saved = testing::Save(t.master.Get());
  const std::set<uint32_t> kinds = ChangeKinds(saved);
  EXPECT_EQ(kinds.count(64), 1u);
  EXPECT_EQ(kinds.count(256), 1u);
  ComPtr<IDSBase> reloaded = testing::NewDataset();
  ASSERT_EQ(testing::Load(reloaded.Get(), saved), 0u);
  EXPECT_EQ(ChangeKinds(testing::Save(reloaded.Get())), kinds);

  ASSERT_NO_FATAL_FAILURE(ExpectUndoAlike(t.master.Get(), reloaded.Get(), t.at));
  ASSERT_NO_FATAL_FAILURE(ExpectModel(t, StartingModel(), {&first, &second}));
}

// A nested level reloaded with its link field (saved with a change log)
// orders by it as one linked afresh does.
TEST(MasterDetailModel, DetailCursorsFollowTheirMasterAfterAReload) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "linked " << linked);
    Model model = StartingModel();
    Tables t;
    ASSERT_NO_FATAL_FAILURE(MakeTables(linked, model, &t));
    {
      const Pair pair(t.master.Get(), t.detail.Get());
      ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, 1));
      ASSERT_EQ(InsertDetail(pair.detail, t.at, 900, "new"), 0u);
      model[1].details[900] = "new";
    }
    Tables reloaded;
    reloaded.at = t.at;
    reloaded.master = testing::NewDataset();
    ASSERT_EQ(testing::Load(reloaded.master.Get(), testing::Save(t.master.Get())), 0u);
    ASSERT_EQ(reloaded.master->GetNestedDataset(t.at.nested, reloaded.detail.Put()), 0u);
    const Pair pair(reloaded.master.Get(), reloaded.detail.Get());
    for (const auto& [key, row] : model) {
      ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, key));
      ASSERT_NO_FATAL_FAILURE(ExpectModel(reloaded, model, {&pair}));
    }
  }
}

}  // namespace
}  // namespace tabulon::engine
