// Fuzzes the reader of packed report pages. The first input byte chooses
// the form: 0 a whole packed page (header and zlib stream), anything else
// the unpacked body alone, so mutations reach the item reader without
// having to keep a zlib checksum right. Damaged input must be refused,
// never crash or read outside the input; a page that is read must pack and
// read back to the same page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/report/qr_page_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tabulon::report::page_codec;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Page page;
  const bool read = data[0] == 0 ? Decode(bytes, &page) : DecodeBody(bytes, &page);
  if (!read) return 0;
  Page again;
  if (!Decode(Encode(page, 1), &again) || !(again == page)) std::abort();
  return 0;
}
