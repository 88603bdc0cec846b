// The tokenizer the script front ends share: it tracks line and column,
// skips blanks and comments, and reads identifiers, numbers, strings and
// operator symbols. What differs between languages (comment forms, string
// quotes, the hex prefix, the symbol set) comes from a TfsLexerSyntax.
//
// A lexer reads a text it does not own: the text must outlive it. Not
// thread-safe; one lexer per parse.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "platform/script/fs_errors.h"

namespace tabulon::fs {

enum class TfsTokenKind : uint8_t {
  End,         // the end of the text
  Identifier,  // text: as written
  Integer,     // integer: the value; text: as written
  Float,       // real: the value; text: as written
  String,      // text: the string's value (quotes removed, codes applied)
  Symbol       // text: the operator or punctuation as written (":=", ";")
};

struct TfsToken {
  TfsTokenKind kind = TfsTokenKind::End;
  QString text;
  int64_t integer = 0;
  double real = 0;
  TfsSourcePos pos;  // where the token starts

  // True for an identifier equal to `word` without regard to letter case.
  [[nodiscard]] bool IsWord(QLatin1StringView word) const;
  // True for the symbol `symbol`.
  [[nodiscard]] bool IsSymbol(QLatin1StringView symbol) const;
};

// What a language's tokens look like.
struct TfsLexerSyntax {
  bool brace_comments = false;             // "{ ... }" and "(* ... *)"
  bool line_comments = false;              // "//" to the end of the line
  QChar hex_prefix;                        // "$1F"; a null QChar: no hex numbers
  bool quote_strings = false;              // '...' with '' inside, joined with #13 and #$0D codes
  std::vector<QLatin1StringView> symbols;  // every operator and punctuation; longer ones match first

  // The Pascal-like language's tokens.
  [[nodiscard]] static const TfsLexerSyntax& Pascal();
};

class TfsLexer {
 public:
  struct Options {
    QString unit_name;              // put into every position
    bool extended_charset = false;  // identifiers may hold non-ASCII letters and digits
  };

  // `syntax` must outlive the lexer too.
  TfsLexer(const QString& text, const TfsLexerSyntax& syntax, Options options);

  // The next token, consumed. Raises EfsCompileError at an invalid
  // character, an unterminated string or comment, or a malformed number.
  [[nodiscard]] TfsToken Next();

  // The place the reader stands at (after the last token read).
  [[nodiscard]] TfsSourcePos Here() const;

 private:
  [[nodiscard]] char32_t PeekCode(qsizetype ahead_units = 0, int* units = nullptr) const;
  [[nodiscard]] QChar At(qsizetype offset) const;
  void Advance(qsizetype units);
  void SkipBlanksAndComments();
  void SkipBlock(QLatin1StringView close, const TfsSourcePos& start);
  [[nodiscard]] TfsToken ReadIdentifier();
  [[nodiscard]] TfsToken ReadNumber();
  [[nodiscard]] TfsToken ReadHexNumber();
  [[nodiscard]] TfsToken ReadQuoteString();
  [[nodiscard]] char32_t ReadCharCode();
  [[noreturn]] void Fail(const QString& message, const TfsSourcePos& pos) const;

  const QString& text_;
  const TfsLexerSyntax& syntax_;
  Options options_;
  qsizetype offset_ = 0;
  int line_ = 1;
  int column_ = 1;
};

// Whether a code point may start or continue an identifier: ASCII letters,
// "_" (and digits after the first); with the extended charset also other
// letters (and digits and combining marks after the first).
[[nodiscard]] bool IsIdentifierStart(char32_t code, bool extended_charset);
[[nodiscard]] bool IsIdentifierPart(char32_t code, bool extended_charset);

// Moves `*offset` in `text` on by `units` UTF-16 units (not past the end),
// counting places as every script lexer does: a line end ("\n", "\r\n" or
// a lone "\r") starts the next line at column 1; a surrogate pair is one
// column, a lone surrogate one of its own.
void AdvanceInText(const QString& text, qsizetype units, qsizetype* offset, int* line, int* column);

// The value of a well-formed decimal number ([digits][.digits][e[+-]digits],
// ASCII in [first, last)) too large or too small for a double: infinity
// when its first significant digit stands at or past the units (counting
// the exponent), else 0.
[[nodiscard]] double OutOfRangeValue(const char* first, const char* last);

}  // namespace tabulon::fs
