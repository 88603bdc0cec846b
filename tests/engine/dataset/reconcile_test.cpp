// Flat reconcile through IDSBase.ReconcileErrors: each callback action on
// each change kind, impossible actions and their retries, the stop answer,
// reconciles without error rows, and error packets that do not match the
// pending changes (refused whole, nothing changed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/engine/dataset/reconcile_fixture.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {
namespace {

using State = std::vector<std::string>;

constexpr uint32_t kSkip = 1, kAbort = 2, kMerge = 3, kCorrect = 4, kCancel = 5, kRefresh = 6;
constexpr uint32_t kInvalid = 9986, kMismatch = 16389;

// Rows 1 "a", 2 "b" (note "nb"), 3 "c", then: 2 renamed "B", 4 "d" (note
// "nd") inserted, 3 deleted. Its delta rows: 1 the older version of 2, 2
// its new version, 3 the insertion, 4 the deletion.
constexpr uint32_t kModRow = 2, kInsRow = 3, kDelRow = 4;

ComPtr<IDSBase> ThreeChanges() {
  ComPtr<IDSBase> ds = People({{1, "a", ""}, {2, "b", "nb"}, {3, "c", ""}});
  ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
  GoToId(cursor.Get(), 2);
  EXPECT_EQ(cursor->UpdateCurrent(PersonRecord(cursor.Get(), {2, "B", "nb"}).data()), 0u);
  EXPECT_EQ(InsertPerson(cursor.Get(), {4, "d", "nd"}), 0u);
  GoToId(cursor.Get(), 3);
  EXPECT_EQ(cursor->DeleteCurrent(), 0u);
  return ds;
}

TEST(ReconcileFixture, ThreeChangesHaveFourDeltaRows) {
  ComPtr<IDSBase> ds = ThreeChanges();
  EXPECT_EQ(StateOf(ds.Get()),
            (State{"1,a,-@0", "2,B,nb@8", "4,d,nd@4", "1:2,b,nb", "8:~,B,~", "4:4,d,nd", "2:3,c,-"}));
}

// The applier's values for each errored row.
const Person kServerMod{2, "srv", "ns"};
const Person kServerIns{4, "srv", "ns"};
const Person kServerDel{3, "srv", "ns"};

Call FirstCall(uint32_t kind, const std::string& new_record, const std::string& old_record,
               const std::string& error_record, uint32_t status = 0, uint32_t code = 1) {
  return Call{.status = status,
              .kind = kind,
              .response = 1,
              .code = code,
              .message = "msg",
              .context = "ctx",
              .new_record = new_record,
              .old_record = old_record,
              .error_record = error_record};
}

struct ActionCase {
  const char* name;
  uint32_t row;
  Person server;
  uint32_t action;  // repeated on later calls
  std::vector<Call> calls;
  State state;
};

// The callback sees the modification's new version with its unchanged
// fields marked, the older version and the applier's row (a deletion has
// no new version); a correct writes "fix" into the new record's name.
// Changes without error are merged.
const Call kModCall = FirstCall(8, "~,B,~", "2,b,nb", "2,srv,ns");
const Call kInsCall = FirstCall(4, "4,d,nd", "null", "4,srv,ns");
const Call kDelCall = FirstCall(2, "null", "null", "3,srv,ns");
Call Retry(Call call) {
  call.status = kInvalid;
  return call;
}

const ActionCase kActionCases[] = {
    // An error row may name the older version's row as well.
    {"OlderRowCancel",
     kModRow - 1,
     kServerMod,
     kCancel,
     {FirstCall(1, "~,B,~", "2,b,nb", "2,srv,ns")},
     {"1,a,-@0", "2,b,nb@0", "4,d,nd@0"}},
    {"ModifySkip", kModRow, kServerMod, kSkip, {kModCall}, {"1,a,-@0", "2,B,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,B,~"}},
    {"ModifyAbort",
     kModRow,
     kServerMod,
     kAbort,
     {kModCall},
     {"1,a,-@0", "2,B,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,B,~"}},
    // The applier's row becomes the older version; the user's change is
    // made again over it.
    {"ModifyMerge",
     kModRow,
     kServerMod,
     kMerge,
     {kModCall},
     {"1,a,-@0", "2,B,ns@8", "4,d,nd@0", "1:2,srv,ns", "8:~,B,~"}},
    {"ModifyCorrect",
     kModRow,
     kServerMod,
     kCorrect,
     {kModCall},
     {"1,a,-@0", "2,fix,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,fix,~"}},
    {"ModifyCancel", kModRow, kServerMod, kCancel, {kModCall}, {"1,a,-@0", "2,b,nb@0", "4,d,nd@0"}},
    {"ModifyRefresh", kModRow, kServerMod, kRefresh, {kModCall}, {"1,a,-@0", "2,srv,ns@0", "4,d,nd@0"}},

    {"InsertSkip", kInsRow, kServerIns, kSkip, {kInsCall}, {"1,a,-@0", "2,B,nb@0", "4,d,nd@4", "4:4,d,nd"}},
    {"InsertAbort", kInsRow, kServerIns, kAbort, {kInsCall}, {"1,a,-@0", "2,B,nb@0", "4,d,nd@4", "4:4,d,nd"}},
    // No older record: the merge is refused, asked again, and the row is
    // skipped when it fails the same way.
    {"InsertMerge",
     kInsRow,
     kServerIns,
     kMerge,
     {kInsCall, Retry(kInsCall)},
     {"1,a,-@0", "2,B,nb@0", "4,d,nd@4", "4:4,d,nd"}},
    {"InsertCorrect", kInsRow, kServerIns, kCorrect, {kInsCall}, {"1,a,-@0", "2,B,nb@0", "4,fix,nd@4", "4:4,fix,nd"}},
    {"InsertCancel", kInsRow, kServerIns, kCancel, {kInsCall}, {"1,a,-@0", "2,B,nb@0"}},
    // The insertion stays; its record takes the applier's values.
    {"InsertRefresh", kInsRow, kServerIns, kRefresh, {kInsCall}, {"1,a,-@0", "2,B,nb@0", "4,srv,ns@4", "4:4,srv,ns"}},

    {"DeleteSkip", kDelRow, kServerDel, kSkip, {kDelCall}, {"1,a,-@0", "2,B,nb@0", "4,d,nd@0", "2:3,c,-"}},
    {"DeleteAbort", kDelRow, kServerDel, kAbort, {kDelCall}, {"1,a,-@0", "2,B,nb@0", "4,d,nd@0", "2:3,c,-"}},
    {"DeleteMerge",
     kDelRow,
     kServerDel,
     kMerge,
     {kDelCall, Retry(kDelCall)},
     {"1,a,-@0", "2,B,nb@0", "4,d,nd@0", "2:3,c,-"}},
    // A deleted record has no current version to correct.
    {"DeleteCorrect",
     kDelRow,
     kServerDel,
     kCorrect,
     {kDelCall, Retry(kDelCall)},
     {"1,a,-@0", "2,B,nb@0", "4,d,nd@0", "2:3,c,-"}},
    {"DeleteCancel", kDelRow, kServerDel, kCancel, {kDelCall}, {"1,a,-@0", "2,B,nb@0", "3,c,-@0", "4,d,nd@0"}},
    {"DeleteRefresh", kDelRow, kServerDel, kRefresh, {kDelCall}, {"1,a,-@0", "2,B,nb@0", "3,srv,ns@0", "4,d,nd@0"}},
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class ActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ActionTest, EndStateAndCalls) {
  const ActionCase& c = GetParam();
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = c.row, .data = c.server}});
  Recorder recorder(ds.Get(), {c.action});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  EXPECT_EQ(recorder.calls, c.calls);
  EXPECT_EQ(StateOf(ds.Get()), c.state);
}

INSTANTIATE_TEST_SUITE_P(Reconcile, ActionTest, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The applier refused an insertion as a key violation: the inserted record
// takes the older record's role, holding the applier's row, and the user's
// values become a modification of it.
TEST(Reconcile, InsertionRefusedAsKeyViolationMerges) {
  ComPtr<IDSBase> ds = People({{1, "a", ""}});
  ComPtr<IDSCursor> cursor = NewCursor(ds.Get());
  ASSERT_EQ(InsertPerson(cursor.Get(), {4, "d", ""}), 0u);
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = 1, .code = 9729, .data = kServerIns}});
  Recorder recorder(ds.Get(), {kMerge});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  EXPECT_EQ(recorder.calls, (std::vector<Call>{FirstCall(4, "4,d,-", "null", "4,srv,ns", 0, 9729)}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "4,d,-@8", "1:4,srv,ns", "8:~,d,-"}));
}

// The same with a note the user gave the inserted record: the overwrite
// with the applier's row must not release the note the user's values
// still name.
TEST(Reconcile, InsertionRefusedAsKeyViolationKeepsTheUsersNote) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = kInsRow, .code = 9729, .data = kServerIns}});
  Recorder recorder(ds.Get(), {kMerge});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  EXPECT_EQ(recorder.calls, (std::vector<Call>{FirstCall(4, "4,d,nd", "null", "4,srv,ns", 0, 9729)}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "2,B,nb@0", "4,d,nd@8", "1:4,srv,ns", "8:~,d,nd"}));
}

// Actions that cannot be carried out are answered with 9986 and asked
// again; after a fix the row is handled, and one that fails again the same
// way is skipped (its change stays pending) while the rest go on.
struct ImpossibleCase {
  const char* name;
  uint32_t row;
  std::optional<Person> server;
  std::vector<uint32_t> actions;
  std::vector<Call> calls;
  State state;
};

const Call kModNoData = FirstCall(8, "~,B,~", "2,b,nb", "null");

const ImpossibleCase kImpossibleCases[] = {
    {"MergeWithoutErrorRecord",
     kModRow,
     std::nullopt,
     {kMerge},
     {kModNoData, Retry(kModNoData)},
     {"1,a,-@0", "2,B,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,B,~"}},
    {"RefreshWithoutErrorRecord",
     kModRow,
     std::nullopt,
     {kRefresh},
     {kModNoData, Retry(kModNoData)},
     {"1,a,-@0", "2,B,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,B,~"}},
    {"MergeThenCorrect",
     kModRow,
     std::nullopt,
     {kMerge, kCorrect},
     {kModNoData, Retry(kModNoData)},
     {"1,a,-@0", "2,fix,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,fix,~"}},
    {"MergeThenCancel",
     kModRow,
     std::nullopt,
     {kMerge, kCancel},
     {kModNoData, Retry(kModNoData)},
     {"1,a,-@0", "2,b,nb@0", "4,d,nd@0"}},
    {"CorrectDeletion",
     kDelRow,
     kServerDel,
     {kCorrect, kCancel},
     {kDelCall, Retry(kDelCall)},
     {"1,a,-@0", "2,B,nb@0", "3,c,-@0", "4,d,nd@0"}},
};

void PrintTo(const ImpossibleCase& c, std::ostream* out) { *out << c.name; }

class ImpossibleTest : public ::testing::TestWithParam<ImpossibleCase> {};

TEST_P(ImpossibleTest, AskedAgain) {
  const ImpossibleCase& c = GetParam();
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = c.row, .data = c.server}});
  Recorder recorder(ds.Get(), c.actions);
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  EXPECT_EQ(recorder.calls, c.calls);
  EXPECT_EQ(StateOf(ds.Get()), c.state);
}

INSTANTIATE_TEST_SUITE_P(Reconcile, ImpossibleTest, ::testing::ValuesIn(kImpossibleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two rows whose merges keep failing: each is asked twice and skipped, the
// reconcile ends and merges the change without error.
TEST(Reconcile, RepeatedFailuresSkipEachRowAndEnd) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = kInsRow, .data = kServerIns}, {.recno = kDelRow}});
  Recorder recorder(ds.Get(), {kMerge});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  const Call del = FirstCall(2, "null", "null", "null");
  EXPECT_EQ(recorder.calls, (std::vector<Call>{kInsCall, Retry(kInsCall), del, Retry(del)}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "2,B,nb@0", "4,d,nd@4", "4:4,d,nd", "2:3,c,-"}));
}

// Several error rows at once: the callback's texts and codes per row, rows
// without a row number passed over, an always-skipping callback leaving
// the errored changes pending and merging the rest.
TEST(Reconcile, SkippingLeavesErroredChangesAndMergesTheRest) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = kInsRow, .code = 7, .message = "", .context = "c3"},
                                               {.recno = 0, .data = kServerMod},
                                               {.recno = 0, .blank_recno = true},
                                               {.recno = kDelRow, .code = 9, .message = "m4", .context = ""}});
  Recorder recorder(ds.Get(), {kSkip});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  Call ins = FirstCall(4, "4,d,nd", "null", "null", 0, 7);
  ins.message = "null";
  ins.context = "c3";
  Call del = FirstCall(2, "null", "null", "null", 0, 9);
  del.message = "m4";
  del.context = "null";
  EXPECT_EQ(recorder.calls, (std::vector<Call>{ins, del}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "2,B,nb@0", "4,d,nd@4", "4:4,d,nd", "2:3,c,-"}));
}

// An applier's packet saved with its own change log: only its live rows
// count, a row it deleted again is not asked.
TEST(Reconcile, ErrorPacketWithChangeLogGivesItsLiveRows) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors =
      ErrorPacket(ds.Get(), {{.recno = kInsRow, .data = kServerIns}, {.recno = kModRow, .data = kServerMod}},
                  {.keep_change_log = true, .deleted = {0}});
  Recorder recorder(ds.Get(), {kSkip});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  EXPECT_EQ(recorder.calls, (std::vector<Call>{kModCall}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "2,B,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,B,~"}));
}

// An abort counts as a skip and no later row is asked; the changes without
// error are still merged.
TEST(Reconcile, AbortSkipsTheRemainingRowsUnasked) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = kModRow, .data = kServerMod}, {.recno = kDelRow}});
  Recorder recorder(ds.Get(), {kAbort, kCancel});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  EXPECT_EQ(recorder.calls, (std::vector<Call>{kModCall}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "2,B,nb@8", "4,d,nd@0", "1:2,b,nb", "8:~,B,~", "2:3,c,-"}));
}

// ERROR_RESPONSE 2: the row's action is carried out, then the reconcile
// stops: no later row is asked and nothing is merged.
TEST(Reconcile, StopResponseEndsWithoutMerging) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors =
      ErrorPacket(ds.Get(), {{.recno = kModRow, .response = 2, .data = kServerMod}, {.recno = kInsRow}});
  Recorder recorder(ds.Get(), {kCancel});
  ASSERT_EQ(Reconcile(ds.Get(), delta, errors, &recorder), 0u);
  Call mod = kModCall;
  mod.response = 2;
  EXPECT_EQ(recorder.calls, (std::vector<Call>{mod}));
  EXPECT_EQ(StateOf(ds.Get()), (State{"1,a,-@0", "2,b,nb@0", "4,d,nd@4", "4:4,d,nd", "2:3,c,-"}));
}

// Without an error packet every pending change is merged, with or without
// a delta packet; error rows without a delta packet are refused.
TEST(Reconcile, WithoutErrorPacketMergesEverything) {
  const State merged{"1,a,-@0", "2,B,nb@0", "4,d,nd@0"};
  for (const bool with_delta : {true, false}) {
    ComPtr<IDSBase> ds = ThreeChanges();
    const Packet delta = with_delta ? DeltaPacket(ds.Get()) : Packet{};
    Recorder recorder(ds.Get());
    EXPECT_EQ(Reconcile(ds.Get(), delta, {}, &recorder), 0u) << with_delta;
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(StateOf(ds.Get()), merged) << with_delta;
    EXPECT_EQ(QueryU32(ds.Get(), engine::kPropPendingChanges), 0u);
  }
  ComPtr<IDSBase> ds = ThreeChanges();
  const State before = StateOf(ds.Get());
  Recorder recorder(ds.Get());
  EXPECT_EQ(Reconcile(ds.Get(), {}, ErrorPacket(ds.Get(), {{.recno = kModRow}}), &recorder), kInvalid);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(StateOf(ds.Get()), before);
}

// A delta-mode dataset has nothing to reconcile: the call does nothing.
TEST(Reconcile, DeltaModeDatasetIsLeftAlone) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = DeltaPacket(ds.Get());
  const Packet errors = ErrorPacket(ds.Get(), {{.recno = kModRow, .data = kServerMod}});
  ComPtr<IDSBase> loaded = NewDataset();
  ASSERT_EQ(Load(loaded.Get(), delta), 0u);
  ASSERT_EQ(QueryU32(loaded.Get(), engine::kPropDeltaMode), 1u);
  const Packet before = Save(loaded.Get());
  Recorder recorder(loaded.Get(), {kCancel});
  EXPECT_EQ(Reconcile(loaded.Get(), delta, errors, &recorder), 0u);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(Save(loaded.Get()), before);
}

// ---- error packets that do not match: 16389, nothing asked, nothing
// changed (a bad row after a good one refuses the good one too) ----

// `ds`'s delta with its rows' statuses replaced (the packet read back into
// a script of writer calls, each row's first value patched, written again).
Packet DeltaWithStatuses(IDSBase* ds, const std::vector<uint8_t>& statuses) {
  const ReadResult read = ReadPacket(DeltaPacket(ds));
  EXPECT_EQ(read.code, 0u);
  PacketScript script = read.script;
  bool rows = false;
  size_t value = 0, row = 0;
  for (WriterCall& call : script.calls) {
    if (call.kind == CallKind::kCloseLevel) rows = true;
    if (!rows || call.kind != CallKind::kValue) continue;
    if (value++ % (1 + script.column_count) == 0 && row < statuses.size()) call.bytes = {statuses[row++]};
  }
  EXPECT_EQ(row, statuses.size());
  const WriteResult written = WriteScript(script);
  EXPECT_EQ(written.code, 0u);
  return written.packet;
}

ComPtr<IDSBase> OtherShape() {
  ComPtr<IDSBase> ds = NewDataset();
  DSFLDDesc fields[] = {MakeField("ID", engine::kFldInt32), MakeField("NAME", engine::kFldZString, 30),
                        MakeField("NOTE", engine::kFldBlob, 0, 22)};
  EXPECT_EQ(ds->DefineDataset(3, fields, "PEOPLE"), 0u);
  return ds;
}

struct MismatchCase {
  const char* name;
  // The delta and error packets for the dataset of ThreeChanges.
  Packet (*delta)(IDSBase* ds);
  Packet (*errors)(IDSBase* ds);
};

Packet CurrentDelta(IDSBase* ds) { return DeltaPacket(ds); }
Packet GoodRow(IDSBase* ds) { return ErrorPacket(ds, {{.recno = kModRow, .data = kServerMod}}); }

const MismatchCase kMismatchCases[] = {
    {"RowNumberBeyondDelta", CurrentDelta,
     [](IDSBase* ds) {
       return ErrorPacket(ds, {{.recno = kModRow}, {.recno = 5}});
     }},
    // Rows 4, 4, 4, 2: the modification's new version is named by row 2.
    {"RowOfAnotherStatus",
     [](IDSBase* ds) {
       return DeltaWithStatuses(ds, {4, 4, 4, 2});
     },
     [](IDSBase* ds) {
       return ErrorPacket(ds, {{.recno = kDelRow}, {.recno = kModRow}});
     }},
    // Rows 4, 8, 4, 2: a new version without its older version before it.
    {"ModificationWithoutOlderRow",
     [](IDSBase* ds) {
       return DeltaWithStatuses(ds, {4, 8, 4, 2});
     },
     [](IDSBase* ds) {
       return ErrorPacket(ds, {{.recno = kDelRow}, {.recno = kModRow}});
     }},
    {"ModificationWithoutOlderRowFirst",
     [](IDSBase* ds) {
       return DeltaWithStatuses(ds, {8, 1, 4, 2});
     },
     [](IDSBase* ds) { return ErrorPacket(ds, {{.recno = 1}}); }},
    {"DataFieldsOfAnotherShape", CurrentDelta,
     [](IDSBase*) {
       ComPtr<IDSBase> other = OtherShape();
       return ErrorPacket(other.Get(), {{.recno = kModRow}});
     }},
    // Extracted before the deletion: three rows for four pending ones.
    {"DeltaOfOtherChanges",
     [](IDSBase* ds) {
       ComPtr<IDSBase> earlier = People({{1, "a", ""}, {2, "b", "nb"}, {3, "c", ""}});
       ComPtr<IDSCursor> cursor = NewCursor(earlier.Get());
       GoToId(cursor.Get(), 2);
       EXPECT_EQ(cursor->UpdateCurrent(PersonRecord(cursor.Get(), {2, "B", "nb"}).data()), 0u);
       EXPECT_EQ(InsertPerson(cursor.Get(), {4, "d", "nd"}), 0u);
       static_cast<void>(ds);
       return DeltaPacket(earlier.Get());
     },
     GoodRow},
    {"DeltaNotAPacket",
     [](IDSBase*) {
       return Packet{1, 2, 3, 4};
     },
     GoodRow},
};

void PrintTo(const MismatchCase& c, std::ostream* out) { *out << c.name; }

class MismatchTest : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(MismatchTest, RefusedWithoutChange) {
  const MismatchCase& c = GetParam();
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet delta = c.delta(ds.Get());
  const Packet errors = c.errors(ds.Get());
  ASSERT_FALSE(delta.empty());
  ASSERT_FALSE(errors.empty());
  const Packet before = Save(ds.Get());
  const uint32_t pending = QueryU32(ds.Get(), engine::kPropPendingChanges);
  Recorder recorder(ds.Get(), {kCancel});
  const uint32_t rc = Reconcile(ds.Get(), delta, errors, &recorder);
  if (std::string(c.name) == "DeltaNotAPacket") {
    EXPECT_NE(rc, 0u);
  } else {
    EXPECT_EQ(rc, kMismatch);
  }
  EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
  EXPECT_EQ(Save(ds.Get()), before);
  EXPECT_EQ(QueryU32(ds.Get(), engine::kPropPendingChanges), pending);
}

// A packet without the six error fields (the dataset's own) is no error
// packet: refused, not taken as rows that name no change (which would
// merge every change).
TEST(Reconcile, PacketWithoutErrorFieldsIsRefused) {
  ComPtr<IDSBase> ds = ThreeChanges();
  const Packet before = Save(ds.Get());
  Recorder recorder(ds.Get(), {kCancel});
  EXPECT_EQ(Reconcile(ds.Get(), DeltaPacket(ds.Get()), Save(ds.Get()), &recorder), kMismatch);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(Save(ds.Get()), before);
}

INSTANTIATE_TEST_SUITE_P(Reconcile, MismatchTest, ::testing::ValuesIn(kMismatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::testing
