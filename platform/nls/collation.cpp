// Collators per (locale, case flag), cached; comparison on a shared
// collator is thread-safe in ICU.
#include "platform/nls/collation.h"

#include <unicode/ucol.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/nls/code_page.h"
#include "platform/nls/locale_info.h"

namespace tabulon::nls {
namespace {

const UCollator* OpenCollator(uint32_t lcid, bool ignore_case) {
  static std::mutex mutex;
  // Kept for the life of the process and never destroyed, so the collators
  // stay reachable until exit (callers may compare during shutdown).
  static auto& collators = *new std::map<std::pair<uint32_t, bool>, UCollator*>;
  std::lock_guard<std::mutex> lock(mutex);
  const auto key = std::make_pair(ResolveLcid(lcid), ignore_case);
  auto it = collators.find(key);
  if (it != collators.end()) return it->second;
  std::string name = IcuLocaleName(key.first);
  if (name.empty()) name = IcuLocaleName(kDefaultLcid);
  UErrorCode err = U_ZERO_ERROR;
  UCollator* coll = ucol_open(name.c_str(), &err);
  if (U_FAILURE(err)) {
    err = U_ZERO_ERROR;
    coll = ucol_open("", &err);
  }
  if (U_SUCCESS(err)) {
    // Case differences are tertiary; accents stay significant either way.
    ucol_setStrength(coll, ignore_case ? UCOL_SECONDARY : UCOL_TERTIARY);
  } else {
    coll = nullptr;
  }
  collators.emplace(key, coll);
  return coll;
}

// The collator of (locale, case flag); each thread remembers the last one
// it asked for, so runs of calls take no lock.
const UCollator* CollatorFor(uint32_t lcid, bool ignore_case) {
  struct Last {
    uint32_t lcid;
    bool ignore_case;
    const UCollator* collator;
  };
  thread_local Last last{0, false, nullptr};
  if (last.collator != nullptr && last.lcid == lcid && last.ignore_case == ignore_case) return last.collator;
  const UCollator* collator = OpenCollator(lcid, ignore_case);
  last = Last{lcid, ignore_case, collator};
  return collator;
}

int Collate(const UCollator* coll, std::u16string_view a, std::u16string_view b) {
  if (coll == nullptr) return a < b ? -1 : (a == b ? 0 : 1);
  const UCollationResult r =
      ucol_strcoll(coll, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                   reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

bool IsWordSortIgnorable(char16_t c) { return c == u'-' || c == u'\'' || c == 0x2019; }

std::u16string WithoutWordSortIgnorables(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s)
    if (!IsWordSortIgnorable(c)) out.push_back(c);
  return out;
}

}  // namespace

int CompareStringUtf16(uint32_t lcid, uint32_t flags, std::u16string_view a, std::u16string_view b) {
  const UCollator* coll = CollatorFor(lcid, (flags & kNormIgnoreCase) != 0);
  if ((flags & kSortStringSort) == 0) {
    bool has_ignorable = false;
    for (char16_t c : a) has_ignorable |= IsWordSortIgnorable(c);
    for (char16_t c : b) has_ignorable |= IsWordSortIgnorable(c);
    if (has_ignorable) {
      const std::u16string x = WithoutWordSortIgnorables(a);
      const std::u16string y = WithoutWordSortIgnorables(b);
      const int r = Collate(coll, x, y);
      if (r != 0) return r;
      // Equal apart from hyphens and apostrophes: the text with more of
      // them sorts after ("coop" before "co-op").
      const size_t extra_a = a.size() - x.size();
      const size_t extra_b = b.size() - y.size();
      if (extra_a != extra_b) return extra_a < extra_b ? -1 : 1;
    }
  }
  return Collate(coll, a, b);
}

int CompareStringAnsi(uint32_t lcid, uint32_t flags, std::string_view a, std::string_view b, uint32_t code_page) {
  return CompareStringUtf16(lcid, flags, AnsiToUtf16(a, code_page), AnsiToUtf16(b, code_page));
}

void AppendSortKey(uint32_t lcid, uint32_t flags, std::u16string_view text, std::string* out) {
  const UCollator* coll = CollatorFor(lcid, (flags & kNormIgnoreCase) != 0);
  if (coll == nullptr) {
    out->append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return;
  }
  const size_t start = out->size();
  out->resize(start + text.size() * 4 + 16);
  while (true) {
    const int32_t room = static_cast<int32_t>(out->size() - start);
    const int32_t n =
        ucol_getSortKey(coll, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                        reinterpret_cast<uint8_t*>(out->data() + start), room);
    if (n <= room) {
      // The key ends with a NUL that is not part of it.
      out->resize(start + static_cast<size_t>(n > 0 ? n - 1 : 0));
      return;
    }
    out->resize(start + static_cast<size_t>(n));
  }
}

}  // namespace tabulon::nls
