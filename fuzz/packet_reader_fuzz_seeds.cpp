// Writes the packet corpus, made by the program's own packet writer, into
// the folder given as the seed inputs of the packet reader fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/packets/packet_script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const auto& [name, script] : tabulon::testing::PacketCorpus()) {
    const auto written = tabulon::testing::WriteScript(script);
    if (written.code != 0) {
      std::fprintf(stderr, "%s: writer code %u\n", name.c_str(), written.code);
      return 1;
    }
    std::ofstream out(std::string(argv[1]) + "/" + name + ".cds", std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.packet.data()),
              static_cast<std::streamsize>(written.packet.size()));
  }
  return 0;
}
