// The packet corpus written, read back and written again; and every
// packet cut short or with flipped bytes read without a fault.
#include <gtest/gtest.h>

#include <random>

#include "tabulon/engine/result_codes.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::testing {
namespace {

class CorpusPacket : public ::testing::TestWithParam<std::pair<std::string, PacketScript>> {};

TEST_P(CorpusPacket, ReadsBackAndWritesTheSameBytes) {
  const PacketScript& script = GetParam().second;
  const WriteResult written = WriteScript(script);
  ASSERT_EQ(written.code, 0u) << "call " << written.failed_call;
  const ReadResult read = ReadPacket(written.packet);
  ASSERT_EQ(read.code, 0u);
  std::string difference;
  EXPECT_TRUE(SameCalls(ExpectedReadBack(script), read.script, &difference)) << difference;
  const WriteResult again = WriteScript(read.script);
  ASSERT_EQ(again.code, 0u) << "call " << again.failed_call;
  EXPECT_EQ(again.packet, written.packet);
}

TEST_P(CorpusPacket, EveryPrefixIsRefused) {
  const WriteResult written = WriteScript(GetParam().second);
  ASSERT_EQ(written.code, 0u);
  const std::vector<uint8_t>& packet = written.packet;
  // Every prefix of small packets; of large ones a spread of cuts and the
  // last bytes, where a cut is hardest to notice.
  const size_t step = packet.size() <= 8192 ? 1 : packet.size() / 199;
  for (size_t n = 0; n < packet.size(); n += (packet.size() - n <= 64 ? 1 : step)) {
    const std::vector<uint8_t> prefix(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_NE(ReadPacket(prefix).code, 0u) << "prefix of " << n << " bytes";
  }
}

TEST_P(CorpusPacket, FlippedBytesNeverFault) {
  const WriteResult written = WriteScript(GetParam().second);
  ASSERT_EQ(written.code, 0u);
  if (written.packet.size() > 200000) GTEST_SKIP() << "too large to read 300 times";
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> packet = written.packet;
    const int flips = 1 + round % 4;
    for (int i = 0; i < flips; ++i) {
      const size_t at = random() % packet.size();
      packet[at] = static_cast<uint8_t>(packet[at] ^ (1u << (random() % 8)));
    }
    // Any engine code may come back; the reader must keep moving through
    // the packet, and the sanitizers watch every read.
    const ReadResult read = ReadPacket(packet);
    EXPECT_NE(read.code, kNoProgress) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Packets, CorpusPacket, ::testing::ValuesIn(PacketCorpus()),
                         [](const auto& info) { return info.param.first; });

}  // namespace
}  // namespace tabulon::testing
