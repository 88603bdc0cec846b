// Tests of the LIKE pattern matchers for code-page bytes and UTF-16: tables
// of cases run through both forms, double-byte code pages, patterns longer
// than one instruction can hold, and a comparison with a small reference
// matcher over generated patterns.
#include "engine/text/like_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

// In windows-1251 a character is one byte, so "_" spans the same stretch in both forms and one
// expected result serves both.
constexpr uint32_t kCyrillic = 1251;
constexpr uint32_t kJapanese = 932;

// Pattern and text are UTF-8; the code-page form gets them in windows-1251.
struct LikeCase {
  const char* pattern;
  const char* text;
  bool case_insensitive;
  bool expected;
};

std::u16string Wide(std::string_view utf8) { return nls::Utf8ToUtf16(utf8); }
// Goes through UTF-16 because the conversion to a code page starts from there. Table rows may
// therefore use just those characters that windows-1251 can hold.
std::string Cp1251(std::string_view utf8) { return nls::Utf16ToAnsi(Wide(utf8), kCyrillic); }

// UTF-16 callers leave the code page at its default; the double-byte tests pass their own.
LikeOptions Options(bool case_insensitive, uint32_t code_page = kCyrillic) {
  LikeOptions options;
  options.case_insensitive = case_insensitive;
  options.code_page = code_page;
  return options;
}

// Converts nothing: pattern and text must already be bytes of `code_page`. The pattern is compiled
// anew for the call, so a test that needs one compiled pattern for several texts builds the object
// itself.
bool MatchesAnsi(std::string_view pattern, std::string_view text, bool case_insensitive,
                 uint32_t code_page = kCyrillic) {
  return AnsiLikePattern(pattern, kLikeEscape, Options(case_insensitive, code_page)).Matches(text);
}

bool MatchesUtf16(std::u16string_view pattern, std::u16string_view text, bool case_insensitive) {
  return Utf16LikePattern(pattern, kLikeEscapeUtf16, Options(case_insensitive)).Matches(text);
}

// Runs a row through both matchers against the same expected value. The labels "code page" and
// "UTF-16" tell which of the two disagreed, since the trace alone names just the row.
void ExpectBothForms(const std::vector<LikeCase>& cases) {
  for (const LikeCase& c : cases) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "' text '" + c.text + "'" +
                 (c.case_insensitive ? " without case" : " with case"));
    EXPECT_EQ(MatchesAnsi(Cp1251(c.pattern), Cp1251(c.text), c.case_insensitive), c.expected) << "code page";
    EXPECT_EQ(MatchesUtf16(Wide(c.pattern), Wide(c.text), c.case_insensitive), c.expected) << "UTF-16";
  }
}

// Several rows catch a matcher that settles too early. For "%A" on "ABA" the first A is not at the
// end, so the search has to go on to the last one. For "%AB" on "AAB" the attempt at offset 0
// fails on its second letter and must restart at offset 1, not after the letters already read.
// "%A_B" on "AxAyB" likewise has to give up the first A, where "x" is followed by "A" instead of
// "B".
TEST(LikePatternTest, WildcardsAndLiterals) {
  ExpectBothForms({
      {"A%", "A", false, true},
      {"A%", "ABC", false, true},
      {"A%", "BA", false, false},
      {"%A", "BA", false, true},
      {"%A", "AB", false, false},
      {"%A", "ABA", false, true},
      {"%A%", "XAX", false, true},
      {"%A%", "XBX", false, false},
      {"_B%", "AB", false, true},
      {"_B%", "ABC", false, true},
      {"_B%", "B", false, false},
      {"A_C", "ABC", false, true},
      {"A_C", "AC", false, false},
      {"A_C", "ABBC", false, false},
      {"", "", false, true},
      {"", "A", false, false},
      {"%", "", false, true},
      {"%", "any text at all", false, true},
      {"%%A", "xA", false, true},
      {"%_A", "A", false, false},
      {"%_A", "xyA", false, true},
      {"_%_", "A", false, false},
      {"_%_", "AB", false, true},
      {"%AB", "AAB", false, true},
      {"%A%B", "xAyAzB", false, true},
      {"%A%B", "xAyBz", false, false},
      {"%A_B", "AxAyB", false, true},
      {"abcdef", "abcdef", false, true},
      {"abcdef", "abcdeF", false, false},
  });
}

TEST(LikePatternTest, EscapeMakesTheNextCharacterLiteral) {
  ExpectBothForms({
      {"50\\%", "50%", false, true},
      {"50\\%", "50", false, false},
      {"50\\%", "500", false, false},
      {"50\\%", "50%x", false, false},
      {"A\\_B", "A_B", false, true},
      {"A\\_B", "AxB", false, false},
      {"%\\%", "100%", false, true},
      {"%\\%", "100", false, false},
      {"A\\\\B", "A\\B", false, true},
      {"A\\B", "AB", false, true},
      {"AB\\", "AB", false, true},
      {"AB\\", "AB\\", false, false},
  });
}

// Letters differ in both directions, with the capital in the pattern or in the text, so folding
// just one side would fail. In "a_C%" on "AxcD", a meets A, "_" takes x, C meets c and "%" takes
// D. The one-letter patterns cover literals too short for a multi-character comparison.
TEST(LikePatternTest, CaseInsensitiveMatching) {
  ExpectBothForms({
      {"%ab", "Axab", true, true},
      {"%ab", "AxAB", true, true},
      {"%ab", "AxAB", false, false},
      {"%ab", "Axab", false, true},
      {"abc", "ABC", true, true},
      {"abc", "ABC", false, false},
      {"a", "A", true, true},
      {"%b", "B", true, true},
      {"%b", "C", true, false},
      {"a_C%", "AxcD", true, true},
  });
}

// Folding has to reach beyond ASCII. In windows-1251 the letters Ё and ё lie outside the
// contiguous block from А to я, so a fixed offset between cases that suits the other letters does
// not suit them. Folding joins cases but not similar letters: ё does not match Е.
TEST(LikePatternTest, CyrillicText) {
  ExpectBothForms({
      {"%ПРИВЕТ%", "скажи привет", true, true},
      {"%ПРИВЕТ%", "скажи привет", false, false},
      {"%ПРИВЕТ%", "скажи пока", true, false},
      {"привет", "ПРИВЕТ", true, true},
      {"п%", "Привет", true, true},
      {"п%", "Привет", false, false},
      {"%Т", "т", true, true},
      {"%т", "ПРИВЕТ", true, true},
      {"_ривет", "Привет", false, true},
      {"%ёлка", "новая ЁЛКА", true, true},
      {"%ё%", "ЕЛКА", true, false},
  });
}

// A "%" followed only by "_" up to the end leaves the rest of the text free.
TEST(LikePatternTest, PercentThenUnderscoresAtTheEnd) {
  // The free rest still has a minimum length. In "%A%_" on "xAyz", "%" takes x, A matches, and the
  // two units left satisfy the one "_"; on "A" nothing is left for it. "A%_" on "BBC" shows that
  // the literal before the "%" is still compared.
  ExpectBothForms({
      {"%_", "", false, false},
      {"%_", "A", false, true},
      {"%_", "ABC", false, true},
      {"A%_", "A", false, false},
      {"A%_", "AB", false, true},
      {"A%_", "ABC", false, true},
      {"A%_", "BBC", false, false},
      {"%__", "A", false, false},
      {"%__", "AB", false, true},
      {"%__", "ABCD", false, true},
      {"%A%_", "A", false, false},
      {"%A%_", "xAyz", false, true},
      {"a%_", "ABC", true, true},
  });
}

// U+1F600 is the surrogate pair D83D DE00, so it takes two "_". As a literal it is simply two
// units to compare, which "%" can find at offset 1 after the x.
TEST(LikePatternTest, Utf16UnderscoreIsOneCodeUnit) {
  const std::u16string face = u"\U0001F600";
  EXPECT_FALSE(MatchesUtf16(u"_", face, false));
  EXPECT_TRUE(MatchesUtf16(u"__", face, false));
  EXPECT_TRUE(MatchesUtf16(u"%" + face, u"x" + face, false));
}

TEST(LikePatternTest, Utf16MinimumLength) {
  const LikeOptions options;
  // "%" adds nothing, while A, "_" and the escaped "%" add one unit each, which gives 3. The
  // backslash itself is not counted.
  EXPECT_EQ(Utf16LikePattern(u"%A_\\%", kLikeEscapeUtf16, options).min_length(), 3u);
  EXPECT_EQ(Utf16LikePattern(u"%", kLikeEscapeUtf16, options).min_length(), 0u);
  EXPECT_EQ(Utf16LikePattern(u"_%_", kLikeEscapeUtf16, options).min_length(), 2u);
}

// Shift-JIS bytes: あ 82 A0, ア 83 41 (trail byte "A"), ソ 83 5C (trail byte
// backslash), ダ 83 5F (trail byte "_"), ｂ 82 82, ａ 82 81, Ａ 82 60.
TEST(LikePatternTest, DoubleByteCodePage) {
  // A trail byte may equal an ASCII character, so matching has to step by whole characters. The
  // text 83 41 is one character, hence "%A" must not find the 41 inside it. In the pattern 83 5C
  // "%", the 5C belongs to the character and does not escape the "%". The text 82 82 A0 reads as
  // 82 82 followed by a lone A0, so a search for 82 A0 must not start at its second byte.
  const struct {
    // Some literals are written in two pieces because a hex escape takes in as many hex digits as
    // follow: "\xA0C" would be read as one escape, not as the byte A0 and the letter C.
    const char* pattern;
    const char* text;
    bool case_insensitive;
    bool expected;
  } cases[] = {
      {"A_C",
       "A\x82\xA0"
       "C",
       false, true},
      {"A__C",
       "A\x82\xA0"
       "C",
       false, false},
      {"_", "\x82\xA0", false, true},
      {"__", "\x82\xA0", false, false},
      {"%A", "\x83\x41", false, false},
      {"%A%", "\x83\x41", false, false},
      {"_A", "\x83\x41", false, false},
      {"%A",
       "\x83\x41"
       "A",
       false, true},
      {"\x83\x5C%",
       "\x83\x5C"
       "abc",
       false, true},
      {"\x83\x5C%", "\x83\x5C", false, true},
      {"\x83\x5F", "\x83\x41", false, false},
      {"\x83\x5F", "\x83\x5F", false, true},
      {"%\x82\xA0", "x\x82\xA0", false, true},
      {"%\x82\xA0%", "\x82\xA0\x82\xA0", false, true},
      {"%\x82\xA0", "\x82\xA0", true, true},
      {"%\x82\xA0", "\x82\x82\xA0", false, false},
      {"\x82\x81%", "\x82\x60", true, true},
      {"\x82\x81%", "\x82\x60", false, false},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the raw bytes, which are not valid UTF-8 and would garble the trace.
    SCOPED_TRACE(testing::PrintToString(std::string(c.pattern)) + " against " +
                 testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(MatchesAnsi(c.pattern, c.text, c.case_insensitive, kJapanese), c.expected);
  }
}

// Runs and "_" counts longer than one instruction can hold are split; every
// piece must still be compared.
TEST(LikePatternTest, LongPatternsStillMatch) {
  // Above 65535, so a length held in 16 bits cannot cover one of these runs.
  const size_t n = 70000;
  const std::string pattern = std::string(n, 'x') + std::string(n, '_') + "%" + std::string(n, 'y');
  // Runs of 70000 x, 70000 z and 70000 y with "gap" between the last two: the z run fills the "_"
  // count and "%" takes the three extra characters.
  const std::string text = std::string(n, 'x') + std::string(n, 'z') + "gap" + std::string(n, 'y');
  std::string late_x = text;
  // The change is at offset 69999, past the first 65535 characters of the run, so a matcher that
  // compares just the first piece would miss it.
  late_x[n - 1] = 'q';
  std::string late_y = text;
  late_y.back() = 'q';
  // One character too few for the "_" count, and no y run at all.
  const std::string short_gap = std::string(n, 'x') + std::string(n - 1, 'z');
  std::string upper = pattern;
  // Raises just the x run; "_", "%" and the y run stay as they were. The pattern then matches the
  // text exactly when case is ignored, which is why the checks below expect `ci` itself.
  for (char& c : upper) c = c == 'x' ? 'X' : c;

  for (bool ci : {false, true}) {
    SCOPED_TRACE(ci ? "without case" : "with case");
    const AnsiLikePattern ansi(pattern, kLikeEscape, Options(ci));
    EXPECT_TRUE(ansi.Matches(text));
    EXPECT_FALSE(ansi.Matches(late_x));
    EXPECT_FALSE(ansi.Matches(late_y));
    EXPECT_FALSE(ansi.Matches(short_gap));
    const Utf16LikePattern wide(Wide(pattern), kLikeEscapeUtf16, Options(ci));
    EXPECT_EQ(wide.min_length(), 3 * n);
    EXPECT_TRUE(wide.Matches(Wide(text)));
    EXPECT_FALSE(wide.Matches(Wide(late_x)));
    EXPECT_FALSE(wide.Matches(Wide(late_y)));
    EXPECT_FALSE(wide.Matches(Wide(short_gap)));
    EXPECT_EQ(AnsiLikePattern(upper, kLikeEscape, Options(ci)).Matches(text), ci);
    EXPECT_EQ(Utf16LikePattern(Wide(upper), kLikeEscapeUtf16, Options(ci)).Matches(Wide(text)), ci);
  }

  // A long run of double-byte characters is split between characters: the
  // case-insensitive comparison of each piece sees whole characters.
  std::string fullwidth_lower;
  // 40000 characters of two bytes make 80000 bytes. A cut after an odd number of bytes, such as
  // 65535, would part a lead byte from its trail byte, and the rest of the run would pair up
  // wrongly and fold to something else.
  std::string fullwidth_upper;
  for (size_t i = 0; i < 40000; ++i) {
    fullwidth_lower += "\x82\x81";
    fullwidth_upper += "\x82\x60";
  }
  EXPECT_TRUE(MatchesAnsi(fullwidth_lower, fullwidth_upper, true, kJapanese));
  EXPECT_FALSE(MatchesAnsi(fullwidth_lower, fullwidth_upper, false, kJapanese));
}

// A reference LIKE matcher, written for clarity rather than speed.
struct RefToken {
  // `c` has a meaning for kChar alone; the wildcards store 0.
  enum Kind { kChar, kOne, kAny } kind;
  char16_t c;
};

// Turns the pattern into tokens with the escapes already resolved, so RefMatch never sees a
// backslash that acts as one.
std::vector<RefToken> RefTokens(std::u16string_view pattern) {
  std::vector<RefToken> tokens;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%') {
      tokens.push_back({RefToken::kAny, 0});
    } else if (pattern[i] == u'_') {
      tokens.push_back({RefToken::kOne, 0});
    } else if (pattern[i] == u'\\') {
      // The increment consumes the escaped character, so it is not read again as a wildcard: \%
      // gives one kChar token. A backslash at the end gives no token, the same rule as in the
      // escape test.
      if (i + 1 < pattern.size()) tokens.push_back({RefToken::kChar, pattern[++i]});
    } else {
      tokens.push_back({RefToken::kChar, pattern[i]});
    }
  }
  return tokens;
}

// Folding ASCII is enough, as the generated patterns and texts have no other letters.
char16_t RefFold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Matches the first token and leaves the rest to a recursive call. Running out of tokens succeeds
// only on empty text, which ties the match to the end. Trying all the splits for "%" grows quickly
// with the number of "%" signs, which is bearable only because generated patterns have at most 7
// characters.
bool RefMatch(const RefToken* tokens, size_t count, std::u16string_view text, bool ci) {
  if (count == 0) return text.empty();
  switch (tokens->kind) {
    case RefToken::kAny:
      // The bound is inclusive, so "%" may also take the whole text and leave an empty rest.
      // Without that last step "%" would fail on "".
      for (size_t skip = 0; skip <= text.size(); ++skip) {
        if (RefMatch(tokens + 1, count - 1, text.substr(skip), ci)) return true;
      }
      return false;
    case RefToken::kOne: return !text.empty() && RefMatch(tokens + 1, count - 1, text.substr(1), ci);
    case RefToken::kChar:
      return !text.empty() && (ci ? RefFold(text[0]) == RefFold(tokens->c) : text[0] == tokens->c) &&
             RefMatch(tokens + 1, count - 1, text.substr(1), ci);
  }
  return false;
}

// A text the pattern is likely to match: each token filled in at random.
std::u16string Instantiate(const std::vector<RefToken>& tokens, std::mt19937& rng, std::u16string_view alphabet) {
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  // Serves two purposes: the length of text put in for "%", from 0 to 3, and a one in four chance
  // of changing a letter's case.
  std::uniform_int_distribution<int> run(0, 3);
  std::u16string text;
  for (const RefToken& t : tokens) {
    if (t.kind == RefToken::kAny) {
      for (int k = run(rng); k > 0; --k) text.push_back(alphabet[pick(rng)]);
    } else if (t.kind == RefToken::kOne) {
      // May put in "%", "_" or a backslash, which are plain characters when they occur in a text.
      text.push_back(alphabet[pick(rng)]);
    } else {
      const bool flip = run(rng) == 0;
      // Turns a or b into its capital, 32 lower, so that some texts match only when case is
      // ignored.
      text.push_back(flip && t.c >= u'a' && t.c <= u'b' ? static_cast<char16_t>(t.c - 32) : t.c);
    }
  }
  return text;
}

TEST(LikePatternPropertyTest, AgreesWithReferenceMatcher) {
  // So few characters make repeated letters, near misses and escaped wildcards frequent in short
  // strings.
  const std::u16string alphabet = u"abAB%_\\";
  // The fixed seed repeats the same patterns on the next run, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<size_t> pattern_length(0, 7);
  std::uniform_int_distribution<size_t> text_length(0, 8);

  for (int round = 0; round < 10000; ++round) {
    std::u16string pattern;
    for (size_t k = pattern_length(rng); k > 0; --k) pattern.push_back(alphabet[pick(rng)]);
    const std::vector<RefToken> tokens = RefTokens(pattern);
    std::vector<std::u16string> texts;
    // Random texts alone would seldom match, so three are built from the pattern's own tokens.
    // Together with the three below, a pattern meets six texts.
    for (int k = 0; k < 3; ++k) texts.push_back(Instantiate(tokens, rng, alphabet));
    for (int k = 0; k < 3; ++k) {
      std::u16string text;
      for (size_t n = text_length(rng); n > 0; --n) text.push_back(alphabet[pick(rng)]);
      texts.push_back(text);
    }
    // The alphabet is ASCII, so the conversion keeps one byte for each unit and the UTF-16
    // reference result holds for the bytes too.
    const std::string narrow_pattern = nls::Utf16ToAnsi(pattern, kCyrillic);
    for (bool ci : {false, true}) {
      // Compiled once and used for all six texts, so a match that left something behind in the
      // object would show up in the next one.
      const AnsiLikePattern ansi(narrow_pattern, kLikeEscape, Options(ci));
      const Utf16LikePattern wide(pattern, kLikeEscapeUtf16, Options(ci));
      for (const std::u16string& text : texts) {
        const bool expected = RefMatch(tokens.data(), tokens.size(), text, ci);
        const std::string where = "pattern '" + nls::Utf16ToUtf8(pattern) + "' text '" + nls::Utf16ToUtf8(text) +
                                  (ci ? "' without case" : "' with case");
        EXPECT_EQ(ansi.Matches(nls::Utf16ToAnsi(text, kCyrillic)), expected) << "code page, " << where;
        EXPECT_EQ(wide.Matches(text), expected) << "UTF-16, " << where;
      }
    }
    if (HasFailure()) return;  // one reported pattern is enough to debug
  }
}

}  // namespace
}  // namespace tabulon::engine
