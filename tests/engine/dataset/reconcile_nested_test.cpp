// Reconcile of nested datasets: IDSBase.ReconcileNestedErrors with errors
// at two levels (the callback's depth and field numbers, nested rows right
// after their master row), and the flat reconcile of a master (its marks
// of nested changes).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/engine/dataset/reconcile_fixture.h"

namespace tabulon::testing {
namespace {

using State = std::vector<std::string>;

constexpr uint32_t kSkip = 1, kCorrect = 4, kCancel = 5, kRefresh = 6;

// ---- nested ----

// The master-detail tables (masters 1..4, master k with details k*100+j)
// after: master 1 renamed "M1", detail 201's text "D201", master 3 renamed
// "M3", detail 301's text "D301". The master's delta rows: 1-2 master 1's
// versions, 3 master 2's nested change, 4-5 master 3's versions; the
// nested delta's: 1-2 detail 201's versions, 3-4 detail 301's.
void Edit(const Tables& t) {
  Pair pair(t.master.Get(), t.detail.Get());
  auto rename = [](const CursorView& view, uint32_t field, const std::string& text) {
    std::vector<uint8_t> record = view.Current();
    view.Put(record, field, text);
    ASSERT_EQ(view->UpdateCurrent(record.data()), 0u);
  };
  ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, 1));
  ASSERT_NO_FATAL_FAILURE(rename(pair.master, t.at.name, "M1"));
  ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, 2));
  ASSERT_EQ(pair.detail->GoBeforeFirst(), 0u);
  ASSERT_EQ(pair.detail->MoveBy(1), 0u);
  ASSERT_NO_FATAL_FAILURE(rename(pair.detail, t.at.text, "D201"));
  ASSERT_NO_FATAL_FAILURE(GoToKey(pair.master, t.at, 3));
  ASSERT_NO_FATAL_FAILURE(rename(pair.master, t.at.name, "M3"));
  ASSERT_EQ(pair.detail->GoBeforeFirst(), 0u);
  ASSERT_EQ(pair.detail->MoveBy(1), 0u);
  ASSERT_NO_FATAL_FAILURE(rename(pair.detail, t.at.text, "D301"));
}

// An error packet for the master-detail tables: a master row (error on
// master 3's new version, row 5) holding one nested row (error on detail
// 301's new version, nested row 4 unless said otherwise), then a master
// row on master 1's new version (row 2).
struct NestedRows {
  uint32_t top_recno = 5;
  uint32_t nested_recno = 4;
  uint32_t nested_code = 1;  // 0 writes ERROR_CODE blank
};

Packet NestedErrors(IDSBase* master, const NestedRows& rows) {
  ComPtr<IDSBase> errors;
  EXPECT_EQ(master->CloneDataset(2, 1, 0, errors.Put()), 0u);
  ComPtr<IDSBase> nested;
  EXPECT_EQ(errors->GetNestedDataset(9, nested.Put()), 0u);
  Pair pair(errors.Get(), nested.Get());
  auto put_error = [](const CursorView& view, std::vector<uint8_t>& record, uint32_t recno, const char* message,
                      uint32_t code = 1) {
    const uint32_t response = 1, category = 0;
    EXPECT_EQ(view->WriteField(record.data(), 1, &recno), 0u);
    EXPECT_EQ(view->WriteField(record.data(), 2, &response), 0u);
    EXPECT_EQ(view->WriteField(record.data(), 3, message), 0u);
    EXPECT_EQ(view->WriteField(record.data(), 4, "ctx"), 0u);
    EXPECT_EQ(view->WriteField(record.data(), 5, &category), 0u);
    EXPECT_EQ(view->WriteField(record.data(), 6, code != 0 ? &code : nullptr), 0u);
  };
  std::vector<uint8_t> top = pair.master.Cleared();
  put_error(pair.master, top, rows.top_recno, "top");
  pair.master.Put(top, 7, 3);
  pair.master.Put(top, 8, std::string("srvM3"));
  EXPECT_EQ(pair.master->InsertNew(top.data()), 0u);
  std::vector<uint8_t> detail = pair.detail.Cleared();
  put_error(pair.detail, detail, rows.nested_recno, "nested", rows.nested_code);
  pair.detail.Put(detail, 7, 301);
  pair.detail.Put(detail, 8, std::string("srv301"));
  EXPECT_EQ(pair.detail->InsertNew(detail.data()), 0u);
  EXPECT_EQ(pair.master->GoAfterLast(), 0u);
  std::vector<uint8_t> second = pair.master.Cleared();
  put_error(pair.master, second, 2, "top1");
  pair.master.Put(second, 7, 1);
  pair.master.Put(second, 8, std::string("srvM1"));
  EXPECT_EQ(pair.master->InsertNew(second.data()), 0u);
  EXPECT_EQ(errors->CommitChanges(), 0u);
  return Save(errors.Get());
}

// The rows of a state, without its pending changes.
State Rows(const State& state) {
  State rows;
  for (const std::string& line : state)
    if (line.find('@') != std::string::npos) rows.push_back(line);
  return rows;
}

struct NestedRun {
  Tables t;
  ComPtr<IDSBase> work;
  std::optional<Recorder> recorder;
};

// ReconcileNestedErrors of the master's pending changes with an error
// packet, through a new work dataset.
uint32_t RunNested(NestedRun& run, const Packet& errors, const std::vector<uint32_t>& actions) {
  const Packet delta = DeltaPacket(run.t.master.Get());
  EXPECT_EQ(run.t.master->CloneDataset(2, 1, 0, run.work.Put()), 0u);
  ComPtr<IDSBase> work_nested;
  EXPECT_EQ(run.work->GetNestedDataset(9, work_nested.Put()), 0u);
  run.recorder.emplace(run.work.Get(), actions);
  run.recorder->cursors.push_back(NewCursor(work_nested.Get()));
  run.recorder->first_field = 7;
  SAFEARRAY* delta_array = ToArray(delta);
  SAFEARRAY* error_array = ToArray(errors);
  const uint32_t rc =
      run.t.master->ReconcileNestedErrors(run.work.Get(), delta_array, error_array, &*run.recorder, RecordNestedCall);
  EXPECT_EQ(SafeArrayDestroy(delta_array), S_OK);
  EXPECT_EQ(SafeArrayDestroy(error_array), S_OK);
  return rc;
}

uint32_t ReconcileNested(NestedRun& run, const std::vector<uint32_t>& actions, const NestedRows& rows = {}) {
  return RunNested(run, NestedErrors(run.t.master.Get(), rows), actions);
}

Call NestedCall(const std::string& message, const std::string& new_record, const std::string& old_record,
                const std::string& error_record, uint32_t depth, std::vector<uint32_t> fields) {
  return Call{.status = 0,
              .kind = 8,
              .response = 1,
              .code = 1,
              .message = message,
              .context = "ctx",
              .new_record = new_record,
              .old_record = old_record,
              .error_record = error_record,
              .depth = depth,
              .field_numbers = std::move(fields)};
}

// Errors at two levels: the first master row is asked, then right after it
// the detail row under it, with the depth and the nested-dataset field (as
// the work dataset numbers it, after the six error fields), then the
// second master row; the skipped changes stay pending at both levels and
// the rest are merged.
TEST(ReconcileNested, ErrorsAtTwoLevelsSkipped) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  ASSERT_NO_FATAL_FAILURE(Edit(run.t));
  ASSERT_EQ(ReconcileNested(run, {kSkip}), 0u);
  EXPECT_EQ(run.recorder->calls, (std::vector<Call>{NestedCall("top", "~,M3", "3,m3", "3,srvM3", 0, {}),
                                                    NestedCall("nested", "~,D301", "301,d301", "301,srv301", 1, {9}),
                                                    NestedCall("top1", "~,M1", "1,m1", "1,srvM1", 0, {})}));
  EXPECT_EQ(StateOf(run.t.master.Get()),
            (State{"1,M1@8", "2,m2@0", "3,M3@8", "4,m4@0", "1:1,m1", "8:~,M1", "1:3,m3", "8:~,M3"}));
  EXPECT_EQ(StateOf(run.t.detail.Get()), (State{"201,D201@0", "301,D301@8", "302,d302@0", "401,d401@0", "402,d402@0",
                                                "403,d403@0", "1:301,d301", "8:~,D301"}));
}

// Actions at both levels: master 3's change cancelled, the detail
// refreshed from the applier's row, master 1 corrected in the record the
// work dataset holds; everything else merged.
TEST(ReconcileNested, ActionsAtTwoLevels) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  ASSERT_NO_FATAL_FAILURE(Edit(run.t));
  ASSERT_EQ(ReconcileNested(run, {kCancel, kRefresh, kCorrect}), 0u);
  EXPECT_EQ(run.recorder->calls.size(), 3u);
  EXPECT_EQ(StateOf(run.t.master.Get()), (State{"1,fix@8", "2,m2@0", "3,m3@0", "4,m4@0", "1:1,m1", "8:~,fix"}));
  EXPECT_EQ(StateOf(run.t.detail.Get()),
            (State{"201,D201@0", "301,srv301@0", "302,d302@0", "401,d401@0", "402,d402@0", "403,d403@0"}));
}

// A master row without a row number still carries its nested rows: the
// detail's error is asked, master 3's own change is merged and its
// nested-change mark stays for the detail's pending change.
TEST(ReconcileNested, NestedRowUnderMasterRowWithoutError) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  ASSERT_NO_FATAL_FAILURE(Edit(run.t));
  ASSERT_EQ(ReconcileNested(run, {kSkip}, {.top_recno = 0}), 0u);
  EXPECT_EQ(run.recorder->calls, (std::vector<Call>{NestedCall("nested", "~,D301", "301,d301", "301,srv301", 1, {9}),
                                                    NestedCall("top1", "~,M1", "1,m1", "1,srvM1", 0, {})}));
  EXPECT_EQ(Rows(StateOf(run.t.master.Get())), (State{"1,M1@8", "2,m2@0", "3,M3@0", "4,m4@0"}));
  EXPECT_EQ(StateOf(run.t.detail.Get()), (State{"201,D201@0", "301,D301@8", "302,d302@0", "401,d401@0", "402,d402@0",
                                                "403,d403@0", "1:301,d301", "8:~,D301"}));
}

// The same: master 3's modification is merged, and its nested-change mark
// moves to the version that stays (not left on the dropped one, which
// would put a row of blank values in the master's delta).
TEST(ReconcileNested, NestedMarkFollowsItsMergedMaster) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  ASSERT_NO_FATAL_FAILURE(Edit(run.t));
  ASSERT_EQ(ReconcileNested(run, {kSkip}, {.top_recno = 0}), 0u);
  EXPECT_EQ(StateOf(run.t.master.Get()),
            (State{"1,M1@8", "2,m2@0", "3,M3@0", "4,m4@0", "1:1,m1", "8:~,M1", "64:3,M3"}));
}

// A nested row without error code but with data: the applier's values
// reach the record unasked, and its change is merged.
TEST(ReconcileNested, NestedRowWithoutCodeAppliesItsData) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  ASSERT_NO_FATAL_FAILURE(Edit(run.t));
  ASSERT_EQ(ReconcileNested(run, {kSkip}, {.nested_code = 0}), 0u);
  EXPECT_EQ(run.recorder->calls, (std::vector<Call>{NestedCall("top", "~,M3", "3,m3", "3,srvM3", 0, {}),
                                                    NestedCall("top1", "~,M1", "1,m1", "1,srvM1", 0, {})}));
  EXPECT_EQ(StateOf(run.t.detail.Get()),
            (State{"201,D201@0", "301,srv301@0", "302,d302@0", "401,d401@0", "402,d402@0", "403,d403@0"}));
}

// A nested error row naming a row beyond the nested delta's: refused
// whole, nothing asked, nothing changed.
TEST(ReconcileNested, NestedRowBeyondItsDeltaIsRefused) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  ASSERT_NO_FATAL_FAILURE(Edit(run.t));
  const Packet master_before = Save(run.t.master.Get());
  const State detail_before = StateOf(run.t.detail.Get());
  EXPECT_EQ(ReconcileNested(run, {kCancel}, {.nested_recno = 5}), 16389u);
  EXPECT_TRUE(run.recorder->calls.empty());
  EXPECT_EQ(Save(run.t.master.Get()), master_before);
  EXPECT_EQ(StateOf(run.t.detail.Get()), detail_before);
}

// The flat reconcile of a master (master-detail tables after Edit) with
// one error row on master 2's nested change (kind 64), skipped.
void FlatReconcileOfNestedChange(const Tables& t, Recorder* recorder) {
  const Packet delta = DeltaPacket(t.master.Get());
  ComPtr<IDSBase> errors;
  ASSERT_EQ(t.master->CloneDataset(2, 1, 0, errors.Put()), 0u);
  CursorView view(errors.Get());
  std::vector<uint8_t> row = view.Cleared();
  const uint32_t recno = 3, response = 1, code = 5;
  ASSERT_EQ(view->WriteField(row.data(), 1, &recno), 0u);
  ASSERT_EQ(view->WriteField(row.data(), 2, &response), 0u);
  ASSERT_EQ(view->WriteField(row.data(), 6, &code), 0u);
  ASSERT_EQ(view->InsertNew(row.data()), 0u);
  ASSERT_EQ(errors->CommitChanges(), 0u);
  ASSERT_EQ(Reconcile(t.master.Get(), delta, Save(errors.Get()), recorder), 0u);
}

// The row is asked with the master record; the master's other changes are
// merged, the nested dataset's are left alone.
TEST(ReconcileNested, FlatReconcileOfNestedChangeRow) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &t));
  ASSERT_NO_FATAL_FAILURE(Edit(t));
  const State detail_before = StateOf(t.detail.Get());
  Recorder recorder(t.master.Get(), {kSkip});
  ASSERT_NO_FATAL_FAILURE(FlatReconcileOfNestedChange(t, &recorder));
  const Call expected{.kind = 64,
                      .response = 1,
                      .code = 5,
                      .message = "null",
                      .context = "null",
                      .new_record = "2,m2",
                      .old_record = "null",
                      .error_record = "null"};
  EXPECT_EQ(recorder.calls, (std::vector<Call>{expected}));
  EXPECT_EQ(Rows(StateOf(t.master.Get())), (State{"1,M1@0", "2,m2@0", "3,M3@0", "4,m4@0"}));
  EXPECT_EQ(StateOf(t.detail.Get()), (detail_before));
}

// Detail 301's change stays pending, so master 3 keeps a nested-change
// mark, on its current record once its modification is merged.
TEST(ReconcileNested, FlatReconcileKeepsNestedMarksOnLiveRecords) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &t));
  ASSERT_NO_FATAL_FAILURE(Edit(t));
  Recorder recorder(t.master.Get(), {kSkip});
  ASSERT_NO_FATAL_FAILURE(FlatReconcileOfNestedChange(t, &recorder));
  EXPECT_EQ(StateOf(t.master.Get()), (State{"1,M1@0", "2,m2@0", "3,M3@0", "4,m4@0", "64:2,m2", "64:3,M3"}));
}

// Without an error packet the flat reconcile merges the master's own
// changes; the marks of the nested changes still pending stay.
TEST(ReconcileNested, FlatMergeKeepsMarksOfPendingNestedChanges) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &t));
  ASSERT_NO_FATAL_FAILURE(Edit(t));
  const State detail_before = StateOf(t.detail.Get());
  ASSERT_EQ(Reconcile(t.master.Get(), DeltaPacket(t.master.Get()), {}, nullptr), 0u);
  EXPECT_EQ(StateOf(t.master.Get()), (State{"1,M1@0", "2,m2@0", "3,M3@0", "4,m4@0", "64:2,m2", "64:3,M3"}));
  EXPECT_EQ(StateOf(t.detail.Get()), detail_before);
}

// Cancelling an inserted master takes the detail rows inserted under it
// back too.
TEST(ReconcileNested, CancelledMasterInsertionTakesItsDetails) {
  NestedRun run;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &run.t));
  {
    Pair pair(run.t.master.Get(), run.t.detail.Get());
    ASSERT_EQ(InsertMaster(pair.master, run.t.at, 5, "m5"), 0u);
    ASSERT_EQ(InsertDetail(pair.detail, run.t.at, 501, "d501"), 0u);
    ASSERT_EQ(InsertDetail(pair.detail, run.t.at, 502, "d502"), 0u);
  }
  ComPtr<IDSBase> errors;
  ASSERT_EQ(run.t.master->CloneDataset(2, 1, 0, errors.Put()), 0u);
  CursorView view(errors.Get());
  std::vector<uint8_t> row = view.Cleared();
  const uint32_t recno = 1, code = 1;
  ASSERT_EQ(view->WriteField(row.data(), 1, &recno), 0u);
  ASSERT_EQ(view->WriteField(row.data(), 6, &code), 0u);
  ASSERT_EQ(view->InsertNew(row.data()), 0u);
  ASSERT_EQ(errors->CommitChanges(), 0u);
  ASSERT_EQ(RunNested(run, Save(errors.Get()), {kCancel}), 0u);
  ASSERT_EQ(run.recorder->calls.size(), 1u);
  EXPECT_EQ(run.recorder->calls[0].kind, 4u);
  EXPECT_EQ(run.recorder->calls[0].new_record, "5,m5");
  EXPECT_EQ(StateOf(run.t.master.Get()), (State{"1,m1@0", "2,m2@0", "3,m3@0", "4,m4@0"}));
  EXPECT_EQ(StateOf(run.t.detail.Get()),
            (State{"201,d201@0", "301,d301@0", "302,d302@0", "401,d401@0", "402,d402@0", "403,d403@0"}));
}

// With every argument null the nested reconcile commits every level.
TEST(ReconcileNested, AllNullCommits) {
  Tables t;
  ASSERT_NO_FATAL_FAILURE(MakeTables(false, StartingModel(), &t));
  ASSERT_NO_FATAL_FAILURE(Edit(t));
  ASSERT_EQ(t.master->ReconcileNestedErrors(nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(StateOf(t.master.Get()), (State{"1,M1@0", "2,m2@0", "3,M3@0", "4,m4@0"}));
  EXPECT_EQ(StateOf(t.detail.Get()),
            (State{"201,D201@0", "301,D301@0", "302,d302@0", "401,d401@0", "402,d402@0", "403,d403@0"}));
}

}  // namespace
}  // namespace tabulon::testing
