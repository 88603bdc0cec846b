// Cursor keys and key ranges through IDSCursor: range bounds, seeks of
// every kind (and where the next move lands), partial string seeks,
// fetching by key, packed keys, the refusal codes, and a ranged cursor
// followed through random edits of another cursor against a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::AddIndex;
using testing::CursorView;
using testing::DefinePeople;
using testing::kId;
using testing::kName;
using testing::NewDataset;
using testing::Row;

// Drives cursors on small indexed tables and compares the records they show with written-out lists
// or, in the last test, with a model kept in a vector. Keys are ordinary record buffers with the
// key fields filled in, so a cursor on the same dataset supplies their layout. Names tell records
// apart where IDs repeat. Negated gives the value CurrentId returns for a status, so one integer
// comparison covers both a record and the lack of one. Names walks the cursor to its end, so
// checks of a position have to come before it.
constexpr int32_t Negated(uint32_t status) { return -static_cast<int32_t>(status); }

// Ids with a duplicate, indexed by ID (not unique) and by ID then NAME.
const std::vector<Row> kRows = {{30, "c"}, {10, "a"}, {20, "b1"}, {40, "d"}, {20, "b2"}};

// Neither index is unique, which the two records with ID 20 need. In BYID they stay in the order
// of insertion, b1 before b2, and the expected lists below rely on that.
ComPtr<IDSBase> Table(const std::vector<Row>& rows = kRows) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), rows);
  EXPECT_EQ(AddIndex(ds.Get(), "BYID", {kId}), 0u);
  EXPECT_EQ(AddIndex(ds.Get(), "BYIDNAME", {kId, kName}), 0u);
  return ds;
}

// Only ID is written; the other fields stay as ClearRecordBuffer left them. Such a key therefore
// fits comparisons of the ID alone, and on BYIDNAME a field count of 1 has to be given.
std::vector<uint8_t> IdKey(const CursorView& cursor, int32_t id) {
  std::vector<uint8_t> key = cursor.Cleared();
  cursor.Put(key, kId, id);
  return key;
}

// Collects names in the cursor's current order and range. The walk starts before the first record
// and leaves the cursor past the last one, so the earlier position is lost.
std::vector<std::string> Names(const CursorView& cursor) {
  std::vector<std::string> names;
  EXPECT_EQ(cursor->GoBeforeFirst(), 0u);
  while (cursor->MoveBy(1) == 0) names.push_back(cursor.NameOf(cursor.Current()));
  return names;
}

TEST(CursorKeyRange, BoundsOnAnIndexWithEqualKeys) {
  struct Case {
    std::optional<int32_t> start;
    bool start_inclusive;
    std::optional<int32_t> end;
    bool end_inclusive;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {20, true, 20, true, {"b1", "b2"}},        // [k, k] holds every equal key
      {20, false, 20, false, {}},                // (k, k) holds nothing
      {20, true, 20, false, {}},                 // [k, k)
      {20, false, 40, true, {"c", "d"}},         // an exclusive start skips all equal keys
      {10, true, 30, false, {"a", "b1", "b2"}},  // an exclusive end stops before its key
      {15, true, 35, true, {"b1", "b2", "c"}},   // keys between records
      {std::nullopt, true, 20, true, {"a", "b1", "b2"}},
      {30, true, std::nullopt, true, {"c", "d"}},
      {5, true, 50, true, {"a", "b1", "b2", "c", "d"}},
      {41, true, 50, true, {}},  // above every record
      {30, true, 10, true, {}},  // start above end
  };
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYID");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.start ? *c.start : -1) << " " << (c.end ? *c.end : -1));
    // A null bound keeps its former value, so each case has to start from an open range. Without
    // this, the case from 30 with an open end would inherit the end 20 of the case before it and
    // find nothing.
    ASSERT_EQ(cursor->ClearKeyRange(), 0u);
    // An open side still gets a buffer, built for ID 0, but null is passed in its place below.
    const std::vector<uint8_t> start = IdKey(cursor, c.start.value_or(0));
    const std::vector<uint8_t> end = IdKey(cursor, c.end.value_or(0));
    ASSERT_EQ(cursor->SetKeyRange(0, c.start ? start.data() : nullptr, c.start_inclusive, c.end ? end.data() : nullptr,
                                  c.end_inclusive),
              0u);
    EXPECT_EQ(cursor.CurrentId(), Negated(kAtBeginning));  // a new range starts before its first record
    EXPECT_EQ(Names(cursor), c.expected);
    // No case expects 99 records, so a call that leaves the count unwritten shows up.
    uint32_t count = 99;
    ASSERT_EQ(cursor->CountRecords(&count), 0u);
    EXPECT_EQ(count, c.expected.size());
    if (!c.expected.empty()) {
      uint32_t seq = 0;
      // Sequence numbers count from the start of the range, not of the index. With 20 exclusive to
      // 40, number 1 is c, the fourth record of BYID.
      ASSERT_EQ(cursor->GoToSeqNo(1), 0u);
      ASSERT_EQ(cursor->ReadSeqNo(&seq), 0u);
      EXPECT_EQ(seq, 1u);
      EXPECT_EQ(cursor.NameOf(cursor.Current()), c.expected.front());
    }
  }
}

// The first argument of SetKeyRange says how many key fields to compare, and it can differ from
// call to call while the bounds persist. The key here carries both ID and NAME, so the same buffer
// serves a one-field and a two-field range.
TEST(CursorKeyRange, FieldCountsAndPartsOfTheLastSetting) {
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYIDNAME");
  std::vector<uint8_t> b2 = IdKey(cursor, 20);
  cursor.Put(b2, kName, "b2");
  // -1 compares one field: every 20; 0 compares both: only (20, b2).
  ASSERT_EQ(cursor->SetKeyRange(-1, b2.data(), 1, b2.data(), 1), 0u);
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"b1", "b2"}));
  ASSERT_EQ(cursor->SetKeyRange(0, b2.data(), 1, b2.data(), 1), 0u);
  EXPECT_EQ(Names(cursor), std::vector<std::string>{"b2"});
  // A setting without an end keeps the end as it was.
  const std::vector<uint8_t> k10 = IdKey(cursor, 10);
  ASSERT_EQ(cursor->SetKeyRange(1, k10.data(), 1, nullptr, 1), 0u);
  // The start moves from (20, b2) down to 10, which lets a and b1 in, while the kept end still
  // shuts out c and d.
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"a", "b1", "b2"}));
  // After ClearKeyRange a bound not given again is open.
  ASSERT_EQ(cursor->ClearKeyRange(), 0u);
  EXPECT_EQ(Names(cursor).size(), 5u);
  const std::vector<uint8_t> k30 = IdKey(cursor, 30);
  ASSERT_EQ(cursor->SetKeyRange(1, k30.data(), 1, nullptr, 1), 0u);
  EXPECT_EQ(Names(cursor), (std::vector<std::string>{"c", "d"}));
  ASSERT_EQ(cursor->ClearKeyRange(), 0u);
  // The mirrored case, with only an end given. Had the start 30 survived the clear, a range from
  // 30 to 10 would hold nothing.
  ASSERT_EQ(cursor->SetKeyRange(1, nullptr, 1, k10.data(), 1), 0u);
  EXPECT_EQ(Names(cursor), std::vector<std::string>{"a"});
}

TEST(CursorKeyRange, LastsUntilTheOrderChangesAndIsCopied) {
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYID");
  const std::vector<uint8_t> k20 = IdKey(cursor, 20);
  ASSERT_EQ(cursor->SetKeyRange(0, k20.data(), 1, k20.data(), 1), 0u);
  // Setting the range put the cursor before its first record, so two steps reach the second 20.
  ASSERT_EQ(cursor->MoveBy(2), 0u);  // on b2

  // Made without an index, so the copy's order, range and position all have to come from
  // CopyCursor. The position is read first because Names moves the cursor.
  CursorView copy(ds.Get());
  ASSERT_EQ(copy->CopyCursor(cursor.get()), 0u);
  EXPECT_EQ(copy.NameOf(copy.Current()), "b2");
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"b1", "b2"}));
  // The copy's range is its own.
  ASSERT_EQ(cursor->ClearKeyRange(), 0u);
  EXPECT_EQ(Names(copy).size(), 2u);
  EXPECT_EQ(Names(cursor).size(), 5u);

  // Choosing another index drops the range, and all five records are back.
  ASSERT_EQ(copy->SelectIndex("BYIDNAME"), 0u);
  EXPECT_EQ(Names(copy).size(), 5u);
  // A range is set again so that the sort has one to drop; without it the five names at the end
  // would prove nothing about SortByFields.
  ASSERT_EQ(copy->SetKeyRange(1, k20.data(), 1, k20.data(), 1), 0u);
  const uint32_t fields[] = {kName};
  ASSERT_EQ(copy->SortByFields(1, fields, nullptr, nullptr), 0u);
  EXPECT_EQ(Names(copy).size(), 5u);
}

TEST(CursorKeyRange, ClearingKeepsTheCurrentRecord) {
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYID");
  const std::vector<uint8_t> k30 = IdKey(cursor, 30);
  ASSERT_EQ(cursor->SetKeyRange(0, k30.data(), 1, nullptr, 1), 0u);
  // From before the first record of the range, two steps pass 30 and stop on 40.
  ASSERT_EQ(cursor->MoveBy(2), 0u);
  ASSERT_EQ(cursor.CurrentId(), 40);
  ASSERT_EQ(cursor->ClearKeyRange(), 0u);
  EXPECT_EQ(cursor.CurrentId(), 40);
  uint32_t seq = 0;
  ASSERT_EQ(cursor->ReadSeqNo(&seq), 0u);
  // The record is the same but its number is now counted over the whole index: 40 was second in
  // the range and is fifth among all records.
  EXPECT_EQ(seq, 5u);
}

// Where each seek kind leaves the cursor: the status it reports and the
// record the next move forward reads.
TEST(CursorSeekKey, EveryKindAndTheNextRecord) {
  struct Case {
    uint32_t kind;
    int32_t key;
    uint32_t result;
    int32_t status;    // CurrentId right after the seek
    std::string next;  // after MoveBy(1); "" when at the end
  };
  const Case cases[] = {
      {0, 20, kOk, Negated(kNoCurrentRecord), "b1"},  // the first equal record
      {0, 10, kOk, Negated(kAtBeginning), "a"},
      {1, 20, kOk, Negated(kNoCurrentRecord), "c"},  // the first record above the key
      {1, 25, kOk, Negated(kNoCurrentRecord), "c"},
      {1, 40, kOk, Negated(kNoCurrentRecord), ""},    // in the gap after the last record
      {2, 20, kOk, Negated(kNoCurrentRecord), "b1"},  // the first record not below the key
      {2, 25, kOk, Negated(kNoCurrentRecord), "c"},
      {2, 5, kOk, Negated(kAtBeginning), "a"},  // below every record
      {2, 50, kOk, Negated(kNoCurrentRecord), ""},
      {2, 10, kOk, Negated(kAtBeginning), "a"},
  };
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYID");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " key " << c.key);
    const std::vector<uint8_t> key = IdKey(cursor, c.key);
    ASSERT_EQ(cursor->SeekKey(c.kind, 1, 0, key.data()), c.result);
    EXPECT_EQ(cursor.CurrentId(), c.status);
    // Behind the last record the seek itself still succeeds, and only this move reports kAtEnd.
    const uint32_t moved = cursor->MoveBy(1);
    EXPECT_EQ(moved, c.next.empty() ? kAtEnd : kOk);
    if (!c.next.empty()) {
      EXPECT_EQ(cursor.NameOf(cursor.Current()), c.next);
    }
  }
}

// With a range of 20 to 30 set, a key outside it makes even an exact seek succeed and stop at the
// nearer edge: 10 leads to the start, 40 to the end. The last two seeks use the end key itself:
// kind 1 finds nothing above 30, although 40 is in the table, and kind 2 still reaches 30.
TEST(CursorSeekKey, SeeksStayInsideTheRange) {
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYID");
  const std::vector<uint8_t> k20 = IdKey(cursor, 20), k30 = IdKey(cursor, 30), k10 = IdKey(cursor, 10),
                             k40 = IdKey(cursor, 40);
  ASSERT_EQ(cursor->SetKeyRange(0, k20.data(), 1, k30.data(), 1), 0u);
  ASSERT_EQ(cursor->SeekKey(0, 0, 0, k10.data()), 0u);
  EXPECT_EQ(cursor.CurrentId(), Negated(kAtBeginning));
  EXPECT_EQ(cursor->MoveBy(1), 0u);
  EXPECT_EQ(cursor.CurrentId(), 20);
  ASSERT_EQ(cursor->SeekKey(0, 0, 0, k40.data()), 0u);
  EXPECT_EQ(cursor->MoveBy(1), kAtEnd);
  ASSERT_EQ(cursor->SeekKey(1, 0, 0, k30.data()), 0u);
  EXPECT_EQ(cursor->MoveBy(1), kAtEnd);
  ASSERT_EQ(cursor->SeekKey(2, 0, 0, k30.data()), 0u);
  EXPECT_EQ(cursor->MoveBy(1), 0u);
  EXPECT_EQ(cursor.CurrentId(), 30);
}

TEST(CursorSeekKey, AFailedExactSeekLeavesTheCursor) {
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYID");
  // Number 4 in BYID is the record with ID 30, the one just above the missing key 25. Both the
  // seek and the fetch must leave the cursor standing on it, with the same sequence number.
  ASSERT_EQ(cursor->GoToSeqNo(4), 0u);
  const std::vector<uint8_t> missing = IdKey(cursor, 25);
  EXPECT_EQ(cursor->SeekKey(0, 1, 0, missing.data()), kRecordNotFound);
  EXPECT_EQ(cursor.CurrentId(), 30);
  uint32_t seq = 0;
  ASSERT_EQ(cursor->ReadSeqNo(&seq), 0u);
  EXPECT_EQ(seq, 4u);
  std::vector<uint8_t> out = cursor.Cleared();
  EXPECT_EQ(cursor->FetchByKey(1, 0, missing.data(), out.data()), kRecordNotFound);
  EXPECT_EQ(cursor.CurrentId(), 30);
}

TEST(CursorSeekKey, FetchByKeyReadsTheFirstEqualRecord) {
  ComPtr<IDSBase> ds = Table();
  CursorView cursor(ds.Get(), "BYIDNAME");
  std::vector<uint8_t> key = IdKey(cursor, 20);
  std::vector<uint8_t> out = cursor.Cleared();
  // One field is compared, so both 20s match and the first in index order, b1, is returned. Unlike
  // SeekKey, the fetch leaves the cursor on the record itself, as the next CurrentId shows.
  ASSERT_EQ(cursor->FetchByKey(1, 0, key.data(), out.data()), 0u);
  EXPECT_EQ(cursor.NameOf(out), "b1");
  EXPECT_EQ(cursor.CurrentId(), 20);
  cursor.Put(key, kName, "b2");
  // A count of 0 compares both key fields, so this finds b2 and not b1. A null output buffer means
  // the record is not copied out, but the cursor still moves.
  ASSERT_EQ(cursor->FetchByKey(0, 0, key.data(), nullptr), 0u);
  EXPECT_EQ(cursor.NameOf(cursor.Current()), "b2");
  // The first key field and two characters of the second.
  cursor.Put(key, kName, "b2zz");
  // The second argument limits the comparison in the field that follows the whole ones. Here ID
  // must equal 20 and NAME must begin with b2; the zz beyond two characters is ignored.
  ASSERT_EQ(cursor->FetchByKey(1, 2, key.data(), out.data()), 0u);
  EXPECT_EQ(cursor.NameOf(out), "b2");
}

TEST(CursorSeekKey, PartialStringKeys) {
  const std::vector<Row> rows = {{1, "Apple"}, {2, "banana"}, {3, "BAKER"}, {4, "Berry"}, {5, "cherry"}};
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), rows);
  // Filled in by hand because the AddIndex helper has no setting for letter case.
  DSIDXDesc desc{};
  std::strcpy(desc.szName, "NAMECI");
  desc.iFields = 1;
  desc.iKeyFields[0] = kName;
  desc.bCaseInsensitive[0] = 1;
  ASSERT_EQ(ds->AddIndex(&desc), 0u);
  ASSERT_EQ(AddIndex(ds.Get(), "NAMECS", {kName}), 0u);
  struct Case {
    const char* index;
    const char* key;
    uint32_t partial;
    uint32_t result;
    int32_t id;  // after FetchByKey
  };
  // The count of whole fields is 0 in these fetches, so the partial length applies to NAME, the
  // first key field. With BA and two characters both BAKER and banana match, and the first in
  // order wins; ban with three leaves only banana. Cherry pie cut to six characters equals cherry
  // when case is ignored.
  const Case cases[] = {
      {"NAMECI", "BA", 2, kOk, 3},   // BAKER sorts before banana
      {"NAMECI", "ban", 3, kOk, 2},  // the other letter case
      {"NAMECI", "BE", 2, kOk, 4},  {"NAMECI", "bx", 2, kRecordNotFound, 0},  {"NAMECI", "Cherry pie", 6, kOk, 5},
      {"NAMECS", "ban", 3, kOk, 2}, {"NAMECS", "BAN", 3, kRecordNotFound, 0},  // case matters here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << " " << c.key);
    CursorView cursor(ds.Get(), c.index);
    std::vector<uint8_t> key = cursor.Cleared();
    cursor.Put(key, kName, c.key);
    ASSERT_EQ(cursor->FetchByKey(0, c.partial, key.data(), nullptr), c.result);
    // A fetch that finds nothing has no ID to compare.
    if (c.result == kOk) {
      EXPECT_EQ(cursor.CurrentId(), c.id);
    }
  }
}

TEST(CursorKeys, RefusalCodes) {
  ComPtr<IDSBase> ds = Table();
  CursorView plain(ds.Get());  // the default order has no key fields
  CursorView by_id(ds.Get(), "BYID");
  CursorView by_id_name(ds.Get(), "BYIDNAME");
  // One key serves all three cursors, since they share the record layout of the same dataset.
  const std::vector<uint8_t> key = IdKey(by_id, 20);
  struct Case {
    const char* what;
    uint32_t result;
    uint32_t expected;
  };
  // The calls run while this array is being built, and the loop afterwards only compares the
  // stored results. A partial length refers to the key field after the whole ones. With one whole
  // field on BYID no such field is left, and with none on BYIDNAME it falls on the numeric ID.
  const Case cases[] = {
      {"range without keys", plain->SetKeyRange(0, key.data(), 1, key.data(), 1), kNotIndexed},
      {"seek without keys", plain->SeekKey(0, 1, 0, key.data()), kNotIndexed},
      {"range on too many fields", by_id->SetKeyRange(2, key.data(), 1, nullptr, 1), kOutOfRange},
      {"seek on too many fields", by_id->SeekKey(2, 2, 0, key.data()), kOutOfRange},
      {"partial past the last field", by_id->SeekKey(0, 1, 2, key.data()), kOutOfRange},
      {"partial on a number", by_id_name->SeekKey(0, 0, 2, key.data()), kInvalidParameter},
      {"seek kind 3", by_id->SeekKey(3, 1, 0, key.data()), kInvalidParameter},
      {"no key", by_id->SeekKey(0, 1, 0, nullptr), kInvalidParameter},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // Clearing is accepted even in an order where no range can be set.
  EXPECT_EQ(plain->ClearKeyRange(), 0u);
}

// NAME leads the index although ID comes first in the record, so the packed bytes show that
// BuildKey follows the index's field order.
TEST(CursorKeys, BuildKeyPacksTheKeyFields) {
  ComPtr<IDSBase> ds = Table();
  DSIDXDesc desc{};
  std::strcpy(desc.szName, "NAMEID");
  desc.iFields = 2;
  desc.iKeyFields[0] = kName;
  desc.iKeyFields[1] = kId;
  ASSERT_EQ(ds->AddIndex(&desc), 0u);
  CursorView cursor(ds.Get(), "NAMEID");
  DSFLDDesc fields[3]{};
  ASSERT_EQ(cursor->ReadFieldInfo(fields), 0u);
  // Field numbers start at 1 and the descriptor array at 0, hence the minus one. The width comes
  // from the descriptor because the key holds the whole field, not just the text.
  const auto name_width = static_cast<size_t>(fields[kName - 1].iFldLen);
  std::vector<uint8_t> record = cursor.Cleared();
  // The comparison covers the full width of NAME, so the bytes behind bob must be known. They are
  // zeroed before the text is written.
  std::memset(record.data() + fields[kName - 1].iFldOffsInRec, 0, name_width);
  cursor.Put(record, kName, "bob");
  cursor.Put(record, kId, 0x01020304);
  // Space for NAME, four bytes of ID and eight spare bytes. The filler value in the spare bytes
  // must survive the call.
  std::vector<uint8_t> key(name_width + 4 + 8, 0xEE);
  ASSERT_EQ(cursor->BuildKey(record.data(), key.data()), 0u);
  std::vector<uint8_t> expected(name_width, 0);
  std::memcpy(expected.data(), "bob", 3);
  for (uint8_t b : {0x04, 0x03, 0x02, 0x01}) expected.push_back(b);  // the id, little-endian
  expected.resize(expected.size() + 8, 0xEE);                        // nothing written past the key
  EXPECT_EQ(key, expected);
  // A null destination is accepted and reported as success.
  EXPECT_EQ(cursor->BuildKey(record.data(), nullptr), 0u);
}

// A nested dataset's indexes lead with its link-id field, which key
// counts below the index's field count leave out.
TEST(CursorKeys, NestedKeysCountWithoutTheLinkField) {
  testing::PacketScript script;
  script.Column("I0", 0x10004).Column("N0", 0x50E0001).Column("I1", 0x10004).CloseLevel().CloseLevel();
  // Two master rows, the first with three detail rows and the second with two. The keys below name
  // these masters by link values 1 and 2.
  const std::vector<std::vector<int32_t>> details = {{11, 12, 13}, {21, 22}};
  for (size_t m = 0; m < details.size(); ++m) {
    const auto n = static_cast<int32_t>(details[m].size());
    script.Row().Value(testing::Bytes(static_cast<int32_t>(m + 1))).NestedCount(n, n);
    for (int32_t value : details[m]) script.Row().Value(testing::Bytes(value));
  }
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(testing::Load(ds.Get(), testing::WriteScript(script).packet), 0u);
  ComPtr<IDSBase> nested;
  ASSERT_EQ(ds->GetNestedDataset(2, nested.Put()), 0u);
  ASSERT_EQ(AddIndex(nested.Get(), "BYI1", {1}), 0u);  // becomes (link id, I1)
  DSProps props{};
  ASSERT_EQ(nested->ReadDatasetProps(&props), 0u);
  // The link field is the last one, and since numbering starts at 1 the field count is also its
  // number.
  const uint32_t link = props.iFields;
  CursorView cursor(nested.Get(), "BYI1");
  auto key = [&](int32_t master, int32_t value) {
    std::vector<uint8_t> k = cursor.Cleared();
    cursor.Put(k, link, master);
    cursor.Put(k, 1, value);
    return k;
  };
  // CurrentId reads field 1, which in the nested dataset is I1.
  auto ids = [&] {
    std::vector<int32_t> out;
    EXPECT_EQ(cursor->GoBeforeFirst(), 0u);
    while (cursor->MoveBy(1) == 0) out.push_back(cursor.CurrentId());
    return out;
  };
  const std::vector<uint8_t> k12 = key(1, 12), k13 = key(1, 13), k21 = key(2, 21);
  // One field given: the link id and I1 are compared.
  ASSERT_EQ(cursor->SetKeyRange(1, k12.data(), 1, k13.data(), 1), 0u);
  // A count of 1 is raised to 2 to take in the link field. If the link alone were compared, 11
  // would appear too, as it belongs to the same master.
  EXPECT_EQ(ids(), (std::vector<int32_t>{12, 13}));
  // All fields (0, or the index's count itself) are not raised.
  ASSERT_EQ(cursor->SetKeyRange(2, k21.data(), 1, k21.data(), 1), 0u);
  EXPECT_EQ(ids(), std::vector<int32_t>{21});
  ASSERT_EQ(cursor->ClearKeyRange(), 0u);
  ASSERT_EQ(cursor->SetKeyRange(0, k12.data(), 0, nullptr, 1), 0u);
  // The exclusive start drops 12, and the open end lets the cursor run on from the first master's
  // details into the second's.
  EXPECT_EQ(ids(), (std::vector<int32_t>{13, 21, 22}));
  ASSERT_EQ(cursor->ClearKeyRange(), 0u);
  ASSERT_EQ(cursor->SeekKey(0, 1, 0, k21.data()), 0u);
  ASSERT_EQ(cursor->MoveBy(1), 0u);
  EXPECT_EQ(cursor.CurrentId(), 21);
}

// A cursor with a key range on ID is followed through random inserts,
// key changes and deletes made by another cursor, against a model of the
// records in ID order (equal ids in the order the index received them).
class RangeFollowsEdits : public ::testing::TestWithParam<bool> {};

// Each of the 400 steps places the ranged cursor, makes one edit through another cursor, updates
// the model the same way and then compares the two. The table starts empty, so each index entry
// arrives through an edit. The test parameter turns change logging on or off.
TEST_P(RangeFollowsEdits, AgainstAModel) {
  ComPtr<IDSBase> ds = Table({});
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, GetParam() ? 1u : 0u), 0u);
  CursorView editor(ds.Get());
  CursorView ranged(ds.Get(), "BYID");
  CursorView walker(ds.Get(), "BYID");
  struct Rec {
    int32_t id;
    std::string name;
  };
  std::vector<Rec> order;  // the index's order
  // Inserts before the first larger ID, which puts a record behind those with the same ID. With
  // 10, 20, 20, 30 in the model, a new 20 goes just before 30. If no ID is larger it goes to the
  // end.
  auto place = [&](const Rec& r) {
    auto at = std::find_if(order.begin(), order.end(), [&](const Rec& o) { return o.id > r.id; });
    order.insert(at, r);
  };
  // The fixed seed makes each run repeat the same edits, so a failing step number can be
  // reproduced.
  std::mt19937 random(17);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // The range: each side open or a key with an inclusive flag.
  int32_t low = 0, high = 0;
  bool has_low = false, has_high = false, low_inclusive = true, high_inclusive = true;
  // States the range rule apart from the engine. With an exclusive low of 20, 20 is out and 21 is
  // in; an open side is not checked.
  auto in_range = [&](int32_t id) {
    if (has_low && (id < low || (id == low && !low_inclusive))) return false;
    if (has_high && (id > high || (id == high && !high_inclusive))) return false;
    return true;
  };
  // Numbers the inserted names so that none repeats. IDs do repeat, so the name is what links a
  // record to its entry in the model.
  int serial = 0;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // A new range every 40 steps. The clear has to come first because a side passed as null would
    // keep its old bound, and with both sides open it is the only call made. `high` is not below
    // `low`, but when they are equal and a side that is set is exclusive, the range is empty.
    if (step % 40 == 0) {
      ASSERT_EQ(ranged->ClearKeyRange(), 0u);
      has_low = pick(4) != 0;
      has_high = pick(4) != 0;
      low = static_cast<int32_t>(pick(40));
      high = low + static_cast<int32_t>(pick(40));
      low_inclusive = pick(2) == 0;
      high_inclusive = pick(2) == 0;
      const std::vector<uint8_t> lk = IdKey(ranged, low), hk = IdKey(ranged, high);
      if (has_low || has_high) {
        ASSERT_EQ(ranged->SetKeyRange(0, has_low ? lk.data() : nullptr, low_inclusive, has_high ? hk.data() : nullptr,
                                      high_inclusive),
                  0u);
      }
    }
    // The records in range before the edit; the list is built again after it.
    std::vector<Rec> visible;
    for (const Rec& r : order)
      if (in_range(r.id)) visible.push_back(r);
    // The ranged cursor stands on a random visible record and keeps a
    // bookmark of another.
    std::string watched, marked;
    DSBookmark bookmark{};
    if (!visible.empty()) {
      // The bookmark is taken first and the cursor then moves on, so during the edit it stands on
      // the watched record. Both picks may hit the same one. Sequence numbers start at 1, hence
      // the added one.
      ASSERT_EQ(ranged->GoToSeqNo(pick(static_cast<uint32_t>(visible.size())) + 1), 0u);
      ASSERT_EQ(ranged->ReadBookmark(&bookmark), 0u);
      marked = ranged.NameOf(ranged.Current());
      ASSERT_EQ(ranged->GoToSeqNo(pick(static_cast<uint32_t>(visible.size())) + 1), 0u);
      watched = ranged.NameOf(ranged.Current());
    }
    // Below five records the step always inserts, so a change or delete finds a record to work on
    // and the modulo is not taken of zero.
    const uint32_t action = order.size() < 5 ? 0 : pick(3);
    std::string gone;
    if (action == 0) {
      const Rec r{static_cast<int32_t>(pick(80)), "r" + std::to_string(++serial)};
      ASSERT_EQ(editor.Insert(r.id, r.name), 0u);
      place(r);
    } else {
      ASSERT_EQ(editor->GoToSeqNo(pick(static_cast<uint32_t>(order.size())) + 1), 0u);
      const std::string name = editor.NameOf(editor.Current());
      // The editor uses another order than the model, so its sequence number is no index into
      // `order`. The name finds the entry instead.
      auto it = std::find_if(order.begin(), order.end(), [&](const Rec& o) { return o.name == name; });
      ASSERT_NE(it, order.end());
      if (action == 1) {
        // The new ID must differ, because the model would otherwise move an unchanged record
        // behind its equals.
        int32_t id;
        do id = static_cast<int32_t>(pick(80));
        while (id == it->id);
        std::vector<uint8_t> record = editor.Current();
        editor.Put(record, kId, id);
        ASSERT_EQ(editor->UpdateCurrent(record.data()), 0u);
        // Copied before the erase, which makes the iterator invalid.
        Rec moved = *it;
        order.erase(it);
        moved.id = id;
        place(moved);
      } else {
        ASSERT_EQ(editor->DeleteCurrent(), 0u);
        gone = name;
        order.erase(it);
      }
    }
    visible.clear();
    for (const Rec& r : order)
      if (in_range(r.id)) visible.push_back(r);
    auto visible_has = [&](const std::string& name) {
      return std::any_of(visible.begin(), visible.end(), [&](const Rec& r) { return r.name == name; });
    };
    if (!watched.empty()) {
      if (watched == gone) {
        // The cursor does not slide to a neighbour when its record is deleted.
        EXPECT_EQ(ranged.CurrentId(), Negated(kRecordDeleted));
      } else if (visible_has(watched)) {
        // The record may have a new ID and a new place in the index, but the cursor must still be
        // on it.
        EXPECT_EQ(ranged.NameOf(ranged.Current()), watched);
      } else {
        // IDs here run from 0 to 79, so a negative value can only be a status.
        EXPECT_LT(ranged.CurrentId(), 0);  // moved out of the range
      }
    }
    // Comes after the check of the watched record, since going to the bookmark moves the cursor. A
    // bookmark whose record was deleted or left the range is not tried.
    if (!marked.empty() && visible_has(marked)) {
      ASSERT_EQ(ranged->GoToBookmark(&bookmark), 0u);
      EXPECT_EQ(ranged.NameOf(ranged.Current()), marked);
    }
    uint32_t count = 0;
    ASSERT_EQ(ranged->CountRecords(&count), 0u);
    // Stops at the first step where the counts differ, since later steps pick positions from the
    // model's size.
    ASSERT_EQ(count, visible.size());
    std::vector<std::string> expected;
    for (const Rec& r : visible) expected.push_back(r.name);
    ASSERT_EQ(Names(ranged), expected);
    // A second cursor over the whole index agrees with the model.
    ASSERT_EQ(Names(walker).size(), order.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Logging, RangeFollowsEdits, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace tabulon::engine
