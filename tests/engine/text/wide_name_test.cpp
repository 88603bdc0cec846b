// Case-insensitive name comparison by code unit.
#include "engine/text/wide_name.h"

#include <gtest/gtest.h>

namespace tabulon::engine {
namespace {

TEST(WideName, ComparesIgnoringCaseByCodeUnit) {
  struct Case {
    std::u16string a;
    std::u16string b;
    int expected;
  };
  const Case cases[] = {
      {u"DEFAULT_ORDER", u"default_order", 0},
      {u"LCID", u"lcid", 0},
      {u"ПолеА", u"полеа", 0},
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},  // a prefix is smaller
      {u"", u"", 0},
      {u"Z", u"a", 1},       // compared lower-cased: 'z' > 'a'
      {u"_x", u"ax", -1},    // '_' (0x5F) < 'a' (0x61) once lower-cased
      {u"\uFF21", u"a", 1},  // units compared unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        CompareWideNames(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(), static_cast<int32_t>(c.b.size())),
        c.expected);
    EXPECT_EQ(CompareWideNames(c.b.c_str(), -1, c.a.c_str(), -1), -c.expected);
  }
}

TEST(WideName, Utf8NamesAreConvertedFirst) {
  EXPECT_EQ(CompareUtf8Names("ИМЯ", "имя"), 0);
  EXPECT_EQ(CompareUtf8Names("Name1", "name2"), -1);
}

}  // namespace
}  // namespace tabulon::engine
