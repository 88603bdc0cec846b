// How loading and saving scale on legal packets made to be costly: deep
// nesting saves in time, and floods of parameters, blobs and change-log
// entries load and save in about the time of a plain packet of their size,
// keeping every value; stored parameters with repeated names keep their
// order through reading and removing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/hostile_packets.h"

namespace tabulon::engine {
namespace {

using testing::Load;
using testing::NewDataset;
using testing::Packet;
using testing::Save;

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every generated packet is one a dataset takes and writes back byte for
// byte: what the floods and the benchmark time is a legal packet.
TEST(HostilePacketMakers, SmallPacketsLoadAndSaveTheSameBytes) {
  const struct {
    const char* name;
    Packet packet;
  } cases[] = {
      {"3 blank rows of 1 MB", testing::AmplifyingPacket(3, 3)},
      {"nested 1 deep", testing::DeepNestedPacket(1)},
      {"nested 3 deep", testing::DeepNestedPacket(3)},
      {"2 columns of 3 parameters", testing::ParameterFloodPacket(2, 3)},
      {"3 empty blobs", testing::BlobFloodPacket(3)},
      {"3 logged inserts", testing::ChangeLogFloodPacket(3)},
      {"3 logged modifications", testing::ModifiedRowsFloodPacket(3)},
      {"plain of 100 bytes", testing::PlainPacketOfSize(100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IDSBase> ds = NewDataset();
    ASSERT_EQ(Load(ds.Get(), c.packet), 0u);
    EXPECT_EQ(Save(ds.Get()), c.packet);
  }
  // A header that claims more rows than there are is refused.
  ComPtr<IDSBase> ds = NewDataset();
  EXPECT_NE(Load(ds.Get(), testing::AmplifyingPacket(3, 5)), 0u);
  EXPECT_LT(100000 - testing::PlainPacketOfSize(100000).size(), 6u);
}

// Every level's nested column is as wide as all the columns below it, so
// a save that measured each level anew took twice as long a level deeper.
TEST(DeepNesting, SavesInTimeAndReloadsTheSameValues) {
  for (const int depth : {30, 62}) {
    SCOPED_TRACE(depth);
    const Packet packet = testing::DeepNestedPacket(depth);
    ComPtr<IDSBase> ds = NewDataset();
    ASSERT_EQ(Load(ds.Get(), packet), 0u);
    Packet saved;
    EXPECT_LT(SecondsOf([&] { saved = Save(ds.Get()); }), 0.5);
    EXPECT_EQ(saved, packet);
    ComPtr<IDSBase> again = NewDataset();
    ASSERT_EQ(Load(again.Get(), saved), 0u);
    EXPECT_EQ(Save(again.Get()), packet);
  }
}

// What a flood's load must keep, checked on the dataset that loaded it.
using FloodCheck = std::function<void(DSBASE*)>;

void BlobIdsFollowTheRows(DSBASE* ds, uint32_t rows) {
  ASSERT_EQ(ds->store().slot_count(), rows);
  ASSERT_EQ(ds->blobs().count(), rows);
  uint32_t wrong = 0;
  for (uint32_t r = 1; r <= rows; ++r) {
    int32_t id = 0;
    std::memcpy(&id, ds->store().value(r, 1), 4);
    uint32_t size = 1;
    wrong += id != static_cast<int32_t>(r) || ds->blobs().Size(id, &size) != kOk || size != 0;
  }
  EXPECT_EQ(wrong, 0u);
}

void EveryParameterIsThere(DSBASE* ds, uint32_t columns, uint32_t per_column) {
  DSProps props{};
  ASSERT_EQ(ds->ReadDatasetProps(&props), 0u);
  EXPECT_EQ(uint32_t{props.iOptParams}, columns * per_column);  // a packed field: read by value
  std::vector<DSFLDDesc> fields(columns);
  ASSERT_EQ(ds->ReadFieldDescs(fields.data()), 0u);
  for (uint32_t f = 1; f <= columns; ++f) {
    EXPECT_EQ(fields[f - 1].iOptParameters, static_cast<int32_t>(per_column)) << f;
    for (const uint32_t n : {1u, per_column / 2, per_column}) {
      char name[256] = {};
      uint32_t type = 0, length = 0;
      void* value = nullptr;
      ASSERT_EQ(ds->ReadOptParam(n, f, name, &type, &length, &value), 0u) << f << " " << n;
      EXPECT_EQ(std::string(name), "P" + std::to_string(n - 1));
      uint32_t number = 0;
      ASSERT_EQ(length, 4u);
      std::memcpy(&number, value, 4);
      EXPECT_EQ(number, n - 1);
    }
  }
}

void EveryOlderVersionIsFound(DSBASE* ds, uint32_t modified) {
  ASSERT_NE(ds->change_log(), nullptr);
  ASSERT_EQ(ds->change_log()->size(), modified);
  EXPECT_EQ(ds->live_count(), modified);
  uint32_t wrong = 0;
  for (uint32_t r = 1; r <= modified; ++r) {
    wrong += ds->change_log()->OlderVersion(modified + r) != r || ds->change_log()->NewerVersion(r) != modified + r;
    // The newer version's blob is the older one's.
    int32_t older_id = 0, newer_id = 0;
    std::memcpy(&older_id, ds->store().value(r, 2), 4);
    std::memcpy(&newer_id, ds->store().value(modified + r, 2), 4);
    wrong += older_id != static_cast<int32_t>(r) || newer_id != older_id;
  }
  EXPECT_EQ(wrong, 0u);
}

void EveryChangeIsLogged(DSBASE* ds, uint32_t entries) {
  ASSERT_NE(ds->change_log(), nullptr);
  EXPECT_EQ(ds->change_log()->size(), entries);
  ASSERT_NE(ds->change_index(), nullptr);
  ASSERT_EQ(ds->change_index()->count(), entries);
  EXPECT_EQ(ds->change_index()->entry(1), 1u);
  EXPECT_EQ(ds->change_index()->entry(entries), entries);
  EXPECT_EQ(ds->live_count(), entries);
}

// A fixed growth step made loading these quadratic (the blob heap, the
// stored parameters), and so did a search of the change view per logged
// entry, a count of a field's parameters over all of them, and a search of
// the log for each record's older version (on loading and on saving).
// Each load and save is compared with one of a plain packet of its size
// made just before, so a slow machine or a sanitizer build slows both
// alike; each saves back the bytes it loaded.
TEST(PacketFloods, LoadAndSaveInAboutThePlainTimeAndKeepTheirValues) {
  const struct {
    const char* name;
    Packet packet;
    FloodCheck check;
  } cases[] = {
      {"500,000 empty blobs", testing::BlobFloodPacket(500000), [](DSBASE* ds) { BlobIdsFollowTheRows(ds, 500000); }},
      {"4 columns of 65,535 parameters", testing::ParameterFloodPacket(4, 65535),
       [](DSBASE* ds) { EveryParameterIsThere(ds, 4, 65535); }},
      {"20,000 columns of 2 parameters", testing::ParameterFloodPacket(20000, 2),
       [](DSBASE* ds) { EveryParameterIsThere(ds, 20000, 2); }},
      {"100,000 logged inserts", testing::ChangeLogFloodPacket(100000),
       [](DSBASE* ds) { EveryChangeIsLogged(ds, 100000); }},
      {"50,000 logged modifications", testing::ModifiedRowsFloodPacket(50000),
       [](DSBASE* ds) { EveryOlderVersionIsFound(ds, 50000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Packet plain = testing::PlainPacketOfSize(c.packet.size());
    ComPtr<IDSBase> plain_ds = NewDataset();
    const double plain_load = SecondsOf([&] { ASSERT_EQ(Load(plain_ds.Get(), plain), 0u); });
    const double plain_save = SecondsOf([&] { EXPECT_EQ(Save(plain_ds.Get()), plain); });
    ComPtr<DSBASE> ds = MakeObject<DSBASE>();
    const double load = SecondsOf([&] { ASSERT_EQ(Load(ds.Get(), c.packet), 0u); });
    EXPECT_LT(load, 10 * plain_load + 0.25) << "plain: " << plain_load << " s";
    c.check(ds.Get());
    const double save = SecondsOf([&] { EXPECT_EQ(Save(ds.Get()), c.packet); });
    EXPECT_LT(save, 10 * plain_save + 0.25) << "plain: " << plain_save << " s";
  }
}

// Parameters of one name: reading by name and removing take the first;
// positions count them all, and stay right for the other fields' ones
// after a removal.
TEST(StoredParameters, RepeatedNamesKeepTheirOrder) {
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), testing::PlainPacketOfSize(0)), 0u);
  const struct {
    uint32_t field;
    const char* name;
    int32_t value;
  } written[] = {{1, "TAG", 1}, {0, "TAG", 2}, {1, "OTHER", 3}, {1, "TAG", 4}, {0, "TAG", 5}};
  for (const auto& w : written) ASSERT_EQ(ds->WriteOptParam(w.field, w.name, 0x10004, 4, &w.value), 0u);

  auto by_name = [&](uint32_t field) {
    char name[256] = "tag";
    uint32_t length = 0;
    void* value = nullptr;
    int32_t v = -1;
    if (ds->ReadOptParam(0, field, name, nullptr, &length, &value) == 0) std::memcpy(&v, value, 4);
    return v;
  };
  auto by_position = [&](uint32_t field) {
    std::vector<int32_t> values;
    for (uint32_t n = 1;; ++n) {
      char name[256] = {};
      uint32_t length = 0;
      void* value = nullptr;
      if (ds->ReadOptParam(n, field, name, nullptr, &length, &value) != 0) return values;
      int32_t v;
      std::memcpy(&v, value, 4);
      values.push_back(v);
    }
  };
  const struct {
    const char* step;
    uint32_t remove_from;  // field whose first TAG goes; 99: none
    int32_t field1_by_name, dataset_by_name;
    std::vector<int32_t> field1, dataset;
  } steps[] = {
      {"as written", 99, 1, 2, {1, 3, 4}, {2, 5}},
      {"first of the field removed", 1, 4, 2, {3, 4}, {2, 5}},
      {"first of the dataset removed", 0, 4, 5, {3, 4}, {5}},
      {"last of the field removed", 1, -1, 5, {3}, {5}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.remove_from != 99) {
      ASSERT_EQ(ds->RemoveOptParam(s.remove_from, "Tag"), 0u);
    }
    EXPECT_EQ(by_name(1), s.field1_by_name);
    EXPECT_EQ(by_name(0), s.dataset_by_name);
    EXPECT_EQ(by_position(1), s.field1);
    EXPECT_EQ(by_position(0), s.dataset);
  }
  EXPECT_EQ(ds->RemoveOptParam(1, "TAG"), static_cast<uint32_t>(kObjectNotFound));
}

}  // namespace
}  // namespace tabulon::engine
