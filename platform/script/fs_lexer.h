// The tokens of every script language and the text cursor their tokenizers
// share: it tracks line and column, skips comments, and reads identifiers,
// numbers and operator symbols. The Pascal-like language's lexer is driven
// by a TfsLexerSyntax (comment forms, string quotes, the hex prefix, the
// symbol set); the C-like and Basic-like ones build on the cursor.
//
// A lexer reads a text it does not own: the text must outlive it. Not
// thread-safe; one lexer per parse.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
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

// A reading place in a script text, what every language's tokenizer is
// made of: the offset with its line and column, code points (a surrogate
// pair read as one), comments skipped, identifiers, decimal and hex numbers
// and symbols from a list. The text is not owned: it must outlive the
// cursor.
class TfsTextCursor {
 public:
  struct Options {
    QString unit_name;              // put into every position
    bool extended_charset = false;  // identifiers may hold non-ASCII letters and digits
  };

  // The place the reader stands at (after the last token read).
  [[nodiscard]] TfsSourcePos Here() const;

 protected:
  TfsTextCursor(const QString& text, Options options) : text_(text), options_(std::move(options)) {}

  [[nodiscard]] static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
  // The value of a hex digit; -1 for any other character.
  [[nodiscard]] static int HexDigit(QChar c);
  // Blanks and line ends (a byte-order mark counts as a blank).
  [[nodiscard]] static bool IsBlank(QChar c);

  // The character at `offset` (a null QChar past the end).
  [[nodiscard]] QChar At(qsizetype offset) const { return offset < text_.size() ? text_.at(offset) : QChar(); }
  // The code point `ahead_units` past the reading place; `units` gets its
  // length in UTF-16 units.
  [[nodiscard]] char32_t PeekCode(qsizetype ahead_units = 0, int* units = nullptr) const;
  // Whether an identifier's letter or digit stands here (a number running
  // into one is malformed).
  [[nodiscard]] bool AtIdentifierPart() const;
  void Advance(qsizetype units);
  [[noreturn]] void Fail(const QString& message, const TfsSourcePos& pos) const;
  [[noreturn]] void FailInvalidCharacter(char32_t code, const TfsSourcePos& pos) const;

  // Moves to the line end (not past it).
  void SkipToLineEnd();
  // Moves past a comment opened by the `open_units` characters here and
  // closed by `close`; "Unterminated comment" at its start when it is not.
  void SkipBlockComment(qsizetype open_units, QLatin1StringView close);

  [[nodiscard]] TfsToken ReadIdentifier();
  struct TNumberOptions {
    bool letter_after_is_error = false;  // "12abc", "0x1G": "Invalid number"
  };
  // Digits, an optional fraction ("." and digits; "1..5" leaves the "." to
  // the range) and an optional exponent; a leading "." reads as "0.".
  // Integers that do not fit 64 bits become floats; floats past the
  // double range become infinity or 0.
  [[nodiscard]] TfsToken ReadDecimalNumber(TNumberOptions options);
  // Hex digits after a prefix of `prefix_units` ("$", "0x", "&H"): at least
  // one, at most 16.
  [[nodiscard]] TfsToken ReadHexNumber(qsizetype prefix_units, TNumberOptions options);
  // The first of `symbols` (longer ones listed first) standing here, as a
  // token in *token; false when none does.
  [[nodiscard]] bool ReadSymbol(const QLatin1StringView* first, const QLatin1StringView* last, TfsToken* token);

  const QString& text_;
  Options options_;
  qsizetype offset_ = 0;
  int line_ = 1;
  int column_ = 1;
};

// The Pascal-like language's tokens, and any language described by a
// TfsLexerSyntax.
class TfsLexer : public TfsTextCursor {
 public:
  // `syntax` must outlive the lexer too.
  TfsLexer(const QString& text, const TfsLexerSyntax& syntax, Options options);

  // The next token, consumed. Raises EfsCompileError at an invalid
  // character, an unterminated string or comment, or a malformed number.
  [[nodiscard]] TfsToken Next();

 private:
  void SkipBlanksAndComments();
  [[nodiscard]] TfsToken ReadQuoteString();
  [[nodiscard]] char32_t ReadCharCode();

  const TfsLexerSyntax& syntax_;
};

// Whether a code point may start or continue an identifier: ASCII letters,
// "_" (and digits after the first); with the extended charset also other
// letters (and digits and combining marks after the first).
[[nodiscard]] bool IsIdentifierStart(char32_t code, bool extended_charset);
[[nodiscard]] bool IsIdentifierPart(char32_t code, bool extended_charset);

}  // namespace tabulon::fs
