// An applier's road through reconcile: seeded random edits of a dataset
// mirrored in a reference model, the delta saved and loaded by an applier,
// answered with an error packet made by the engine's writer and actions
// the callback picks at random, reconciled, and the dataset compared with
// the model (rows and pending changes).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/reconcile_fixture.h"

namespace tabulon::testing {
namespace {

using State = std::vector<std::string>;

constexpr uint32_t kSkip = 1, kAbort = 2, kMerge = 3, kCorrect = 4, kCancel = 5, kRefresh = 6;

// What the test expects of one ID: its committed version and its current
// one (none: not there).
struct ModelRow {
  std::optional<Person> orig;
  std::optional<Person> cur;
};
using RoadModel = std::map<int32_t, ModelRow>;

std::string Text(const std::string& s) { return s.empty() ? "-" : s; }
std::string Fields(const Person& p) { return std::to_string(p.id) + "," + Text(p.name) + "," + Text(p.note); }

// The model's rows (sorted) and pending changes (sorted, a modification's
// two delta rows joined by '|').
State ModelState(const RoadModel& model) {
  State rows, pending;
  for (const auto& [id, row] : model) {
    if (row.cur) rows.push_back(Fields(*row.cur));
    if (row.orig && !row.cur) pending.push_back("2:" + Fields(*row.orig));
    if (!row.orig && row.cur) pending.push_back("4:" + Fields(*row.cur));
    if (row.orig && row.cur && (row.orig->name != row.cur->name || row.orig->note != row.cur->note)) {
      const Person &o = *row.orig, &c = *row.cur;
      pending.push_back("1:" + Fields(o) + "|8:~," + (o.name == c.name ? "~" : Text(c.name)) + "," +
                        (o.note == c.note ? "~" : Text(c.note)));
    }
  }
  std::sort(rows.begin(), rows.end());
  std::sort(pending.begin(), pending.end());
  rows.insert(rows.end(), pending.begin(), pending.end());
  return rows;
}

// StateOf in the model's form: statuses dropped, both sorted.
State SortedState(IDSBase* ds) {
  State rows, pending;
  for (const std::string& line : StateOf(ds)) {
    const size_t at = line.rfind('@');
    if (at != std::string::npos) {
      rows.push_back(line.substr(0, at));
    } else if (line.rfind("8:", 0) == 0 && !pending.empty()) {
      pending.back() += "|" + line;
    } else {
      pending.push_back(line);
    }
  }
  std::sort(rows.begin(), rows.end());
  std::sort(pending.begin(), pending.end());
  rows.insert(rows.end(), pending.begin(), pending.end());
  return rows;
}

// Random edits through a cursor, mirrored in the model.
void RandomEdits(IDSBase* ds, RoadModel& model, std::mt19937& rng, int count) {
  ComPtr<IDSCursor> cursor = NewCursor(ds);
  int serial = 0;
  auto live = [&model] {
    std::vector<int32_t> ids;
    for (const auto& [id, row] : model)
      if (row.cur) ids.push_back(id);
    return ids;
  };
  for (int k = 0; k < count; ++k) {
    const std::vector<int32_t> ids = live();
    const uint32_t op = ids.empty() ? 0 : rng() % 4;  // insert, modify (twice as often), delete
    ++serial;
    if (op == 0) {
      const Person p{model.rbegin()->first + 1, "i" + std::to_string(serial),
                     rng() % 2 ? "" : "in" + std::to_string(serial)};
      ASSERT_EQ(InsertPerson(cursor.Get(), p), 0u);
      model[p.id].cur = p;
      continue;
    }
    const int32_t id = ids[rng() % ids.size()];
    ASSERT_NO_FATAL_FAILURE(GoToId(cursor.Get(), id));
    if (op == 3) {
      ASSERT_EQ(cursor->DeleteCurrent(), 0u);
      model[id].cur.reset();
      continue;
    }
    Person p = *model[id].cur;
    const uint32_t what = 1 + rng() % 3;  // name, note or both
    if (what & 1) p.name = "r" + std::to_string(serial);
    if (what & 2) p.note = rng() % 3 == 0 ? "" : "rn" + std::to_string(serial);
    ASSERT_EQ(cursor->UpdateCurrent(PersonRecord(cursor.Get(), p).data()), 0u);
    model[id].cur = p;
  }
}

// The changes an error row names in the applier's delta, with the model's
// expectations of each action.
struct Errored {
  int32_t id;
  uint32_t kind;
  bool key_violation;
  Person server;
  uint32_t action;
};

uint32_t PickAction(uint32_t kind, bool key_violation, std::mt19937& rng) {
  // Only actions that can be carried out on the kind.
  std::vector<uint32_t> choices{kSkip, kCancel, kRefresh};
  if (kind != 2) choices.push_back(kCorrect);
  if (kind == 8 || key_violation) choices.push_back(kMerge);
  if (rng() % 10 == 0) return kAbort;
  return choices[rng() % choices.size()];
}

// What the model expects after an action on an errored change.
void ApplyAction(const Errored& e, ModelRow& row) {
  switch (e.action) {
    case kSkip:
    case kAbort: break;
    case kMerge:
      if (e.kind == 8) {
        Person result = *row.cur;
        if (row.orig->name == row.cur->name) result.name = e.server.name;
        if (row.orig->note == row.cur->note) result.note = e.server.note;
        row.cur = result;
      }
      row.orig = e.server;
      break;
    case kCorrect: row.cur->name = "fix"; break;
    case kCancel: row.cur = row.orig; break;
    case kRefresh:
      row.cur = e.server;
      if (row.orig) row.orig = e.server;  // an insertion stays
      break;
  }
}

TEST(ReconcileRoad, AppliersAnswerReconciledLikeTheModel) {
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<Person> base;
    RoadModel model;
    for (int32_t id = 1; id <= 12; ++id) {
      base.push_back({id, "n" + std::to_string(id), id % 2 ? "nn" + std::to_string(id) : ""});
      model[id] = {base.back(), base.back()};
    }
    ComPtr<IDSBase> ds = People(base);
    ASSERT_NO_FATAL_FAILURE(RandomEdits(ds.Get(), model, rng, 4 + static_cast<int>(rng() % 20)));
    ASSERT_EQ(SortedState(ds.Get()), ModelState(model));
    const Packet delta = DeltaPacket(ds.Get());
    if (delta.empty()) continue;

    // The applier loads the delta and refuses some of its changes.
    ComPtr<IDSBase> applier = NewDataset();
    ASSERT_EQ(Load(applier.Get(), delta), 0u);
    CursorView rows(applier.Get());
    std::vector<ErrorRow> error_rows;
    std::vector<Errored> errored;
    int32_t older_id = 0;
    uint32_t row_no = 0;
    ASSERT_EQ(rows->GoBeforeFirst(), 0u);
    while (rows->MoveBy(1) == 0) {
      ++row_no;
      uint8_t status = 0;
      ASSERT_EQ(rows->ReadRecordStatus(&status), 0u);
      const std::vector<uint8_t> record = rows.Current();
      const int32_t id = status == 8 ? older_id : rows.IdOf(record);
      older_id = id;
      if (status == 1 || rng() % 5 >= 2) continue;
      const bool key_violation = status == 4 && rng() % 2 == 0;
      const Person server{id, "s" + std::to_string(row_no), rng() % 2 ? "" : "sn" + std::to_string(row_no)};
      error_rows.push_back({.recno = row_no, .code = key_violation ? 9729u : 1u, .data = server});
      errored.push_back({id, status, key_violation, server, PickAction(status, key_violation, rng)});
    }
    const Packet errors = ErrorPacket(ds.Get(), error_rows);

    std::vector<uint32_t> actions;
    for (const Errored& e : errored) actions.push_back(e.action);
    Recorder recorder(ds.Get(), actions);
    ASSERT_EQ(Reconcile(ds.Get(), delta, error_rows.empty() ? Packet{} : errors, &recorder), 0u);

    // Errored changes as their actions say (none asked after an abort:
    // they stay), the others merged.
    bool aborted = false;
    size_t asked = 0;
    std::map<int32_t, bool> handled;
    for (Errored& e : errored) {
      if (aborted) e.action = kSkip;
      asked += aborted ? 0 : 1;
      aborted = aborted || e.action == kAbort;
      ApplyAction(e, model[e.id]);
      handled[e.id] = true;
    }
    EXPECT_EQ(recorder.calls.size(), asked);
    for (auto& [id, row] : model)
      if (!handled[id]) row.orig = row.cur;
    EXPECT_EQ(SortedState(ds.Get()), ModelState(model));
  }
}

}  // namespace
}  // namespace tabulon::testing
