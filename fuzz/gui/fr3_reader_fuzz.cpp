// Fuzzes the ".FR3" report file reader: any bytes, plain or packed, are read
// into a report model or refused with a format error. A model that was read
// must be written and read back equal, plain and packed.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/frx/frx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulon::frx;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Small bounds keep a run fast; the reader must honour them.
  const TFr3Limits limits{.max_bytes = 1 << 20, .max_depth = 32, .max_objects = 5000, .max_picture_bytes = 1 << 16};
  TfrxReportModel model;
  try {
    model = ReadFr3(bytes, limits);
  } catch (const EFr3FormatError&) {
    return 0;
  }
  for (bool compressed : {false, true}) {
    const QByteArray written = WriteFr3(model, {.compressed = compressed});
    TfrxReportModel back;
    try {
      back =
          ReadFr3(written, {.max_bytes = 1 << 26, .max_depth = 32, .max_objects = 5000, .max_picture_bytes = 1 << 16});
    } catch (const EFr3FormatError&) {
      std::abort();
    }
    if (!(back == model)) std::abort();
  }
  return 0;
}
