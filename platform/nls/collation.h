// Linguistic comparison of strings under a locale id, the way the engine
// compares names and key values: ICU's collator for the locale, with
// case ignored on request (NORM_IGNORECASE) and "string sort"
// (SORT_STRINGSORT) treating hyphens and apostrophes as ordinary symbols.
// Without string sort ("word sort") hyphens and apostrophes are ignored
// unless they are the only difference. Results are -1, 0 or 1.
// Thread-safe: collators are opened once per locale and flag set and kept
// for the life of the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabulon::nls {

inline constexpr uint32_t kNormIgnoreCase = 0x00000001;
inline constexpr uint32_t kSortStringSort = 0x00001000;

int CompareStringUtf16(uint32_t lcid, uint32_t flags, std::u16string_view a, std::u16string_view b);

// The collation key of a text under string sort: comparing two keys byte by
// byte (shorter first) gives the result CompareStringUtf16 gives with the
// same lcid and flags (kSortStringSort set). Appended to `out`, which is
// useful when many keys share one buffer.
void AppendSortKey(uint32_t lcid, uint32_t flags, std::u16string_view text, std::string* out);

// Code-page text: both sides are converted from `code_page` and compared
// as above.
int CompareStringAnsi(uint32_t lcid, uint32_t flags, std::string_view a, std::string_view b, uint32_t code_page);

}  // namespace tabulon::nls
