// Case-insensitive name comparison by code unit.
#include "engine/text/wide_name.h"

#include <algorithm>
#include <string>

#include "platform/nls/case_map.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

std::u16string_view View(const char16_t* s, int32_t length) {
  // A null pointer gives an empty view whatever the length, so a null name compares equal to an
  // empty one.
  if (s == nullptr) return {};
  // Any negative length, not just -1, takes the NUL-terminated path.
  return length < 0 ? std::u16string_view(s) : std::u16string_view(s, static_cast<size_t>(length));
}

}  // namespace

int CompareWideNames(const char16_t* a, int32_t a_length, const char16_t* b, int32_t b_length) {
  const std::u16string_view x = View(a, a_length);
  const std::u16string_view y = View(b, b_length);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t cx = nls::LowerCaseUnit(x[i]);
    const char16_t cy = nls::LowerCaseUnit(y[i]);
    // The first differing unit decides, before length counts: "b" against "ABC" gives 1, since
    // 0x62 is above 0x61.
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

int CompareUtf8Names(std::string_view a, std::string_view b) {
  const std::u16string x = nls::Utf8ToUtf16(a);
  const std::u16string y = nls::Utf8ToUtf16(b);
  // Passing explicit lengths keeps a NUL inside a name from ending the comparison early.
  return CompareWideNames(x.data(), static_cast<int32_t>(x.size()), y.data(), static_cast<int32_t>(y.size()));
}

}  // namespace tabulon::engine
