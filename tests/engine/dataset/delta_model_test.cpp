// Random edits on random tables (strings, numbers and a blob, some blank,
// some edits undoing others), whose delta is saved and loaded again: row
// by row it must be the source's net changes as a model of them says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/engine/dataset/delta_fixture.h"
#include "tests/engine/dataset/master_detail_fixture.h"
#include "tests/support/engine/engine_handles.h"

namespace tabulon::engine {
namespace {

using testing::CursorView;
using testing::Extract;
using testing::Load;
using testing::MakeField;
using testing::NewDataset;
using testing::Packet;
using testing::QueryU32;
using testing::Save;
using testing::Walk;

// Fields of the random table: ID (the identity, never edited), two
// strings, a 16-bit integer, a float and a blob.
constexpr uint32_t kRandomFields = 6;
constexpr uint32_t kRandomBlob = 6;
const DSFLDDesc kRandomLayout[kRandomFields] = {
    MakeField("ID", kFldInt32), MakeField("S", kFldZString, 12), MakeField("L", kFldZString, 40),
    MakeField("N", kFldInt16),  MakeField("R", kFldFloat),       MakeField("B", kFldBlob, 0, kSubTypeText)};

// A field's value: its bytes (a string's text, a blob's content), or
// nothing when blank.
using Value = std::optional<std::string>;
using Values = std::vector<Value>;  // fields 1..6 at 0..5

struct ModelRecord {
  bool existed = false;  // before the edits
  Values original;
  bool alive = true;
  Values current;
  int first_change = -1;  // the sequence number of its first edit
};

class RandomEdits {
 public:
  explicit RandomEdits(uint32_t seed) : random_(seed) {
    ds_ = NewDataset();
    DSFLDDesc fields[kRandomFields];
    std::copy(std::begin(kRandomLayout), std::end(kRandomLayout), fields);
    EXPECT_EQ(ds_->DefineDataset(kRandomFields, fields, "RANDOM"), 0u);
    cursor_ = std::make_unique<CursorView>(ds_.Get());
    const uint32_t limits[] = {0, 6, 1u << 20};
    limit_ = limits[Below(3)];
    EXPECT_EQ(ds_->AssignProperty(kPropBlobLimit, limit_), 0u);
    for (uint32_t n = Below(9); n > 0; --n) Insert(/*existed=*/true);
    EXPECT_EQ(ds_->CommitChanges(), 0u);
    for (uint32_t n = 1 + Below(20); n > 0; --n) Edit();
  }

  IDSBase* ds() const { return ds_.Get(); }

  // The rows the delta should hold, as (status, per field: mark and value).
  struct ExpectedRow {
    uint8_t status;
    std::vector<uint8_t> marks;
    Values values;
  };
  std::vector<ExpectedRow> Expected() const {
    std::vector<std::pair<int, int32_t>> order;  // (first change, id)
    for (const auto& [id, r] : records_) {
      if (r.first_change >= 0) order.emplace_back(r.first_change, id);
    }
    std::sort(order.begin(), order.end());
    std::vector<ExpectedRow> rows;
    for (const auto& [first, id] : order) {
      const ModelRecord& r = records_.at(id);
      if (r.existed && !r.alive) {
        rows.push_back(Row(kStatusDeleted, Limited(r.original)));
      } else if (r.existed && r.current != r.original) {
        rows.push_back(Row(kStatusOlderVersion, Limited(r.original)));
        ExpectedRow newer = Row(kStatusModified, r.current);
        for (size_t k = 0; k < kRandomFields; ++k) {
          if (r.current[k] == r.original[k]) newer.marks[k] = kNullUnchanged;
        }
        rows.push_back(newer);
      } else if (!r.existed && r.alive) {
        rows.push_back(Row(kStatusInserted, r.current));
      }
    }
    return rows;
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  std::string Letters(uint32_t max_length, const char* alphabet) {
    std::string text(1 + Below(max_length), ' ');
    const size_t n = std::strlen(alphabet);
    for (char& c : text) c = alphabet[Below(static_cast<uint32_t>(n))];
    return text;
  }
  template <class T>
  static std::string BytesOf(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  }
  // A random value of field f (2..6); small ranges, so that values repeat.
  Value RandomValue(uint32_t f) {
    if (Below(5) == 0) return std::nullopt;
    switch (f) {
      case 2: return Letters(12, "abc");
      case 3: return Letters(40, "abcdefghijklmnopqrstuvwxyz");
      case 4: return BytesOf(static_cast<int16_t>(static_cast<int>(Below(21)) - 10));
      case 5: return BytesOf(static_cast<double>(static_cast<int>(Below(41)) - 20) / 4);
      default: return Letters(12, "ab");
    }
  }
  Values RandomValues(int32_t id) {
    Values v{BytesOf(id)};
    for (uint32_t f = 2; f <= kRandomFields; ++f) v.push_back(RandomValue(f));
    return v;
  }
  ExpectedRow Row(uint8_t status, const Values& values) const {
    ExpectedRow row{status, {}, values};
    for (const Value& v : values) row.marks.push_back(v ? kNullValue : kNullBlank);
    return row;
  }
  // Older versions and deletions carry a blob within the blob limit only.
  Values Limited(Values values) const {
    Value& blob = values[kRandomBlob - 1];
    if (blob && (limit_ == 0 || blob->size() > limit_)) blob.reset();
    return values;
  }

  void Write(std::vector<uint8_t>& record, const Values& values) const {
    IDSCursor* c = cursor_->get();
    for (uint32_t f = 1; f <= kRandomFields; ++f) {
      const Value& v = values[f - 1];
      uint32_t rc = 0;
      if (f == kRandomBlob) {
        rc = v ? c->WriteBlob(record.data(), f, 0, v->data(), static_cast<uint32_t>(v->size()))
               : c->WriteBlob(record.data(), f, 0, nullptr, 0);
      } else if (!v) {
        rc = c->WriteField(record.data(), f, nullptr);
      } else if (kRandomLayout[f - 1].iFldType == kFldZString) {
        rc = c->WriteField(record.data(), f, v->c_str());
      } else {
        rc = c->WriteField(record.data(), f, v->data());
      }
      EXPECT_EQ(rc, 0u) << f;
    }
  }
  void GoTo(int32_t id) const {
    IDSCursor* c = cursor_->get();
    ASSERT_EQ(c->GoBeforeFirst(), 0u);
    while (c->MoveBy(1) == 0) {
      if (cursor_->CurrentId() == id) return;
    }
    FAIL() << "no record " << id;
  }
  void Insert(bool existed) {
    const int32_t id = next_id_++;
    ModelRecord& r = records_[id];
    r.existed = existed;
    r.current = RandomValues(id);
    if (existed) r.original = r.current;
    if (!existed) r.first_change = sequence_++;
    std::vector<uint8_t> record = cursor_->Cleared();
    Write(record, r.current);
    ASSERT_EQ((*cursor_)->GoAfterLast(), 0u);
    ASSERT_EQ((*cursor_)->InsertNew(record.data()), 0u);
  }
  void Edit() {
    std::vector<int32_t> alive;
    for (const auto& [id, r] : records_) {
      if (r.alive) alive.push_back(id);
    }
    const uint32_t what = Below(4);
    if (alive.empty() || what == 0) return Insert(/*existed=*/false);
    const int32_t id = alive[Below(static_cast<uint32_t>(alive.size()))];
    ModelRecord& r = records_[id];
    ASSERT_NO_FATAL_FAILURE(GoTo(id));
    if (what == 1) {
      if (r.first_change < 0) r.first_change = sequence_++;
      r.alive = false;
      ASSERT_EQ((*cursor_)->DeleteCurrent(), 0u);
      return;
    }
    if (r.existed && Below(4) == 0) {
      r.current = r.original;  // the old values back
    } else {
      for (uint32_t f = 2; f <= kRandomFields; ++f) {
        if (Below(2) == 0) r.current[f - 1] = RandomValue(f);
      }
    }
    const std::vector<uint8_t> stored = cursor_->Current();
    std::vector<uint8_t> record = stored;
    Write(record, r.current);
    // A buffer that holds the stored record byte for byte changes nothing
    // and is not logged.
    if (record != stored && r.first_change < 0) r.first_change = sequence_++;
    ASSERT_EQ((*cursor_)->UpdateCurrent(record.data()), 0u);
  }

  std::mt19937 random_;
  ComPtr<IDSBase> ds_;
  std::unique_ptr<CursorView> cursor_;
  uint32_t limit_ = 0;
  std::map<int32_t, ModelRecord> records_;
  int32_t next_id_ = 1;
  int sequence_ = 0;
};

// Each row of a delta (or its reload) against the model's rows: status,
// marks and the values of the fields that carry one.
void ExpectRows(IDSBase* delta, const std::vector<RandomEdits::ExpectedRow>& expected) {
  const Walk rows(delta);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(rows.statuses()[row], expected[row].status);
    EXPECT_EQ(rows.Indicators(row), expected[row].marks);
    for (uint32_t f = 1; f <= kRandomFields; ++f) {
      if (expected[row].marks[f - 1] != kNullValue) continue;
      const std::string value = f == kRandomBlob ? rows.Blob(row, f) : rows.Bytes(row, f);
      EXPECT_EQ(value, *expected[row].values[f - 1]) << "field " << f;
    }
  }
}

TEST(ExtractDelta, RandomEditsSaveAndReloadAsTheirNetChanges) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEdits edits(seed);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<RandomEdits::ExpectedRow> expected = edits.Expected();
    ComPtr<IDSBase> delta;
    const uint32_t rc = Extract(edits.ds(), &delta);
    if (expected.empty()) {
      EXPECT_EQ(rc, static_cast<uint32_t>(kDeltaEmpty));
      continue;
    }
    ASSERT_EQ(rc, 0u);
    ASSERT_NO_FATAL_FAILURE(ExpectRows(delta.Get(), expected));
    const Packet saved = Save(delta.Get());
    ComPtr<IDSBase> back = NewDataset();
    ASSERT_EQ(Load(back.Get(), saved), 0u);
    EXPECT_EQ(QueryU32(back.Get(), kPropDeltaMode), 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectRows(back.Get(), expected));
    EXPECT_EQ(Save(back.Get()), saved);
  }
}

}  // namespace
}  // namespace tabulon::engine
