// Writes the XML packet corpus, made by the program's own packet writer in
// the code page and in UTF-8, into the folder given as the seed inputs of
// the XML packet reader fuzzer (each behind the byte that chooses the
// reader's options).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/packets/packet_script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const auto& [name, script] : tabulon::testing::XmlPacketCorpus()) {
    for (const uint32_t format : {5u, 13u}) {
      for (const bool names_utf8 : {false, true}) {
        const tabulon::testing::PacketOptions options{format, names_utf8, 1251};
        const auto written = tabulon::testing::WriteScript(script, options);
        if (written.code != 0) {
          std::fprintf(stderr, "%s: writer code %u\n", name.c_str(), written.code);
          return 1;
        }
        const std::string path = std::string(argv[1]) + "/" + name + "_" + std::to_string(format) +
                                 (names_utf8 ? "_utf8_names" : "") + ".xml";
        std::ofstream out(path, std::ios::binary);
        out.put(static_cast<char>(names_utf8 ? 1 : 0));
        out.write(reinterpret_cast<const char*>(written.packet.data()),
                  static_cast<std::streamsize>(written.packet.size()));
      }
    }
  }
  return 0;
}
