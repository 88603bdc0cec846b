// Locale ids through ICU's LCID tables; "installed" means ICU has locale
// data for the id's language.
#include "platform/nls/locale_info.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace tabulon::nls {
namespace {

// "ru_RU.UTF-8@euro" -> "ru-RU"; "" for C, POSIX and empty names.
std::string PosixToLanguageName(std::string_view posix) {
  const size_t cut = posix.find_first_of(".@");
  if (cut != std::string_view::npos) posix = posix.substr(0, cut);
  // Tested after the cut, so "C.UTF-8" counts as C too.
  if (posix.empty() || posix == "C" || posix == "POSIX") return {};
  std::string name(posix);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// Adds the name and then its part before the first dash, so "ru-RU" gives "ru-RU" and "ru". A name
// already in the list keeps its earlier place.
void AddWithFallback(std::vector<std::string>& out, const std::string& name) {
  if (name.empty()) return;
  auto add = [&out](const std::string& n) {
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  };
  add(name);
  const size_t dash = name.find('-');
  if (dash != std::string::npos) add(name.substr(0, dash));
}

}  // namespace

uint32_t UserDefaultLcid() { return kDefaultLcid; }
uint32_t ThreadLcid() { return kDefaultLcid; }

// Only the neutral id is replaced; the invariant id passes through and is handled by
// IcuLocaleName.
uint32_t ResolveLcid(uint32_t lcid) { return lcid == kLocaleNeutral ? kDefaultLcid : lcid; }

// An empty result means that ICU gave no usable name; the other functions here test for it before
// going on.
std::string IcuLocaleName(uint32_t lcid) {
  lcid = ResolveLcid(lcid);
  if (lcid == kLocaleInvariant) return "root";
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = uloc_getLocaleForLCID(lcid, buffer, sizeof buffer, &err);
  // A length equal to the buffer size leaves no room for the terminator, so it is refused along
  // with longer ones.
  if (U_FAILURE(err) || n <= 0 || n >= static_cast<int32_t>(sizeof buffer)) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

// Compares languages only: a known language with an unusual region is still valid. The invariant
// locale passes without a search.
bool IsValidLocale(uint32_t lcid) {
  const std::string name = IcuLocaleName(lcid);
  if (name.empty()) return false;
  if (name == "root") return true;
  char language[ULOC_LANG_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  uloc_getLanguage(name.c_str(), language, sizeof language, &err);
  if (U_FAILURE(err)) return false;
  const int32_t count = uloc_countAvailable();
  for (int32_t i = 0; i < count; ++i) {
    const char* available = uloc_getAvailable(i);
    char available_language[ULOC_LANG_CAPACITY];
    // A failed status would make the next ICU call do nothing, so one bad entry must not carry
    // over to the rest.
    err = U_ZERO_ERROR;
    uloc_getLanguage(available, available_language, sizeof available_language, &err);
    if (U_SUCCESS(err) && std::string_view(available_language) == language) return true;
  }
  return false;
}

std::string Iso639LanguageName(uint32_t lcid) {
  const std::string name = IcuLocaleName(lcid);
  if (name.empty() || name == "root") return {};
  char language[ULOC_LANG_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  uloc_getLanguage(name.c_str(), language, sizeof language, &err);
  return U_SUCCESS(err) ? std::string(language) : std::string();
}

// Empty for the invariant locale, and also for a name that has a language but no country.
std::string Iso3166CountryName(uint32_t lcid) {
  const std::string name = IcuLocaleName(lcid);
  if (name.empty() || name == "root") return {};
  char country[ULOC_COUNTRY_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  uloc_getCountry(name.c_str(), country, sizeof country, &err);
  return U_SUCCESS(err) ? std::string(country) : std::string();
}

std::string AbbreviatedLanguageName(uint32_t lcid) {
  const std::string name = IcuLocaleName(lcid);
  if (name.empty() || name == "root") return {};
  std::string iso3 = uloc_getISO3Language(name.c_str());
  // The cast matters because toupper is undefined for negative char values. "rus" becomes "RUS".
  for (char& c : iso3) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return iso3;
}

// The order is the preference. With LANG=ru_RU.UTF-8 and LANGUAGE=en_US:ru the result is "en-US",
// "en", "ru", "ru-RU".
std::vector<std::string> PreferredUiLanguages() {
  std::vector<std::string> out;
  // LC_ALL overrides LC_MESSAGES, which overrides LANG; LANGUAGE, a colon
  // list, comes first when the locale is not C.
  std::string locale;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // A variable that is set but empty does not hide the next one.
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  const std::string primary = PosixToLanguageName(locale);
  // With a C locale or none, the list is empty and LANGUAGE is not read.
  if (primary.empty()) return out;
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      // Without a colon, substr takes all that is left. Empty entries, as in "en::ru", add
      // nothing.
      AddWithFallback(out, PosixToLanguageName(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  AddWithFallback(out, primary);
  return out;
}

}  // namespace tabulon::nls
