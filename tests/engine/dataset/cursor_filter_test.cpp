// Cursor filters and locate through IDSCursor and IDSBase only: expression
// and callback filters combining as AND, removing one or all, refused
// filters, inserts a filter rejects, locating the next match, filters kept
// through a change of order and a copy, and a filtered view checked
// against a reference after every random edit of another cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <span>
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
using testing::CursorView;
using testing::DefinePeople;
using testing::kId;
using testing::kName;
using testing::NewDataset;
using testing::Row;

const std::vector<Row> kTen = {{1, "jay"}, {2, "ida"}, {3, "hal"}, {4, "gus"}, {5, "fay"},
                               {6, "eve"}, {7, "dan"}, {8, "cid"}, {9, "bob"}, {10, "ann"}};

std::vector<uint8_t> Block(IDSBase* ds, const char* text) {
  DSProps props{};
  EXPECT_EQ(ds->ReadDatasetProps(&props), 0u);
  std::vector<DSFLDDesc> fields(props.iFields);
  EXPECT_EQ(ds->ReadFieldDescs(fields.data()), 0u);
  const expr::ParseResult parsed = expr::ParseExpression(text, {}, fields);
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error;
  return parsed.block;
}

uint32_t AddFilter(const CursorView& cursor, IDSBase* ds, const char* text, uint32_t* id = nullptr) {
  const std::vector<uint8_t> block = Block(ds, text);
  return cursor->AddExprFilter(block.data(), static_cast<uint32_t>(block.size()), id);
}

uint32_t Locate(const CursorView& cursor, IDSBase* ds, const char* text) {
  const std::vector<uint8_t> block = Block(ds, text);
  return cursor->LocateByFilter(block.data(), static_cast<uint32_t>(block.size()));
}

uint32_t Count(const CursorView& cursor) {
  uint32_t count = 0;
  EXPECT_EQ(cursor->CountRecords(&count), 0u);
  return count;
}

// A callback filter accepting even IDs; it reads the record it is given
// through the cursor that holds it.
struct EvenIds {
  IDSCursor* cursor = nullptr;
  int calls = 0;
};
uint32_t AcceptEven(void* value, const uint8_t* record) {
  auto* even = static_cast<EvenIds*>(value);
  ++even->calls;
  int32_t id = 0;
  int32_t blank = 0;
  if (even->cursor->ReadField(record, kId, &id, &blank) != 0 || blank != 0) return 0;
  return id % 2 == 0 ? 1 : 0;
}

class CursorFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinePeople(ds.Get(), kTen);
    ASSERT_EQ(AddIndex(ds.Get(), "BYNAME", {kName}), 0u);
  }
  ComPtr<IDSBase> ds = NewDataset();
};

TEST_F(CursorFilter, FiltersCombineAsAndAndRemovingOneRestoresWhatOnlyItRejected) {
  CursorView cursor(ds.Get());
  uint32_t above = 0, below = 0, even = 0;
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID > 3", &above), 0u);
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID < 9", &below), 0u);
  EvenIds state{cursor.get()};
  ASSERT_EQ(cursor->AddCallbackFilter(&state, AcceptEven, &even), 0u);
  EXPECT_EQ(std::vector<uint32_t>({above, below, even}), std::vector<uint32_t>({1, 2, 3}));
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({4, 6, 8}));
  EXPECT_EQ(Count(cursor), 3u);
  EXPECT_GT(state.calls, 0);

  ASSERT_EQ(cursor->RemoveFilter(below), 0u);
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({4, 6, 8, 10}));
  EXPECT_EQ(cursor->RemoveFilter(below), kObjectNotFound);
  ASSERT_EQ(cursor->RemoveFilter(even), 0u);
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({4, 5, 6, 7, 8, 9, 10}));
  // Id 0 drops every filter; ids keep counting up.
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID <> 5", &below), 0u);
  EXPECT_EQ(below, 4u);
  ASSERT_EQ(cursor->RemoveFilter(0), 0u);
  EXPECT_EQ(cursor.Ids().size(), 10u);
}

TEST_F(CursorFilter, RefusedCallsLeaveTheCursorAsItWas) {
  CursorView plain(ds.Get());
  EXPECT_EQ(plain->RemoveFilter(0), kObjectNotFound);  // no filter index
  EXPECT_EQ(plain->RemoveFilter(1), kObjectNotFound);
  EXPECT_EQ(plain->LocateByFilter(nullptr, 0), kInvalidParameter);  // nothing kept

  CursorView cursor(ds.Get(), "BYNAME");
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID > 6"), 0u);
  ASSERT_EQ(cursor->MoveBy(2), 0u);
  const std::vector<int32_t> before = cursor.Ids();
  ASSERT_EQ(before, std::vector<int32_t>({10, 9, 8, 7}));
  ASSERT_EQ(cursor->GoBeforeFirst(), 0u);
  ASSERT_EQ(cursor->MoveBy(2), 0u);

  const uint8_t garbage[] = {1, 2, 3};
  const uint32_t bad_field[] = {0};
  const uint32_t by_note[] = {testing::kNote};
  const uint32_t seventeen[17] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  struct Case {
    const char* what;
    uint32_t rc;
    uint32_t expected;
  };
  const Case cases[] = {
      {"null block", cursor->AddExprFilter(nullptr, 0, nullptr), kInvalidParameter},
      {"malformed block", cursor->AddExprFilter(garbage, sizeof garbage, nullptr), kInvalidParameter},
      {"null callback", cursor->AddCallbackFilter(nullptr, nullptr, nullptr), kInvalidParameter},
      {"unknown id", cursor->RemoveFilter(7), kObjectNotFound},
      {"sort by field 0", cursor->SortByFields(1, bad_field, nullptr, nullptr), kInvalidParameter},
      {"sort by 17 fields", cursor->SortByFields(17, seventeen, nullptr, nullptr), kInvalidParameter},
      {"sort by a blob", cursor->SortByFields(1, by_note, nullptr, nullptr), kInvalidFieldType},
      {"unknown index", cursor->SelectIndex("NOPE"), kNoSuchIndex},
      {"malformed locate", cursor->LocateByFilter(garbage, sizeof garbage), kInvalidParameter},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
  EXPECT_EQ(cursor.CurrentId(), 9);
  DSIDXDesc current{};
  ASSERT_EQ(cursor->ReadIndexInfo(1, &current), 0u);
  EXPECT_STREQ(current.szName, "BYNAME");
  EXPECT_EQ(cursor.Ids(), before);
}

// A new record the filter rejects is stored all the same; the inserting
// cursor then has no current record, and a move goes on from where it was.
TEST_F(CursorFilter, InsertNewOfARejectedRecordGives8709) {
  CursorView cursor(ds.Get());
  CursorView all(ds.Get());
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID > 5"), 0u);
  ASSERT_EQ(cursor->MoveBy(2), 0u);
  ASSERT_EQ(cursor.CurrentId(), 7);
  EXPECT_EQ(cursor.Insert(2, "zed", false), kNoCurrentRecord);
  EXPECT_EQ(cursor.CurrentId(), -static_cast<int32_t>(kNoCurrentRecord));
  EXPECT_EQ(cursor->MoveBy(1), 0u);
  EXPECT_EQ(cursor.CurrentId(), 8);
  EXPECT_EQ(Count(all), 11u);
  EXPECT_EQ(Count(cursor), 5u);

  EXPECT_EQ(cursor.Insert(42, "amy"), 0u);
  EXPECT_EQ(cursor.CurrentId(), 42);
  EXPECT_EQ(Count(cursor), 6u);
}

TEST_F(CursorFilter, LocateStartsAfterTheCurrentRecordAndEndsWith8710) {
  CursorView cursor(ds.Get(), "BYNAME");
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID <> 4"), 0u);  // locate walks the filtered order
  // In name order: ann 10, bob 9, cid 8, dan 7, eve 6, fay 5, gus 4, ...
  ASSERT_EQ(Locate(cursor, ds.Get(), "ID < 8 and ID > 2"), 0u);
  EXPECT_EQ(cursor.CurrentId(), 7);
  ASSERT_EQ(cursor->LocateByFilter(nullptr, 0), 0u);
  EXPECT_EQ(cursor.CurrentId(), 6);
  ASSERT_EQ(cursor->LocateByFilter(nullptr, 0), 0u);
  EXPECT_EQ(cursor.CurrentId(), 5);
  ASSERT_EQ(cursor->LocateByFilter(nullptr, 0), 0u);
  EXPECT_EQ(cursor.CurrentId(), 3);  // gus (4) is filtered out
  EXPECT_EQ(cursor->LocateByFilter(nullptr, 0), kRecordNotFound);
  EXPECT_EQ(cursor->MoveBy(0), kAtEnd);
  EXPECT_EQ(cursor->LocateByFilter(nullptr, 0), kRecordNotFound);

  // On a matching record a new condition finds the next one, not this one.
  ASSERT_EQ(cursor->GoBeforeFirst(), 0u);
  ASSERT_EQ(cursor->MoveBy(1), 0u);
  ASSERT_EQ(cursor.CurrentId(), 10);
  ASSERT_EQ(Locate(cursor, ds.Get(), "NAME like '%a%'"), 0u);
  EXPECT_EQ(cursor.CurrentId(), 7);  // dan, after ann
  // A failed compilation keeps the cursor where it stood.
  const uint8_t garbage[] = {9, 9};
  EXPECT_EQ(cursor->LocateByFilter(garbage, sizeof garbage), kInvalidParameter);
  EXPECT_EQ(cursor.CurrentId(), 7);
}

// Ids of a cursor in its order, after each change of order.
TEST_F(CursorFilter, FiltersStayThroughAChangeOfOrderAndACopy) {
  CursorView cursor(ds.Get());
  EvenIds state{cursor.get()};
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID > 3"), 0u);
  ASSERT_EQ(cursor->AddCallbackFilter(&state, AcceptEven, nullptr), 0u);
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({4, 6, 8, 10}));

  const uint32_t by_id[] = {kId};
  const uint32_t descending[] = {1};
  ASSERT_EQ(cursor->SelectIndex("BYNAME"), 0u);
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({10, 8, 6, 4}));  // ann cid eve gus
  ASSERT_EQ(cursor->SortByFields(1, by_id, descending, nullptr), 0u);
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({10, 8, 6, 4}));
  ASSERT_EQ(cursor->SortByFields(1, by_id, nullptr, nullptr), 0u);
  EXPECT_EQ(cursor.Ids(), std::vector<int32_t>({4, 6, 8, 10}));
  ASSERT_EQ(cursor->MoveBy(-2), 0u);  // on 8
  ASSERT_EQ(cursor->SelectIndex(""), 0u);
  EXPECT_EQ(cursor.CurrentId(), 8);  // back on its record

  for (const char* order : {"", "BYNAME", "sorted"}) {
    SCOPED_TRACE(order);
    if (std::string(order) == "sorted") {
      ASSERT_EQ(cursor->SortByFields(1, by_id, descending, nullptr), 0u);
    } else {
      ASSERT_EQ(cursor->SelectIndex(order), 0u);
    }
    ASSERT_EQ(cursor->GoBeforeFirst(), 0u);
    ASSERT_EQ(cursor->MoveBy(2), 0u);
    CursorView copy(ds.Get());
    ASSERT_EQ(copy->CopyCursor(cursor.get()), 0u);
    EXPECT_EQ(copy.CurrentId(), cursor.CurrentId());
    EXPECT_EQ(copy.Ids(), cursor.Ids());
    // The copy's filters are its own.
    ASSERT_EQ(copy->RemoveFilter(0), 0u);
    EXPECT_EQ(Count(copy), 10u);
    EXPECT_EQ(Count(cursor), 4u);
  }
}

// After a field is appended every null indicator lies elsewhere: the
// filter, compiled again, reads inserted records in the new layout.
TEST_F(CursorFilter, FollowsAnAppendedField) {
  CursorView cursor(ds.Get());
  ASSERT_EQ(AddFilter(cursor, ds.Get(), "ID > 5 and NAME is not null"), 0u);
  ASSERT_EQ(Count(cursor), 5u);
  DSFLDDesc added = testing::MakeField("C", kFldInt32);
  ASSERT_EQ(ds->AppendFieldDesc(&added), 0u);
  // C's value lies where ID's null indicator was: read in the old layout
  // the new records would have a blank ID.
  CursorView editor(ds.Get());
  for (const int32_t id : {7, 3}) {
    std::vector<uint8_t> record = editor.Cleared();
    editor.Put(record, kId, id);
    editor.Put(record, kName, "kay");
    editor.Put(record, 4, 0x01010101);
    ASSERT_EQ(editor->InsertNew(record.data()), 0u);
  }
  EXPECT_EQ(Count(cursor), 6u);
}

// The reference: every record by ID with its name; the filtered view holds
// the records with 300 <= ID < 700 and an even ID, in name order.
using Reference = std::map<int32_t, std::string>;

std::vector<int32_t> Expected(const Reference& reference) {
  std::vector<std::pair<std::string, int32_t>> rows;
  for (const auto& [id, name] : reference)
    if (id >= 300 && id < 700 && id % 2 == 0) rows.emplace_back(name, id);
  std::sort(rows.begin(), rows.end());
  std::vector<int32_t> ids;
  for (const auto& row : rows) ids.push_back(row.second);
  return ids;
}

// Unique names: hex digits of a bijection of a counter.
std::string NameFor(uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", n * 2654435761u);
  return text;
}

class FilteredView : public ::testing::TestWithParam<bool> {};

TEST_P(FilteredView, FollowsRandomEditsOfAnotherCursor) {
  ComPtr<IDSBase> ds = NewDataset();
  DefinePeople(ds.Get(), {});
  ASSERT_EQ(AddIndex(ds.Get(), "BYNAME", {kName}), 0u);
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, GetParam() ? 1 : 0), 0u);
  std::mt19937 random(17);
  uint32_t names = 0;
  Reference reference;
  CursorView editor(ds.Get());
  auto free_id = [&] {
    int32_t id = 0;
    do id = static_cast<int32_t>(random() % 1000);
    while (reference.count(id) != 0);
    return id;
  };
  for (int i = 0; i < 200; ++i) {
    const int32_t id = free_id();
    reference[id] = NameFor(++names);
    ASSERT_EQ(editor.Insert(id, reference[id]), 0u);
  }
  CursorView view(ds.Get(), "BYNAME");
  ASSERT_EQ(AddFilter(view, ds.Get(), "ID >= 300 and ID < 700"), 0u);
  EvenIds state{view.get()};
  ASSERT_EQ(view->AddCallbackFilter(&state, AcceptEven, nullptr), 0u);
  ASSERT_EQ(view.Ids(), Expected(reference));

  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // The view stands on a random record of its own.
    std::vector<int32_t> shown = Expected(reference);
    int32_t held = 0;
    DSBookmark bookmark{};
    if (!shown.empty()) {
      const uint32_t seq = static_cast<uint32_t>(random() % shown.size()) + 1;
      ASSERT_EQ(view->GoToSeqNo(seq), 0u);
      held = view.CurrentId();
      ASSERT_EQ(held, shown[seq - 1]);
      ASSERT_EQ(view->ReadBookmark(&bookmark), 0u);
    }
    // The editor changes a random record: insert, modify or delete.
    const uint32_t kind = reference.size() < 50 ? 0 : random() % 3;
    ASSERT_EQ(editor->GoToSeqNo(static_cast<uint32_t>(random() % reference.size()) + 1), 0u);
    const int32_t target = editor.CurrentId();
    if (kind == 0) {
      const int32_t id = free_id();
      reference[id] = NameFor(++names);
      ASSERT_EQ(editor.Insert(id, reference[id]), 0u);
    } else if (kind == 1) {
      std::vector<uint8_t> record = editor.Current();
      const int32_t id = random() % 2 == 0 ? free_id() : target;
      reference.erase(target);
      reference[id] = NameFor(++names);
      editor.Put(record, kId, id);
      editor.Put(record, kName, reference[id]);
      ASSERT_EQ(editor->UpdateCurrent(record.data()), 0u);
    } else {
      reference.erase(target);
      ASSERT_EQ(editor->DeleteCurrent(), 0u);
    }
    shown = Expected(reference);
    const bool still_shown =
        held != 0 && std::find(shown.begin(), shown.end(), held) != shown.end() && !(kind != 0 && target == held);
    if (still_shown) {
      EXPECT_EQ(view.CurrentId(), held);
      ASSERT_EQ(view->GoBeforeFirst(), 0u);
      ASSERT_EQ(view->GoToBookmark(&bookmark), 0u);
      EXPECT_EQ(view.CurrentId(), held);
    }
    EXPECT_EQ(Count(view), shown.size());
    ASSERT_EQ(view.Ids(), shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Logging, FilteredView, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace tabulon::engine
