// Code pages: the system ANSI code page, conversions with "?" for
// unmappable characters, UTF-8 and double-byte lead bytes.
#include "platform/nls/code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tabulon::nls {
namespace {

// Checks conversion between code-page bytes and UTF-16, the validity of UTF-8, lead bytes and safe
// cutting, largely through tables of cases passed to free functions. The state shared with the
// code under test is the process environment, from which the system code page can be overridden. A
// guard object sets or removes one variable for the length of a block and, when it goes, puts a
// non-empty earlier value back, so the query has to run inside that block.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_.empty()) unsetenv(name_);
    else setenv(name_, old_.c_str(), 1);
  }

 private:
  // Kept as a pointer, not a copy: the name must outlive the guard, as the string literals used
  // here do.
  const char* name_;
  std::string old_;
};

TEST(CodePage, SystemAnsiCodePageIs1251UnlessOverridden) {
  {
    ScopedEnv env("TABULON_CODEPAGE", nullptr);
    EXPECT_EQ(SystemAnsiCodePage(), 1251u);
  }
  {
    ScopedEnv env("TABULON_CODEPAGE", "1252");
    EXPECT_EQ(SystemAnsiCodePage(), 1252u);
  }
  // A bad override falls back to 1251 instead of failing. "1252x" shows that a valid numeric
  // prefix is not enough, and "99999" that being a number is not.
  for (const char* bad : {"", "abc", "99999", "1252x"}) {
    ScopedEnv env("TABULON_CODEPAGE", bad);
    EXPECT_EQ(SystemAnsiCodePage(), 1251u) << bad;
  }
}

TEST(CodePage, ConvertsBetweenCodePagesAndUtf16) {
  struct Case {
    uint32_t code_page;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
      {1251, "\xA8\xB8", u"Ёё"},
      {1252, "caf\xE9", u"café"},
      {866, "\x8F\xE0\xA8", u"При"},
      {65001, "\xD0\x9F\xF0\x9F\x98\x80", u"П\U0001F600"},
      {932, "\x82\xA0", u"あ"},
  };
  // Both directions run on the same row, so the bytes must be the exact encoding of the text. 0xA8
  // is "Ё" in 1251 but "и" in 866, which a mixed-up table would show.
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToUtf16(c.bytes, c.code_page), c.text) << c.code_page;
    EXPECT_EQ(Utf16ToAnsi(c.text, c.code_page), c.bytes) << c.code_page;
  }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  // The emoji is two UTF-16 units but one character, so five units give four bytes: a single "?"
  // stands for the pair.
  EXPECT_EQ(Utf16ToAnsi(u"a\u4E2Db\U0001F600", 1251), "a?b?");
  EXPECT_EQ(Utf16ToAnsi(u"Ж", 1252), "?");
}

TEST(CodePage, Utf8Validity) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xD0\x9F\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xCF\xF0\xE8"));  // windows-1251 bytes
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_FALSE(IsValidUtf8("\xF0\x9F\x98"));  // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\uFFFD");
}

TEST(CodePage, LeadBytesOnlyInDoubleByteCodePages) {
  EXPECT_TRUE(IsDbcsLeadByte(932, 0x82));
  EXPECT_TRUE(IsDbcsLeadByte(932, 0xE0));
  EXPECT_FALSE(IsDbcsLeadByte(932, 0xA1));  // single-byte katakana
  EXPECT_FALSE(IsDbcsLeadByte(932, 'A'));
  EXPECT_TRUE(IsDbcsLeadByte(936, 0xB0));
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsDbcsLeadByte(1251, static_cast<uint8_t>(b))) << b;
}

TEST(CodePage, CutsNeverSplitACharacter) {
  const struct {
    const char* text;
    size_t limit;
    uint32_t code_page;
    // The longest prefix within the limit that ends between characters. With two three-byte euro
    // signs and limit 5, the second sign covers bytes 3 to 5, so the cut falls back to 3.
    size_t expected;
  } cases[] = {
      {"abc", 5, 1251, 3},                   // short enough: whole
      {"\xD2\xE5\xF1\xF2", 3, 1251, 3},      // single-byte: at the limit
      {"ab\xC3\xA9z", 3, kCodePageUtf8, 2},  // before the UTF-8 pair
      {"ab\xC3\xA9z", 4, kCodePageUtf8, 4},  // after it
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, kCodePageUtf8, 3},
      {"a\x82\xA0"
       "b",
       2, 932, 1},  // before the double-byte character
      {"a\x82\xA0"
       "b",
       3, 932, 3},
      {"\xA1\xA1\xA1", 2, 932, 2},  // single-byte katakana
  };
  for (const auto& c : cases)
    EXPECT_EQ(CutAtCharacter(c.text, c.limit, c.code_page), c.expected) << c.text << " at " << c.limit;
}

}  // namespace
}  // namespace tabulon::nls
