// Indexes of a dataset: AddIndex and DeleteIndex rules, the order a keyed
// build leaves (and the bounded sort that makes it), blanks, unique keys,
// insertion and seeking.
#include "engine/dataset/dataset_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/index_sort.h"
#include "tabulon/engine/result_codes.h"
#include "tests/support/packets/dataset_corpus.h"
#include "tests/support/packets/sort_inputs.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;

struct Row {
  std::optional<int32_t> number;
  std::optional<std::string> text;
};

// A dataset of an integer column N and a string column S (20 characters).
struct Table {
  explicit Table(const std::vector<Row>& rows, uint32_t lcid = 1049) : ds(MakeObject<DSBASE>()) {
    EXPECT_EQ(ds->AssignProperty(kPropNamesUtf8, 1), 0u);
    testing::DatasetColumns c;
    c.script.Column("N", 0x10004);
    c.String("S", 20);
    c.script.DatasetParam("LCID", 0x10004, Bytes<int32_t>(static_cast<int32_t>(lcid))).CloseLevel();
    for (const Row& r : rows) {
      c.script.Row();
      if (r.number) c.script.Value(Bytes(*r.number));
      else c.script.Blank();
      if (r.text) c.script.Value(testing::Text(*r.text));
      else c.script.Blank();
    }
    SAFEARRAY* array = testing::ToArray(testing::WriteScript(c.script).packet);
    EXPECT_EQ(ds->LoadDataPacket(array, 1), 0u);
    SafeArrayDestroy(array);
  }

  static DSIDXDesc Desc(const char* name, std::vector<int32_t> fields, std::vector<int32_t> descending = {},
                        std::vector<int32_t> case_insensitive = {}, int32_t unique = 0) {
    DSIDXDesc d{};
    std::strncpy(d.szName, name, sizeof d.szName - 1);
    d.iFields = static_cast<int32_t>(fields.size());
    for (size_t k = 0; k < fields.size(); ++k) {
      d.iKeyFields[k] = fields[k];
      d.bDescending[k] = k < descending.size() ? descending[k] : 0;
      d.bCaseInsensitive[k] = k < case_insensitive.size() ? case_insensitive[k] : 0;
    }
    d.bUnique = unique;
    return d;
  }
  std::vector<uint32_t> Order(const char* name) const {
    const DSIDX* index = ds->FindIndex(name);
    std::vector<uint32_t> out;
    if (index != nullptr)
      for (uint32_t p = 1; p <= index->count(); ++p) out.push_back(index->entry(p));
    return out;
  }

  ComPtr<DSBASE> ds;
};

TEST(Index, AddIndexRules) {
  Table t({{1, "a"}, {2, "b"}});
  const DSIDXDesc by_n = Table::Desc("BYN", {1});
  EXPECT_EQ(t.ds->AddIndex(&by_n), 0u);
  EXPECT_EQ(t.ds->AddIndex(&by_n), 0u);  // the same descriptor again
  const DSIDXDesc other = Table::Desc("BYN", {2});
  EXPECT_EQ(t.ds->AddIndex(&other), static_cast<uint32_t>(kNameNotUnique));
  EXPECT_EQ(t.ds->AddIndex(nullptr), static_cast<uint32_t>(kInvalidParameter));
  // The default order is declared once, while it has no keys.
  const DSIDXDesc order = Table::Desc("", {1}, {1});
  EXPECT_EQ(t.ds->AddIndex(&order), 0u);
  EXPECT_EQ(t.Order("DEFAULT_ORDER"), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(t.ds->AddIndex(&order), static_cast<uint32_t>(kIndexInUse));
  const DSIDXDesc bad_field = Table::Desc("BAD", {3});
  EXPECT_EQ(t.ds->AddIndex(&bad_field), static_cast<uint32_t>(kInvalidParameter));

  // Deleting: unknown names, the default order and indexes in use refuse.
  EXPECT_EQ(t.ds->DeleteIndex("NOPE"), static_cast<uint32_t>(kNoSuchIndex));
  EXPECT_EQ(t.ds->DeleteIndex(""), static_cast<uint32_t>(kIndexInUse));
  EXPECT_EQ(t.ds->DeleteIndex("DEFAULT_ORDER"), static_cast<uint32_t>(kIndexInUse));
  DSIDX* index = t.ds->FindIndex("BYN");
  index->AddUse();  // as a cursor that selected it
  EXPECT_EQ(t.ds->DeleteIndex("BYN"), static_cast<uint32_t>(kIndexInUse));
  index->DropUse();
  EXPECT_EQ(t.ds->DeleteIndex("BYN"), 0u);
  EXPECT_EQ(t.ds->FindIndex("BYN"), nullptr);
  EXPECT_EQ(t.ds->FindIndex("byn"), nullptr);  // names are case-sensitive
}

TEST(Index, AscendingDescendingCaseInsensitiveAndBlanks) {
  Table t({{3, "b"}, {std::nullopt, "B"}, {1, "a"}, {2, std::nullopt}, {3, "A"}});
  struct Case {
    DSIDXDesc desc;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {Table::Desc("N_ASC", {1}), {2, 3, 4, 1, 5}},
      {Table::Desc("N_DESC", {1}, {1}), {1, 5, 4, 3, 2}},
      {Table::Desc("S_CASE", {2}), {4, 3, 5, 1, 2}},
      {Table::Desc("S_NOCASE", {2, 1}, {0, 0}, {1, 0}), {4, 3, 5, 2, 1}},
      {Table::Desc("S_DESC_N", {2, 1}, {1, 1}), {2, 1, 5, 3, 4}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(t.ds->AddIndex(&c.desc), 0u) << c.desc.szName;
    EXPECT_EQ(t.Order(c.desc.szName), c.expected) << c.desc.szName;
  }
}

TEST(Index, UniqueKeysRefuseDuplicates) {
  Table t({{1, "a"}, {2, "b"}, {1, "c"}});
  const DSIDXDesc unique = Table::Desc("U", {1}, {}, {}, 1);
  EXPECT_EQ(t.ds->AddIndex(&unique), static_cast<uint32_t>(kKeyViolation));
  EXPECT_EQ(t.ds->FindIndex("U"), nullptr);
  const DSIDXDesc unique_text = Table::Desc("UT", {2}, {}, {}, 1);
  ASSERT_EQ(t.ds->AddIndex(&unique_text), 0u);
  DSIDX* index = t.ds->FindIndex("UT");
  // Record 1 again: its key is already there.
  EXPECT_EQ(index->Insert(1), static_cast<uint32_t>(kKeyViolation));
  EXPECT_EQ(index->count(), 3u);
}

TEST(Index, EqualKeysInsertedOneByOneKeepTheirOrder) {
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({i % 3, "x"});
  Table t(rows);
  const DSIDXDesc desc = Table::Desc("N", {1});
  ASSERT_EQ(t.ds->AddIndex(&desc), 0u);
  DSIDX* index = t.ds->FindIndex("N");
  // Rebuilt from the record list, one by one: equal keys in record order.
  std::vector<uint32_t> records;
  for (uint32_t r = 1; r <= 40; ++r) records.push_back(r);
  ASSERT_EQ(index->Build(nullptr, &records), 0u);
  std::vector<uint32_t> expected;
  for (int key = 0; key < 3; ++key)
    for (uint32_t r = 1; r <= 40; ++r)
      if (static_cast<int>((r - 1) % 3) == key) expected.push_back(r);
  EXPECT_EQ(t.Order("N"), expected);
  // Single inserts go after the last equal key.
  ASSERT_EQ(index->Delete(4), 0u);
  ASSERT_EQ(index->Insert(4), 0u);
  std::vector<uint32_t> moved = expected;
  moved.erase(std::find(moved.begin(), moved.end(), 4u));
  moved.insert(std::find(moved.begin(), moved.end(), 2u), 4u);
  EXPECT_EQ(t.Order("N"), moved);
}

// The sort a keyed build uses, written out plainly from its description:
// quicksort above ten entries (pivot chosen among first, middle and last),
// then one straight insertion pass; record 0 and 0xFFFFFFFF are sentinels.
std::vector<uint32_t> ReferenceSort(std::vector<uint32_t> records, const std::function<int(uint32_t, uint32_t)>& cmp) {
  std::vector<uint32_t> a = {0};
  a.insert(a.end(), records.begin(), records.end());
  a.push_back(0xFFFFFFFF);
  auto less = [&](uint32_t x, uint32_t y) {
    if (x == y) return false;
    if (x == 0 || y == 0xFFFFFFFF) return true;
    if (x == 0xFFFFFFFF || y == 0) return false;
    return cmp(x, y) < 0;
  };
  std::function<void(size_t, size_t)> sort = [&](size_t first, size_t last) {
    for (;;) {
      const size_t middle = first + (last - first) / 2;
      if (last - first > 3) {
        if (less(a[last], a[first])) std::swap(a[first], a[last]);
        if (less(a[first], a[middle])) {
          std::swap(a[first], a[middle]);
          if (less(a[last], a[first])) std::swap(a[first], a[last]);
        }
      } else {
        std::swap(a[first], a[middle]);
      }
      const uint32_t pivot = a[first];
      size_t i = first, j = last + 1;
      for (;;) {
        do ++i;
        while (less(a[i], pivot));
        do --j;
        while (less(pivot, a[j]));
        if (i >= j) break;
        std::swap(a[i], a[j]);
      }
      std::swap(a[first], a[j]);
      const size_t left = j - first, right = last - j;
      if (left <= 10 && right <= 10) return;
      if (left < right) {
        if (left > 10) sort(first, j - 1);
        first = j + 1;
      } else {
        if (right > 10) sort(j + 1, last);
        last = j - 1;
      }
    }
  };
  const size_t n = records.size();
  if (n > 10) sort(1, n);
  for (size_t i = 2; i <= n; ++i) {
    const uint32_t v = a[i];
    size_t j = i;
    while (less(v, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = v;
  }
  return std::vector<uint32_t>(a.begin() + 1, a.end() - 1);
}

TEST(Index, KeyedBuildLeavesEqualKeysInTheSortsOrder) {
  // Many equal keys: the build's order among them is not the record order,
  // but that of the sort; checked on a fixed table and on random ones.
  const std::vector<int32_t> fixed = {5, 3, 5, 1, 3, 3, 5, 1, 2, 2, 5, 3, 1, 4, 4, 2, 5, 3, 1, 2, 4, 5, 3, 3, 1};
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<int32_t> keys = fixed;
    if (round > 0) {
      keys.resize(10 + random() % 200);
      for (int32_t& k : keys) k = static_cast<int32_t>(random() % (1 + random() % 8));
    }
    std::vector<Row> rows;
    for (int32_t k : keys) rows.push_back({k, std::string(1, static_cast<char>('a' + k))});
    Table t(rows);
    for (int field : {1, 2}) {
      const std::string name = "K" + std::to_string(field);
      const DSIDXDesc desc = Table::Desc(name.c_str(), {field});
      ASSERT_EQ(t.ds->AddIndex(&desc), 0u);
      std::vector<uint32_t> records(keys.size());
      for (size_t i = 0; i < keys.size(); ++i) records[i] = static_cast<uint32_t>(i + 1);
      const auto expected = ReferenceSort(records, [&](uint32_t x, uint32_t y) {
        return keys[x - 1] < keys[y - 1] ? -1 : (keys[x - 1] > keys[y - 1] ? 1 : 0);
      });
      EXPECT_EQ(t.Order(name.c_str()), expected) << "round " << round << " field " << field;
      if (round == 0 && field == 1) {
        EXPECT_NE(expected, ([&] {
                    std::vector<uint32_t> stable = records;
                    std::stable_sort(stable.begin(), stable.end(),
                                     [&](uint32_t x, uint32_t y) { return keys[x - 1] < keys[y - 1]; });
                    return stable;
                  })());
      }
    }
  }
}

std::vector<uint32_t> RecordNumbers(size_t n) {
  std::vector<uint32_t> records(n);
  for (size_t i = 0; i < n; ++i) records[i] = static_cast<uint32_t>(i + 1);
  return records;
}

// Sorts records 1..n, record r with keys[r - 1], with the index sort.
std::vector<uint32_t> IndexSorted(const std::vector<uint32_t>& keys, IndexSortReport* report,
                                  const IndexSortOptions& options = {}) {
  std::vector<uint32_t> records = RecordNumbers(keys.size());
  *report = IndexSort(
      records, [&](uint32_t x, uint32_t y) { return keys[x - 1] < keys[y - 1]; }, options);
  return records;
}

TEST(Index, IndexSortGivesThePlainQuicksortsOrder) {
  // Inputs the quicksort meets in files, at sizes around its cutoff of ten
  // and well above: within the budget, the same permutation as the plain
  // quicksort.
  struct Shape {
    const char* name;
    std::function<uint32_t(uint32_t i, uint32_t n, std::mt19937& random)> key;
  };
  const Shape shapes[] = {
      {"three keys", [](uint32_t, uint32_t, std::mt19937& random) { return 1 + random() % 3; }},
      {"ten per key", [](uint32_t, uint32_t n, std::mt19937& random) { return 1 + random() % (n / 10 + 1); }},
      {"mostly distinct", [](uint32_t, uint32_t, std::mt19937& random) { return 1 + random() % 1000000; }},
      {"ascending", [](uint32_t i, uint32_t, std::mt19937&) { return i + 1; }},
      {"descending", [](uint32_t i, uint32_t n, std::mt19937&) { return n - i; }},
      {"all equal", [](uint32_t, uint32_t, std::mt19937&) { return 1u; }},
      {"blank every third", [](uint32_t i, uint32_t, std::mt19937&) { return i % 3 == 2 ? 1 : i + 2; }},
      {"sawtooth", [](uint32_t i, uint32_t, std::mt19937&) { return 1 + i % 7; }},
  };
  std::mt19937 random(11);
  for (const Shape& shape : shapes) {
    for (const uint32_t n : {0u, 1u, 2u, 10u, 11u, 12u, 100u, 3000u}) {
      std::vector<uint32_t> keys(n);
      for (uint32_t i = 0; i < n; ++i) keys[i] = shape.key(i, n, random);
      const auto expected = ReferenceSort(RecordNumbers(n), [&](uint32_t x, uint32_t y) {
        return keys[x - 1] < keys[y - 1] ? -1 : (keys[x - 1] > keys[y - 1] ? 1 : 0);
      });
      IndexSortReport report;
      EXPECT_EQ(IndexSorted(keys, &report), expected) << shape.name << " n=" << n;
      EXPECT_FALSE(report.out_of_budget) << shape.name << " n=" << n;
    }
  }
}

// True when the records of `order` are those of `keys` (record r has
// keys[r - 1]), each once, in ascending key order.
bool SortedByKey(const std::vector<uint32_t>& order, const std::vector<uint32_t>& keys) {
  std::vector<uint32_t> records = order;
  std::sort(records.begin(), records.end());
  if (records != RecordNumbers(keys.size())) return false;
  for (size_t i = 1; i < order.size(); ++i)
    if (keys[order[i - 1] - 1] > keys[order[i] - 1]) return false;
  return true;
}

TEST(Index, IndexSortBudgetStopsAMedianOfThreeKiller) {
  // Without a budget the quicksort scans about n² / 4 entries.
  const std::vector<uint32_t> small = testing::MedianOfThreeKiller(2000);
  IndexSortReport report;
  EXPECT_TRUE(SortedByKey(IndexSorted(small, &report, IndexSortOptions{~uint64_t{0}}), small));
  EXPECT_GE(report.steps, uint64_t{2000} * 2000 / 4 - 2000);
  EXPECT_FALSE(report.out_of_budget);
  // With it, the scan stops at the budget and the rest is sorted otherwise.
  const std::vector<uint32_t> large = testing::MedianOfThreeKiller(100000);
  EXPECT_TRUE(SortedByKey(IndexSorted(large, &report), large));
  EXPECT_TRUE(report.out_of_budget);
  EXPECT_LE(report.steps, DefaultSortBudget(large.size()));
}

TEST(Index, KeyedBuildOrderFollowsTheIndexComparison) {
  // Text keys ranked through collation keys: letter case, ё and е, blanks
  // and empty texts, texts that differ only past the 16-byte prefix of their
  // collation keys, descending and case-insensitive fields, a second key
  // field, and a table whose keys are made on several threads. The order
  // among equal keys is that of the plain quicksort with the index's own
  // record comparison.
  const std::optional<std::string> texts[] = {"b",
                                              "B",
                                              "a",
                                              "ёлка",
                                              "Ёлка",
                                              "елка",
                                              "aaaaaaaaaaaaaaaaaaX",
                                              "aaaaaaaaaaaaaaaaaaY",
                                              "AAAAAAAAAAAAAAAAAAX",
                                              "aaaaaaaaaaaaaaaaaa",
                                              "",
                                              std::nullopt};
  std::mt19937 random(5);
  std::vector<Row> rows;
  for (int i = 0; i < 400; ++i) {
    const uint32_t n = random() % 5;
    rows.push_back({n == 4 ? std::nullopt : std::optional<int32_t>(n), texts[random() % std::size(texts)]});
  }
  Table t(rows);
  const DSIDXDesc descs[] = {
      Table::Desc("S", {2}),
      Table::Desc("S_DESC", {2}, {1}),
      Table::Desc("S_NOCASE", {2}, {0}, {1}),
      Table::Desc("S_NOCASE_N_DESC", {2, 1}, {0, 1}, {1, 0}),
      Table::Desc("N_S_DESC", {1, 2}, {0, 1}),
  };
  for (const DSIDXDesc& desc : descs) {
    ASSERT_EQ(t.ds->AddIndex(&desc), 0u) << desc.szName;
    const DSIDX* index = t.ds->FindIndex(desc.szName);
    const auto expected =
        ReferenceSort(RecordNumbers(rows.size()), [&](uint32_t x, uint32_t y) { return index->CompareRecords(x, y); });
    EXPECT_EQ(t.Order(desc.szName), expected) << desc.szName;
  }

  // A table large enough that its collation keys are made in parts on
  // several threads, with runs of one text across the parts' bounds: the
  // same order.
  std::vector<Row> large;
  while (large.size() < 70000) {
    const auto& text = texts[random() % std::size(texts)];
    for (uint32_t run = random() % 40; run-- > 0;) large.push_back({std::nullopt, text});
  }
  Table l(large);
  for (const DSIDXDesc& desc : {descs[0], descs[1]}) {
    ASSERT_EQ(l.ds->AddIndex(&desc), 0u) << desc.szName;
    const DSIDX* index = l.ds->FindIndex(desc.szName);
    const auto expected =
        ReferenceSort(RecordNumbers(large.size()), [&](uint32_t x, uint32_t y) { return index->CompareRecords(x, y); });
    EXPECT_EQ(l.Order(desc.szName), expected) << desc.szName << ", " << large.size() << " rows";
  }

  // A median-of-three killer builds in time, sorted.
  const std::vector<uint32_t> killer = testing::MedianOfThreeKiller(20000);
  std::vector<Row> killer_rows;
  for (const uint32_t k : killer) killer_rows.push_back({static_cast<int32_t>(k), std::nullopt});
  Table k(killer_rows);
  const DSIDXDesc by_n = Table::Desc("N", {1});
  ASSERT_EQ(k.ds->AddIndex(&by_n), 0u);
  EXPECT_TRUE(SortedByKey(k.Order("N"), killer));
}

TEST(Index, SeekFullAndPartialKeys) {
  Table t({{1, "Москва"}, {2, "мост"}, {3, "Минск"}, {4, "Омск"}, {5, "МОСКВА"}});
  const DSIDXDesc desc = Table::Desc("S", {2}, {}, {1});
  ASSERT_EQ(t.ds->AddIndex(&desc), 0u);
  ASSERT_EQ(t.Order("S"), (std::vector<uint32_t>{3, 1, 5, 2, 4}));
  const DSIDX* index = t.ds->FindIndex("S");
  std::vector<uint8_t> key(t.ds->record_size(), 0);
  const DSFLDDesc& s = t.ds->field(2);
  auto set_key = [&](const std::string& text) {
    std::memset(key.data() + s.iFldOffsInRec, 0, static_cast<size_t>(s.iFldLen));
    std::memcpy(key.data() + s.iFldOffsInRec, text.data(), text.size());
  };
  uint32_t position = 0;
  set_key("мо");
  ASSERT_EQ(index->Seek(key.data(), 0, 2, false, &position), 0u);
  EXPECT_EQ(index->entry(position), 1u);  // the first beginning with "мо" in any case
  ASSERT_EQ(index->Seek(key.data(), 0, 2, true, &position), 0u);
  EXPECT_EQ(index->entry(position), 2u);
  set_key("москва");
  ASSERT_EQ(index->Seek(key.data(), 1, 0, false, &position), 0u);
  EXPECT_EQ(index->entry(position), 1u);
  set_key("Н");
  EXPECT_EQ(index->Seek(key.data(), 1, 0, false, &position), static_cast<uint32_t>(kRecordNotFound));
  EXPECT_EQ(position, 4u);  // the last entry below
  set_key("А");
  EXPECT_EQ(index->Seek(key.data(), 1, 0, false, &position), static_cast<uint32_t>(kRecordNotFound));
  EXPECT_EQ(position, 0u);
}

}  // namespace
}  // namespace tabulon::engine
