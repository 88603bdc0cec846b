// Fuzzes the binary packet reader: any bytes are read the way a dataset
// reads a packet (columns, parameters, then every row value).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/packets/packet_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> packet(data, data + size);
  const auto read = tabulon::testing::ReadPacket(packet);
  // The reader must keep moving through the packet.
  if (read.code == tabulon::testing::kNoProgress) __builtin_trap();
  return 0;
}
