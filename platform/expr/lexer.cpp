// The expression text tokenizer.
#include "platform/expr/lexer.h"

namespace tabulon::expr {
namespace {

// Bytes from 0x80 up count as letters, which keeps a multi-byte UTF-8 character inside one name.
// The parameter is unsigned because such bytes would be negative in a signed char and fail the
// test.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNamePart(unsigned char c) { return IsNameStart(c) || IsDigit(c); }

}  // namespace

// Folds ASCII letters of `name` only; an upper-case letter in `keyword` could not match anything.
bool IsKeyword(std::string_view name, std::string_view keyword) {
  if (name.size() != keyword.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

Token Lexer::Next() {
  while (pos_ < text_.size() &&
         (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n')) {
    ++pos_;
  }
  Token token;
  // Taken after the blanks are skipped, so messages point at the token itself. At the end of the
  // text the default kind, kEnd, is returned.
  token.position = pos_;
  if (pos_ >= text_.size()) return token;
  const auto c = static_cast<unsigned char>(text_[pos_]);
  const auto simple = [&](Token::Kind kind, size_t length) {
    token.kind = kind;
    pos_ += length;
    return token;
  };
  // '\0' stands for "no next character" and keeps the lookahead inside the text.
  const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  switch (c) {
    case '(': return simple(Token::kLeftParen, 1);
    case ')': return simple(Token::kRightParen, 1);
    case ',': return simple(Token::kComma, 1);
    case '*': return simple(Token::kStar, 1);
    case '+': return simple(Token::kPlus, 1);
    case '-': return simple(Token::kMinus, 1);
    case '/': return simple(Token::kSlash, 1);
    case '=': return simple(Token::kEqual, 1);
    // The two-character operators are tried first; otherwise "<>" would come out as '<' and then
    // '>'.
    case '<':
      if (next == '>') return simple(Token::kNotEqual, 2);
      if (next == '=') return simple(Token::kLessOrEqual, 2);
      return simple(Token::kLess, 1);
    case '>':
      if (next == '=') return simple(Token::kGreaterOrEqual, 2);
      return simple(Token::kGreater, 1);
    case '[': {
      const size_t close = text_.find(']', pos_ + 1);
      // This return leaves pos_ on the '[', so a further call reports the same error again.
      if (close == std::string_view::npos) {
        token.kind = Token::kError;
        token.text = "unterminated name: '[' without ']'";
        return token;
      }
      token.kind = Token::kBracketName;
      token.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      if (token.text.empty()) {
        token.kind = Token::kError;
        token.text = "empty name '[]'";
      }
      return token;
    }
    case '\'': {
      size_t p = pos_ + 1;
      while (true) {
        if (p >= text_.size()) {
          token.kind = Token::kError;
          token.text = "unterminated string";
          return token;
        }
        if (text_[p] == '\'') {
          // A doubled quote is content, a single one ends the string: 'it''s' yields it's, and ''
          // alone yields an empty string.
          if (p + 1 < text_.size() && text_[p + 1] == '\'') {
            token.text.push_back('\'');
            p += 2;
            continue;
          }
          break;
        }
        token.text.push_back(text_[p++]);
      }
      token.kind = Token::kString;
      pos_ = p + 1;
      return token;
    }
    default: break;
  }
  // A point starts a number only when a digit follows: ".5" is a number, the point in "a.b" is
  // kDot.
  if (c == '.' && !IsDigit(static_cast<unsigned char>(next))) return simple(Token::kDot, 1);
  if (IsDigit(c) || c == '.') {
    size_t p = pos_;
    while (p < text_.size() && IsDigit(static_cast<unsigned char>(text_[p]))) ++p;
    if (p < text_.size() && text_[p] == '.') {
      ++p;
      while (p < text_.size() && IsDigit(static_cast<unsigned char>(text_[p]))) ++p;
    }
    // q scouts ahead and p follows only if the exponent has a digit. In "1e+" p stays on the 'e',
    // which the check below then rejects.
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      size_t q = p + 1;
      if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
      if (q < text_.size() && IsDigit(static_cast<unsigned char>(text_[q]))) {
        while (q < text_.size() && IsDigit(static_cast<unsigned char>(text_[q]))) ++q;
        p = q;
      }
    }
    // Text glued to a number is one error, not a second token: "12ab" stops at 'a', "1.2.3" at the
    // second point.
    if (p < text_.size() && (IsNamePart(static_cast<unsigned char>(text_[p])) || text_[p] == '.')) {
      token.kind = Token::kError;
      token.text = "malformed number";
      return token;
    }
    token.kind = Token::kNumber;
    token.text = std::string(text_.substr(pos_, p - pos_));
    pos_ = p;
    return token;
  }
  if (IsNameStart(c)) {
    size_t p = pos_;
    while (p < text_.size() && IsNamePart(static_cast<unsigned char>(text_[p]))) ++p;
    token.kind = Token::kName;
    token.text = std::string(text_.substr(pos_, p - pos_));
    pos_ = p;
    return token;
  }
  token.kind = Token::kError;
  token.text = std::string("unexpected character '") + static_cast<char>(c) + "'";
  return token;
}

}  // namespace tabulon::expr
