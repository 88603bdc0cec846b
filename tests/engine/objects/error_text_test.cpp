// Result-code texts: the built-in table, the three lookups, and the search
// for a language module (registry override, UI languages, locale names,
// once per process).
#include "engine/objects/error_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/entry/class_factory.h"
#include "engine/objects/language_module.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

namespace fs = std::filesystem;
using platform::MemoryRegistry;
using platform::RegistryRoot;

// Checks how a numeric result code becomes a text. A lookup is answered by the language module if
// one is found, and by the built-in table if none is. The fixture gives the search a scratch
// program path, an in-memory registry, a UI language list and a locale; tests then write module
// files beside that path and look codes up. The outcome of a search is kept for the process, so
// files and registry values must be in place before the first lookup after a reset.
TEST(ResultCodes, TableHasFortyFiveTexts) {
  int count = 0;
  const uint16_t* codes = BuiltInErrorCodes(&count);
  EXPECT_EQ(count, 45);
  for (int i = 0; i < count; ++i) EXPECT_NE(BuiltInErrorText(codes[i]), nullptr) << codes[i];
  EXPECT_STREQ(BuiltInErrorText(0), "Successful completion.");
  EXPECT_STREQ(BuiltInErrorText(10038), "Field name can't be null, datapacket may be corrupted");
  EXPECT_STREQ(BuiltInErrorText(16397), "Special case: wrong order of updates for fly-away!");
  EXPECT_EQ(BuiltInErrorText(8451), nullptr);
  EXPECT_EQ(BuiltInErrorText(1), nullptr);
}

// Every test starts from a fresh search over an environment with no
// registry keys, no UI languages and a program in a scratch folder.
class LanguageModuleTest : public ::testing::Test {
 protected:
  // program_ must be set before Reset, which copies it into the search environment. The process id
  // and test name keep folders apart when tests run in parallel, and remove_all clears what an
  // interrupted run with the same id left behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tabulon-lang-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    program_ = (dir_ / "tabulon").string();
    Reset();
  }
  // Reset hands out a pointer to registry_, which dies with the fixture, so the search state is
  // reset here before the member goes.
  void TearDown() override {
    ResetLanguageModuleForTests();
    fs::remove_all(dir_);
  }
  // An empty list and nullopt lead to different searches: with an empty list the abbreviated names
  // RUS and RU are tried for locale 1049, with nullopt the ISO names such as ru-RU.
  void Reset(std::optional<std::vector<std::string>> ui_languages = std::vector<std::string>{}) {
    ResetLanguageModuleForTests(LanguageModuleEnvironment{program_, &registry_, std::move(ui_languages), 1049});
  }
  void WriteModule(const std::string& suffix, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // lookup reads it.
    std::ofstream(LanguageModulePath(program_, suffix), std::ios::binary) << content;
  }
  std::string AnsiText(uint32_t code, uint32_t* rc = nullptr) {
    // The buffer starts uninitialised, so this helper relies on the lookup to terminate it even
    // when no text is found.
    char buffer[kErrorTextBufferSize];
    const uint32_t r = LookupErrorTextAnsi(code, buffer);
    if (rc) *rc = r;
    return buffer;
  }

  fs::path dir_;
  std::string program_;
  MemoryRegistry registry_;
};

TEST_F(LanguageModuleTest, BuiltInTextsServeWithoutModule) {
  uint32_t rc = 1;
  EXPECT_EQ(AnsiText(16389, &rc), "Mismatch in datapacket.");
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(AnsiText(9473), "Insufficient memory for this operation.");
  EXPECT_EQ(AnsiText(10038), "Field name can't be null, datapacket may be corrupted");
  EXPECT_EQ(AnsiText(8451, &rc), "");
  EXPECT_EQ(rc, static_cast<uint32_t>(kObjectNotFound));
  EXPECT_EQ(LookupErrorTextAnsi(16389, nullptr), 0u);
  EXPECT_EQ(ProcessLanguageModule(), nullptr);
}

TEST_F(LanguageModuleTest, ModulePathReplacesOrAddsTheExtension) {
  EXPECT_EQ(LanguageModulePath("/opt/app/tabulon", "RUS"), "/opt/app/tabulon.RUS");
  EXPECT_EQ(LanguageModulePath("/opt/app/tabulon.bin", "ru-RU"), "/opt/app/tabulon.ru-RU");
  // Only a dot in the last path component starts an extension; the one in app.d belongs to a
  // folder name and stays.
  EXPECT_EQ(LanguageModulePath("/opt/app.d/tabulon", "DE"), "/opt/app.d/tabulon.DE");
}

TEST_F(LanguageModuleTest, RegistryOverrideTriesSuffixesInOrder) {
  // XX has no file, so the search moves on to DEU and stops there. Neither FRA nor the locale's
  // own RUS gets a say.
  registry_.SetString(RegistryRoot::kLocalMachine, kLocaleOverrideKeys[1].path, program_, "XX,DEU,FRA");
  WriteModule("DEU", "16389=Fehler im Datenpaket.\r\n");
  WriteModule("FRA", "16389=Erreur.\n");
  WriteModule("RUS", "16389=Ignored.\n");
  EXPECT_EQ(AnsiText(16389), "Fehler im Datenpaket.");
  ASSERT_NE(ProcessLanguageModule(), nullptr);
  EXPECT_EQ(ProcessLanguageModule()->path(), LanguageModulePath(program_, "DEU"));
}

TEST_F(LanguageModuleTest, FirstExistingKeyDecidesAndFallsBackToItsDefaultValue) {
  // The first key exists but names another program: its default value is
  // read; a later key's value is never looked at.
  registry_.SetString(RegistryRoot::kCurrentUser, kLocaleOverrideKeys[0].path, "/other/program", "FRA");
  registry_.SetString(RegistryRoot::kCurrentUser, kLocaleOverrideKeys[0].path, "", "DEU");
  registry_.SetString(RegistryRoot::kCurrentUser, kLocaleOverrideKeys[2].path, program_, "FRA");
  WriteModule("DEU", "0=Erfolg.\n");
  WriteModule("FRA", "0=Succès.\n");
  EXPECT_EQ(AnsiText(0), "Erfolg.");
}

TEST_F(LanguageModuleTest, OverrideNamingNoModuleLeavesTheProgramTable) {
  registry_.SetString(RegistryRoot::kCurrentUser, kLocaleOverrideKeys[4].path, program_, "XX");
  WriteModule("RUS", "16389=Never.\n");  // the locale names are not tried after an override
  EXPECT_EQ(AnsiText(16389), "Mismatch in datapacket.");
}

TEST_F(LanguageModuleTest, UiLanguagesThenAbbreviatedLocaleNames) {
  Reset(std::vector<std::string>{"de-DE", "de"});
  WriteModule("de", "0=Erfolg.\n");
  WriteModule("RUS", "0=Never.\n");
  EXPECT_EQ(AnsiText(0), "Erfolg.");

  fs::remove(LanguageModulePath(program_, "de"));
  // The module found above is remembered, so a new search needs a reset.
  Reset(std::vector<std::string>{"de-DE", "de"});
  EXPECT_EQ(AnsiText(0), "Never.");  // "RUS" of the thread locale

  fs::remove(LanguageModulePath(program_, "RUS"));
  WriteModule("RU", "0=Two letters.\n");
  Reset(std::vector<std::string>{});
  EXPECT_EQ(AnsiText(0), "Two letters.");
}

TEST_F(LanguageModuleTest, WithoutUiLanguageListTheLocaleIsoNamesAreTried) {
  WriteModule("ru", "0=ru\n");
  WriteModule("ru-RU", "0=ru-RU\n");
  Reset(std::nullopt);
  EXPECT_EQ(AnsiText(0), "ru-RU");
}

TEST_F(LanguageModuleTest, ModuleIsSearchedOncePerProcess) {
  EXPECT_EQ(AnsiText(0), "Successful completion.");  // nothing found
  WriteModule("RUS", "0=Found later.\n");
  EXPECT_EQ(AnsiText(0), "Successful completion.");  // not searched again
  Reset();
  EXPECT_EQ(AnsiText(0), "Found later.");
}

TEST_F(LanguageModuleTest, ModuleWithoutTheEntryHasNoText) {
  // The byte order mark, the # line, the line without an equals sign and the one whose code is not
  // a number must not keep entry 0 from being read.
  WriteModule("RUS", "\xEF\xBB\xBF# translations\n0=Готово.\nbad line\n12x=skip\n");
  uint32_t rc = 0;
  // A loaded module replaces the built-in table as a whole: 16389 has a built-in text, yet none is
  // returned here.
  EXPECT_EQ(AnsiText(16389, &rc), "");
  EXPECT_EQ(rc, static_cast<uint32_t>(kObjectNotFound));
  EXPECT_EQ(AnsiText(0), "\xC3\xEE\xF2\xEE\xE2\xEE.");  // windows-1251
}

TEST_F(LanguageModuleTest, TextsAreCutToFitTheBuffer) {
  const std::string cyrillic(300, 'x');
  std::string long_utf8;
  for (int i = 0; i < 100; ++i) long_utf8 += "Ж";  // 2 bytes each in UTF-8
  // The limit is 126 bytes in the encoding asked for. Entry 2 takes 200 bytes in UTF-8 and is cut
  // to 63 letters, but only 100 in windows-1251, where it fits whole. Entry 3 spends 1 + 4 bytes
  // on the letter and the emoji, which leaves 121 for the b's.
  WriteModule("RUS", "1=" + cyrillic + "\n2=" + long_utf8 + "\n3=a\xF0\x9F\x98\x80" + std::string(130, 'b') + "\n");
  EXPECT_EQ(AnsiText(1), std::string(126, 'x'));
  EXPECT_EQ(AnsiText(2), std::string(100, '\xC6'));
  char buffer[kErrorTextBufferSize];
  EXPECT_EQ(LookupErrorTextUtf8(2, buffer), 0u);
  EXPECT_EQ(std::string(buffer).size(), 126u);  // 63 whole characters
  EXPECT_EQ(LookupErrorTextUtf8(1, buffer), 0u);
  EXPECT_EQ(std::string(buffer), std::string(126, 'x'));
  EXPECT_EQ(LookupErrorTextUtf8(3, buffer), 0u);
  EXPECT_EQ(std::string(buffer), "a\xF0\x9F\x98\x80" + std::string(121, 'b'));
}

TEST_F(LanguageModuleTest, Utf8LookupOfMissingOrEmptyEntry) {
  WriteModule("RUS", "5=\n0=ok\n");
  char buffer[kErrorTextBufferSize] = "junk";
  // An entry with nothing after the equals sign counts as missing, and the buffer is emptied
  // rather than left at junk.
  EXPECT_EQ(LookupErrorTextUtf8(5, buffer), static_cast<uint32_t>(kObjectNotFound));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(LookupErrorTextUtf8(9, buffer), static_cast<uint32_t>(kObjectNotFound));
  EXPECT_EQ(LookupErrorTextUtf8(0, nullptr), 0u);
}

struct LookupCase {
  uint32_t code;
  uint32_t rc;
  const char* text;
};

TEST_F(LanguageModuleTest, EveryObjectLooksUpTheSameTexts) {
  const LookupCase cases[] = {
      {16389, 0, "Mismatch in datapacket."},
      {9473, 0, "Insufficient memory for this operation."},
      {10038, 0, "Field name can't be null, datapacket may be corrupted"},
      {11950, 0, "Record or field constraint failed."},
      {8451, kObjectNotFound, ""},
      {65535, kObjectNotFound, ""},
  };
  ComPtr<DSDATAPACKET> writer = MakeObject<DSDATAPACKET>();
  ComPtr<DSEXTRACT> reader = MakeObject<DSEXTRACT>();
  ComPtr<DSBASE> dataset = MakeObject<DSBASE>();
  for (const LookupCase& c : cases) {
    char w[kErrorTextBufferSize] = "junk", r[kErrorTextBufferSize] = "junk", d[kErrorTextBufferSize] = "junk";
    EXPECT_EQ(writer->LookupErrorText(c.code, w), c.rc);
    EXPECT_EQ(reader->LookupErrorText(c.code, r), c.rc);
    EXPECT_EQ(dataset->LookupErrorText(c.code, d), c.rc);
    EXPECT_STREQ(w, c.text);
    EXPECT_STREQ(r, c.text);
    EXPECT_STREQ(d, c.text);
  }
  // Without a buffer the result is 0 even for 8451, which has no text, so 0 alone does not prove
  // that a text exists.
  EXPECT_EQ(writer->LookupErrorText(8451, nullptr), 0u);
}

}  // namespace
}  // namespace tabulon::engine
