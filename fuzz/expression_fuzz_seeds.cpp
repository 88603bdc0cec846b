// Writes the expression seed blocks (every node kind, each kind of
// expression) into the folder given, as the seed inputs of the expression
// fuzzer: a byte naming the kind, then the block.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/expression/all_types.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  int n = 0;
  for (const auto& seed : tabulon::engine::testing::SeedBlocks()) {
    std::ofstream out(std::string(argv[1]) + "/seed_" + std::to_string(n++) + ".bin", std::ios::binary);
    const char kind = static_cast<char>(seed.kind);
    out.write(&kind, 1);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
  }
  return 0;
}
