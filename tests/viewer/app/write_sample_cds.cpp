// Writes a small CDS file (ID, NAME, three rows) for the program's tests
// that start the executable itself.
#include <cstdio>
#include <fstream>

#include "tests/support/packets/dataset_corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_cds FILE\n");
    return 2;
  }
  tabulon::testing::DatasetColumns c;
  c.script.Column("ID", 0x10004);
  c.String("NAME", 20);
  c.script.CloseLevel();
  const struct {
    int32_t id;
    const char* name;
  } rows[] = {{1, "Анна"}, {2, "Борис"}, {3, "Вера"}};
  for (const auto& r : rows) c.script.Row().Value(tabulon::testing::Bytes(r.id)).Value(tabulon::testing::Text(r.name));
  const auto written = tabulon::testing::WriteScript(c.script);
  if (written.code != 0) return 1;
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(written.packet.data()), static_cast<std::streamsize>(written.packet.size()));
  return out ? 0 : 1;
}
