// The net change log against a model of net changes kept by the test:
// seeded random inserts, modifications (some back to the values the record
// had), deletions and undos on a flat dataset and on a master with nested
// details edited through a detail cursor. After every step the pending
// changes (property 2), property 28, and the delta (extracted, saved,
// reloaded and walked row by row with its statuses) match the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::Pair;
using testing::QueryU32;

// A record's values when logging began (none for a record inserted since)
// and now (none once deleted). Its net change: one row of 4 or 2, or a
// modification (rows 1 and 8), or none when both hold the same value.
struct Versions {
  std::optional<std::string> before;
  std::optional<std::string> now;

  [[nodiscard]] bool Changed() const { return before != now; }
  // The delta rows of the change, as DeltaRows() shows them.
  [[nodiscard]] std::string Rows(int32_t key) const {
    const std::string k = std::to_string(key);
    if (!before) return "4:" + k + ":" + *now;
    if (!now) return "2:" + k + ":" + *before;
    return "1:" + k + ":" + *before + " 8:=:" + *now;
  }
};

// A value and whether it is marked unchanged (a field of a status-8 delta
// row that kept its value); "=" then.
std::string IntText(const CursorView& c, const std::vector<uint8_t>& record, uint32_t field) {
  int32_t value = 0, blank = 0;
  EXPECT_EQ(c->ReadField(record.data(), field, &value, &blank), 0u);
  return blank == kNullUnchanged ? "=" : std::to_string(value);
}

std::string Text(const CursorView& c, const std::vector<uint8_t>& record, uint32_t field) {
  char text[32] = {};
  int32_t blank = 0;
  EXPECT_EQ(c->ReadField(record.data(), field, text, &blank), 0u);
  return blank == kNullUnchanged ? "=" : std::string(text, strnlen(text, sizeof text));
}

// The row under the cursor as "status:key:text"; a status-8 row is joined
// to the status-1 row before it (a modification reads "1:... 8:...").
void AppendRow(const CursorView& c, uint32_t key, uint32_t text, std::vector<std::string>* rows) {
  uint8_t status = 0;
  EXPECT_EQ(c->ReadRecordStatus(&status), 0u);
  const std::vector<uint8_t> record = c.Current();
  const std::string row = std::to_string(status) + ":" + IntText(c, record, key) + ":" + Text(c, record, text);
  if (status == kStatusModified && !rows->empty() && rows->back().starts_with("1:")) {
    rows->back() += " " + row;
  } else {
    rows->push_back(row);
  }
}

// Extracts the delta of `ds`, saves and reloads it; null when the delta is
// empty (16385, which must be exactly when `expect_empty`).
ComPtr<IDSBase> ReloadedDelta(IDSBase* ds, bool expect_empty) {
  ComPtr<IDSBase> delta;
  const uint32_t rc = ds->ExtractDelta(delta.Put());
  if (expect_empty) {
    EXPECT_EQ(rc, static_cast<uint32_t>(kDeltaEmpty));
    return nullptr;
  }
  EXPECT_EQ(rc, 0u);
  if (rc != 0) return nullptr;
  uint32_t save_rc = 0;
  const testing::Packet packet = testing::Save(delta.Get(), &save_rc);
  EXPECT_EQ(save_rc, 0u);
  ComPtr<IDSBase> reloaded = testing::NewDataset();
  EXPECT_EQ(testing::Load(reloaded.Get(), packet), 0u);
  EXPECT_EQ(QueryU32(reloaded.Get(), kPropDeltaMode), 1u);
  return reloaded;
}

// Pending changes and property 28 of a dataset against the model's count.
void ExpectPending(IDSBase* ds, uint32_t expected, const char* which) {
  EXPECT_EQ(QueryU32(ds, kPropPendingChanges), expected) << which;
  EXPECT_EQ(QueryU32(ds, kPropHasChanges), expected > 0 ? 1u : 0u) << which;
}

// ---- a flat dataset ----

// The people table (ID, NAME) and, by ID, each record's versions and the
// step of its first change since logging began: the net log lists records
// in that order.
struct FlatModel {
  std::map<int32_t, Versions> records;
  std::map<int32_t, int> first_change;

  void Touch(int32_t id, int step) { first_change.emplace(id, step); }
};

void ExpectFlat(IDSBase* ds, const FlatModel& model) {
  std::vector<std::pair<int, std::string>> changes;
  for (const auto& [id, versions] : model.records)
    if (versions.Changed()) changes.emplace_back(model.first_change.at(id), versions.Rows(id));
  std::sort(changes.begin(), changes.end());
  std::vector<std::string> expected;
  for (const auto& change : changes) expected.push_back(change.second);

  ExpectPending(ds, static_cast<uint32_t>(expected.size()), "flat");
  ComPtr<IDSBase> delta = ReloadedDelta(ds, expected.empty());
  if (!delta) return;
  const CursorView rows(delta.Get());
  std::vector<std::string> walked;
  EXPECT_EQ(rows->GoBeforeFirst(), 0u);
  while (rows->MoveBy(1) == 0) AppendRow(rows, testing::kId, testing::kName, &walked);
  EXPECT_EQ(walked, expected);
}

// One edit, undo or commit through `cursor`; `history` holds the model
// before each edit still in the log.
void FlatStep(const CursorView& cursor, IDSBase* ds, std::mt19937& random, int step, FlatModel& model,
              std::vector<FlatModel>& history, int32_t& next_id, std::string* what) {
  std::vector<int32_t> live;
  for (const auto& [id, versions] : model.records)
    if (versions.now) live.push_back(id);
  const uint32_t op = random() % 20;
  // Puts the cursor on a random live record and gives its ID.
  auto pick = [&]() -> int32_t {
    EXPECT_EQ(cursor->GoToSeqNo(static_cast<uint32_t>(random() % live.size()) + 1), 0u);
    return cursor.IdOf(cursor.Current());
  };
  if (op < 4 || live.empty()) {
    const int32_t id = next_id++;
    *what = "insert " + std::to_string(id);
    history.push_back(model);
    ASSERT_EQ(cursor.Insert(id, "i" + std::to_string(step)), 0u);
    model.records[id] = {std::nullopt, "i" + std::to_string(step)};
    model.Touch(id, step);
  } else if (op < 11) {
    const int32_t id = pick();
    Versions& versions = model.records.at(id);
    // Half the time back to the value the record had, when it differs.
    std::string name = (random() % 2 == 0 ? "a" : "b");
    if (random() % 2 == 0 && versions.before) name = *versions.before;
    if (name == *versions.now) name += "+";
    *what = "rename " + std::to_string(id) + " to " + name;
    history.push_back(model);
    ASSERT_EQ(cursor.Rename(name), 0u);
    versions.now = name;
    model.Touch(id, step);
  } else if (op < 14) {
    const int32_t id = pick();
    *what = "delete " + std::to_string(id);
    history.push_back(model);
    ASSERT_EQ(cursor->DeleteCurrent(), 0u);
    model.records.at(id).now.reset();
    model.Touch(id, step);
  } else if (op < 19) {
    *what = "undo";
    if (history.empty()) {
      EXPECT_EQ(cursor->UndoLast(0), static_cast<uint32_t>(kNothingToUndo));
      return;
    }
    ASSERT_EQ(cursor->UndoLast(0), 0u);
    model = history.back();
    history.pop_back();
  } else {
    *what = "commit";
    ASSERT_EQ(ds->CommitChanges(), 0u);
    FlatModel committed;
    for (const auto& [id, versions] : model.records)
      if (versions.now) committed.records[id] = {versions.now, versions.now};
    model = committed;
    history.clear();
  }
}

TEST(NetLog, RandomEditsOfAFlatDataset) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    ComPtr<IDSBase> ds = testing::NewDataset();
    std::vector<testing::Row> rows;
    FlatModel model;
    for (int32_t id = 1; id <= 6; ++id) {
      rows.push_back({id, "n" + std::to_string(id)});
      model.records[id] = {"n" + std::to_string(id), "n" + std::to_string(id)};
    }
    ASSERT_NO_FATAL_FAILURE(testing::DefinePeople(ds.Get(), rows));
    const CursorView cursor(ds.Get());
    std::mt19937 random(seed);
    std::vector<FlatModel> history;
    int32_t next_id = 100;
    for (int step = 1; step <= 300; ++step) {
      std::string what;
      FlatStep(cursor, ds.Get(), random, step, model, history, next_id, &what);
      SCOPED_TRACE(::testing::Message() << "step " << step << ": " << what);
      ASSERT_FALSE(::testing::Test::HasFailure());
      ASSERT_NO_FATAL_FAILURE(ExpectFlat(ds.Get(), model));
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
  }
}

// ---- a master with nested details ----

// Masters by key and details by value, each detail under its master's key;
// `marked` counts the detail changes logged under a master (each leaves a
// kind-64 mark in the master's log).
struct NestedModel {
  struct Master {
    Versions versions;
    int marked = 0;
  };
  struct Detail {
    int32_t master;
    Versions versions;
  };
  std::map<int32_t, Master> masters;
  std::map<int32_t, Detail> details;

  [[nodiscard]] uint32_t DetailChanges() const {
    uint32_t n = 0;
    for (const auto& [value, detail] : details) n += detail.versions.Changed();
    return n;
  }
  // A master's delta rows: its own change; or, unchanged itself with
  // detail changes logged under it, a status-64 row, as long as the
  // details have any net change at all (of any master).
  [[nodiscard]] std::optional<std::string> MasterRows(int32_t key) const {
    const Master& m = masters.at(key);
    if (m.versions.Changed()) return m.versions.Rows(key);
    if (m.versions.now && m.marked > 0 && DetailChanges() > 0)
      return "64:" + std::to_string(key) + ":" + *m.versions.now;
    return std::nullopt;
  }
};

// The reloaded delta by master key: the master's rows, then its detail
// rows in value order.
using NestedDelta = std::map<int32_t, std::vector<std::string>>;

NestedDelta ExpectedDelta(const NestedModel& model) {
  NestedDelta out;
  for (const auto& [key, master] : model.masters)
    if (const std::optional<std::string> rows = model.MasterRows(key)) out[key].push_back(*rows);
  for (const auto& [value, detail] : model.details)
    if (detail.versions.Changed()) out[detail.master].push_back(detail.versions.Rows(value));
  for (auto& [key, rows] : out) std::sort(rows.begin() + 1, rows.end());
  return out;
}

NestedDelta WalkDelta(IDSBase* delta, const testing::Layout& at) {
  ComPtr<IDSBase> detail;
  EXPECT_EQ(delta->GetNestedDataset(at.nested, detail.Put()), 0u);
  const Pair pair(delta, detail.Get());
  NestedDelta out;
  // The current master's rows (a modification's two joined) and the
  // details under them (a modification's under its older row).
  std::vector<std::string> master_rows, detail_rows;
  int32_t key = 0;
  auto flush = [&] {
    if (master_rows.empty()) return;
    std::sort(detail_rows.begin(), detail_rows.end());
    master_rows.insert(master_rows.end(), detail_rows.begin(), detail_rows.end());
    EXPECT_TRUE(out.emplace(key, master_rows).second) << "master " << key << " twice";
    master_rows.clear();
    detail_rows.clear();
  };
  EXPECT_EQ(pair.master->GoBeforeFirst(), 0u);
  while (pair.master->MoveBy(1) == 0) {
    uint8_t status = 0;
    EXPECT_EQ(pair.master->ReadRecordStatus(&status), 0u);
    if (status != kStatusModified) {
      flush();
      key = testing::IntOf(pair.master, pair.master.Current(), at.key);
    }
    AppendRow(pair.master, at.key, at.name, &master_rows);
    EXPECT_EQ(pair.detail->GoBeforeFirst(), 0u);
    while (pair.detail->MoveBy(1) == 0) AppendRow(pair.detail, at.val, at.text, &detail_rows);
  }
  flush();
  return out;
}

void ExpectNested(const testing::Tables& t, const NestedModel& model) {
  uint32_t master_changes = 0;
  for (const auto& [key, master] : model.masters) master_changes += model.MasterRows(key).has_value();
  ExpectPending(t.master.Get(), master_changes, "master");
  ExpectPending(t.detail.Get(), model.DetailChanges(), "detail");
  ComPtr<IDSBase> delta = ReloadedDelta(t.master.Get(), master_changes == 0);
  if (!delta) return;
  EXPECT_EQ(WalkDelta(delta.Get(), t.at), ExpectedDelta(model));
}

// One edit (or a move) through the cursor pair, or an undo back to the
// savepoint taken before the last edit still in the log. `history` holds
// the model and that savepoint before each such edit.
struct Snapshot {
  NestedModel model;
  uint32_t savepoint;
};

class NestedEdits {
 public:
  NestedEdits(const testing::Tables& t, uint32_t seed) : t_(t), pair_(t.master.Get(), t.detail.Get()), random_(seed) {
    for (const auto& [key, row] : testing::StartingModel()) {
      model_.masters[key].versions = {row.name, row.name};
      for (const auto& [value, text] : row.details) model_.details[value] = {key, {text, text}};
    }
  }

  const NestedModel& model() const { return model_; }

  void Step(int step, std::string* what) {
    const testing::Layout& at = t_.at;
    const std::optional<int32_t> key = testing::KeyAt(pair_.master, at);
    std::vector<int32_t> details;
    if (key)
      for (const auto& [value, detail] : model_.details)
        if (detail.master == *key && detail.versions.now) details.push_back(value);
    const std::string tag = std::to_string(step);
    const uint32_t op = random_() % 16;
    if (op == 0) {
      const int32_t new_key = next_key_++;
      *what = "insert master " + std::to_string(new_key);
      Remember();
      ASSERT_EQ(testing::InsertMaster(pair_.master, at, new_key, "m" + tag), 0u);
      model_.masters[new_key].versions = {std::nullopt, "m" + tag};
    } else if (op <= 2 && key) {
      Versions& versions = model_.masters.at(*key).versions;
      const std::string name = NewText(versions);
      *what = "rename master " + std::to_string(*key) + " to " + name;
      Remember();
      std::vector<uint8_t> record = pair_.master.Current();
      pair_.master.Put(record, at.name, name);
      ASSERT_EQ(pair_.master->UpdateCurrent(record.data()), 0u);
      versions.now = name;
    } else if (op == 3 && key) {
      *what = "delete master " + std::to_string(*key);
      Remember();
      ASSERT_EQ(pair_.master->DeleteCurrent(), 0u);
      NestedModel::Master& master = model_.masters.at(*key);
      master.versions.now.reset();
      for (const int32_t value : details) model_.details.at(value).versions.now.reset();
      master.marked += static_cast<int>(details.size());
    } else if (op <= 6 && key) {
      const int32_t value = next_value_++;
      *what = "insert detail " + std::to_string(value) + " under " + std::to_string(*key);
      Remember();
      ASSERT_EQ(testing::InsertDetail(pair_.detail, at, value, "d" + tag), 0u);
      model_.details[value] = {*key, {std::nullopt, "d" + tag}};
      ++model_.masters.at(*key).marked;
    } else if (op <= 9 && !details.empty()) {
      std::vector<uint8_t> record;
      ASSERT_NO_FATAL_FAILURE(PickDetail(details.size(), &record));
      const int32_t value = testing::IntOf(pair_.detail, record, at.val);
      Versions& versions = model_.details.at(value).versions;
      const std::string text = NewText(versions);
      *what = "modify detail " + std::to_string(value) + " to " + text;
      Remember();
      pair_.detail.Put(record, at.text, text);
      ASSERT_EQ(pair_.detail->UpdateCurrent(record.data()), 0u);
      versions.now = text;
      ++model_.masters.at(*key).marked;
    } else if (op == 10 && !details.empty()) {
      std::vector<uint8_t> record;
      ASSERT_NO_FATAL_FAILURE(PickDetail(details.size(), &record));
      const int32_t value = testing::IntOf(pair_.detail, record, at.val);
      *what = "delete detail " + std::to_string(value);
      Remember();
      ASSERT_EQ(pair_.detail->DeleteCurrent(), 0u);
      model_.details.at(value).versions.now.reset();
      ++model_.masters.at(*key).marked;
    } else if (op <= 12) {
      *what = "undo";
      if (history_.empty()) return;
      ASSERT_EQ(t_.master->RevertToSavepoint(history_.back().savepoint), 0u);
      model_ = history_.back().model;
      history_.pop_back();
    } else {
      *what = "move";
      std::vector<int32_t> live;
      for (const auto& [k, master] : model_.masters)
        if (master.versions.now) live.push_back(k);
      if (live.empty()) return;
      ASSERT_EQ(pair_.master->GoBeforeFirst(), 0u);
      ASSERT_EQ(pair_.master->MoveBy(static_cast<int32_t>(random_() % live.size()) + 1), 0u);
    }
  }

 private:
  void Remember() { history_.push_back({model_, QueryU32(t_.master.Get(), kPropSavepoint)}); }

  // A new value for a record: half the time its value before the edits
  // (when it had one), never the value it holds.
  std::string NewText(const Versions& versions) {
    std::string text = random_() % 2 == 0 ? "p" : "q";
    if (random_() % 2 == 0 && versions.before) text = *versions.before;
    if (text == *versions.now) text += "+";
    return text;
  }

  void PickDetail(size_t details, std::vector<uint8_t>* record) {
    ASSERT_EQ(pair_.detail->GoBeforeFirst(), 0u);
    ASSERT_EQ(pair_.detail->MoveBy(static_cast<int32_t>(random_() % details) + 1), 0u);
    *record = pair_.detail.Current();
  }

  const testing::Tables& t_;
  Pair pair_;
  std::mt19937 random_;
  NestedModel model_;
  std::vector<Snapshot> history_;
  int32_t next_key_ = 10;
  int32_t next_value_ = 10000;
};

TEST(NetLog, RandomEditsOfAMasterAndItsNestedDetails) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    testing::Tables t;
    ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
    ASSERT_EQ(t.master->AssignProperty(kPropFlags, kFlagCascadeDeletes), 0u);
    ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, 1), 0u);
    NestedEdits edits(t, seed);
    for (int step = 1; step <= 300; ++step) {
      std::string what;
      edits.Step(step, &what);
      SCOPED_TRACE(::testing::Message() << "step " << step << ": " << what);
      ASSERT_FALSE(::testing::Test::HasFailure());
      ASSERT_NO_FATAL_FAILURE(ExpectNested(t, edits.model()));
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
  }
}

// The master rows of a reloaded delta in their order.
std::vector<std::string> MasterRowsOf(IDSBase* delta, const testing::Layout& at) {
  const CursorView rows(delta);
  std::vector<std::string> out;
  EXPECT_EQ(rows->GoBeforeFirst(), 0u);
  while (rows->MoveBy(1) == 0) AppendRow(rows, at.key, at.name, &out);
  return out;
}

void Rename(const CursorView& master, const testing::Layout& at, const std::string& name) {
  std::vector<uint8_t> record = master.Current();
  master.Put(record, at.name, name);
  ASSERT_EQ(master->UpdateCurrent(record.data()), 0u);
}

// A master renamed twice, the second time back to its name, after a detail
// of it changed: no modification of its own, so a status-64 row carries
// the detail change (the renames must not hide it).
TEST(NetLog, MasterRenamedBackKeepsItsDetailChanges) {
  testing::Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(false, testing::StartingModel(), &t));
  ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, 1), 0u);
  const Pair pair(t.master.Get(), t.detail.Get());
  ASSERT_NO_FATAL_FAILURE(testing::GoToKey(pair.master, t.at, 2));
  ASSERT_EQ(testing::InsertDetail(pair.detail, t.at, 900, "new"), 0u);
  ASSERT_NO_FATAL_FAILURE(Rename(pair.master, t.at, "other"));
  ASSERT_NO_FATAL_FAILURE(Rename(pair.master, t.at, "m2"));
  ExpectPending(t.master.Get(), 1, "master");
  ComPtr<IDSBase> delta = ReloadedDelta(t.master.Get(), false);
  ASSERT_TRUE(delta);
  EXPECT_EQ(WalkDelta(delta.Get(), t.at), (NestedDelta{{2, {"64:2:m2", "4:900:new"}}}));
}

// A detail moved to a master inserted after its own master's first change
// logs that order (kind 256): the new master's row comes first in the
// delta although its change was logged later.
TEST(NetLog, OrderEntryPutsANewMasterFirst) {
  testing::Tables t;
  ASSERT_NO_FATAL_FAILURE(testing::MakeTables(true, testing::StartingModel(), &t));
  ASSERT_EQ(t.master->AssignProperty(kPropLogChanges, 1), 0u);
  const Pair first(t.master.Get(), t.detail.Get());
  const Pair second(t.master.Get(), t.detail.Get());
  ASSERT_NO_FATAL_FAILURE(testing::GoToKey(first.master, t.at, 2));
  ASSERT_NO_FATAL_FAILURE(Rename(first.master, t.at, "changed"));
  ASSERT_EQ(testing::InsertMaster(second.master, t.at, 5, "m5"), 0u);
  ComPtr<IDSBase> before_move = ReloadedDelta(t.master.Get(), false);
  ASSERT_TRUE(before_move);
  EXPECT_EQ(MasterRowsOf(before_move.Get(), t.at), (std::vector<std::string>{"1:2:m2 8:=:changed", "4:5:m5"}));

  ASSERT_EQ(first.detail->GoBeforeFirst(), 0u);
  ASSERT_EQ(first.detail->MoveBy(1), 0u);  // master 2's only detail, 201
  std::vector<uint8_t> record = first.detail.Current();
  first.detail.Put(record, t.at.mkey, 5);
  ASSERT_EQ(first.detail->UpdateCurrent(record.data()), 0u);
  ExpectPending(t.master.Get(), 2, "master");
  ComPtr<IDSBase> delta = ReloadedDelta(t.master.Get(), false);
  ASSERT_TRUE(delta);
  EXPECT_EQ(MasterRowsOf(delta.Get(), t.at), (std::vector<std::string>{"4:5:m5", "1:2:m2 8:=:changed"}));
}

// A loaded packet of `n` inserted rows (I = 1..n) whose change log holds
// the insertions and, with `reversing`, after them the order entries
// (k, k - 1) for k = 2..n: each moves the newest row's entry first, so the
// net log ends in reverse order.
testing::Packet InsertedRows(uint32_t n, bool reversing) {
  constexpr uint32_t kInt32Column = 0x10004, kU32Array = 0x820004;  // type words
  constexpr uint32_t kInsert = 4, kOrder = 256;                     // change kinds
  std::vector<uint32_t> words = {0};                                // the element count, then the entries
  for (uint32_t r = 1; r <= n; ++r) words.insert(words.end(), {r, 0, kInsert});
  for (uint32_t k = 2; reversing && k <= n; ++k) words.insert(words.end(), {k, k - 1, kOrder});
  words[0] = static_cast<uint32_t>(words.size() - 1);
  std::vector<uint8_t> log(words.size() * 4);
  std::memcpy(log.data(), words.data(), log.size());
  testing::PacketScript script;
  script.Column("I", kInt32Column).DatasetParam("CHANGE_LOG", kU32Array, std::move(log)).CloseLevel();
  for (uint32_t r = 1; r <= n; ++r) script.Row(kStatusInserted).Value(testing::Bytes(static_cast<int32_t>(r)));
  const testing::WriteResult written = testing::WriteScript(script);
  EXPECT_EQ(written.code, 0u);
  return written.packet;
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The net log of 50,000 insertions takes about the time of their loading,
// also with 49,999 order entries after them that each move an entry across
// the whole net log; the delta then lists the rows in reverse.
TEST(NetLog, LongLogsTakeAboutTheTimeOfTheirLoading) {
  constexpr uint32_t kRows = 50000;
  for (const bool reversing : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "reversing " << reversing);
    const testing::Packet packet = InsertedRows(kRows, reversing);
    ComPtr<IDSBase> ds = testing::NewDataset();
    const double load = SecondsOf([&] { ASSERT_EQ(testing::Load(ds.Get(), packet), 0u); });
    const double net = SecondsOf([&] { EXPECT_EQ(QueryU32(ds.Get(), kPropPendingChanges), kRows); });
    EXPECT_LT(net, 10 * load + 0.25) << "loading: " << load << " s";
    if (!reversing) continue;
    ComPtr<IDSBase> delta = ReloadedDelta(ds.Get(), false);
    ASSERT_TRUE(delta);
    const CursorView rows(delta.Get());
    ASSERT_EQ(rows->GoBeforeFirst(), 0u);
    for (uint32_t expected = kRows; expected >= 1; --expected) {
      ASSERT_EQ(rows->MoveBy(1), 0u);
      ASSERT_EQ(testing::IntOf(rows, rows.Current(), 1), static_cast<int32_t>(expected));
    }
    EXPECT_NE(rows->MoveBy(1), 0u);
  }
}

}  // namespace
}  // namespace tabulon::engine
