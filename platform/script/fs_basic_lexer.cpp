// The Basic-like front end's tokenizer: line ends as tokens, "'" and "Rem"
// comments, "_" line continuation, "..." strings, decimal and "&H" numbers,
// and the language's operator symbols.
#include <iterator>

#include "platform/script/fs_basic_parser.h"

namespace tabulon::fs::basic {

namespace {

// Splits Basic text into tokens, one for each call of Next. Next first passes blanks, a comment
// and continued lines, then picks the kind of token from the character it stands on. All methods
// share offset_, the place reached in the text, so each look ahead is made before Advance moves
// it. Line ends are not blanks here: they come out as symbol tokens, because the parser ends
// statements on them.
constexpr QLatin1StringView kSymbols[] = {QLatin1StringView("<>"), QLatin1StringView("<="), QLatin1StringView(">="),
                                          QLatin1StringView("("),  QLatin1StringView(")"),  QLatin1StringView(","),
                                          QLatin1StringView(":"),  QLatin1StringView("."),  QLatin1StringView("="),
                                          QLatin1StringView("<"),  QLatin1StringView(">"),  QLatin1StringView("+"),
                                          QLatin1StringView("-"),  QLatin1StringView("*"),  QLatin1StringView("/"),
                                          QLatin1StringView("\\"), QLatin1StringView("&")};

bool IsLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == QChar(0xFEFF); }

}  // namespace

// "_" after a blank (or first on its line) with only blanks or a comment
// after it to the line end.
bool TfsBasicLexer::AtContinuation() const {
  if (At(offset_) != u'_') return false;
  // A "_" directly after other text, as in ")_", does not continue the line.
  if (offset_ > 0 && !IsSpace(text_.at(offset_ - 1)) && !IsLineEnd(text_.at(offset_ - 1))) return false;
  for (qsizetype at = offset_ + 1; at < text_.size(); ++at) {
    const QChar c = text_.at(at);
    if (IsLineEnd(c) || c == u'\'') return true;
    if (!IsSpace(c)) return false;
  }
  return true;
}

TfsToken TfsBasicLexer::Next() {
  for (;;) {
    while (offset_ < text_.size() && IsSpace(text_.at(offset_))) Advance(1);
    // Only the comment is skipped, not the line end after it, so a statement followed by a comment
    // still gets its end token.
    if (At(offset_) == u'\'') SkipToLineEnd();
    if (!AtContinuation()) break;
    // Here the line break is consumed as well and yields no token: "a + _" with "b" on the next
    // line reads as "a + b". The loop then starts over, since the next line may be continued too.
    SkipToLineEnd();
    if (At(offset_) == u'\r') Advance(1);
    if (At(offset_) == u'\n') Advance(1);
  }
  TfsToken token;
  token.pos = Here();
  if (offset_ >= text_.size()) return token;
  const QChar c = text_.at(offset_);
  if (IsLineEnd(c)) {
    token.kind = TfsTokenKind::Symbol;
    token.text = QStringLiteral("\n");
    // CR LF counts as one line end, and CR, LF and CR LF all give the text "\n", so the parser has
    // one symbol to test.
    Advance(c == u'\r' && At(offset_ + 1) == u'\n' ? 2 : 1);
    return token;
  }
  const char32_t code = PeekCode();
  if (IsIdentifierStart(code, options_.extended_charset)) {
    token = ReadIdentifier();
    // "Rem" starts a comment running to the line end.
    if (token.IsWord(QLatin1StringView("rem"))) {
      SkipToLineEnd();
      return Next();
    }
    return token;
  }
  const TNumberOptions strict{.letter_after_is_error = true};
  if (IsDigit(c) || (c == u'.' && IsDigit(At(offset_ + 1)))) return ReadDecimalNumber(strict);
  // "&" is also the join operator, so a number needs "&H" and a hex digit right after it: "&HFF"
  // is a number, "a & h" a join. This test must precede ReadSymbol, which would take the "&"
  // alone.
  if (c == u'&' && (At(offset_ + 1) == u'H' || At(offset_ + 1) == u'h') && HexDigit(At(offset_ + 2)) >= 0) {
    return ReadHexNumber(2, strict);
  }
  if (c == u'"') return ReadString();
  if (ReadSymbol(std::begin(kSymbols), std::end(kSymbols), &token)) return token;
  FailInvalidCharacter(code, token.pos);
}

TfsToken TfsBasicLexer::ReadString() {
  TfsToken token;
  token.kind = TfsTokenKind::String;
  token.pos = Here();
  Advance(1);
  for (;;) {
    const QChar d = At(offset_);
    // A string cannot run over a line end; the error points at the opening quote, not at the place
    // where the text broke off.
    if (offset_ >= text_.size() || IsLineEnd(d)) Fail(QStringLiteral("Unterminated string"), token.pos);
    Advance(1);
    if (d == u'"') {
      // A doubled quote stands for one quote inside the string: "a""b" in the text gives a"b.
      if (At(offset_) != u'"') return token;
      Advance(1);
    }
    token.text += d;
  }
}

}  // namespace tabulon::fs::basic
