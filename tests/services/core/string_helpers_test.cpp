// String helpers, wildcard lists and alphanumeric counters.
#include "services/core/string_helpers.h"
#include "services/core/number_conv_error.h"
#include "services/core/sequence_counter.h"
#include "services/core/wildcard_list.h"
#include "tests/support/qt/qt_print.h"

#include <gtest/gtest.h>

namespace tabulon::services {
namespace {

// Pins the results of the text helpers, the wildcard matcher and the alphanumeric counter with
// fixed inputs. Optional behaviour is chosen through option structs, so most calls show the
// defaults. Text positions and token numbers count from 1. The counter is tested first one
// character at a time and then on whole strings, where a digit that wraps carries to its left
// neighbour.
TEST(StringHelpers, ReplaceAndSplit) {
  EXPECT_EQ(ReplaceChars(QStringLiteral("a\r\nb"), QStringLiteral("\r\n\t"), u' '), "a  b");
  // A null character as the replacement deletes the matches. Otherwise each one is replaced
  // singly, so CR LF becomes two spaces.
  EXPECT_EQ(ReplaceChars(QStringLiteral("a\r\nb"), QStringLiteral("\r\n\t"), QChar(0)), "ab");
  EXPECT_EQ(SplitStr("a;;b;", ";"), (QStringList{"a", "", "b", ""}));
  EXPECT_EQ(SplitStr("", ";"), QStringList{});
  EXPECT_EQ(SplitStr("a;b", ""), QStringList{"a;b"});
  EXPECT_EQ(SplitStr(" a ; b", ";", {.trim_items = true}), (QStringList{"a", "b"}));
  vcl::TStringList list(QStringList{"old"});
  // Each character of the last argument is a separator of its own.
  StrToList("x;y,z", list, ";,");
  EXPECT_EQ(list.Lines(), (QStringList{"x", "y", "z"}));
  StrToList("p;q", list, "", {.append = true});
  EXPECT_EQ(list.Lines(), (QStringList{"x", "y", "z", "p", "q"}));
}

TEST(StringHelpers, IntegerTest) {
  // Leading spaces and the hexadecimal prefixes $ and 0x are accepted, and blank text counts as an
  // integer. A trailing space is refused, and so is a number of twenty digits, which does not fit.
  for (const char* yes : {"", "   ", " 12", "-5", "$FF", "0x1a"}) EXPECT_TRUE(IsIntegerStr(yes)) << yes;
  for (const char* no : {"12 ", "1.5", "abc", "99999999999999999999"}) EXPECT_FALSE(IsIntegerStr(no)) << no;
  try {
    IsIntegerStr("1.5", {.raise_on_error = true});
    FAIL() << "no exception";
  } catch (const MyNumberConvError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Неправильный формат целого"));
  }
}

TEST(StringHelpers, QuotesCharactersAndBooleans) {
  // IsQuotedStr ignores outer spaces and accepts two different quote characters. DequoteStr wants
  // the same one at both ends and removes a single pair.
  EXPECT_TRUE(IsQuotedStr(" 'abc\" "));
  EXPECT_FALSE(IsQuotedStr("'"));
  EXPECT_EQ(DequoteStr("'abc\""), "'abc\"");
  EXPECT_EQ(DequoteStr("'abc'"), "abc");
  EXPECT_EQ(DequoteStr("''x''"), "'x'");
  EXPECT_TRUE(IsAlphaNumChar(u'7'));
  EXPECT_FALSE(IsAlphaNumChar(u'7', {.letters_only = true}));
  EXPECT_TRUE(IsAlphaNumChar(QChar(0x0663)));   // Arabic-Indic three
  EXPECT_FALSE(IsAlphaNumChar(QChar(0x00B2)));  // superscript two is no decimal digit
  EXPECT_TRUE(IsAlphaNumChar(u'ж'));
  EXPECT_FALSE(IsAlphaNumChar(u'ж', {.upper_only = true}));
  EXPECT_TRUE(IsAlphaNumChar(u'Ж', {.upper_only = true}));
  EXPECT_FALSE(IsAlphaNumChar(u'_'));
  // Just the listed words and signs are tested as false, in any case and with outer spaces.
  // Unknown text such as x counts as true.
  for (const char* f : {"нет", "НеТ", " null ", "", "0", "-", "false", "ложь", "No", "NONE"}) {
    EXPECT_FALSE(StrToBoolean(QString::fromUtf8(f))) << f;
  }
  for (const char* t : {"да", "1", "x", "yes"}) EXPECT_TRUE(StrToBoolean(QString::fromUtf8(t))) << t;
}

TEST(StringHelpers, PaddingTokensAndPositions) {
  EXPECT_EQ(PadStr("7", 3, "0", {.pad_left = true}), "007");
  EXPECT_EQ(PadStr("7", 3, "ab"), "7ab");
  // The filler repeats from its start and is cut to fit: five places take ababa. Text longer than
  // the width is cut as well.
  EXPECT_EQ(PadStr("7", 6, "ab"), "7ababa");
  EXPECT_EQ(PadStr("abcd", 2, "x"), "ab");
  EXPECT_EQ(PadStr("a", 3, ""), "a  ");
  struct TokenCase {
    int n;
    const char* expected;
  };
  // The empty token between the two bars is counted, so c is number 4. Numbers outside the range
  // also give an empty string and cannot be told apart from an empty token.
  for (const TokenCase& c : {TokenCase{2, "b"}, {3, ""}, {4, "c"}, {5, ""}, {0, ""}, {1, "a"}}) {
    EXPECT_EQ(GetToken("a|b||c", c.n, "|"), c.expected) << c.n;
  }
  EXPECT_EQ(GetToken("a<>b<>c", 2, "<>"), "b");
  EXPECT_EQ(LastPos("bc", "abcabc"), 5);
  EXPECT_EQ(LastPos("x", "abc"), 0);
  QString s;
  AddDelimited(s, "a", ", ");
  // An empty piece adds neither text nor a separator.
  AddDelimited(s, "", ", ");
  AddDelimited(s, "b", ", ");
  EXPECT_EQ(s, "a, b");
  EXPECT_EQ(IfEmptyStr("", "d"), "d");
}

TEST(WildcardList, MasksWithPercentAndNoSeparator) {
  const WildcardListOptions opt{.wildcard = u'%', .list_separator = QChar(0)};
  struct Case {
    const char* mask;
    const char* text;
    bool match;
  };
  // A trailing wildcard needs at least one character: %B% fails on ab because nothing follows the
  // b. Between letters it may stand for nothing, as in %C%B on abcb, where c and b are adjacent. A
  // mask that is just the wildcard does not match abc.
  const Case cases[] = {
      {"AB%", "abc", true},   {"%BC", "abc", true},   {"%BC", "c", false},      {"%B%", "abc", true},
      {"%B%", "ab", false},   {"%B%", "b", false},    {"%", "abc", false},      {"ABC", "abc", true},
      {"ABC", "abcd", false}, {"A%C", "abc", true},   {"%C%B%", "abcb", false}, {"%B%D%", "abde", true},
      {"AB%", "", false},     {"%C%B", "abcb", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcardList(c.mask, c.text, opt), c.match) << c.mask << " " << c.text;
  EXPECT_FALSE(
      MatchesWildcardList("AB%", "abc", {.case_sensitive = true, .wildcard = u'%', .list_separator = QChar(0)}));
}

TEST(WildcardList, ListItemsAreTrimmedAndTriedInTurn) {
  // Spaces around the items and around the text are dropped, and case is ignored.
  EXPECT_TRUE(MatchesWildcardList("x* ; *.ini", " report.INI "));
  EXPECT_TRUE(MatchesWildcardList(QStringLiteral("отчёт*"), QStringLiteral("ОТЧЁТ 1")));
  EXPECT_FALSE(MatchesWildcardList("x*;y*", "z"));
  // Text after a seventh wildcard is ignored: the suffix is "G".
  EXPECT_TRUE(MatchesWildcardList("A*B*C*D*E*F*G*zzz", "AxBxCxDxExFxG"));
}

TEST(SequenceCounter, NextCharacter) {
  using K = SequenceKind;
  struct Case {
    char16_t in;
    K kind;
    char16_t out;
  };
  // The combined order runs through digits, Latin and then Cyrillic, so Z is followed by the
  // Cyrillic А, which merely looks like the Latin letter. Digits wrap from 9 to 0, while the last
  // letter of an alphabet stays as it is. A character outside the chosen set starts that set from
  // its first one.
  const Case cases[] = {
      {u'9', K::kLatinThenCyrillic, u'A'},
      {u'Z', K::kLatinThenCyrillic, u'А'},
      {u'Я', K::kLatinThenCyrillic, u'Я'},
      {u'Б', K::kLatinThenCyrillic, u'В'},
      {u'9', K::kDigits, u'0'},
      {u'3', K::kDigits, u'4'},
      {u' ', K::kDigits, u'0'},
      {u'Z', K::kLatin, u'Z'},
      {u'@', K::kLatin, u'A'},
      {u'9', K::kCyrillic, u'А'},
      {u'x', K::kCyrillic, u'А'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextSequenceChar(QChar(c.in), c.kind), QChar(c.out)) << static_cast<int>(c.in);
  }
  EXPECT_EQ(SequenceKindFromByte(7), K::kLatinThenCyrillic);
}

TEST(SequenceCounter, NextString) {
  const SequenceLengths short_counter{.min_len = 1, .max_len = 3, .pad_len = 0};
  EXPECT_EQ(IncSequenceStr("19", short_counter, SequenceKind::kDigits), "20");
  // When every digit would wrap, the string grows by one place as long as max_len allows. At the
  // full length, as with 999 below, it comes back unchanged, so an equal result means that the
  // counter is used up.
  EXPECT_EQ(IncSequenceStr("99", short_counter, SequenceKind::kDigits), "990");
  EXPECT_EQ(IncSequenceStr("999", short_counter, SequenceKind::kDigits), "999");
  // The text is put in upper case and filled up to pad_len: six letters leave three places for the
  // number 001.
  EXPECT_EQ(IncSequenceStr("report", {.min_len = 1, .max_len = 9, .pad_len = 9}, SequenceKind::kDigits), "REPORT001");
  EXPECT_EQ(IncSequenceStr("A9", {.min_len = 1, .max_len = 2}, SequenceKind::kLatinThenCyrillic), "AA");
  // The first min_len - 1 characters are a fixed prefix.
  EXPECT_EQ(IncSequenceStr("B9", {.min_len = 2, .max_len = 2}, SequenceKind::kDigits), "B9");
}

}  // namespace
}  // namespace tabulon::services
