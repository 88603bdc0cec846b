// Fuzzes the reader of report page files (header, page records each read
// by the packed-page reader, end record). Damaged input must be refused,
// never crash or read outside the input; a file that is read must be
// written back to exactly its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/report/qr_page_file_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulon::report::page_file_codec;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  File file;
  Error error;
  if (!Read(bytes, &file, &error)) {
    if (error.offset > size || error.what.empty()) std::abort();
    return 0;
  }
  if (Encode(file) != bytes) std::abort();
  return 0;
}
