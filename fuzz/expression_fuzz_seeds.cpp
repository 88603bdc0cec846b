// Writes the expression seed blocks (every node kind, each kind of
// expression) into the folder given, as the seed inputs of the expression
// fuzzer: a byte naming the kind, then the block; and the texts they were
// parsed from, as inputs of its text form.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/expression/all_types.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using namespace tabulon::engine::testing;
  RecordRig rig(AllTypeFields());
  int n = 0;
  for (const auto& seed : SeedBlocks(rig)) {
    std::ofstream out(std::string(argv[1]) + "/seed_" + std::to_string(n++) + ".bin", std::ios::binary);
    const char kind = static_cast<char>(seed.kind);
    out.write(&kind, 1);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    if (seed.text.empty()) continue;
    // The text form: flag 8, and for constraints and defaults the field's
    // index among the fuzzer's text fields in bits 5-7.
    static const char* const kTextFields[] = {"I32", "I16", "S", "W", "DATE", "TS", "BCD", "F"};
    int field = 0;
    for (int i = 0; i < 8; ++i)
      if (seed.field == kTextFields[i]) field = i;
    std::ofstream text(std::string(argv[1]) + "/text_" + std::to_string(n) + ".txt", std::ios::binary);
    const char flags = static_cast<char>(seed.kind | 8 | field << 5);
    text.write(&flags, 1);
    text.write(seed.text.data(), static_cast<std::streamsize>(seed.text.size()));
  }
  return 0;
}
