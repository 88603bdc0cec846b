// The C-like language's tokenizer: blanks and comments, identifiers,
// numbers (decimal, "0x" hex, floats), escaped strings and symbols, with
// line and column counted as the shared lexer counts them.
#include "platform/script/fs_c_lexer.h"

#include <array>
#include <charconv>

namespace tabulon::fs::clike {

namespace {

// Longer symbols first, so "<=" is not read as "<" and "=".
constexpr std::array<const char*, 35> kSymbols = {
    "++", "--", "+=", "-=", "*=", "/=", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "(", ")", "{", "}",
    "[",  "]",  ",",  ";",  ":",  "?",  ".",  "=",  "<",  ">",  "+",  "-",  "*",  "/",  "%", "!", "~"};
constexpr std::array<char, 4> kSingleSymbols = {'&', '|', '^', '#'};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
int HexDigit(QChar c) {
  if (IsDigit(c)) return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}
bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' || c == QChar(0xFEFF);
}

}  // namespace

TfsCLexer::TfsCLexer(const QString& text, const TfsParseOptions& options) : text_(text), options_(options) {}

TfsSourcePos TfsCLexer::Here() const {
  return TfsSourcePos{.line = line_, .column = column_, .unit = options_.unit_name};
}

void TfsCLexer::Fail(const QString& message, const TfsSourcePos& pos) const { throw EfsCompileError(message, pos); }

char32_t TfsCLexer::PeekCode(int* units) const {
  const QChar c = At(offset_);
  *units = 1;
  if (c.isHighSurrogate() && At(offset_ + 1).isLowSurrogate()) {
    *units = 2;
    return QChar::surrogateToUcs4(c, At(offset_ + 1));
  }
  return c.unicode();
}

void TfsCLexer::Advance(qsizetype units) { AdvanceInText(text_, units, &offset_, &line_, &column_); }

void TfsCLexer::SkipBlanksAndComments() {
  while (offset_ < text_.size()) {
    const QChar c = text_.at(offset_);
    if (IsBlank(c)) {
      Advance(1);
    } else if (c == u'/' && At(offset_ + 1) == u'/') {
      while (offset_ < text_.size() && text_.at(offset_) != u'\n' && text_.at(offset_) != u'\r') Advance(1);
    } else if (c == u'/' && At(offset_ + 1) == u'*') {
      const TfsSourcePos start = Here();
      const qsizetype end = text_.indexOf(QLatin1StringView("*/"), offset_ + 2);
      if (end < 0) Fail(QStringLiteral("Unterminated comment"), start);
      Advance(end + 2 - offset_);
    } else {
      return;
    }
  }
}

TfsToken TfsCLexer::Next() {
  SkipBlanksAndComments();
  TfsToken token;
  token.pos = Here();
  if (offset_ >= text_.size()) return token;
  const QChar c = text_.at(offset_);
  int units = 1;
  const char32_t code = PeekCode(&units);
  if (IsIdentifierStart(code, options_.extended_charset)) return ReadIdentifier();
  if (IsDigit(c) || (c == u'.' && IsDigit(At(offset_ + 1)))) return ReadNumber();
  if (c == u'"' || c == u'\'') return ReadString();
  const QStringView rest = QStringView(text_).mid(offset_);
  for (const char* symbol : kSymbols) {
    const QLatin1StringView view(symbol);
    if (rest.startsWith(view)) {
      token.kind = TfsTokenKind::Symbol;
      token.text = view;
      Advance(view.size());
      return token;
    }
  }
  for (const char symbol : kSingleSymbols) {
    if (c == QLatin1Char(symbol)) {
      token.kind = TfsTokenKind::Symbol;
      token.text = c;
      Advance(1);
      return token;
    }
  }
  Fail(QStringLiteral("Invalid character '%1'").arg(QString::fromUcs4(&code, 1)), token.pos);
}

TfsToken TfsCLexer::ReadIdentifier() {
  TfsToken token;
  token.kind = TfsTokenKind::Identifier;
  token.pos = Here();
  const qsizetype start = offset_;
  int units = 1;
  while (offset_ < text_.size() && IsIdentifierPart(PeekCode(&units), options_.extended_charset)) Advance(units);
  token.text = text_.mid(start, offset_ - start);
  return token;
}

TfsToken TfsCLexer::ReadNumber() {
  TfsToken token;
  token.pos = Here();
  const qsizetype start = offset_;
  if (At(offset_) == u'0' && (At(offset_ + 1) == u'x' || At(offset_ + 1) == u'X')) {
    Advance(2);
    uint64_t value = 0;
    int digits = 0;
    for (int digit = HexDigit(At(offset_)); digit >= 0; digit = HexDigit(At(offset_))) {
      if (++digits > 16) Fail(QStringLiteral("Number too large"), token.pos);
      value = value << 4 | static_cast<uint64_t>(digit);
      Advance(1);
    }
    int units = 1;
    if (digits == 0 || (offset_ < text_.size() && IsIdentifierPart(PeekCode(&units), options_.extended_charset))) {
      Fail(QStringLiteral("Invalid number"), token.pos);
    }
    token.kind = TfsTokenKind::Integer;
    token.integer = static_cast<int64_t>(value);
    token.text = text_.mid(start, offset_ - start);
    return token;
  }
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
    if (!IsDigit(At(digits))) Fail(QStringLiteral("Invalid number"), token.pos);
    is_float = true;
    Advance(digits - offset_);
    while (IsDigit(At(offset_))) Advance(1);
  }
  // A letter right after the digits ("12abc") is no number.
  int units = 1;
  if (offset_ < text_.size() && IsIdentifierPart(PeekCode(&units), options_.extended_charset)) {
    Fail(QStringLiteral("Invalid number"), token.pos);
  }
  token.text = text_.mid(start, offset_ - start);
  // ".5" reads as "0.5".
  const QByteArray latin = (token.text.startsWith(u'.') ? QStringLiteral("0") + token.text : token.text).toLatin1();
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

TfsToken TfsCLexer::ReadString() {
  TfsToken token;
  token.kind = TfsTokenKind::String;
  token.pos = Here();
  const QChar quote = At(offset_);
  Advance(1);
  for (;;) {
    const QChar c = At(offset_);
    if (offset_ >= text_.size() || c == u'\n' || c == u'\r') Fail(QStringLiteral("Unterminated string"), token.pos);
    Advance(1);
    if (c == quote) return token;
    if (c != u'\\') {
      token.text += c;
      continue;
    }
    const QChar e = At(offset_);
    if (offset_ >= text_.size() || e == u'\n' || e == u'\r') Fail(QStringLiteral("Unterminated string"), token.pos);
    Advance(1);
    switch (e.unicode()) {
      case u'n': token.text += u'\n'; break;
      case u't': token.text += u'\t'; break;
      case u'r': token.text += u'\r'; break;
      case u'0': token.text += QChar(0); break;
      default: token.text += e; break;  // \" \' \\ and any other character stand for themselves
    }
  }
}

}  // namespace tabulon::fs::clike
