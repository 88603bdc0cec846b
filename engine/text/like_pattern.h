// LIKE patterns for filter and constraint expressions: "%" stands for any
// run of characters, "_" for exactly one, and the escape character makes the
// next pattern character literal. A pattern is compiled once into a small
// program and then matched against many values, as code-page bytes or UTF-16.
//
// Ownership and threads: a compiled pattern owns a copy of everything it
// needs, so the pattern text passed to the constructor need not outlive it.
// Matches() keeps all its state on the stack: one compiled pattern may be
// matched from any number of threads at once. No function returns a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nls/code_page.h"

namespace tabulon::engine {

// The escape character the expression evaluator passes.
inline constexpr char kLikeEscape = '\\';
inline constexpr char16_t kLikeEscapeUtf16 = u'\\';

struct LikeOptions {
  bool case_insensitive = false;
  // Code-page form only: the locale whose case-insensitive comparison is used
  // (the dataset's locale; 0 is the neutral locale). The UTF-16 form always
  // compares under the neutral locale.
  uint32_t lcid = 0;
  // Code-page form only: the code page of pattern and text, which decides
  // the double-byte characters and the case of single bytes; 0 is the
  // system ANSI code page.
  uint32_t code_page = 0;
};

// A pattern over code-page bytes. Double-byte characters (a lead byte and
// its trail byte) count as one character for "_" and are never split, so a
// trail byte that looks like "%", "_" or the escape is just part of its
// character.
class AnsiLikePattern {
 public:
  AnsiLikePattern(std::string_view pattern, char escape, const LikeOptions& options);

  // True when the whole text matches the pattern.
  bool Matches(std::string_view text) const;

 private:
  std::string pattern_copy_;  // the pattern with escape characters removed
  std::vector<uint8_t> program_;
  const nls::LeadByteTable* lead_bytes_;
  uint32_t code_page_;
  uint32_t lcid_;
  bool case_insensitive_;
};

// A pattern over UTF-16 code units; "_" stands for one code unit.
class Utf16LikePattern {
 public:
  Utf16LikePattern(std::u16string_view pattern, char16_t escape, const LikeOptions& options);

  // True when the whole text matches the pattern.
  bool Matches(std::u16string_view text) const;

  // The fewest units a matching text can have: the pattern's "_" and
  // literal characters.
  size_t min_length() const { return min_length_; }

 private:
  std::u16string pattern_copy_;  // the pattern with escape characters removed
  std::vector<char16_t> program_;
  size_t min_length_ = 0;
  bool case_insensitive_;
};

}  // namespace tabulon::engine
