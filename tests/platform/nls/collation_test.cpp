// Linguistic comparison under a locale id: case flag, string sort and
// word sort, Cyrillic order, code-page text.
#include "platform/nls/collation.h"

#include <gtest/gtest.h>

#include "platform/nls/case_map.h"

namespace tabulon::nls {
namespace {

struct Case {
  uint32_t lcid;
  uint32_t flags;
  std::u16string a;
  std::u16string b;
  int expected;
};

TEST(Collation, ComparesUnderLocaleAndFlags) {
  const Case cases[] = {
      {1049, 0, u"абв", u"абв", 0},
      {1049, 0, u"абв", u"АБВ", -1},  // lower case first at the case level
      {1049, kNormIgnoreCase, u"абв", u"АБВ", 0},
      {1049, kNormIgnoreCase, u"ёлка", u"ЁЛКА", 0},
      {1049, 0, u"е", u"ё", -1},  // accents stay significant
      {1049, kNormIgnoreCase, u"е", u"ё", -1},
      {1049, 0, u"яблоко", u"Юла", 1},
      {1049, 0, u"a", u"b", -1},
      {1049, 0, u"abc", u"ab", 1},
      {1033, kNormIgnoreCase, u"Straße", u"STRASSE", 1},
      {0, kNormIgnoreCase, u"ПРИВЕТ", u"привет", 0},  // neutral: the default locale
      // Word sort ignores hyphens unless they are the only difference.
      {1033, 0, u"co-op", u"coop", 1},
      {1033, 0, u"co-op", u"cop", -1},
      {1033, kSortStringSort, u"co-op", u"coa", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringUtf16(c.lcid, c.flags, c.a, c.b), c.expected)
        << c.lcid << " " << c.flags << " case " << (&c - cases);
    EXPECT_EQ(CompareStringUtf16(c.lcid, c.flags, c.b, c.a), -c.expected) << "reversed, case " << (&c - cases);
  }
}

TEST(Collation, ComparesCodePageText) {
  // "Привет" and "ПРИВЕТ" in windows-1251.
  EXPECT_EQ(CompareStringAnsi(1049, kNormIgnoreCase, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xCF\xD0\xC8\xC2\xC5\xD2", 1251), 0);
  EXPECT_NE(CompareStringAnsi(1049, 0, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xCF\xD0\xC8\xC2\xC5\xD2", 1251), 0);
}

TEST(CaseMap, MapsOneUnitAtATimeKeepingLength) {
  std::u16string text = u"Straße ǅ ёЖ \U0001F600";
  std::u16string upper = text;
  UpperCaseInPlace(upper);
  EXPECT_EQ(upper.size(), text.size());
  EXPECT_EQ(upper, u"STRAßE Ǆ ЁЖ \U0001F600");
  std::u16string lower = upper;
  LowerCaseInPlace(lower);
  EXPECT_EQ(lower, u"straße ǆ ёж \U0001F600");
}

TEST(CaseMap, MapsCodePageBytes) {
  EXPECT_EQ(UpperCaseAnsiByte(0xE0, 1251), 0xC0);  // а -> А
  EXPECT_EQ(LowerCaseAnsiByte(0xA8, 1251), 0xB8);  // Ё -> ё
  EXPECT_EQ(UpperCaseAnsiByte('q', 1251), 'Q');
  EXPECT_EQ(UpperCaseAnsiByte(0xB9, 1251), 0xB9);  // № has no case
  EXPECT_EQ(UpperCaseAnsiByte(0xDF, 1252), 0xDF);  // ß has no single upper case
}

TEST(Collation, SortKeysOrderAsTheComparison) {
  const std::u16string words[] = {u"яблоко", u"Яблоко", u"ёж", u"еж",    u"Ежевика", u"co-op", u"coop",
                                  u"",       u"a b",    u"ab", u"Zebra", u"zebra",   u"Ж",     u"ж"};
  for (uint32_t flags : {kSortStringSort, kSortStringSort | kNormIgnoreCase}) {
    for (const auto& a : words) {
      for (const auto& b : words) {
        std::string ka, kb;
        AppendSortKey(1049, flags, a, &ka);
        AppendSortKey(1049, flags, b, &kb);
        const int by_key = ka < kb ? -1 : (ka == kb ? 0 : 1);
        EXPECT_EQ(by_key, CompareStringUtf16(1049, flags, a, b));
      }
    }
  }
}

}  // namespace
}  // namespace tabulon::nls
