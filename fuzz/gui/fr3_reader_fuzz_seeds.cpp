// Writes seed inputs of the ".FR3" reader fuzzer into the folder given:
// seeded random report models as the writer writes them, plain and packed.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

#include "platform/frx/frx_format.h"
#include "tests/platform/frx/random_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    tabulon::testing::RandomFrxModel random(seed);
    const tabulon::frx::TfrxReportModel model = random.Make(2, 4, 3);
    const bool compressed = seed % 4 == 0;
    QFile file(folder + QStringLiteral("/fr3_%1%2").arg(seed).arg(compressed ? QStringLiteral("_packed") : QString()));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(tabulon::frx::WriteFr3(model, {.compressed = compressed}));
  }
  return 0;
}
