// Splits expression text into tokens: names (plain, or in brackets),
// numbers, quoted strings ('' stands for a quote), punctuation and the
// comparison and arithmetic operators. Keywords are plain names; the parser
// tells them apart without regard to case. Internal to the parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulon::expr {

struct Token {
  enum Kind {
    kEnd,
    kName,         // text: the name as written
    kBracketName,  // text: the name between the brackets
    kNumber,       // text: the digits as written
    kString,       // text: the value, quotes undone
    kLeftParen,
    kRightParen,
    kComma,
    kDot,
    kStar,
    kPlus,
    kMinus,
    kSlash,
    kEqual,
    kNotEqual,
    kLess,
    kGreater,
    kLessOrEqual,
    kGreaterOrEqual,
    kError,  // text: what is wrong
  };
  Kind kind = kEnd;
  std::string text;
  size_t position = 0;  // byte offset of the token's first character
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}
  // The next token; kEnd at the end (and on every call after it), kError
  // at a character that starts no token.
  Token Next();

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// True when `name` is `keyword` (lower-case ASCII) without regard to case.
[[nodiscard]] bool IsKeyword(std::string_view name, std::string_view keyword);

}  // namespace tabulon::expr
