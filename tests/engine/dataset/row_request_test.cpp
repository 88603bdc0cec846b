// Row requests through IDSCursor: the packet a cursor builds to ask for
// the details, blobs or fresh values of its current record (with its
// masters' records), and merging the provider's answer back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "platform/com/safe_array.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/failing_allocations.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::CursorView;
using testing::Packet;
using testing::PacketScript;

// Master fields, and the detail's (LINES rows).
constexpr uint32_t kQty = 2;
constexpr uint32_t kLno = 1;
constexpr uint32_t kNote = 2;
constexpr int32_t kNotFetched = INT32_MIN;

// The columns: ID, QTY, LINES (LNO, NOTE blob, PARTS (P)); with
// `note_type` for NOTE (another type makes a packet of another shape).
PacketScript Columns(uint32_t note_type = 0x4B0004) {
  PacketScript s;
  s.Column("ID", 0x10004).Column("QTY", 0x10004).Column("LINES", 0x50E0004);
  s.Column("LNO", 0x10004).Column("NOTE", note_type).Column("PARTS", 0x50E0001).Column("P", 0x10004);
  s.CloseLevel().CloseLevel().CloseLevel();
  return s;
}

// Master 1 (QTY 5) with detail 10, whose blob and parts were not fetched,
// and detail 11 with its blob and part 100; master 2 (QTY 7), whose
// details were not fetched.
Packet Fixture() {
  PacketScript s = Columns();
  s.Row().Value(Bytes<int32_t>(1)).Value(Bytes<int32_t>(5)).NestedCount(2, 2);
  s.Row().Value(Bytes<int32_t>(10)).UnfetchedBlob().NestedCount(kNotFetched, kNotFetched);
  s.Row().Value(Bytes<int32_t>(11)).Value(testing::Text("b11")).NestedCount(1, 1);
  s.Row().Value(Bytes<int32_t>(100));
  s.Row().Value(Bytes<int32_t>(2)).Value(Bytes<int32_t>(7)).NestedCount(kNotFetched, kNotFetched);
  return testing::WriteScript(s).packet;
}

// The dataset with a unique order on the master's ID and a plain one on
// the detail's LNO, a master cursor on master 1 and a detail cursor (in
// `detail_index` order) linked to it on detail 10.
struct Tables {
  explicit Tables(const char* detail_index = nullptr) : ds(testing::NewDataset()) {
    EXPECT_EQ(testing::Load(ds.Get(), Fixture()), 0u);
    EXPECT_EQ(ds->GetNestedDataset(3, lines.Put()), 0u);
    EXPECT_EQ(testing::AddIndex(ds.Get(), "BY_ID", {1}, false, /*unique=*/true), 0u);
    EXPECT_EQ(testing::AddIndex(lines.Get(), "BY_LNO", {kLno}), 0u);
    masters = ComPtr<IDSCursor>(testing::NewCursor(ds.Get()));
    details = ComPtr<IDSCursor>(testing::NewCursor(lines.Get()));
    if (detail_index != nullptr) {
      EXPECT_EQ(details->SelectIndex(detail_index), 0u);
    }
    EXPECT_EQ(masters->LinkToMaster(0, nullptr, nullptr, details.Get()), 0u);
    ToMaster(1);
    OnDetail();
  }
  // The detail cursor onto master 1's first detail, 10 (a master that
  // moved or changed leaves it before its first record).
  void OnDetail() const {
    EXPECT_EQ(details->GoBeforeFirst(), 0u);
    EXPECT_EQ(details->MoveBy(1), 0u);
  }
  void ToMaster(int32_t id) const {
    EXPECT_EQ(masters->GoBeforeFirst(), 0u);
    while (masters->MoveBy(1) == 0) {
      int32_t at = 0;
      EXPECT_EQ(masters->ReadField(nullptr, 1, &at, nullptr), 0u);
      if (at == id) return;
    }
    ADD_FAILURE() << "no master " << id;
  }
  ComPtr<IDSBase> ds;
  ComPtr<IDSBase> lines;
  ComPtr<IDSCursor> masters;
  ComPtr<IDSCursor> details;
};

struct Flags {
  uint32_t details = 0;
  uint32_t blobs = 0;
  uint32_t nested = 0;
  uint32_t metadata = 1;
};

Packet Request(IDSCursor* cursor, const Flags& f, uint32_t* rc_out = nullptr) {
  SAFEARRAY* out = nullptr;
  const uint32_t rc = cursor->BuildRowRequest(f.details, f.blobs, f.nested, f.metadata, &out);
  if (rc_out != nullptr) *rc_out = rc;
  EXPECT_EQ(rc == 0, out != nullptr) << rc;
  if (rc_out == nullptr) {
    EXPECT_EQ(rc, 0u);
  }
  return out != nullptr ? testing::TakeArray(out) : Packet{};
}

// The row values of a packet in order: "r<status>" for a row, "-" blank,
// "=" unchanged, else the 32-bit value (row counts of nested fields too).
std::vector<std::string> RowValues(const Packet& packet) {
  const testing::ReadResult read = testing::ReadPacket(packet);
  EXPECT_EQ(read.code, 0u);
  std::vector<std::string> out;
  for (const testing::WriterCall& call : read.script.calls) {
    if (call.kind != testing::CallKind::kValue) continue;
    if (call.value_kind == 1) {
      out.push_back("-");
    } else if (call.value_kind == 2) {
      out.push_back("=");
    } else if (call.bytes.size() == 1) {
      out.push_back("r" + std::to_string(call.bytes[0]));
    } else if (call.bytes.size() == 4) {
      int32_t v = 0;
      std::memcpy(&v, call.bytes.data(), 4);
      out.push_back(std::to_string(v));
    } else {
      out.push_back("?" + std::to_string(call.bytes.size()));
    }
  }
  return out;
}

int32_t IntField(IDSCursor* cursor, uint32_t field) {
  int32_t value = 0;
  EXPECT_EQ(cursor->ReadField(nullptr, field, &value, nullptr), 0u);
  return value;
}

uint32_t RecordCount(IDSBase* ds) {
  uint32_t count = 0;
  EXPECT_EQ(ds->QueryProperty(kPropRecordCount, &count, sizeof count), 0u);
  return count;
}

TEST(RowRequest, CarriesTheChainWithTheMarksAskedFor) {
  struct Case {
    const char* name;
    Flags flags;
    uint32_t update_mode;
    const char* detail_index;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"all values, blob and parts asked for", {0, 1, 1}, 0, nullptr, {"r0", "1", "5", "1", "r0", "10", "-", "-"}},
      {"nothing asked for", {0, 0, 0}, 0, nullptr, {"r0", "1", "5", "1", "r0", "10", "=", "="}},
      {"only the blob", {0, 1, 0}, 0, nullptr, {"r0", "1", "5", "1", "r0", "10", "-", "="}},
      // Key fields only: the master's unique order names ID; the detail
      // has no unique order, so its cursor's order names them.
      {"details: keys of the cursor's order", {1, 1, 1}, 0, "BY_LNO", {"r0", "1", "=", "1", "r0", "10", "-", "-"}},
      {"details: a keyless order", {1, 0, 1}, 0, nullptr, {"r0", "1", "=", "1", "r0", "=", "=", "-"}},
      {"update mode 2", {0, 0, 0}, 2, "BY_LNO", {"r0", "1", "=", "1", "r0", "10", "=", "="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tables t(c.detail_index);
    ASSERT_EQ(t.ds->AssignProperty(kPropUpdateMode, c.update_mode), 0u);
    const Packet packet = Request(t.details.Get(), c.flags);
    EXPECT_EQ(RowValues(packet), c.expected);
    // It loads as a dataset of one master row with one detail row.
    ComPtr<IDSBase> reloaded = testing::NewDataset();
    ASSERT_EQ(testing::Load(reloaded.Get(), packet), 0u);
    ComPtr<IDSBase> nested;
    ASSERT_EQ(reloaded->GetNestedDataset(3, nested.Put()), 0u);
    EXPECT_EQ(RecordCount(reloaded.Get()), 1u);
    EXPECT_EQ(RecordCount(nested.Get()), 1u);
  }
}

TEST(RowRequest, AMasterCursorAsksForItsOwnDetails) {
  Tables t;
  t.ToMaster(2);
  EXPECT_EQ(RowValues(Request(t.masters.Get(), {0, 1, 1})), (std::vector<std::string>{"r0", "2", "7", "-"}));
  EXPECT_EQ(RowValues(Request(t.masters.Get(), {0, 1, 0})), (std::vector<std::string>{"r0", "2", "7", "="}));
  // Master 1's details are there: nothing to ask for.
  t.ToMaster(1);
  EXPECT_EQ(RowValues(Request(t.masters.Get(), {0, 1, 1})), (std::vector<std::string>{"r0", "1", "5", "="}));
}

TEST(RowRequest, CarriesOneRecordPerLevelDownThreeLevels) {
  Tables t;
  ComPtr<IDSBase> parts;
  ASSERT_EQ(t.lines->GetNestedDataset(3, parts.Put()), 0u);
  ComPtr<IDSCursor> part_cursor = testing::NewCursor(parts.Get());
  ASSERT_EQ(t.details->LinkToMaster(0, nullptr, nullptr, part_cursor.Get()), 0u);
  ASSERT_EQ(t.details->MoveBy(1), 0u);
  ASSERT_EQ(IntField(t.details.Get(), kLno), 11);
  ASSERT_EQ(part_cursor->MoveBy(1), 0u);
  // Master 1 with detail 11 only (not 10), and its part.
  EXPECT_EQ(RowValues(Request(part_cursor.Get(), {0, 1, 1})),
            (std::vector<std::string>{"r0", "1", "5", "1", "r0", "11", "=", "1", "r0", "100"}));
}

TEST(RowRequest, KeyFieldsOnlyCarryTheMasterLinkFieldsWhenNestedRowsAreAsked) {
  // A detail linked on KEY = MKEY; the master has no unique order and its
  // cursor's order has no keys, so only the link field can carry a value.
  testing::Tables t;
  testing::MakeTables(/*linked=*/true, testing::StartingModel(), &t);
  CursorView master(t.master.Get());
  ASSERT_EQ(master->MoveBy(1), 0u);
  const std::string key = std::to_string(master.CurrentId());
  EXPECT_EQ(RowValues(Request(master.get(), {1, 0, 1})), (std::vector<std::string>{"r0", key, "=", "="}));
  EXPECT_EQ(RowValues(Request(master.get(), {1, 0, 0})), (std::vector<std::string>{"r0", "=", "=", "="}));
}

TEST(RowRequest, ARequestDatasetOfAnOlderLayoutIsRefusedOnceThenMadeAgain) {
  Tables t;
  t.ToMaster(2);
  const std::vector<std::string> master_two{"r0", "2", "7", "-"};
  EXPECT_EQ(RowValues(Request(t.masters.Get(), {0, 1, 1})), master_two);
  DSFLDDesc extra = testing::MakeField("EXTRA", kFldInt32);
  extra.bCalculated = 1;
  ASSERT_EQ(t.ds->AppendFieldDesc(&extra), 0u);
  uint32_t rc = 0;
  EXPECT_TRUE(Request(t.masters.Get(), {0, 1, 1}, &rc).empty());
  EXPECT_EQ(rc, kNotApplicable);
  EXPECT_EQ(RowValues(Request(t.masters.Get(), {0, 1, 1})), master_two);
}

TEST(RowRequest, CarriesTheRecordAsItWasBeforePendingChanges) {
  Tables t;
  std::vector<uint8_t> record(64);
  ASSERT_EQ(t.masters->ReadCurrentRecord(record.data()), 0u);
  const int32_t qty = 6;
  ASSERT_EQ(t.masters->WriteField(record.data(), kQty, &qty), 0u);
  ASSERT_EQ(t.masters->UpdateCurrent(record.data()), 0u);
  t.OnDetail();
  EXPECT_EQ(RowValues(Request(t.details.Get(), {})),
            (std::vector<std::string>{"r0", "1", "5", "1", "r0", "10", "=", "="}));
}

TEST(RowRequest, KeepsOneRequestDatasetAndReusesIt) {
  Tables t;
  t.ToMaster(2);
  const Packet first = Request(t.masters.Get(), {0, 1, 1});
  t.ToMaster(1);
  const Packet other = Request(t.masters.Get(), {0, 1, 1});
  t.ToMaster(2);
  const Packet again = Request(t.masters.Get(), {0, 1, 1});
  EXPECT_EQ(first, again) << "the kept dataset is emptied between requests";
  EXPECT_NE(first, other);
  t.ToMaster(1);
  t.OnDetail();
  EXPECT_EQ(Request(t.details.Get(), {0, 1, 1}), Request(t.details.Get(), {0, 1, 1}));
}

TEST(RowRequest, MetadataFlagDecidesWhetherColumnsTravel) {
  Tables t;
  const Packet with = Request(t.details.Get(), {0, 1, 1, 1});
  const Packet rows = Request(t.details.Get(), {0, 1, 1, 0});
  EXPECT_EQ(testing::ReadPacket(rows).code, kNoMetadata);
  // The same rows, right after the header.
  ASSERT_GE(rows.size(), 12u);
  uint32_t header = 0;
  std::memcpy(&header, rows.data() + 8, 4);
  ASSERT_LT(header, rows.size());
  ASSERT_LT(rows.size() - header, with.size());
  EXPECT_TRUE(std::equal(rows.begin() + header, rows.end(), with.end() - (rows.size() - header)));
  // The flag is the request's own: the dataset saves as it did.
  uint32_t rows_only = 1;
  ASSERT_EQ(t.ds->QueryProperty(kPropRowsOnly, &rows_only, sizeof rows_only), 0u);
  EXPECT_EQ(rows_only, 0u);
}

TEST(RowRequest, Refusals) {
  // A dataset loaded from XML cannot fetch later.
  PacketScript s;
  s.Column("ID", 0x10004).CloseLevel();
  s.Row().Value(Bytes<int32_t>(1));
  ComPtr<IDSBase> xml = testing::NewDataset();
  ASSERT_EQ(testing::Load(xml.Get(), testing::WriteScript(s, {5}).packet), 0u);
  ComPtr<IDSCursor> cursor = testing::NewCursor(xml.Get());
  ASSERT_EQ(cursor->MoveBy(1), 0u);
  uint32_t rc = 0;
  EXPECT_TRUE(Request(cursor.Get(), {}, &rc).empty());
  EXPECT_EQ(rc, kDelayedFetchNotXml);

  // A cursor on no record answers with its status.
  Tables t;
  ASSERT_EQ(t.masters->GoBeforeFirst(), 0u);
  EXPECT_TRUE(Request(t.masters.Get(), {}, &rc).empty());
  EXPECT_EQ(rc, kAtBeginning);
  SAFEARRAY* out = nullptr;
  EXPECT_EQ(t.masters->BuildRowRequest(0, 0, 0, 0, nullptr), kInvalidParameter);
  EXPECT_EQ(testing::NewCursor()->BuildRowRequest(0, 0, 0, 0, &out), kNotApplicable);
  EXPECT_EQ(out, nullptr);
}

TEST(RowRequest, RunningOutOfMemoryLeavesTheNextRequestWhole) {
  // Each allocation of a first request and of a repeated one (the kept
  // dataset) fails in turn; a request after it is the reference's.
  for (const bool repeated : {false, true}) {
    Tables t;
    const Packet reference = Request(t.details.Get(), {0, 1, 1, 0});
    if (!repeated) t = Tables();
    bool failed = true;
    for (int64_t nth = 1; failed; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth) + (repeated ? " repeated" : ""));
      SAFEARRAY* out = nullptr;
      DSResult rc = kOk;
      {
        testing::FailingAllocation failure(nth);
        rc = t.details->BuildRowRequest(0, 1, 1, 0, &out);
        failed = failure.happened();
      }
      // The packet writer reports a failed set-up of its field tables as 8451.
      EXPECT_TRUE(rc == kOk || rc == kOutOfMemory || rc == kNoEntry) << rc;
      EXPECT_EQ(rc == kOk, out != nullptr);
      if (out != nullptr) {
        EXPECT_EQ(testing::TakeArray(out), reference);
      }
      EXPECT_EQ(Request(t.details.Get(), {0, 1, 1, 0}), reference);
      if (!repeated) t = Tables();
    }
  }
}

// ---- the provider's answer ----

uint32_t Apply(IDSCursor* cursor, const Packet& answer) {
  SAFEARRAY* packet = testing::ToArray(answer);
  const uint32_t rc = cursor->ApplyRowRefresh(packet);
  EXPECT_EQ(SafeArrayDestroy(packet), 0);
  return rc;
}
uint32_t Apply(IDSCursor* cursor, const PacketScript& answer) {
  return Apply(cursor, testing::WriteScript(answer).packet);
}

// The blob of a field of the cursor's record, or the code reading it.
std::string BlobText(IDSCursor* cursor, uint32_t field) {
  std::vector<uint8_t> record(64);
  EXPECT_EQ(cursor->ReadCurrentRecord(record.data()), 0u);
  uint32_t size = 0;
  if (const uint32_t rc = cursor->ReadBlobSize(record.data(), field, &size); rc != 0) return "rc " + std::to_string(rc);
  std::string text(size, '\0');
  EXPECT_EQ(cursor->ReadBlob(record.data(), field, 0, text.data(), &size), 0u);
  return text;
}

// The LNO of each detail the detail cursor shows.
std::vector<int32_t> Lines(const Tables& t) {
  std::vector<int32_t> out;
  EXPECT_EQ(t.details->GoBeforeFirst(), 0u);
  while (t.details->MoveBy(1) == 0) out.push_back(IntField(t.details.Get(), kLno));
  return out;
}

TEST(RowRefresh, FillsTheDetailsAMasterAskedFor) {
  Tables t;
  t.ToMaster(2);
  uint32_t count = 0;
  ASSERT_EQ(t.details->CountRecords(&count), kDetailsNotFetched);
  PacketScript answer = Columns();
  answer.Row().Value(Bytes<int32_t>(2)).Unchanged().NestedCount(2, 2);
  answer.Row().Value(Bytes<int32_t>(20)).Value(testing::Text("n20")).NestedCount(0, 0);
  answer.Row().Value(Bytes<int32_t>(21)).Blank().NestedCount(0, 0);
  ASSERT_EQ(Apply(t.masters.Get(), answer), 0u);
  EXPECT_EQ(IntField(t.masters.Get(), kQty), 7);
  EXPECT_EQ(Lines(t), (std::vector<int32_t>{20, 21}));
  ASSERT_EQ(t.details->GoBeforeFirst(), 0u);
  ASSERT_EQ(t.details->MoveBy(1), 0u);
  EXPECT_EQ(BlobText(t.details.Get(), kNote), "n20");
  // Master 1 kept its own detail.
  t.ToMaster(1);
  EXPECT_EQ(Lines(t), (std::vector<int32_t>{10, 11}));
}

TEST(RowRefresh, FillsTheBlobADetailAskedForAndRefreshesEveryLevel) {
  Tables t;
  ASSERT_EQ(BlobText(t.details.Get(), kNote), "rc " + std::to_string(kBlobNotFetched));
  PacketScript answer = Columns();
  answer.Row().Value(Bytes<int32_t>(1)).Value(Bytes<int32_t>(9)).NestedCount(1, 1);
  answer.Row().Value(Bytes<int32_t>(10)).Value(testing::Text("memo")).Unchanged();
  ASSERT_EQ(Apply(t.details.Get(), answer), 0u);
  EXPECT_EQ(IntField(t.masters.Get(), kQty), 9);
  t.OnDetail();
  EXPECT_EQ(BlobText(t.details.Get(), kNote), "memo");
  EXPECT_EQ(Lines(t), (std::vector<int32_t>{10, 11}));
}

TEST(RowRefresh, TheProviderAnswersInTheRequestsOwnShape) {
  // The provider loads the request, puts the blob asked for into the
  // blank it found and sends the rows back.
  Tables t;
  const Packet request = Request(t.details.Get(), {0, 1, 0});
  ComPtr<IDSBase> provider = testing::NewDataset();
  ASSERT_EQ(testing::Load(provider.Get(), request), 0u);
  ASSERT_EQ(provider->AssignProperty(kPropLogChanges, 0), 0u);
  ComPtr<IDSBase> lines;
  ASSERT_EQ(provider->GetNestedDataset(3, lines.Put()), 0u);
  CursorView line(lines.Get());
  ASSERT_EQ(line->MoveBy(1), 0u);
  std::vector<uint8_t> record = line.Current();
  ASSERT_EQ(line->WriteBlob(record.data(), kNote, 0, "memo", 4), 0u);
  ASSERT_EQ(line->UpdateCurrent(record.data()), 0u);

  ASSERT_EQ(Apply(t.details.Get(), testing::Save(provider.Get())), 0u);
  t.OnDetail();
  EXPECT_EQ(BlobText(t.details.Get(), kNote), "memo");
  EXPECT_EQ(IntField(t.masters.Get(), kQty), 5);
  EXPECT_EQ(Lines(t), (std::vector<int32_t>{10, 11}));
}

TEST(RowRefresh, AnAnswerOfAnotherShapeChangesNothing) {
  struct Case {
    const char* name;
    PacketScript answer;
  };
  // Right at the top, wrong below: the top's new QTY must not land.
  PacketScript deep = Columns(/*note_type=*/0x10004);
  deep.Row().Value(Bytes<int32_t>(1)).Value(Bytes<int32_t>(9)).NestedCount(1, 1);
  deep.Row().Value(Bytes<int32_t>(10)).Value(Bytes<int32_t>(3)).Unchanged();
  PacketScript flat;
  flat.Column("ID", 0x10004).Column("QTY", 0x10004).CloseLevel();
  flat.Row().Value(Bytes<int32_t>(1)).Value(Bytes<int32_t>(9));
  const Case cases[] = {{"a detail field of another type", deep}, {"no nested rows", flat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tables t;
    const Packet before = testing::Save(t.ds.Get());
    EXPECT_EQ(Apply(t.details.Get(), c.answer), kPacketMismatch);
    EXPECT_EQ(testing::Save(t.ds.Get()), before);
    EXPECT_EQ(IntField(t.masters.Get(), kQty), 5);
  }
  Tables t;
  EXPECT_EQ(t.details->ApplyRowRefresh(nullptr), kInvalidParameter);
}

}  // namespace
}  // namespace tabulon::engine
