// Fuzzes the XML packet reader: the first byte chooses what a dataset
// would give the reader (bit 0: names in UTF-8; bits 1-2: the code page),
// the rest is read as a packet, the way a dataset reads one (columns,
// parameters, then every row value).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/packets/packet_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr uint32_t kCodePages[] = {1251, 1252, 932, 65001};
  tabulon::testing::PacketOptions options;
  options.names_utf8 = (data[0] & 1) != 0;
  options.code_page = kCodePages[(data[0] >> 1) & 3];
  const std::vector<uint8_t> packet(data + 1, data + size);
  const auto read = tabulon::testing::ReadPacket(packet, options);
  // The reader must keep moving through the packet.
  if (read.code == tabulon::testing::kNoProgress) __builtin_trap();
  return 0;
}
