// XML packets against binary ones: the XML corpus, written as XML in the
// code page and in UTF-8, reads back as written; XML to binary to XML and
// binary to XML to binary give the same bytes; what XML cannot carry is
// refused; every prefix of an XML packet is refused, and damaged ones are
// read without a fault.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "tabulon/engine/result_codes.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {
namespace {

// A script of writer calls goes through WriteScript to become a packet, and ReadPacket turns the
// packet back into a script that can be written again. The parameterized suite chains these two
// steps through XML, or through XML and kBinary, and compares the packets at both ends. It also
// cuts and damages written packets to see how reading ends. The last test instead writes the
// PacketCorpus scripts and compares each result code with a table. Code 0 means success, and a
// packet or script is used further only after that check.
constexpr uint32_t kCodePage = 1251;

struct XmlCase {
  std::string name;
  PacketScript script;
  uint32_t format;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// XmlCase.
void PrintTo(const XmlCase& c, std::ostream* os) { *os << c.name; }

// Pairs each script with formats 5 and 13. The suffix keeps the test names unique, which
// GoogleTest requires: a script "x" gives "x_cp" and "x_utf8".
std::vector<XmlCase> XmlCases() {
  std::vector<XmlCase> cases;
  for (uint32_t format : {5u, 13u})
    for (auto& [name, script] : XmlPacketCorpus())
      cases.push_back({name + (format == 5 ? "_cp" : "_utf8"), script, format});
  return cases;
}

PacketOptions Xml(uint32_t format) { return PacketOptions{format, false, kCodePage}; }
const PacketOptions kBinary{0, false, kCodePage};

class XmlCorpusPacket : public ::testing::TestWithParam<XmlCase> {};

// The first comparison is with ExpectedReadBack, not with the script itself, so a read may differ
// from what was written in the ways that function allows.
TEST_P(XmlCorpusPacket, ReadsBackAsWrittenAndWritesTheSameDocument) {
  const XmlCase& c = GetParam();
  const WriteResult written = WriteScript(c.script, Xml(c.format));
  ASSERT_EQ(written.code, 0u) << "call " << written.failed_call;
  const ReadResult read = ReadPacket(written.packet, Xml(c.format));
  ASSERT_EQ(read.code, 0u);
  std::string difference;
  EXPECT_TRUE(SameCalls(ExpectedReadBack(c.script), read.script, &difference)) << difference;
  const WriteResult again = WriteScript(read.script, Xml(c.format));
  ASSERT_EQ(again.code, 0u) << "call " << again.failed_call;
  // Compared as strings so that a failure prints the documents as text instead of lists of byte
  // values.
  EXPECT_EQ(std::string(again.packet.begin(), again.packet.end()),
            std::string(written.packet.begin(), written.packet.end()));
}

TEST_P(XmlCorpusPacket, XmlToBinaryToXmlGivesTheSameBytes) {
  const XmlCase& c = GetParam();
  const WriteResult xml = WriteScript(c.script, Xml(c.format));
  ASSERT_EQ(xml.code, 0u);
  const ReadResult from_xml = ReadPacket(xml.packet, Xml(c.format));
  ASSERT_EQ(from_xml.code, 0u);
  const WriteResult binary = WriteScript(from_xml.script, kBinary);
  ASSERT_EQ(binary.code, 0u) << "call " << binary.failed_call;
  const ReadResult from_binary = ReadPacket(binary.packet, kBinary);
  ASSERT_EQ(from_binary.code, 0u);
  const WriteResult xml_again = WriteScript(from_binary.script, Xml(c.format));
  ASSERT_EQ(xml_again.code, 0u);
  EXPECT_EQ(xml_again.packet, xml.packet);
}

// Starting from binary shows up anything the XML step drops, because the second binary packet is
// built purely from what the XML read returned.
TEST_P(XmlCorpusPacket, BinaryToXmlToBinaryGivesTheSameBytes) {
  const XmlCase& c = GetParam();
  const WriteResult binary = WriteScript(c.script, kBinary);
  ASSERT_EQ(binary.code, 0u);
  const ReadResult from_binary = ReadPacket(binary.packet, kBinary);
  ASSERT_EQ(from_binary.code, 0u);
  const WriteResult xml = WriteScript(from_binary.script, Xml(c.format));
  ASSERT_EQ(xml.code, 0u) << "call " << xml.failed_call;
  const ReadResult from_xml = ReadPacket(xml.packet, Xml(c.format));
  ASSERT_EQ(from_xml.code, 0u);
  const WriteResult binary_again = WriteScript(from_xml.script, kBinary);
  ASSERT_EQ(binary_again.code, 0u) << "call " << binary_again.failed_call;
  EXPECT_EQ(binary_again.packet, binary.packet);
}

TEST_P(XmlCorpusPacket, EveryPrefixIsRefused) {
  const XmlCase& c = GetParam();
  const WriteResult written = WriteScript(c.script, Xml(c.format));
  ASSERT_EQ(written.code, 0u);
  const std::vector<uint8_t>& packet = written.packet;
  // Packets of up to 8192 bytes are cut at every length from 0 to one below the full size. Larger
  // ones are sampled, since each cut costs a copy and a new read: 20000 bytes give a step of 100.
  const size_t step = packet.size() <= 8192 ? 1 : packet.size() / 199;
  for (size_t n = 0; n < packet.size(); n += (packet.size() - n <= 64 ? 1 : step)) {
    const std::vector<uint8_t> prefix(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_NE(ReadPacket(prefix, Xml(c.format)).code, 0u) << "prefix of " << n << " bytes";
  }
}

TEST_P(XmlCorpusPacket, DamagedDocumentsNeverFault) {
  const XmlCase& c = GetParam();
  const WriteResult written = WriteScript(c.script, Xml(c.format));
  ASSERT_EQ(written.code, 0u);
  // The fixed seed gives the same damage on every run, so a reported round can be repeated.
  std::mt19937 random(4321);
  // Flipped bits, and the bytes the parser turns on put where they do not
  // belong.
  const uint8_t markup[] = {'<', '>', '/', '"', '=', '&', ' ', 0, 0xC3, 0xF0};
  // Even rounds flip bits and odd rounds overwrite bytes. With 1 + round % 4 hits, flips come 1 or
  // 3 at a time and overwrites 2 or 4.
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> packet = written.packet;
    for (int i = 0; i < 1 + round % 4; ++i) {
      const size_t at = random() % packet.size();
      if (round % 2 == 0) {
        packet[at] = static_cast<uint8_t>(packet[at] ^ (1u << (random() % 8)));
      } else {
        packet[at] = markup[random() % sizeof markup];
      }
    }
    // Success is accepted too: a hit may turn one valid character into another, or put back the
    // byte already there. What must not come back is kNoProgress.
    EXPECT_NE(ReadPacket(packet, Xml(c.format)).code, kNoProgress) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Packets, XmlCorpusPacket, ::testing::ValuesIn(XmlCases()),
                         [](const auto& info) { return info.param.name; });

// The binary corpus in XML: each script either goes through, or stops with
// 16400 at a column or parameter whose type has no XML form, or with 16401
// at a value that was not fetched.
TEST(XmlPacket, BinaryCorpusStopsWhereXmlCannotCarryIt) {
  struct Expected {
    std::string name;
    uint32_t code;
    std::string at;  // the column or parameter where it stops
  };
  // Rows are matched to the corpus by index, so a script added to PacketCorpus needs its row at
  // the same position.
  const std::vector<Expected> expected = {
      {"empty", 0, ""},
      {"every_type", engine::kFieldTypeNotXml, "U64"},
      {"nested", engine::kDelayedFetchNotXml, ""},
      {"two_nesting_levels", 0, ""},
      {"adt_and_array", engine::kFieldTypeNotXml, "ADDR"},
      {"every_parameter", 0, ""},
      {"row_statuses", 0, ""},
      {"unfetched_blobs", engine::kDelayedFetchNotXml, ""},
      {"large_metadata", 0, ""},
      {"many_rows", 0, ""},
  };
  const auto corpus = PacketCorpus();
  ASSERT_EQ(corpus.size(), expected.size());
  for (size_t i = 0; i < corpus.size(); ++i) {
    const auto& [name, script] = corpus[i];
    ASSERT_EQ(name, expected[i].name);
    for (uint32_t format : {5u, 13u}) {
      const WriteResult written = WriteScript(script, Xml(format));
      EXPECT_EQ(written.code, expected[i].code) << name;
      if (written.code == engine::kFieldTypeNotXml) {
        // failed_call indexes the calls of the script. A column call carries its name in the
        // column description, other calls in the call itself.
        const WriterCall& call = script.calls[written.failed_call];
        const std::string at = call.kind == CallKind::kColumn ? call.column.szName : call.name;
        EXPECT_EQ(at, expected[i].at) << name;
      } else if (written.code == engine::kDelayedFetchNotXml) {
        const WriterCall& call = script.calls[written.failed_call];
        EXPECT_EQ(call.kind, CallKind::kValue) << name;
        // An unfetched value shows as a negative length, or as four bytes with 0x80 in the last.
        // The size test must come first, as it guards the access to bytes[3].
        EXPECT_TRUE(call.length < 0 || (call.bytes.size() == 4 && call.bytes[3] == 0x80)) << name;
      } else if (written.code == 0) {
        EXPECT_EQ(ReadPacket(written.packet, Xml(format)).code, 0u) << name;
      }
    }
  }
}

}  // namespace
}  // namespace tabulon::testing
