// Locale ids: validity, names and the preferred UI languages.
#include "platform/nls/locale_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tabulon::nls {
namespace {

// Checks the names derived from a locale id and the UI languages derived from environment
// variables. The names come from a table of cases, while the language tests share a fixture that
// saves and clears four variables before each test and restores them afterwards. A test therefore
// starts with none of the four set, and the machine's own settings cannot change its result.
TEST(LocaleInfo, NamesOfLocaleIds) {
  struct Case {
    uint32_t lcid;
    bool valid;
    const char* language;
    const char* country;
    const char* abbreviated;
  };
  // The invariant id 0x7F and the unknown id 9999 give the same empty names, so validity is what
  // tells them apart.
  const Case cases[] = {
      {1049, true, "ru", "RU", "RUS"}, {0, true, "ru", "RU", "RUS"},  // neutral: the default locale
      {1033, true, "en", "US", "ENG"}, {1031, true, "de", "DE", "DEU"}, {0x7F, true, "", "", ""},  // invariant
      {9999, false, "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidLocale(c.lcid), c.valid) << c.lcid;
    EXPECT_EQ(Iso639LanguageName(c.lcid), c.language) << c.lcid;
    EXPECT_EQ(Iso3166CountryName(c.lcid), c.country) << c.lcid;
    EXPECT_EQ(AbbreviatedLanguageName(c.lcid), c.abbreviated) << c.lcid;
  }
}

class UiLanguageEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* var : kVars) {
      const char* v = std::getenv(var);
      // The optional keeps "unset" apart from "set to an empty string", so that TearDown can
      // restore either state exactly.
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(var);
    }
  }
  void TearDown() override {
    for (auto& [var, value] : saved_) {
      if (value) setenv(var, value->c_str(), 1);
      else unsetenv(var);
    }
  }
  static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(UiLanguageEnv, TakesLanguagesFromTheEnvironmentWithFallbacks) {
  setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(PreferredUiLanguages(), (std::vector<std::string>{"ru-RU", "ru"}));
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("LANGUAGE", "fr_FR:en", 1);
  // LANGUAGE entries come first, then the locale. LC_ALL hides LANG, so "ru" is gone, and a
  // regional name is followed by its bare language: "fr_FR" gives "fr-FR" and "fr".
  EXPECT_EQ(PreferredUiLanguages(), (std::vector<std::string>{"fr-FR", "fr", "en", "de-DE", "de"}));
}

TEST_F(UiLanguageEnv, CLocaleGivesNoLanguages) {
  EXPECT_TRUE(PreferredUiLanguages().empty());
  setenv("LANG", "C.UTF-8", 1);
  // A C locale switches the list off altogether: even an explicit LANGUAGE is ignored.
  setenv("LANGUAGE", "ru", 1);
  EXPECT_TRUE(PreferredUiLanguages().empty());
}

}  // namespace
}  // namespace tabulon::nls
