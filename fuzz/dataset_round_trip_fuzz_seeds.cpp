// Writes random inputs into the folder given as the seed inputs of the
// dataset round-trip fuzzer: every byte of its input is a choice, so random
// bytes already make datasets of many columns, nested rows and values.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  std::mt19937 random(14);
  for (int i = 0; i < 64; ++i) {
    std::string input(64u << (i % 6), '\0');
    for (char& c : input) c = static_cast<char>(random());
    std::ofstream out(std::string(argv[1]) + "/random_" + std::to_string(i), std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  return 0;
}
