// Writes packets in the form a dataset writes them into the folder given,
// binary and XML (code-page and UTF-8 documents), as the seed inputs of the
// dataset loading fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/packets/dataset_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using tabulon::testing::PacketOptions;
  struct Form {
    const char* suffix;
    PacketOptions options;
  };
  const Form forms[] = {{".cds", {}}, {".xml", {5, false, 1251}}, {"_utf8.xml", {13, false, 1251}}};
  for (const auto& [name, script] : tabulon::testing::DatasetCorpus()) {
    for (const Form& form : forms) {
      const auto written = tabulon::testing::WriteScript(script, form.options);
      // Not every packet has an XML form (unfetched blobs have none).
      if (written.code != 0) {
        if (form.options.format == 0) return 1;
        continue;
      }
      std::ofstream out(std::string(argv[1]) + "/" + name + form.suffix, std::ios::binary);
      out.write(reinterpret_cast<const char*>(written.packet.data()),
                static_cast<std::streamsize>(written.packet.size()));
    }
  }
  return 0;
}
