// Locale ids (LCIDs) and what the engine asks of them: validity, the ICU
// locale behind an id, ISO names, and the preferred user-interface
// languages. The default locale id is 1049 (Russian); LCID 0 (neutral)
// stands for it. All functions are thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabulon::nls {

inline constexpr uint32_t kLocaleNeutral = 0;
inline constexpr uint32_t kLocaleInvariant = 0x7F;
inline constexpr uint32_t kDefaultLcid = 1049;

// The user's and the thread's locale id: always the default (1049).
uint32_t UserDefaultLcid();
uint32_t ThreadLcid();

// 0 (neutral) becomes the default locale id; any other id is kept.
uint32_t ResolveLcid(uint32_t lcid);

// True when the id names a locale that ICU has data for ("installed").
bool IsValidLocale(uint32_t lcid);

// The ICU locale name of an id ("ru_RU"); "root" for the invariant locale
// and "" for an id ICU does not know.
std::string IcuLocaleName(uint32_t lcid);

// ISO 639 language ("ru"), ISO 3166 country ("RU") and the three-letter
// abbreviated language name ("RUS"); "" when unknown.
std::string Iso639LanguageName(uint32_t lcid);
std::string Iso3166CountryName(uint32_t lcid);
std::string AbbreviatedLanguageName(uint32_t lcid);

// The preferred user-interface languages as language names with their
// fallbacks ("ru-RU", then "ru"), in order, taken from the environment
// variables LANGUAGE, LC_ALL, LC_MESSAGES and LANG as the C library reads
// them; empty when they name only the C or POSIX locale.
std::vector<std::string> PreferredUiLanguages();

}  // namespace tabulon::nls
