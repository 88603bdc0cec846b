// The C-like language's tokenizer: blanks and comments, identifiers,
// numbers (decimal, "0x" hex, floats), escaped strings and symbols, with
// line and column counted as the shared lexer counts them.
#include "platform/script/fs_c_lexer.h"

#include <iterator>

namespace tabulon::fs::clike {

namespace {

// Longer symbols first, so "<=" is not read as "<" and "=".
constexpr QLatin1StringView kSymbols[] = {
    QLatin1StringView("++"), QLatin1StringView("--"), QLatin1StringView("+="), QLatin1StringView("-="),
    QLatin1StringView("*="), QLatin1StringView("/="), QLatin1StringView("=="), QLatin1StringView("!="),
    QLatin1StringView("<="), QLatin1StringView(">="), QLatin1StringView("&&"), QLatin1StringView("||"),
    QLatin1StringView("<<"), QLatin1StringView(">>"), QLatin1StringView("("),  QLatin1StringView(")"),
    QLatin1StringView("{"),  QLatin1StringView("}"),  QLatin1StringView("["),  QLatin1StringView("]"),
    QLatin1StringView(","),  QLatin1StringView(";"),  QLatin1StringView(":"),  QLatin1StringView("?"),
    QLatin1StringView("."),  QLatin1StringView("="),  QLatin1StringView("<"),  QLatin1StringView(">"),
    QLatin1StringView("+"),  QLatin1StringView("-"),  QLatin1StringView("*"),  QLatin1StringView("/"),
    QLatin1StringView("%"),  QLatin1StringView("!"),  QLatin1StringView("~"),  QLatin1StringView("&"),
    QLatin1StringView("|"),  QLatin1StringView("^"),  QLatin1StringView("#")};

}  // namespace

// Hands the unit name and the charset flag to the cursor base, which holds the text, the offset
// and the options used below.
TfsCLexer::TfsCLexer(const QString& text, const TfsParseOptions& options)
    : TfsTextCursor(text, Options{.unit_name = options.unit_name, .extended_charset = options.extended_charset}) {}

// Loops because blanks and comments may follow each other in any order. It must run before symbols
// are matched, or "//" would come out as two "/" tokens; a "/" that opens no comment is left for
// the symbol table.
void TfsCLexer::SkipBlanksAndComments() {
  while (offset_ < text_.size()) {
    const QChar c = text_.at(offset_);
    if (IsBlank(c)) {
      Advance(1);
    } else if (c == u'/' && At(offset_ + 1) == u'/') {
      SkipToLineEnd();
    } else if (c == u'/' && At(offset_ + 1) == u'*') {
      SkipBlockComment(2, QLatin1StringView("*/"));
    } else {
      return;
    }
  }
}

TfsToken TfsCLexer::Next() {
  SkipBlanksAndComments();
  TfsToken token;
  token.pos = Here();
  // At the end of the text the token goes out as it was made, with only its position filled in.
  if (offset_ >= text_.size()) return token;
  const QChar c = text_.at(offset_);
  const char32_t code = PeekCode();
  if (IsIdentifierStart(code, options_.extended_charset)) return ReadIdentifier();
  const TNumberOptions strict{.letter_after_is_error = true};
  // Must come before the decimal test, which would stop at the "x" of "0x1F" and, being strict
  // about letters after a number, reject it.
  if (c == u'0' && (At(offset_ + 1) == u'x' || At(offset_ + 1) == u'X')) return ReadHexNumber(2, strict);
  // A dot starts a number only when a digit follows: ".5" is a number, while the dot in "a.b" is a
  // symbol.
  if (IsDigit(c) || (c == u'.' && IsDigit(At(offset_ + 1)))) return ReadDecimalNumber(strict);
  if (c == u'"' || c == u'\'') return ReadString();
  if (ReadSymbol(std::begin(kSymbols), std::end(kSymbols), &token)) return token;
  FailInvalidCharacter(code, token.pos);
}

TfsToken TfsCLexer::ReadString() {
  TfsToken token;
  token.kind = TfsTokenKind::String;
  token.pos = Here();
  // The opening quote is remembered because only the same one closes the string, so "it's" needs
  // no escape.
  const QChar quote = At(offset_);
  Advance(1);
  for (;;) {
    const QChar c = At(offset_);
    // The size test tells the end of the text apart from a character read there. The error points
    // at the opening quote, not at the place where the line ran out.
    if (offset_ >= text_.size() || c == u'\n' || c == u'\r') Fail(QStringLiteral("Unterminated string"), token.pos);
    Advance(1);
    if (c == quote) return token;
    if (c != u'\\') {
      token.text += c;
      continue;
    }
    const QChar e = At(offset_);
    // A backslash does not join lines: a line end right after it is an error too.
    if (offset_ >= text_.size() || e == u'\n' || e == u'\r') Fail(QStringLiteral("Unterminated string"), token.pos);
    Advance(1);
    switch (e.unicode()) {
      case u'n': token.text += u'\n'; break;
      case u't': token.text += u'\t'; break;
      case u'r': token.text += u'\r'; break;
      // Takes the single digit only, so "\012" gives a zero character followed by "12".
      case u'0': token.text += QChar(0); break;
      default: token.text += e; break;  // \" \' \\ and any other character stand for themselves
    }
  }
}

}  // namespace tabulon::fs::clike
