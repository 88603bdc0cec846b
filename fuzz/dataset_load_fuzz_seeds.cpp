// Writes packets in the form a dataset writes them into the folder given,
// as the seed inputs of the dataset loading fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/dataset_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const auto& [name, script] : tabulon::testing::DatasetCorpus()) {
    const auto written = tabulon::testing::WriteScript(script);
    if (written.code != 0) return 1;
    std::ofstream out(std::string(argv[1]) + "/" + name + ".cds", std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.packet.data()), static_cast<std::streamsize>(written.packet.size()));
  }
  return 0;
}
