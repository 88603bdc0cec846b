// Datasets loaded from packets (binary and XML) and saved back, through
// IDSBase only: the same bytes come out, the descriptors, properties and
// indexes say what the packet said, and broken packets leave the dataset
// as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_format.h"
#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/dataset_corpus.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::DatasetColumns;
using testing::Load;
using testing::NewDataset;
using testing::Packet;
using testing::PacketScript;
using testing::Save;
using testing::Text;
using testing::ToArray;

// Loads packets into new datasets, checks what the interface reports, and saves them again.
// Packets come from scripts that Written turns into bytes, from XML text, or from such bytes
// altered afterwards. The corpus tests put every corpus script through the same steps, while the
// others build the columns and rows one rule needs and compare result codes or exact bytes. A
// script lists columns and dataset parameters first, closes each level, and then gives the rows.
// Properties that affect saving, such as the format in property 19, are set between Load and Save.
Packet Written(const PacketScript& script) {
  const auto result = testing::WriteScript(script);
  EXPECT_EQ(result.code, 0u) << "call " << result.failed_call;
  return result.packet;
}

// The start value makes a call that reports success without writing anything show up in the
// caller's comparison.
uint32_t Property(IDSBase* ds, uint32_t property) {
  uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(ds->QueryProperty(property, &value, 4), 0u) << property;
  return value;
}

class DatasetCorpusPacket : public ::testing::TestWithParam<std::pair<std::string, PacketScript>> {};

// Equality is byte for byte, so a corpus script has to be written in the very form that Save
// produces.
TEST_P(DatasetCorpusPacket, LoadsAndSavesTheSameBytes) {
  const Packet packet = Written(GetParam().second);
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), packet), 0u);
  EXPECT_EQ(Save(ds.Get()), packet);
}

TEST_P(DatasetCorpusPacket, EveryPrefixIsRefusedAndLeavesTheDatasetUndefined) {
  const Packet packet = Written(GetParam().second);
  // The loop stops one byte short of the full packet, which would load. Each prefix gets a new
  // dataset, so a field count of 0 shows that this load left nothing behind.
  for (size_t n = 0; n < packet.size(); ++n) {
    ComPtr<IDSBase> ds = NewDataset();
    const Packet prefix(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(n));
    const uint32_t rc = Load(ds.Get(), prefix);
    EXPECT_NE(rc, 0u) << "prefix of " << n << " bytes";
    DSProps props;
    // Reading the properties succeeds on an undefined dataset too, and reports no fields.
    ASSERT_EQ(ds->ReadDatasetProps(&props), 0u);
    EXPECT_EQ(uint32_t{props.iFields}, 0u) << "prefix of " << n << " bytes";
  }
}

TEST_P(DatasetCorpusPacket, FlippedBytesNeverFault) {
  const Packet packet = Written(GetParam().second);
  // The fixed seed gives the same flips on each run, so a failing round can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    Packet flipped = packet;
    // One, two or three bits are flipped, depending on the round: round 0 flips one and round 2
    // flips three.
    for (int i = 0; i <= round % 3; ++i)
      flipped[random() % flipped.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    ComPtr<IDSBase> ds = NewDataset();
    if (Load(ds.Get(), flipped) == 0) {
      // Whatever was accepted can be saved again.
      uint32_t rc = 1;
      Save(ds.Get(), &rc);
      // An accepted packet may still describe something that cannot be written, so these refusals
      // count as a pass. The point is that neither call crashes.
      EXPECT_TRUE(rc == 0 || rc == kPacketMismatch || rc == kNotApplicable || rc == kNoEntry) << rc;
    }
  }
}

// The corpus name becomes the end of the test name, so names must be unique and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Datasets, DatasetCorpusPacket, ::testing::ValuesIn(testing::DatasetCorpus()),
                         [](const auto& info) { return info.param.first; });

const PacketScript& CorpusScript(const std::string& name) {
  // The corpus is static because the function returns a reference into it, which has to outlive
  // the call.
  static const auto corpus = testing::DatasetCorpus();
  for (const auto& [n, s] : corpus)
    if (n == name) return s;
  throw std::runtime_error("no such corpus packet");
}

TEST(DatasetFromPacket, DescriptorsPropertiesAndIndexes) {
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), Written(CorpusScript("parameters_and_change_log"))), 0u);
  DSProps props;
  ASSERT_EQ(ds->ReadDatasetProps(&props), 0u);
  EXPECT_EQ(uint32_t{props.iFields}, 3u);
  // ID takes 4 bytes, CODE 8 characters and a terminator, KIND 2, and the three null indicators
  // one byte each, 18 in all.
  EXPECT_EQ(uint32_t{props.iRecBufSize}, 4u + 9 + 2 + 3);
  EXPECT_EQ(uint32_t{props.iBookMarkSize}, 20u);
  EXPECT_EQ(uint32_t{props.iIndexes}, 3u);  // default order, change view, primary key
  EXPECT_EQ(uint32_t{props.bDelta}, 0u);

  DSFLDDesc fields[3];
  // The call is given no array size, so the caller must provide room for as many descriptors as
  // iFields reports.
  ASSERT_EQ(ds->ReadFieldDescs(fields), 0u);
  struct Expected {
    const char* name;
    int32_t type, sub_type, units1, len, offset, null_offset, attr, params;
  };
  // Offsets add up the widths before them: CODE starts at 4, KIND at 4 + 9 = 13, and the null
  // indicators at 13 + 2 = 15, one byte per field in field order.
  const Expected expected[] = {
      {"ID", 6, 29, 1, 4, 0, 15, 2, 0},
      {"CODE", 1, 0, 8, 9, 4, 16, 0, 2},
      {"KIND", 5, 255, 1, 2, 13, 17, 0, 1},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(fields[i].szName, expected[i].name);
    EXPECT_EQ(fields[i].iFldType, expected[i].type) << i;
    EXPECT_EQ(fields[i].iFldSubType, expected[i].sub_type) << i;
    EXPECT_EQ(fields[i].iUnits1, expected[i].units1) << i;
    EXPECT_EQ(fields[i].iFldLen, expected[i].len) << i;
    EXPECT_EQ(fields[i].iFldOffsInRec, expected[i].offset) << i;
    EXPECT_EQ(fields[i].iNullOffsInRec, expected[i].null_offset) << i;
    EXPECT_EQ(fields[i].iFieldID, i + 1);
    EXPECT_EQ(fields[i].iFldAttr, expected[i].attr) << i;
    EXPECT_EQ(fields[i].iOptParameters, expected[i].params) << i;
  }

  DSIDXDesc indexes[3];
  // As with the fields, the array must have room for iIndexes entries. The default order comes
  // first, and the change view after the primary key.
  ASSERT_EQ(ds->ReadIndexDescs(indexes), 0u);
  EXPECT_STREQ(indexes[0].szName, "DEFAULT_ORDER");
  EXPECT_EQ(indexes[0].iFields, 1);
  EXPECT_EQ(indexes[0].iKeyFields[0], 1);
  EXPECT_EQ(indexes[0].bDescending[0], 1);
  EXPECT_STREQ(indexes[1].szName, "PRIMARY_KEY");
  EXPECT_EQ(indexes[1].bUnique, 2);
  EXPECT_EQ(indexes[1].iKeyLen, 4);
  EXPECT_STREQ(indexes[2].szName, "CHANGEINDEX");

  // Slots 2 (modified) and 3 (inserted) are live; the net log holds the
  // modification, the insertion and the deletion.
  EXPECT_EQ(Property(ds.Get(), 5), 2u);
  EXPECT_EQ(Property(ds.Get(), 2), 3u);
  EXPECT_EQ(Property(ds.Get(), 28), 1u);
  EXPECT_EQ(Property(ds.Get(), 6), 0u);        // it has an auto-increment field
  EXPECT_EQ(Property(ds.Get(), 19), 0u);       // binary data
  EXPECT_EQ(Property(ds.Get(), 12), 4u | 8u);  // cascades from MD_SEMANTICS
  EXPECT_EQ(Property(ds.Get(), 1), 0u);

  // Stored parameters: by name and by position; a UTF-16 one reads as UTF-8.
  uint32_t type = 0, length = 0;
  void* value = nullptr;
  char name[256] = "caption";
  // The first argument is a position and the second a field number, with field 0 standing for the
  // dataset itself. At position 0 the parameter is looked up by the text in name.
  ASSERT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &value), 0u);
  EXPECT_EQ(type, 0x4A0001u);
  // The length counts UTF-8 bytes, four for these two letters, while the type returned is still
  // the packet's own.
  EXPECT_EQ(std::string(static_cast<char*>(value), length), "Пр");
  // Position 1 of field 2, which is CODE with its two parameters. Here name is an output and
  // receives the parameter's name.
  ASSERT_EQ(ds->ReadOptParam(1, 2, name, &type, &length, &value), 0u);
  EXPECT_STREQ(name, "ORIGIN");
  EXPECT_EQ(std::string(static_cast<char*>(value), length), "legacy");
  std::strcpy(name, "AUTOINCVALUE");  // consumed, not stored
  EXPECT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &value), static_cast<uint32_t>(kObjectNotFound));
  // There is no field 9, as the dataset has three.
  EXPECT_EQ(ds->ReadOptParam(0, 9, name, &type, &length, &value), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(ds->RemoveOptParam(0, "TABLENAME"), 0u);
  EXPECT_EQ(ds->RemoveOptParam(0, "TABLENAME"), static_cast<uint32_t>(kObjectNotFound));
}

// A value pointer handed out stays valid while its parameter is stored,
// whatever else is added or removed (short values included).
TEST(DatasetFromPacket, ParameterValuesStayWhereTheyWereHandedOut) {
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), Written(CorpusScript("adt_and_array"))), 0u);
  // A type word holds the value class in its upper half and the width in bytes in its lower half.
  constexpr uint32_t kInt32 = (kClassInt << 16) | 4;
  for (int32_t i = 0; i < 3; ++i) {
    const std::string name = "P" + std::to_string(i);
    ASSERT_EQ(ds->WriteOptParam(0, name.c_str(), kInt32, 4, &i), 0u);
  }
  uint32_t type = 0, length = 0;
  void* kept = nullptr;
  char name[256] = "P2";
  ASSERT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &kept), 0u);
  // P0 was stored before P2, so removing it would move P2 in a store that closes gaps. The 1997
  // additions that follow would move it in a store that reallocates as it grows.
  ASSERT_EQ(ds->RemoveOptParam(0, "P0"), 0u);
  for (int32_t i = 3; i < 2000; ++i) {
    const std::string more = "P" + std::to_string(i);
    ASSERT_EQ(ds->WriteOptParam(0, more.c_str(), kInt32, 4, &i), 0u);
  }
  ASSERT_EQ(ds->RemoveOptParam(0, "P1"), 0u);
  int32_t value = 0;
  // The value is read through the old pointer, not a new lookup, as that pointer is what must have
  // stayed good.
  std::memcpy(&value, kept, 4);
  EXPECT_EQ(value, 2);
  void* again = nullptr;
  ASSERT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &again), 0u);
  EXPECT_EQ(again, kept);
}

TEST(DatasetFromPacket, FieldPathNeedsRoomForItsText) {
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), Written(CorpusScript("adt_and_array"))), 0u);
  char buffer[16] = {};
  uint32_t field = 3;  // ADDR.CITY
  // The buffer serves both ways: the field number goes in through its first four bytes and the
  // text comes back over it, so the number has to be copied in again before each call.
  std::memcpy(buffer, &field, 4);
  ASSERT_EQ(ds->QueryProperty(13, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "ADDR.CITY");
  std::memcpy(buffer, &field, 4);
  // "ADDR.CITY" has nine characters and needs a tenth byte for its terminator.
  EXPECT_EQ(ds->QueryProperty(13, buffer, 9), static_cast<uint32_t>(kInvalidParameter));
  field = 6;  // the second array element
  std::memcpy(buffer, &field, 4);
  ASSERT_EQ(ds->QueryProperty(13, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "NUMS[1]");
  std::memcpy(buffer, &field, 4);
  // An array is numbered just before its elements, so with the second element at 6 the first is 5
  // and the array 4, which is the answer here.
  ASSERT_EQ(ds->QueryProperty(15, buffer, sizeof buffer), 0u);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(buffer), 4u);
}

TEST(DatasetFromPacket, SavingWithLoggingOffWritesOnlyLiveRowsInOrder) {
  DatasetColumns c;
  // The order value is a 32-bit count of 1 followed by one 16-bit key. The key names field 1, and
  // its high bit makes it descending.
  c.script.Column("N", 0x10004).DatasetParam("DEFAULT_ORDER", 0x820002, {1, 0, 0, 0, 1, 0x80});
  c.script.CloseLevel();
  // Rows 2 and 3, with statuses 2 and 0x20, are the ones that are not live. Row 5 has status 4 and
  // counts as live.
  const uint8_t statuses[] = {0, 2, 0x20, 0, 4};
  for (int i = 0; i < 5; ++i) c.script.Row(statuses[i]).Value(Bytes<int32_t>(i + 1));
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), Written(c.script)), 0u);
  ASSERT_EQ(ds->AssignProperty(0, 0), 0u);
  // Live rows 1, 4 and 5 in descending order of N, each with status 0.
  const Packet saved = Save(ds.Get());
  // Each row is a status byte, a byte of null flags and the 32-bit value, low byte first, so three
  // rows make 18 bytes.
  const Packet rows = {0, 0, 5, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_GT(saved.size(), rows.size());
  // The rows are the tail of the packet, so comparing from the end leaves the header and column
  // descriptions out of it.
  EXPECT_EQ(Packet(saved.end() - static_cast<ptrdiff_t>(rows.size()), saved.end()), rows);
  // The header keeps the row count at byte 14.
  EXPECT_EQ(LoadU32(saved.data() + 14), 3u);
}

TEST(DatasetFromPacket, NestedLinkFieldCarriesRecordNumbersOnlyWithAChangeLog) {
  // A detail level whose change log is not empty writes its link field,
  // holding each row's record number; loading puts the rows back there.
  DatasetColumns c;
  PacketScript& s = c.script;
  s.Column("ID", 0x10004).Column("LINES", 0x50E0002);
  s.Column("QTY", 0x10004).Column("LINK_FIELD", 0x20004, 9);
  // The log is a count of 32-bit words and then three words per entry. The single entry here names
  // record 2 with kind 4, matching the row of status 4 below.
  s.DatasetParam("CHANGE_LOG", 0x820004, [] {
    std::vector<uint8_t> v = Bytes<uint32_t>(3);
    for (uint32_t x : {2u, 0u, 4u}) {
      const auto b = Bytes(x);
      v.insert(v.end(), b.begin(), b.end());
    }
    return v;
  }());
  s.CloseLevel().CloseLevel();
  // The master's rows name details 2 and 1, in that order.
  s.Row().Value(Bytes<int32_t>(7)).NestedCount(2, 2);
  // QTY 70 comes first in the packet but claims record 2, and QTY 71 claims record 1. Loading by
  // position would swap them and attach the log entry to the wrong row.
  s.Row(4).Value(Bytes<int32_t>(70)).Value(Bytes<uint32_t>(2));
  s.Row().Value(Bytes<int32_t>(71)).Value(Bytes<uint32_t>(1));
  const Packet packet = Written(s);
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), packet), 0u);
  ComPtr<IDSBase> nested;
  // Number 0 is accepted in place of a field number and yields the nested dataset of LINES.
  ASSERT_EQ(ds->GetNestedDataset(0, nested.Put()), 0u);
  ASSERT_NE(nested, nullptr);
  DSFLDDesc fields[2];
  ASSERT_EQ(nested->ReadFieldDescs(fields), 0u);
  EXPECT_EQ(fields[1].iFldAttr, 9);
  // Saved again, the rows go out in slot order with their record numbers.
  const Packet saved = Save(ds.Get());
  // The master row holds its status, null flags, ID 7 and a detail count of 2. Record 1 with QTY
  // 71 now precedes record 2 with QTY 70, and the latter keeps status 4.
  const Packet rows = {0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 0, 0, 71, 0, 0, 0, 1, 0, 0, 0, 4, 0, 70, 0, 0, 0, 2, 0, 0, 0};
  ASSERT_GT(saved.size(), rows.size());
  EXPECT_EQ(Packet(saved.end() - static_cast<ptrdiff_t>(rows.size()), saved.end()), rows);
  nested.Reset();

  // Two rows naming the same record number: a corrupt packet.
  Packet twice = packet;
  // The packet ends with the second row's link value, a 32-bit 1. Changing its low byte to 2 makes
  // both rows claim record 2.
  twice[twice.size() - 4] = 2;
  ComPtr<IDSBase> other = NewDataset();
  EXPECT_EQ(Load(other.Get(), twice), static_cast<uint32_t>(kPacketMismatch));
}

TEST(DatasetFromPacket, LaterPacketsAppendTheirRows) {
  DatasetColumns c;
  c.script.Column("N", 0x10004).CloseLevel();
  for (int32_t v : {1, 2}) c.script.Row().Value(Bytes(v));
  const Packet first = Written(c.script);
  ComPtr<IDSBase> ds = NewDataset();
  // The third argument 0 keeps the load open for further packets, and property 4 reports 1 until a
  // load passing 1 has ended it.
  EXPECT_EQ(Load(ds.Get(), first, 0), 0u);
  EXPECT_EQ(Property(ds.Get(), 4), 1u);  // still loading
  // A packet with metadata and a valid row offset: only its rows count.
  PacketScript more;
  more.Column("N", 0x10004).CloseLevel();
  for (int32_t v : {3, 4, 5}) more.Row().Value(Bytes(v));
  EXPECT_EQ(Load(ds.Get(), Written(more), 1), 0u);
  // Two rows from the first packet and three from the second.
  EXPECT_EQ(Property(ds.Get(), 5), 5u);
  EXPECT_EQ(Property(ds.Get(), 4), 0u);
  // A broken packet appends nothing.
  Packet broken = Written(more);
  // Cutting two bytes damages just the last row's value. The two rows before it are complete, yet
  // they must not be added either, so the count stays at 5.
  broken.resize(broken.size() - 2);
  EXPECT_NE(Load(ds.Get(), broken, 1), 0u);
  EXPECT_EQ(Property(ds.Get(), 5), 5u);
  const Packet saved = Save(ds.Get());
  EXPECT_EQ(LoadU32(saved.data() + 14), 5u);
  // Without a kept reader nothing can be appended.
  ComPtr<IDSBase> defined = NewDataset();
  DSFLDDesc f{};
  std::strcpy(f.szName, "N");
  f.iFldType = 6;
  ASSERT_EQ(defined->DefineDataset(1, &f, "T"), 0u);
  // This dataset was defined from descriptors, not loaded, so it has no reader that could take
  // more rows.
  EXPECT_EQ(Load(defined.Get(), Written(more)), static_cast<uint32_t>(kNotPartial));
}

TEST(DatasetFromPacket, PacketChecks) {
  struct Case {
    const char* name;
    PacketScript script;
    uint32_t expected;
  };
  // Makes a packet with one integer column and one row that is sound apart from the parameter
  // given, so a refusal can be put down to that parameter.
  auto with_param = [](const char* name, uint32_t type, std::vector<uint8_t> value) {
    PacketScript s;
    s.Column("A", 0x10004).DatasetParam(name, type, std::move(value)).CloseLevel();
    s.Row().Value(Bytes<int32_t>(1));
    return s;
  };
  // The order names field 9 of a one-column packet. In the change logs the words after the count
  // are a record, a second word and a kind: 1, 0, 5 fails on the kind, and 7, 0, 4 on the record,
  // since there is one row. The field link names column 1, which is an integer and not a nested
  // field.
  const Case cases[] = {
      {"key field beyond the fields", with_param("DEFAULT_ORDER", 0x820002, {1, 0, 0, 0, 9, 0}), kPacketMismatch},
      {"key not an array", with_param("PRIMARY_KEY", 0x10004, {1, 0, 0, 0}), kPacketMismatch},
      {"unknown change kind", with_param("CHANGE_LOG", 0x820004, {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}),
       kPacketMismatch},
      {"change of a missing record",
       with_param("CHANGE_LOG", 0x820004, {3, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}), kPacketMismatch},
      {"field links without nested field", with_param("MD_FIELDLINKS", 0x810002, {3, 0, 0, 0, 1, 0, 1, 0, 1, 0}),
       kPacketMismatch},
      {"string without width", PacketScript().Column("S", 0x490001).CloseLevel(), kPacketMismatch},
      {"no columns", PacketScript().CloseLevel(), kPacketMismatch},
  };
  for (const Case& c : cases) {
    ComPtr<IDSBase> ds = NewDataset();
    EXPECT_EQ(Load(ds.Get(), Written(c.script)), c.expected) << c.name;
    DSProps props;
    EXPECT_EQ(ds->ReadDatasetProps(&props), 0u) << c.name;
    // Parameters come after the columns, so a refusal there must also discard the fields already
    // read.
    EXPECT_EQ(uint32_t{props.iFields}, 0u) << c.name;
  }
  ComPtr<IDSBase> ds = NewDataset();
  EXPECT_EQ(ds->LoadDataPacket(nullptr, 1), static_cast<uint32_t>(kNotApplicable));
  SAFEARRAY* rows_only =
      ToArray(Packet{0x96, 0x19, 0xE0, 0xBD, 1, 0, 0, 0, 24, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Rows can't be interpreted without columns, and this dataset has none from an earlier load.
  EXPECT_EQ(ds->LoadDataPacket(rows_only, 1), static_cast<uint32_t>(kNoMetadata));
  // Loading does not take over the array, so the test that made it destroys it.
  SafeArrayDestroy(rows_only);
}

// Wraps field and row markup in a complete document with an empty top-level PARAMS. A nested field
// passed in has to bring its own FIELDS and PARAMS elements.
std::string XmlDocument(const std::string& fields, const std::string& rows) {
  return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
         "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The binary packet of a dataset loaded from `document`.
Packet XmlLoadedAsBinary(const std::string& document, uint32_t* rc) {
  ComPtr<IDSBase> ds = NewDataset();
  *rc = Load(ds.Get(), Packet(document.begin(), document.end()));
  if (*rc != 0) return {};
  // A dataset loaded from XML takes XML as its save format, so the format is set to 0 to get
  // binary from the Save below. That Save also replaces the load's code in rc, so the caller sees
  // whichever step failed.
  EXPECT_EQ(Property(ds.Get(), 19), 5u);
  EXPECT_EQ(ds->AssignProperty(19, 0), 0u);
  return Save(ds.Get(), rc);
}

// Columns read from XML keep the reader's mark of attribute form.
constexpr uint16_t kNamed = kAttrXmlAttribute;

TEST(DatasetFromXml, HoldsWhatTheBinaryPacketOfTheSameRowsHolds) {
  const std::string nested_fields =
      "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"L\" fieldtype=\"nested\"><FIELDS><FIELD "
      "attrname=\"Q\" fieldtype=\"i4\"/></FIELDS><PARAMS/></FIELD>";
  const std::string after_fields = nested_fields + "<FIELD attrname=\"X\" fieldtype=\"i4\"/>";
  // X is added after the nested level is closed, which makes it a column of the master that
  // follows the nested field, not a second column of the nested rows.
  auto nested = [](bool after) {
    PacketScript s;
    s.Column("ID", 0x10004, kNamed).Column("L", 0x50E0001, kNamed).Column("Q", 0x10004, kNamed).CloseLevel();
    if (after) s.Column("X", 0x10004, kNamed);
    return s.CloseLevel();
  };
  struct Case {
    const char* name;
    std::string document;
    PacketScript expected;
  };
  // In the binary form a field after nested rows is written behind them, though XML may give it
  // earlier as an attribute: ID 1 with X 9 must come out as 1, a count of 2, the two rows, then 9.
  // A missing nested element is blank, but an empty one counts 0 rows. In the same way a missing
  // blob is blank and an empty one has length 0, while fixed bytes shorter than their width are
  // filled with zeros.
  const Case cases[] = {
      {"one nested row", XmlDocument(nested_fields, "<ROW ID=\"1\"><L><ROWL Q=\"1\"/></L></ROW>"),
       nested(false).Row().Value(Bytes<int32_t>(1)).NestedCount(1, 1).Row().Value(Bytes<int32_t>(1))},
      {"a field after nested rows, in the row's start tag",
       XmlDocument(after_fields,
                   "<ROW ID=\"1\" X=\"9\"><L><ROWL Q=\"1\"/><ROWL Q=\"2\"/></L></ROW><ROW ID=\"2\" X=\"10\"><L><ROWL "
                   "Q=\"3\"/></L></ROW><ROW ID=\"3\" X=\"11\"/>"),
       nested(true)
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(2, 2)
           .Row()
           .Value(Bytes<int32_t>(1))
           .Row()
           .Value(Bytes<int32_t>(2))
           .Value(Bytes<int32_t>(9))
           .Row()
           .Value(Bytes<int32_t>(2))
           .NestedCount(1, 1)
           .Row()
           .Value(Bytes<int32_t>(3))
           .Value(Bytes<int32_t>(10))
           .Row()
           .Value(Bytes<int32_t>(3))
           .Blank()
           .Value(Bytes<int32_t>(11))},
      {"a field after nested rows, as a child element",
       XmlDocument(after_fields, "<ROW ID=\"1\"><L><ROWL Q=\"1\"/></L><X>9</X></ROW>"),
       nested(true)
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(1, 1)
           .Row()
           .Value(Bytes<int32_t>(1))
           .Value(Bytes<int32_t>(9))},
      {"nested rows two deep ending together",
       XmlDocument(
           "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"L\" fieldtype=\"nested\"><FIELDS>"
           "<FIELD attrname=\"M\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"Z\" fieldtype=\"i4\"/></FIELDS>"
           "<PARAMS/></FIELD></FIELDS><PARAMS/></FIELD>",
           "<ROW ID=\"1\"><L><ROWL><M><ROWM Z=\"5\"/><ROWM Z=\"6\"/></M></ROWL></L></ROW><ROW ID=\"2\"/>"),
       PacketScript()
           .Column("ID", 0x10004, kNamed)
           .Column("L", 0x50E0002, kNamed)
           .Column("M", 0x50E0001, kNamed)
           .Column("Z", 0x10004, kNamed)
           .CloseLevel()
           .CloseLevel()
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(1, 1)
           .Row()
           .NestedCount(2, 2)
           .Row()
           .Value(Bytes<int32_t>(5))
           .Row()
           .Value(Bytes<int32_t>(6))
           .Row()
           .Value(Bytes<int32_t>(2))
           .Blank()},
      {"pretty-printed",
       "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">\n  <METADATA>\n    <FIELDS>\n"
       "      <FIELD attrname=\"ID\" fieldtype=\"i4\"/>\n      <FIELD attrname=\"L\" fieldtype=\"nested\">\n"
       "        <FIELDS>\n          <FIELD attrname=\"Q\" fieldtype=\"i4\"/>\n        </FIELDS>\n"
       "        <PARAMS/>\n      </FIELD>\n    </FIELDS>\n    <PARAMS/>\n  </METADATA>\n  <ROWDATA>\n"
       "    <ROW ID=\"1\">\n      <L>\n        <ROWL Q=\"1\"/>\n      </L>\n    </ROW>\n"
       "    <ROW ID=\"2\">\n      <L>\n      </L>\n    </ROW>\n  </ROWDATA>\n</DATAPACKET>\n",
       nested(false)
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(1, 1)
           .Row()
           .Value(Bytes<int32_t>(1))
           .Row()
           .Value(Bytes<int32_t>(2))
           .NestedCount(0, 0)},
      // Every plain blob is written as "bin.hex" without a width.
      {"bytes without a width: a blob",
       XmlDocument("<FIELD attrname=\"B\" fieldtype=\"bin.hex\"/>", "<ROW B=\"3q2+7w==\"/><ROW B=\"\"/><ROW/>"),
       PacketScript()
           .Column("B", 0x4B0004, kNamed)
           .CloseLevel()
           .Row()
           .Value({0xDE, 0xAD, 0xBE, 0xEF})
           .Row()
           .Value({}, 0)
           .Row()
           .Blank()},
      {"bytes with a width: fixed bytes",
       XmlDocument("<FIELD attrname=\"B\" fieldtype=\"bin.hex\" WIDTH=\"4\"/>",
                   "<ROW B=\"3q2+7w==\"/><ROW B=\"3q0=\"/>"),
       PacketScript()
           .Column("B", 0xB0004, kNamed)
           .CloseLevel()
           .Row()
           .Value({0xDE, 0xAD, 0xBE, 0xEF})
           .Row()
           .Value({0xDE, 0xAD, 0, 0})},
  };
  for (const Case& c : cases) {
    uint32_t rc = 0;
    const Packet binary = XmlLoadedAsBinary(c.document, &rc);
    EXPECT_EQ(rc, 0u) << c.name;
    // The whole packet is compared, so column types and attributes have to agree as well as the
    // rows.
    EXPECT_EQ(binary, Written(c.expected)) << c.name;
  }
}

TEST(DatasetFromXml, NestedRowsAndBlobsSavedAsXmlLoadBack) {
  // A nested field with rows and a field after it, and a plain blob: the
  // XML save loads back into the same rows, and saves the same document.
  auto script = [](uint16_t a) {
    PacketScript s;
    s.Column("ID", 0x10004, a).Column("L", 0x50E0002, a).Column("Q", 0x10004, a).Column("QB", 0x4B0004, a);
    s.CloseLevel().Column("X", 0x10004, a).Column("B", 0x4B0004, a).CloseLevel();
    s.Row().Value(Bytes<int32_t>(1)).NestedCount(2, 2);
    s.Row().Value(Bytes<int32_t>(5)).Value({1, 2, 3});
    // This blank blob and the zero-length one in the row with Q 7 are different values, and the
    // XML has to keep them apart.
    s.Row().Value(Bytes<int32_t>(6)).Blank();
    // Once both nested rows are written, the script goes on with the master row, so these are its
    // X and B.
    s.Value(Bytes<int32_t>(9)).Value(Text("blob bytes"));
    s.Row().Value(Bytes<int32_t>(2)).NestedCount(1, 1).Row().Value(Bytes<int32_t>(7)).Value({}, 0);
    s.Value(Bytes<int32_t>(10)).Blank();
    return s;
  };
  const Packet binary = Written(script(0));
  // Format 5 is what a dataset loaded from XML reports by itself. Format 13 must load back to the
  // same rows.
  for (const uint32_t format : {5u, 13u}) {
    ComPtr<IDSBase> ds = NewDataset();
    ASSERT_EQ(Load(ds.Get(), binary), 0u);
    ASSERT_EQ(ds->AssignProperty(19, format), 0u);
    const Packet xml = Save(ds.Get());
    ComPtr<IDSBase> back = NewDataset();
    ASSERT_EQ(Load(back.Get(), xml), 0u) << format;
    // The format is set explicitly so that the second document is written in the same format as
    // the first, whatever the load chose.
    ASSERT_EQ(back->AssignProperty(19, format), 0u);
    EXPECT_EQ(Save(back.Get()), xml) << format;
    ASSERT_EQ(back->AssignProperty(19, 0), 0u);
    // The result is compared with the marked script, since the original binary packet lacks the
    // attribute that columns gain when read from XML.
    EXPECT_EQ(Save(back.Get()), Written(script(kNamed))) << format;
  }
}

TEST(DatasetFromPacket, HugeRowCountsReserveOnlyWhatThePacketCanHold) {
  Packet packet = Written(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(1)));
  // The header now claims over four billion rows while the packet carries one. The load has to end
  // with an ordinary refusal, which it could not do if it set memory aside for the claimed number.
  StoreU32(packet.data() + 14, 0xFFFFFFF0u);
  ComPtr<IDSBase> ds = NewDataset();
  EXPECT_EQ(Load(ds.Get(), packet), static_cast<uint32_t>(kPacketMismatch));
}

}  // namespace
}  // namespace tabulon::engine
