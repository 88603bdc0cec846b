// The shared script tokenizer: the text cursor every language reads with
// (positions, comments, identifiers, numbers, symbols) and the lexer driven
// by a TfsLexerSyntax (the Pascal-like language).
#include "platform/script/fs_lexer.h"

#include <charconv>
#include <limits>

namespace tabulon::fs {

namespace {

// Cuts script text into tokens with positions. The cursor's methods read from offset_ and move it
// through Advance, which keeps line_ and column_ in step, so skipping text any other way would
// make later error positions wrong. On top of it, TfsLexer::Next skips blanks and comments, picks
// a reader by the first character, and falls back to the symbol table of its syntax. Failures
// throw EfsCompileError, mostly at the start of the token or comment concerned.
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value of a well-formed decimal number ([digits][.digits][e[+-]digits],
// ASCII in [first, last)) too large or too small for a double: infinity
// when its first significant digit stands at or past the units (counting
// the exponent), else 0.
double OutOfRangeValue(const char* first, const char* last) {
  // For "1e400" the digit gives 1 and the exponent raises it to 401, so the result is infinity.
  // For "0.001e-400" the two zeros after the point give -2 and the exponent takes it to -402, so
  // the result is 0.
  int64_t magnitude = 0;  // the first significant digit's power of ten, plus one
  bool significant = false;
  bool fraction = false;
  const char* p = first;
  for (; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      fraction = true;
    } else if (!fraction) {
      // Leading zeros do not count, so "007" has magnitude 1, the same as "7".
      significant = significant || *p != '0';
      if (significant) ++magnitude;
    } else if (!significant) {
      // Each zero between the point and the first other digit lowers the magnitude; digits after
      // that one no longer matter.
      if (*p != '0') significant = true;
      else --magnitude;
    }
  }
  if (p != last) {
    ++p;
    // Reading *p is valid because a well-formed number has at least one digit after the "e".
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int64_t exponent = 0;
    // Stops adding digits once the exponent reaches a billion. It is then below ten billion, so an
    // endless row of digits cannot overflow the 64-bit sum.
    for (; p != last && exponent < 1'000'000'000; ++p) exponent = exponent * 10 + (*p - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

// The kind is checked too, so a string literal 'begin' is not mistaken for the word begin.
bool TfsToken::IsWord(QLatin1StringView word) const {
  return kind == TfsTokenKind::Identifier && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool TfsToken::IsSymbol(QLatin1StringView symbol) const { return kind == TfsTokenKind::Symbol && text == symbol; }

// ReadSymbol takes the first match, so longer symbols must stand before their own beginnings: with
// ":" ahead of ":=", an assignment would split into two tokens. The table is built on first use
// and shared by all callers.
const TfsLexerSyntax& TfsLexerSyntax::Pascal() {
  static const TfsLexerSyntax syntax{
      .brace_comments = true,
      .line_comments = true,
      .hex_prefix = QChar(u'$'),
      .quote_strings = true,
      .symbols = {QLatin1StringView(":="), QLatin1StringView("<="), QLatin1StringView(">="), QLatin1StringView("<>"),
                  QLatin1StringView(".."), QLatin1StringView("("),  QLatin1StringView(")"),  QLatin1StringView("["),
                  QLatin1StringView("]"),  QLatin1StringView(","),  QLatin1StringView(";"),  QLatin1StringView(":"),
                  QLatin1StringView("."),  QLatin1StringView("="),  QLatin1StringView("<"),  QLatin1StringView(">"),
                  QLatin1StringView("+"),  QLatin1StringView("-"),  QLatin1StringView("*"),  QLatin1StringView("/")},
  };
  return syntax;
}

bool IsIdentifierStart(char32_t code, bool extended_charset) {
  if (IsAsciiLetter(code) || code == '_') return true;
  // ASCII is settled by the line above; the 0x80 bound keeps this test to the extended characters.
  return extended_charset && code >= 0x80 && QChar::isLetter(code);
}

bool IsIdentifierPart(char32_t code, bool extended_charset) {
  if (IsAsciiLetter(code) || code == '_' || (code >= '0' && code <= '9')) return true;
  // Combining marks may continue a name but not start one, so a letter followed by a separate
  // accent stays in one identifier.
  return extended_charset && code >= 0x80 && (QChar::isLetterOrNumber(code) || QChar::isMark(code));
}

// Returns -1 for anything that is not a hexadecimal digit, which the reading loops use as their
// stop signal.
int TfsTextCursor::HexDigit(QChar c) {
  if (IsDigit(c)) return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

bool TfsTextCursor::IsBlank(QChar c) {
  // U+FEFF is the byte order mark; treating it as blank lets a text that begins with one be read.
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' || c == QChar(0xFEFF);
}

TfsSourcePos TfsTextCursor::Here() const {
  return TfsSourcePos{.line = line_, .column = column_, .unit = options_.unit_name};
}

// Joins a surrogate pair into one code point and reports 2 units, so callers can step over the
// whole character. A lone surrogate comes back as it is, with 1 unit.
char32_t TfsTextCursor::PeekCode(qsizetype ahead_units, int* units) const {
  const qsizetype at = offset_ + ahead_units;
  const QChar c = At(at);
  if (units != nullptr) *units = 1;
  if (c.isHighSurrogate() && At(at + 1).isLowSurrogate()) {
    if (units != nullptr) *units = 2;
    return QChar::surrogateToUcs4(c, At(at + 1));
  }
  return c.unicode();
}

// The offset is tested first, so the end of the text never counts as part of a name.
bool TfsTextCursor::AtIdentifierPart() const {
  return offset_ < text_.size() && IsIdentifierPart(PeekCode(), options_.extended_charset);
}

// A line end ("\n", "\r\n" or a lone "\r") starts the next line at column
// 1; a surrogate pair is one column, a lone surrogate one of its own.
void TfsTextCursor::Advance(qsizetype units) {
  for (qsizetype i = 0; i < units && offset_ < text_.size(); ++i) {
    // The second half of a surrogate pair is part of the character before;
    // a low surrogate standing alone is a character of its own.
    const bool second_half =
        text_.at(offset_).isLowSurrogate() && offset_ > 0 && text_.at(offset_ - 1).isHighSurrogate();
    const QChar c = text_.at(offset_++);
    // offset_ has already moved on, so it points at the following character. In "\r\n" the "\r"
    // changes nothing and the "\n" starts the new line, which counts the pair once.
    if (c == u'\n' || (c == u'\r' && (offset_ >= text_.size() || text_.at(offset_) != u'\n'))) {
      ++line_;
      column_ = 1;
    } else if (c != u'\r' && !second_half) {
      ++column_;
    }
  }
}

void TfsTextCursor::Fail(const QString& message, const TfsSourcePos& pos) const { throw EfsCompileError(message, pos); }

void TfsTextCursor::FailInvalidCharacter(char32_t code, const TfsSourcePos& pos) const {
  // Converting from the full code point shows a character outside the 16-bit range whole, not as
  // half a pair.
  Fail(QStringLiteral("Invalid character '%1'").arg(QString::fromUcs4(&code, 1)), pos);
}

// Stops in front of the line end and leaves it to the blank skipping, where Advance counts the new
// line.
void TfsTextCursor::SkipToLineEnd() {
  while (offset_ < text_.size() && text_.at(offset_) != u'\n' && text_.at(offset_) != u'\r') Advance(1);
}

void TfsTextCursor::SkipBlockComment(qsizetype open_units, QLatin1StringView close) {
  const TfsSourcePos start = Here();
  // Passing the opening first keeps "(*)" from closing itself, as the star would otherwise match
  // "*)".
  Advance(open_units);
  const qsizetype end = text_.indexOf(close, offset_);
  if (end < 0) Fail(QStringLiteral("Unterminated comment"), start);
  // Goes through Advance instead of setting offset_, so that line ends inside the comment are
  // counted.
  Advance(end + close.size() - offset_);
}

TfsToken TfsTextCursor::ReadIdentifier() {
  TfsToken token;
  token.kind = TfsTokenKind::Identifier;
  token.pos = Here();
  const qsizetype start = offset_;
  int units = 1;
  while (offset_ < text_.size() && IsIdentifierPart(PeekCode(0, &units), options_.extended_charset)) Advance(units);
  token.text = text_.mid(start, offset_ - start);
  return token;
}

// Also accepts a number that starts with its point. Next never calls it that way, since it
// requires a digit first, so in this lexer ".5" gives the symbol "." and then 5.
TfsToken TfsTextCursor::ReadDecimalNumber(TNumberOptions options) {
  TfsToken token;
  token.pos = Here();
  const qsizetype start = offset_;
  bool is_float = false;
  while (IsDigit(At(offset_))) Advance(1);
  // "1..5" is a range: the "." belongs to it, not to the number.
  if (At(offset_) == u'.' && IsDigit(At(offset_ + 1))) {
    is_float = true;
    Advance(1);
    while (IsDigit(At(offset_))) Advance(1);
  }
  if (At(offset_) == u'e' || At(offset_) == u'E') {
    qsizetype digits = offset_ + 1;
    if (At(digits) == u'+' || At(digits) == u'-') ++digits;
    // Once an "e" follows the digits, an exponent is required: "1e" and "1e+" fail here whatever
    // the options say.
    if (!IsDigit(At(digits))) Fail(QStringLiteral("Invalid number"), token.pos);
    is_float = true;
    Advance(digits - offset_);
    while (IsDigit(At(offset_))) Advance(1);
  }
  // Without this option "12ab" reads as the number 12, and the name ab becomes the next token.
  if (options.letter_after_is_error && AtIdentifierPart()) Fail(QStringLiteral("Invalid number"), token.pos);
  token.text = text_.mid(start, offset_ - start);
  // ".5" reads as "0.5".
  const QByteArray latin = (token.text.startsWith(u'.') ? QStringLiteral("0") + token.text : token.text).toLatin1();
  const char* first = latin.constData();
  const char* last = first + latin.size();
  if (!is_float) {
    token.kind = TfsTokenKind::Integer;
    // Overflow makes from_chars fail, and the same digits are then read as a float:
    // 9223372036854775808 becomes a Float token.
    if (std::from_chars(first, last, token.integer).ec == std::errc()) return token;
  }
  // A float, or an integer too large for 64 bits.
  token.kind = TfsTokenKind::Float;
  const auto result = std::from_chars(first, last, token.real);
  // from_chars leaves its target unchanged when the value is out of range, so the result is worked
  // out separately: infinity for "1e400", 0 for "1e-400".
  if (result.ec == std::errc::result_out_of_range) {
    token.real = OutOfRangeValue(first, last);
  } else if (result.ec != std::errc()) {
    Fail(QStringLiteral("Invalid number"), token.pos);
  }
  return token;
}

TfsToken TfsTextCursor::ReadHexNumber(qsizetype prefix_units, TNumberOptions options) {
  TfsToken token;
  token.kind = TfsTokenKind::Integer;
  token.pos = Here();
  const qsizetype start = offset_;
  Advance(prefix_units);
  uint64_t value = 0;
  int digits = 0;
  for (int digit = HexDigit(At(offset_)); digit >= 0; digit = HexDigit(At(offset_))) {
    // Sixteen digits fill 64 bits, and one more would push the top ones out. Leading zeros count
    // towards the limit.
    if (++digits > 16) Fail(QStringLiteral("Number too large"), token.pos);
    value = value << 4 | static_cast<uint64_t>(digit);
    Advance(1);
  }
  // A prefix with no digit after it is an error, not a symbol.
  if (digits == 0 || (options.letter_after_is_error && AtIdentifierPart())) {
    Fail(QStringLiteral("Invalid number"), token.pos);
  }
  // The 64 bits are taken as signed, so sixteen F digits give -1 and $FF gives 255.
  token.integer = static_cast<int64_t>(value);
  token.text = text_.mid(start, offset_ - start);
  return token;
}

// Tries the symbols in table order. Without a match it returns false and leaves both the token and
// the cursor untouched, so the caller can still report the character.
bool TfsTextCursor::ReadSymbol(const QLatin1StringView* first, const QLatin1StringView* last, TfsToken* token) {
  const QStringView rest = QStringView(text_).mid(offset_);
  for (const QLatin1StringView* symbol = first; symbol != last; ++symbol) {
    if (rest.startsWith(*symbol)) {
      token->kind = TfsTokenKind::Symbol;
      token->pos = Here();
      token->text = *symbol;
      Advance(symbol->size());
      return true;
    }
  }
  return false;
}

TfsLexer::TfsLexer(const QString& text, const TfsLexerSyntax& syntax, Options options)
    : TfsTextCursor(text, std::move(options)), syntax_(syntax) {}

void TfsLexer::SkipBlanksAndComments() {
  // Loops because blanks and comments can follow each other in any order, and returns at the first
  // character that is neither.
  while (offset_ < text_.size()) {
    const QChar c = text_.at(offset_);
    if (IsBlank(c)) {
      Advance(1);
    } else if (syntax_.line_comments && c == u'/' && At(offset_ + 1) == u'/') {
      SkipToLineEnd();
    } else if (syntax_.brace_comments && c == u'{') {
      SkipBlockComment(1, QLatin1StringView("}"));
    } else if (syntax_.brace_comments && c == u'(' && At(offset_ + 1) == u'*') {
      SkipBlockComment(2, QLatin1StringView("*)"));
    } else {
      return;
    }
  }
}

TfsToken TfsLexer::Next() {
  SkipBlanksAndComments();
  TfsToken token;
  // Taken after the skipping, so the position is that of the token and not of the blanks before
  // it.
  token.pos = Here();
  // At the end of the text the token is returned with its default kind, and calling again gives
  // the same result.
  if (offset_ >= text_.size()) return token;
  const QChar c = text_.at(offset_);
  const char32_t code = PeekCode();
  if (IsIdentifierStart(code, options_.extended_charset)) return ReadIdentifier();
  if (IsDigit(c)) return ReadDecimalNumber({});
  // A syntax without hexadecimal numbers leaves the prefix null, so the null test comes first.
  if (!syntax_.hex_prefix.isNull() && c == syntax_.hex_prefix) return ReadHexNumber(1, {});
  if (syntax_.quote_strings && (c == u'\'' || c == u'#')) return ReadQuoteString();
  // Symbols are tried last, after the characters that start names, numbers and strings. Comments
  // are gone by now, so "/" and "(" really are symbols here.
  if (ReadSymbol(syntax_.symbols.data(), syntax_.symbols.data() + syntax_.symbols.size(), &token)) return token;
  FailInvalidCharacter(code, token.pos);
}

char32_t TfsLexer::ReadCharCode() {
  const TfsSourcePos pos = Here();
  Advance(1);  // '#'
  uint64_t value = 0;
  int digits = 0;
  // "#65" and, with "$" as the prefix, "#$41" both give code 65, the letter A.
  const bool hex = !syntax_.hex_prefix.isNull() && At(offset_) == syntax_.hex_prefix;
  if (hex) Advance(1);
  for (;;) {
    const int digit = hex ? HexDigit(At(offset_)) : (IsDigit(At(offset_)) ? At(offset_).unicode() - u'0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the value stays small enough that the next multiplication
    // cannot overflow, however many digits follow. 0x10FFFF is the last Unicode code point.
    if (value > 0x10FFFF) Fail(QStringLiteral("Invalid character code"), pos);
    ++digits;
    Advance(1);
  }
  if (digits == 0) Fail(QStringLiteral("Invalid character code"), pos);
  return static_cast<char32_t>(value);
}

TfsToken TfsLexer::ReadQuoteString() {
  TfsToken token;
  token.kind = TfsTokenKind::String;
  token.pos = Here();
  // Quoted parts and character codes written next to each other make one string.
  for (;;) {
    // Parts must touch: 'a'#66'c' gives aBc, while a blank between two quoted parts ends the first
    // token and starts a second.
    const QChar c = At(offset_);
    if (c == u'#') {
      const char32_t code = ReadCharCode();
      token.text += QString::fromUcs4(&code, 1);
    } else if (c == u'\'') {
      const TfsSourcePos start = Here();
      Advance(1);
      for (;;) {
        const QChar d = At(offset_);
        // A quoted part may not run over a line end. The error names the quote that opened this
        // part, which can lie well after the start of the token.
        if (offset_ >= text_.size() || d == u'\n' || d == u'\r') Fail(QStringLiteral("Unterminated string"), start);
        Advance(1);
        if (d == u'\'') {
          // A quote followed by another stands for one: the second is skipped and d, itself a
          // quote, is added below. Otherwise the part is closed, and the outer loop looks for
          // another.
          if (At(offset_) != u'\'') break;
          Advance(1);
        }
        token.text += d;
      }
    } else {
      // Next calls this only on a quote or "#", so at least one part has been read by now, even if
      // it was empty.
      return token;
    }
  }
}

}  // namespace tabulon::fs
