// The Basic-like front end's tokenizer: line ends as tokens, "'" and "Rem"
// comments, "_" line continuation, "..." strings, decimal and "&H" numbers,
// and the language's operator symbols.
#include <charconv>

#include "platform/script/fs_basic_parser.h"

namespace tabulon::fs::basic {

namespace {

constexpr QLatin1StringView kSymbols[] = {QLatin1StringView("<>"), QLatin1StringView("<="), QLatin1StringView(">="),
                                          QLatin1StringView("("),  QLatin1StringView(")"),  QLatin1StringView(","),
                                          QLatin1StringView(":"),  QLatin1StringView("."),  QLatin1StringView("="),
                                          QLatin1StringView("<"),  QLatin1StringView(">"),  QLatin1StringView("+"),
                                          QLatin1StringView("-"),  QLatin1StringView("*"),  QLatin1StringView("/"),
                                          QLatin1StringView("\\"), QLatin1StringView("&")};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == QChar(0xFEFF); }
int HexDigit(QChar c) {
  if (IsDigit(c)) return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// The code point at `offset` (a surrogate pair read as one); 0 past the end.
char32_t CodeAt(const QString& text, qsizetype offset) {
  if (offset >= text.size()) return 0;
  const QChar c = text.at(offset);
  if (c.isHighSurrogate() && offset + 1 < text.size() && text.at(offset + 1).isLowSurrogate()) {
    return QChar::surrogateToUcs4(c, text.at(offset + 1));
  }
  return c.unicode();
}

}  // namespace

TfsSourcePos TfsBasicLexer::Here() const {
  return TfsSourcePos{.line = line_, .column = column_, .unit = options_.unit_name};
}

void TfsBasicLexer::Fail(const QString& message, const TfsSourcePos& pos) const { throw EfsCompileError(message, pos); }

void TfsBasicLexer::Advance(qsizetype units) { AdvanceInText(text_, units, &offset_, &line_, &column_); }

void TfsBasicLexer::SkipToLineEnd() {
  while (offset_ < text_.size() && !IsLineEnd(text_.at(offset_))) Advance(1);
}

// "_" after a blank (or first on its line) with only blanks or a comment
// after it to the line end.
bool TfsBasicLexer::AtContinuation() const {
  if (At(offset_) != u'_') return false;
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
    if (At(offset_) == u'\'') SkipToLineEnd();
    if (!AtContinuation()) break;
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
    Advance(c == u'\r' && At(offset_ + 1) == u'\n' ? 2 : 1);
    return token;
  }
  const char32_t code = c.isHighSurrogate() && At(offset_ + 1).isLowSurrogate()
                            ? QChar::surrogateToUcs4(c, At(offset_ + 1))
                            : c.unicode();
  if (IsIdentifierStart(code, options_.extended_charset)) {
    token.kind = TfsTokenKind::Identifier;
    const qsizetype start = offset_;
    for (;;) {
      const QChar d = At(offset_);
      const bool pair = d.isHighSurrogate() && At(offset_ + 1).isLowSurrogate();
      const char32_t part = pair ? QChar::surrogateToUcs4(d, At(offset_ + 1)) : d.unicode();
      if (offset_ >= text_.size() || !IsIdentifierPart(part, options_.extended_charset)) break;
      Advance(pair ? 2 : 1);
    }
    token.text = text_.mid(start, offset_ - start);
    // "Rem" starts a comment running to the line end.
    if (token.IsWord(QLatin1StringView("rem"))) {
      SkipToLineEnd();
      return Next();
    }
    return token;
  }
  if (IsDigit(c) || (c == u'.' && IsDigit(At(offset_ + 1)))) return ReadNumber();
  if (c == u'&' && (At(offset_ + 1) == u'H' || At(offset_ + 1) == u'h') && HexDigit(At(offset_ + 2)) >= 0) {
    return ReadHexNumber();
  }
  if (c == u'"') return ReadString();
  for (const QLatin1StringView symbol : kSymbols) {
    if (QStringView(text_).mid(offset_).startsWith(symbol)) {
      token.kind = TfsTokenKind::Symbol;
      token.text = symbol;
      Advance(symbol.size());
      return token;
    }
  }
  Fail(QStringLiteral("Invalid character '%1'").arg(QString::fromUcs4(&code, 1)), token.pos);
}

TfsToken TfsBasicLexer::ReadNumber() {
  TfsToken token;
  token.pos = Here();
  const qsizetype start = offset_;
  bool is_float = false;
  while (IsDigit(At(offset_))) Advance(1);
  if (At(offset_) == u'.' && IsDigit(At(offset_ + 1))) {
    is_float = true;
    Advance(1);
    while (IsDigit(At(offset_))) Advance(1);
  }
  if (At(offset_) == u'e' || At(offset_) == u'E') {
    qsizetype digits = offset_ + 1;
    if (At(digits) == u'+' || At(digits) == u'-') ++digits;
    if (IsDigit(At(digits))) {
      is_float = true;
      Advance(digits - offset_);
      while (IsDigit(At(offset_))) Advance(1);
    }
  }
  if (IsIdentifierPart(CodeAt(text_, offset_), options_.extended_charset))
    Fail(QStringLiteral("Invalid number"), token.pos);
  token.text = text_.mid(start, offset_ - start);
  const QByteArray latin = token.text.toLatin1();
  const char* first = latin.constData();
  const char* last = first + latin.size();
  if (!is_float) {
    token.kind = TfsTokenKind::Integer;
    if (std::from_chars(first, last, token.integer).ec == std::errc()) return token;
  }
  // A float, or an integer too large for 64 bits.
  token.kind = TfsTokenKind::Float;
  const auto result = std::from_chars(first, last, token.real);
  if (result.ec == std::errc::result_out_of_range) {
    token.real = OutOfRangeValue(first, last);
  } else if (result.ec != std::errc()) {
    Fail(QStringLiteral("Invalid number"), token.pos);
  }
  return token;
}

TfsToken TfsBasicLexer::ReadHexNumber() {
  TfsToken token;
  token.kind = TfsTokenKind::Integer;
  token.pos = Here();
  const qsizetype start = offset_;
  Advance(2);  // &H
  uint64_t value = 0;
  int digits = 0;
  for (int digit = HexDigit(At(offset_)); digit >= 0; digit = HexDigit(At(offset_))) {
    if (++digits > 16) Fail(QStringLiteral("Number too large"), token.pos);
    value = value << 4 | static_cast<uint64_t>(digit);
    Advance(1);
  }
  if (IsIdentifierPart(CodeAt(text_, offset_), options_.extended_charset))
    Fail(QStringLiteral("Invalid number"), token.pos);
  token.integer = static_cast<int64_t>(value);
  token.text = text_.mid(start, offset_ - start);
  return token;
}

TfsToken TfsBasicLexer::ReadString() {
  TfsToken token;
  token.kind = TfsTokenKind::String;
  token.pos = Here();
  Advance(1);
  for (;;) {
    const QChar d = At(offset_);
    if (offset_ >= text_.size() || IsLineEnd(d)) Fail(QStringLiteral("Unterminated string"), token.pos);
    Advance(1);
    if (d == u'"') {
      if (At(offset_) != u'"') return token;
      Advance(1);
    }
    token.text += d;
  }
}

}  // namespace tabulon::fs::basic
