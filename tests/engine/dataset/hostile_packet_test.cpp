// Crafted and unusual packets: each is refused with a clear code at once
// and in bounded memory, or it loads, saves as binary and as XML (or that
// save is refused with a clear code) and reloads to the same values.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/engine/engine_handles.h"
#include "tests/support/packets/dataset_corpus.h"
#include "tests/support/packets/hostile_packets.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::Load;
using testing::NewDataset;
using testing::Packet;
using testing::PacketScript;
using testing::Save;
using testing::Text;

constexpr uint32_t kInt32 = 0x10004;
constexpr uint32_t kFixedBytes = kClassBytes << kTypeClassShift;
constexpr uint32_t kVaryingBytes = kTypeVarying | kFixedBytes;
constexpr uint32_t kNestedOf1 = kTypeNestedDataset | kTypeComposite | (kClassNestedDataset << kTypeClassShift);

Packet Written(const PacketScript& script) {
  const auto result = testing::WriteScript(script);
  EXPECT_EQ(result.code, 0u) << "call " << result.failed_call;
  return result.packet;
}

Packet FromText(const std::string& text) { return Packet(text.begin(), text.end()); }

std::string XmlDocument(const std::string& fields, const std::string& params, const std::string& rows) {
  return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
         "</FIELDS>" + (params.empty() ? "<PARAMS/>" : "<PARAMS>" + params + "</PARAMS>") + "</METADATA><ROWDATA>" +
         rows + "</ROWDATA></DATAPACKET>";
}

// A master of one integer and one nested dataset whose second column is
// the link field, of the given type; one master row with one detail row.
Packet NestedWithLinkOfType(uint32_t link_type) {
  PacketScript s;
  s.Column("ID", kInt32).Column("LINES", kNestedOf1 | 2);
  s.Column("QTY", kInt32).Column("LINK_FIELD", link_type, kAttrHidden | kAttrLinkField);
  s.CloseLevel().CloseLevel();
  s.Row().Value(Bytes<int32_t>(7)).NestedCount(1, 1);
  // The link value is present, as wide as its type says.
  s.Row().Value(Bytes<int32_t>(70)).Value(IsVarying(link_type) ? Text("1") : testing::Zeros(TypeWidth(link_type)));
  return Written(s);
}

// One nested level holding a varying-bytes column without a width (which
// then holds one byte; XML carries bytes that fill their width exactly).
Packet NestedVaryingBytes() {
  PacketScript s;
  s.Column("ID", kInt32).Column("LINES", kNestedOf1 | 1).Column("B", kVaryingBytes | 2).CloseLevel().CloseLevel();
  s.Row().Value(Bytes<int32_t>(1)).NestedCount(2, 2).Row().Value(Text("b")).Row().Blank();
  s.Row().Value(Bytes<int32_t>(2)).NestedCount(1, 1).Row().Value(Text("c"));
  return Written(s);
}

Packet WideFixedBytes(uint16_t width) {
  PacketScript s;
  s.Column("W", kFixedBytes | width).CloseLevel();
  std::vector<uint8_t> value(width, 0);
  for (size_t i = 0; i < value.size(); i += 997) value[i] = static_cast<uint8_t>(i);
  s.Row().Value(value);
  return Written(s);
}

// A BCD column of 64 digits and scale 2 holding `digits` integer digits
// "1" followed by zeros, and 10.34.
Packet WideBcd(int digits) {
  testing::DatasetColumns c;
  c.Bcd("N", 64, 2).CloseLevel();
  auto value = [](int integer_digits, const std::vector<uint8_t>& decimals) {
    std::vector<uint8_t> bcd(34, 0);
    bcd[0] = 64;
    bcd[1] = 2;
    // Digits are packed two a byte; digit i of 64 stands at 2 + i / 2.
    const int first = 62 - integer_digits;
    bcd[2 + first / 2] |= static_cast<uint8_t>(first % 2 == 0 ? 0x10 : 0x01);
    for (size_t i = 0; i < decimals.size(); ++i) {
      const int at = 62 + static_cast<int>(i);
      bcd[2 + at / 2] |= static_cast<uint8_t>(at % 2 == 0 ? decimals[i] << 4 : decimals[i]);
    }
    return bcd;
  };
  c.script.Row().Value(value(digits, {}));
  c.script.Row().Value(value(2, {3, 4}));
  return Written(c.script);
}

Packet WithColumnNamed(const std::string& name) {
  PacketScript s;
  s.Column(name, kInt32).CloseLevel().Row().Value(Bytes<int32_t>(1));
  return Written(s);
}

// A column whose stored name is three bytes, the first a NUL.
Packet WithNameStartingWithNul() {
  Packet packet = WithColumnNamed("XAB");
  const auto at = std::search(packet.begin(), packet.end(), std::begin("XAB"), std::end("XAB") - 1);
  EXPECT_NE(at, packet.end());
  *at = 0;
  return packet;
}

// The values of a dataset's rows, as its binary save carries them.
std::vector<std::vector<uint8_t>> RowValues(IDSBase* ds) {
  uint32_t rc = 0;
  const uint32_t kept = [&] {
    uint32_t format = 0;
    EXPECT_EQ(ds->QueryProperty(kPropPacketFormat, &format, sizeof format), 0u);
    return format;
  }();
  EXPECT_EQ(ds->AssignProperty(kPropPacketFormat, kPacketFormatBinary), 0u);
  const Packet binary = Save(ds, &rc);
  EXPECT_EQ(ds->AssignProperty(kPropPacketFormat, kept), 0u);
  EXPECT_EQ(rc, 0u);
  const testing::ReadResult read = testing::ReadPacket(binary);
  EXPECT_EQ(read.code, 0u);
  std::vector<std::vector<uint8_t>> values;
  for (const testing::WriterCall& call : read.script.calls)
    if (call.kind == testing::CallKind::kValue) values.push_back(call.bytes);
  return values;
}

// The code of saving `ds` in `format` and loading that packet into a new
// dataset, which must then hold the same row values.
uint32_t SaveAndReload(IDSBase* ds, uint32_t format, const std::string& what) {
  SCOPED_TRACE(what);
  if (const uint32_t rc = ds->AssignProperty(kPropPacketFormat, format); rc != 0) return rc;
  uint32_t rc = 0;
  const Packet saved = Save(ds, &rc);
  if (rc != 0) return rc;
  ComPtr<IDSBase> again = NewDataset();
  if ((rc = Load(again.Get(), saved)) != 0) {
    ADD_FAILURE() << "the save succeeded but does not load again: " << rc;
    return rc;
  }
  EXPECT_EQ(RowValues(again.Get()), RowValues(ds));
  return 0;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(HostilePackets, AreRefusedAtOnceOrSaveInEveryFormatAndReload) {
  struct Case {
    const char* name;
    std::function<Packet()> packet;
    uint32_t load;  // the load's code
    uint32_t xml;   // the XML save's code, when the packet loads
  };
  const Case cases[] = {
      // Link fields: 4-byte integers only.
      {"link field of 0 bytes", [] { return NestedWithLinkOfType(kFixedBytes); }, kPacketMismatch, 0},
      {"link field of 2 bytes", [] { return NestedWithLinkOfType(0x10002); }, kPacketMismatch, 0},
      {"link field of 1 unsigned byte", [] { return NestedWithLinkOfType(0x20001); }, kPacketMismatch, 0},
      {"link field of 8 bytes", [] { return NestedWithLinkOfType(0x10008); }, kPacketMismatch, 0},
      {"link field of a double", [] { return NestedWithLinkOfType(0x40008); }, kPacketMismatch, 0},
      {"link field of a string", [] { return NestedWithLinkOfType(0x490004); }, kPacketMismatch, 0},
      {"link field of fixed bytes", [] { return NestedWithLinkOfType(kFixedBytes | 4); }, kPacketMismatch, 0},
      {"signed link field", [] { return NestedWithLinkOfType(kInt32); }, 0, 0},
      {"unsigned link field", [] { return NestedWithLinkOfType(0x20004); }, 0, 0},
      // Blank rows that would take far more memory than their file.
      {"blank rows of a megabyte each", [] { return testing::AmplifyingPacket(3000, 3000); }, kOutOfMemory, 0},
      {"2 KB claiming 2^32-1 rows", [] { return testing::AmplifyingPacket(400, 0xFFFFFFFF); }, kPacketMismatch, 0},
      {"a few blank rows of a megabyte each", [] { return testing::AmplifyingPacket(20, 20); }, 0, 0},
      // Names.
      {"empty column name", [] { return WithColumnNamed(""); }, kFieldNameNull, 0},
      {"column name starting with NUL", WithNameStartingWithNul, kFieldNameNull, 0},
      {"empty XML column name",
       [] { return FromText(XmlDocument("<FIELD attrname=\"\" fieldtype=\"i4\"/>", "", "<ROW/>")); }, kFieldNameNull,
       0},
      // Widths and levels the XML form must carry too.
      {"fixed bytes of 32,768", [] { return WideFixedBytes(32768); }, 0, 0},
      {"fixed bytes of 65,531", [] { return WideFixedBytes(65531); }, 0, 0},
      {"fixed bytes wider than a slot", [] { return WideFixedBytes(65535); }, kPacketMismatch, 0},
      {"nested varying bytes without a width", NestedVaryingBytes, 0, 0},
      {"nested 30 deep", [] { return testing::DeepNestedPacket(30); }, 0, 0},
      {"nested 62 deep", [] { return testing::DeepNestedPacket(62); }, 0, 0},
      // BCD values of a 64-digit slot: XML reads back 16 integer digits.
      {"BCD of 64 digits with 16 integer digits", [] { return WideBcd(16); }, 0, 0},
      {"BCD of 64 digits with 17 integer digits", [] { return WideBcd(17); }, 0, kOutOfRange},
      // Parameters whose value cannot be read are left out.
      {"XML fixed parameter without a value",
       [] {
         return FromText(XmlDocument("<FIELD attrname=\"A\" fieldtype=\"i4\"/>",
                                     "<PARAM Name=\"fee\" Value=\"\" Type=\"fixed\"/>", "<ROW A=\"1\"/>"));
       },
       0, 0},
      {"XML integer parameter that is no number",
       [] {
         return FromText(XmlDocument("<FIELD attrname=\"A\" fieldtype=\"i4\"/>",
                                     "<PARAM Name=\"n\" Value=\"x\" Type=\"i4\"/>", "<ROW A=\"1\"/>"));
       },
       0, 0},
      {"XML column parameter that is no number",
       [] {
         return FromText(
             XmlDocument("<FIELD attrname=\"A\" fieldtype=\"i4\"><PARAM Name=\"f\" Value=\"?\" "
                         "Type=\"fixed\"/></FIELD>",
                         "", "<ROW A=\"1\"/>"));
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Packet packet = c.packet();
    const long peak_before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    ComPtr<IDSBase> ds = NewDataset();
    const uint32_t rc = Load(ds.Get(), packet);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LT(PeakKilobytes() - peak_before, 512L << 10) << "kilobytes";
    EXPECT_EQ(rc, c.load);
    if (rc != 0 || c.load != 0) continue;
    EXPECT_EQ(SaveAndReload(ds.Get(), kPacketFormatBinary, "binary"), 0u);
    EXPECT_EQ(SaveAndReload(ds.Get(), kPacketFormatXml, "XML"), c.xml);
    EXPECT_EQ(SaveAndReload(ds.Get(), kPacketFormatXmlUtf8, "XML in UTF-8"), c.xml);
  }
}

TEST(HostilePackets, ParametersThatCannotBeReadAreLeftOutAndNoneIsStoredShort) {
  const std::string params =
      "<PARAM Name=\"good_fixed\" Value=\"1.5\" Type=\"fixed\"/><PARAM Name=\"fee\" Value=\"\" Type=\"fixed\"/>"
      "<PARAM Name=\"n\" Value=\"x\" Type=\"i4\"/><PARAM Name=\"m\" Value=\"7\" Type=\"i4\"/>";
  ComPtr<IDSBase> ds = NewDataset();
  ASSERT_EQ(Load(ds.Get(), FromText(XmlDocument("<FIELD attrname=\"A\" fieldtype=\"i4\"/>", params, "<ROW A=\"1\"/>"))),
            0u);
  const struct {
    const char* name;
    uint32_t rc;
    uint32_t length;
  } cases[] = {{"good_fixed", 0, 18}, {"fee", kObjectNotFound, 0}, {"n", kObjectNotFound, 0}, {"m", 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char name[256];
    std::strcpy(name, c.name);
    uint32_t type = 0;
    uint32_t length = 0;
    void* value = nullptr;
    EXPECT_EQ(ds->ReadOptParam(0, 0, name, &type, &length, &value), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(length, c.length);
    }
  }
  // A client's value shorter than its type is refused: it could not be saved.
  const int32_t seven = 7;
  EXPECT_EQ(ds->WriteOptParam(0, "short", 0x10004, 2, &seven), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(ds->WriteOptParam(0, "short", 0x50020, 0, ""), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(ds->WriteOptParam(0, "whole", 0x10004, 4, &seven), 0u);
  uint32_t rc = 0;
  EXPECT_FALSE(Save(ds.Get(), &rc).empty());
  EXPECT_EQ(rc, 0u);
}

}  // namespace
}  // namespace tabulon::engine
