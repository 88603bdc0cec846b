// Nested rows saved under their master rows: a save groups the records of
// a nested dataset by the master each names, whatever order their slots
// are in.
#include <gtest/gtest.h>

#include <vector>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/type_words.h"
#include "tests/engine/dataset/cursor_fixture.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/hostile_packets.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::CursorView;
using testing::PacketScript;

// Two master rows (I0 1 and 2) with the nested rows (I1) given.
testing::Packet TwoMasters(const std::vector<int32_t>& first, const std::vector<int32_t>& second) {
  PacketScript s;
  s.Column("I0", 0x10004).Column("N0", 0x50E0001).Column("I1", 0x10004).CloseLevel().CloseLevel();
  int32_t master = 1;
  for (const std::vector<int32_t>* rows : {&first, &second}) {
    s.Row().Value(Bytes(master++)).NestedCount(static_cast<int32_t>(rows->size()), static_cast<int32_t>(rows->size()));
    for (int32_t value : *rows) s.Row().Value(Bytes(value));
  }
  return testing::WriteScript(s).packet;
}

TEST(NestedSave, RowsAddedToAnEarlierMasterLaterAreSavedUnderIt) {
  const testing::Packet loaded = TwoMasters({11, 12}, {});
  ASSERT_EQ(loaded, testing::DeepNestedPacket(1));  // the same shape
  ComPtr<IDSBase> ds = testing::NewDataset();
  ASSERT_EQ(testing::Load(ds.Get(), loaded), 0u);
  ASSERT_EQ(ds->AssignProperty(kPropLogChanges, 0), 0u);
  ComPtr<IDSBase> nested;
  ASSERT_EQ(ds->GetNestedDataset(2, nested.Put()), 0u);
  DSProps props{};
  ASSERT_EQ(nested->ReadDatasetProps(&props), 0u);
  std::vector<DSFLDDesc> fields(props.iFields);
  ASSERT_EQ(nested->ReadFieldDescs(fields.data()), 0u);
  ASSERT_EQ(fields.back().iFldAttr & kAttrLinkField, kAttrLinkField);
  const uint32_t link = props.iFields;

  // The second master's row, then one more of the first: the first
  // master's records are no longer all before the second's.
  CursorView cursor(nested.Get());
  for (const auto& [value, master] : {std::pair<int32_t, int32_t>{13, 2}, {14, 1}}) {
    std::vector<uint8_t> record = cursor.Cleared();
    cursor.Put(record, 1, value);
    cursor.Put(record, link, master);
    ASSERT_EQ(cursor->InsertNew(record.data()), 0u) << value;
  }
  EXPECT_EQ(testing::Save(ds.Get()), TwoMasters({11, 12, 14}, {13}));
}

}  // namespace
}  // namespace tabulon::engine
