// Reads declaration texts ("function F(const A: string = ''): Integer",
// "property Strings[Index: Integer]: string") with a small hand-written
// scanner. Pascal syntax for every script language: the program declares
// its classes and functions once.
#include "platform/script/fs_declaration.h"

#include <QChar>

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/script/fs_errors.h"

namespace tabulon::fs {
namespace {

// Turns one declaration text into a TfsDeclaration, or throws EfsCompileError at the first thing
// that does not fit. The parse functions at the end build a DeclarationReader for a single call.
// Its Read methods look at current_, and Advance refills it by calling Scan, which skips blanks
// and hands numbers and strings to their own scanners. Scanning works on a position passed by
// reference, so the same code serves both consuming a token and peeking at the next. Errors carry
// an offset that FailAt turns into line and column.
enum class TokenKind : uint8_t { End, Identifier, Integer, Float, String, Symbol };

// number is set just for Integer and Float tokens, and offset points at the token's first
// character, after any blanks, so that errors land on the token itself.
struct Token {
  TokenKind kind = TokenKind::End;
  QString text;  // identifier as written, string contents, symbol, number text
  int offset = 0;
  TfsValue number;
};

// The scanner and the parser in one: a declaration is short and its
// grammar small, so one pass with one token of look-ahead reads it.
class DeclarationReader {
 public:
  // The reader keeps a reference to the text, so the caller's string must outlive it. The first
  // Advance fills current_, which every Read method expects to hold an unread token.
  explicit DeclarationReader(const QString& text) : text_(text) { Advance(); }

  TfsDeclaration ReadRoutine() {
    TfsDeclaration declaration;
    if (IsWord(QStringLiteral("procedure"))) {
      declaration.kind = TfsRoutineKind::Procedure;
    } else if (IsWord(QStringLiteral("function"))) {
      declaration.kind = TfsRoutineKind::Function;
    } else if (IsWord(QStringLiteral("constructor"))) {
      declaration.kind = TfsRoutineKind::Constructor;
    } else {
      Fail(QStringLiteral("'procedure', 'function' or 'constructor' expected"));
    }
    Advance();
    declaration.name = ExpectIdentifier(QStringLiteral("name"));
    // Parentheses are optional, so "procedure Run" and "procedure Run()" both give an empty
    // parameter list.
    if (IsSymbol(u'(')) {
      Advance();
      ReadParams(u')', declaration.params);
    }
    // Just a function takes a result type. A ":" after a procedure or constructor is left for
    // ReadEnd, which rejects it.
    if (declaration.kind == TfsRoutineKind::Function) {
      Expect(u':');
      declaration.resultType = ExpectIdentifier(QStringLiteral("result type"));
    }
    ReadEnd();
    return declaration;
  }

  TfsDeclaration ReadIndexedProperty() {
    TfsDeclaration declaration;
    declaration.kind = TfsRoutineKind::Function;
    // The leading word is optional, so a property that is itself called "property" needs the
    // keyword written before it.
    if (IsWord(QStringLiteral("property"))) Advance();
    declaration.name = ExpectIdentifier(QStringLiteral("name"));
    Expect(u'[');
    ReadParams(u']', declaration.params);
    // ReadParams accepts an empty list because "()" is valid for a routine; for "[]" the check has
    // to be made here.
    if (declaration.params.empty()) Fail(QStringLiteral("index parameter expected"));
    Expect(u':');
    declaration.resultType = ExpectIdentifier(QStringLiteral("type"));
    ReadEnd();
    return declaration;
  }

 private:
  // Parameter groups up to `close`: "[var|const|out] A, B [: Type] [= default]"
  // separated by ";". A group without a type needs a modifier (Pascal's
  // untyped parameters).
  void ReadParams(char16_t close, std::vector<TfsParamDeclaration>& params) {
    // Handles the empty list. Past this point a parameter name is required, so a ";" directly
    // before the closing bracket fails with "parameter name expected".
    if (IsSymbol(close)) {
      Advance();
      return;
    }
    for (;;) {
      TfsParamModifier modifier = TfsParamModifier::None;
      // A modifier word counts as one only when another identifier follows. "const A" sets Const
      // and moves on to A, while in "(var: Integer)" the next token is ":", so var becomes the
      // parameter's name.
      if (current_.kind == TokenKind::Identifier && next_is_identifier_) {
        const QString word = current_.text.toLower();
        if (word == u"var") modifier = TfsParamModifier::Var;
        if (word == u"const") modifier = TfsParamModifier::Const;
        if (word == u"out") modifier = TfsParamModifier::Out;
        if (modifier != TfsParamModifier::None) Advance();
      }
      // Names are collected first because the type and default that apply to them come after the
      // last one.
      std::vector<QString> names{ExpectIdentifier(QStringLiteral("parameter name"))};
      while (IsSymbol(u',')) {
        Advance();
        names.push_back(ExpectIdentifier(QStringLiteral("parameter name")));
      }
      QString type;
      if (IsSymbol(u':')) {
        Advance();
        type = ExpectIdentifier(QStringLiteral("parameter type"));
      } else if (modifier == TfsParamModifier::None) {
        Fail(QStringLiteral("':' expected"));
      }
      // Stays empty when there is no "=", which keeps "no default" distinct from a default of
      // null.
      std::optional<TfsValue> default_value;
      if (IsSymbol(u'=')) {
        Advance();
        default_value = ReadDefault();
      }
      // Each name gets its own entry with the group's shared modifier, type and default: "A, B:
      // Integer = 1" yields two Integer parameters, both defaulting to 1. Type and default are
      // copied, not moved, since later names still need them.
      for (QString& name : names) {
        params.push_back(TfsParamDeclaration{
            .name = std::move(name), .modifier = modifier, .type = type, .defaultValue = default_value});
      }
      if (IsSymbol(close)) {
        Advance();
        return;
      }
      if (!IsSymbol(u';')) Fail(QStringLiteral("'%1' expected").arg(QChar(close)));
      Advance();
    }
  }

  // A literal: a number with an optional sign, a string, True, False, nil
  // or null.
  TfsValue ReadDefault() {
    bool negative = false;
    // The scanner delivers a sign as a separate symbol, so it is applied here. Requiring a number
    // next rejects "-'a'" and "--1".
    if (IsSymbol(u'-') || IsSymbol(u'+')) {
      negative = IsSymbol(u'-');
      Advance();
      if (current_.kind != TokenKind::Integer && current_.kind != TokenKind::Float) {
        Fail(QStringLiteral("number expected"));
      }
    }
    TfsValue value;
    switch (current_.kind) {
      case TokenKind::Integer:
      case TokenKind::Float:
        value = current_.number;
        if (negative) {
          // Negating cannot overflow, because ScanNumber yields Integer tokens from 0 to INT64_MAX
          // only. The token's kind is kept: "-5" stays an integer and "-2.5" a float.
          value = current_.kind == TokenKind::Integer ? TfsValue(-current_.number.AsInteger())
                                                      : TfsValue(-current_.number.AsFloat());
        }
        break;
      case TokenKind::String: value = TfsValue(current_.text); break;
      case TokenKind::Identifier: {
        const QString word = current_.text.toLower();
        if (word == u"true") {
          value = TfsValue(true);
        } else if (word == u"false") {
          value = TfsValue(false);
        } else if (word == u"nil") {
          // nil becomes an object value of 0, which is a different value from the one null
          // produces below.
          value = TfsValue::MakeObject(0);
        } else if (word == u"null") {
          value = TfsValue::MakeNull();
        } else {
          Fail(QStringLiteral("default value expected"));
        }
        break;
      }
      // Reached for the end of the text and for symbols, as in "A: Integer = )".
      default: Fail(QStringLiteral("default value expected"));
    }
    // Must come after the value has been taken, since Advance overwrites current_.
    Advance();
    return value;
  }

  // Allows one closing ";" and then insists on the end, so trailing text or a second ";" is an
  // error instead of being ignored.
  void ReadEnd() {
    if (IsSymbol(u';')) Advance();
    if (current_.kind != TokenKind::End) Fail(QStringLiteral("end of declaration expected"));
  }

  [[nodiscard]] bool IsWord(const QString& word) const {
    return current_.kind == TokenKind::Identifier && current_.text.compare(word, Qt::CaseInsensitive) == 0;
  }
  // Symbol tokens always hold exactly one character, so comparing the first is enough. The kind is
  // tested first because an End token has empty text, on which front() must not be called.
  [[nodiscard]] bool IsSymbol(char16_t symbol) const {
    return current_.kind == TokenKind::Symbol && current_.text.front() == QChar(symbol);
  }
  void Expect(char16_t symbol) {
    if (!IsSymbol(symbol)) Fail(QStringLiteral("'%1' expected").arg(QChar(symbol)));
    Advance();
  }
  QString ExpectIdentifier(const QString& what) {
    if (current_.kind != TokenKind::Identifier) Fail(what + QStringLiteral(" expected"));
    // Copied before Advance replaces the token; the spelling stays as written.
    QString name = current_.text;
    Advance();
    return name;
  }

  [[noreturn]] void Fail(const QString& what) const { FailAt(current_.offset, what); }

  [[noreturn]] void FailAt(int offset, const QString& what) const {
    TfsSourcePos pos;
    pos.line = 1;
    pos.column = 1;
    for (int i = 0; i < offset && i < text_.size(); ++i) {
      if (text_[i] == u'\n') {
        ++pos.line;
        pos.column = 1;
      } else {
        ++pos.column;
      }
    }
    throw EfsCompileError(QStringLiteral("Invalid declaration '%1': %2").arg(text_, what), pos);
  }

  // Moves to the next token, and notes whether the one after it is an
  // identifier (a modifier word is one only before a name).
  void Advance() {
    current_ = Scan(pos_);
    // The peek runs on a copy of the position, so the following token is scanned again by the next
    // Advance. A malformed token therefore raises its error while the parser is still on the one
    // before it.
    int after = pos_;
    next_is_identifier_ = Scan(after).kind == TokenKind::Identifier;
  }

  // The token at `pos`, moving `pos` past it. Blanks and comments ("{...}",
  // "(*...*)", "//" to the end of the line) are skipped.
  Token Scan(int& pos) const {
    SkipBlanks(pos);
    Token token;
    token.offset = pos;
    // The default kind is End, so at the end of the text each further call returns End again
    // without moving.
    if (pos >= text_.size()) return token;
    const QChar c = text_[pos];
    if (c.isLetter() || c == u'_') {
      const int start = pos;
      while (pos < text_.size() && (text_[pos].isLetterOrNumber() || text_[pos] == u'_')) ++pos;
      token.kind = TokenKind::Identifier;
      token.text = text_.mid(start, pos - start);
      return token;
    }
    if ((c >= u'0' && c <= u'9') || c == u'$') return ScanNumber(pos);
    if (c == u'\'') return ScanString(pos);
    // These are all the symbols the grammar needs. A "(" that opens a comment never gets here,
    // because SkipBlanks has already consumed it.
    static const QString kSymbols = QStringLiteral("()[]:;,=-+");
    if (!kSymbols.contains(c)) FailAt(pos, QStringLiteral("unexpected character '%1'").arg(c));
    ++pos;
    token.kind = TokenKind::Symbol;
    token.text = QString(c);
    return token;
  }

  void SkipBlanks(int& pos) const {
    while (pos < text_.size()) {
      const QChar c = text_[pos];
      if (c.isSpace()) {
        ++pos;
      } else if (c == u'{') {
        // Comments do not nest: the first "}" closes the comment, whatever stands in between.
        const int end = text_.indexOf(u'}', pos + 1);
        if (end < 0) FailAt(pos, QStringLiteral("unterminated comment"));
        pos = end + 1;
      } else if (c == u'(' && pos + 1 < text_.size() && text_[pos + 1] == u'*') {
        // The search starts after both opening characters, so in "(*)" the star is not used twice
        // as opening and closing.
        const int end = text_.indexOf(QStringLiteral("*)"), pos + 2);
        if (end < 0) FailAt(pos, QStringLiteral("unterminated comment"));
        pos = end + 2;
      } else if (c == u'/' && pos + 1 < text_.size() && text_[pos + 1] == u'/') {
        const int end = text_.indexOf(u'\n', pos);
        // A line comment may end with the text, so a missing newline is not an error here.
        pos = end < 0 ? static_cast<int>(text_.size()) : end + 1;
      } else {
        return;
      }
    }
  }

  // Decimal integers and floats ("12", "2.5", "1e3", "1.5E-2") and
  // hexadecimal integers ("$FF"). Integers too large for 64 bits read as
  // floats.
  Token ScanNumber(int& pos) const {
    Token token;
    token.offset = pos;
    // Collects the characters for from_chars, without the "$", which from_chars does not accept.
    std::string digits;
    const bool hex = text_[pos] == u'$';
    if (hex) ++pos;
    bool is_float = false;
    // Checks the bounds itself, so callers may ask about a position past the end.
    auto digit_at = [&](int at, bool hex_digits) {
      if (at >= text_.size()) return false;
      const char16_t d = text_[at].unicode();
      return (d >= u'0' && d <= u'9') || (hex_digits && ((d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F')));
    };
    while (digit_at(pos, hex)) digits.push_back(static_cast<char>(text_[pos++].unicode()));
    if (digits.empty()) FailAt(token.offset, QStringLiteral("number expected"));
    if (!hex) {
      // The point belongs to the number only when a digit follows. In "1." it is left behind and
      // then rejected as an unexpected character.
      if (pos + 1 < text_.size() && text_[pos] == u'.' && digit_at(pos + 1, false)) {
        is_float = true;
        digits.push_back('.');
        ++pos;
        while (digit_at(pos, false)) digits.push_back(static_cast<char>(text_[pos++].unicode()));
      }
      if (pos < text_.size() && (text_[pos] == u'e' || text_[pos] == u'E')) {
        // The exponent is read ahead with its own index and joined only if it has a digit. For
        // "12e" pos stays on the "e", and the letter check below reports an invalid number.
        int at = pos + 1;
        std::string exponent = "e";
        if (at < text_.size() && (text_[at] == u'-' || text_[at] == u'+')) {
          exponent.push_back(static_cast<char>(text_[at].unicode()));
          ++at;
        }
        if (digit_at(at, false)) {
          is_float = true;
          while (digit_at(at, false)) exponent.push_back(static_cast<char>(text_[at++].unicode()));
          digits += exponent;
          pos = at;
        }
      }
    }
    // Stops "12abc" from being read as the number 12 followed by a name.
    if (pos < text_.size() && (text_[pos].isLetter() || text_[pos] == u'_')) {
      FailAt(token.offset, QStringLiteral("invalid number"));
    }
    token.text = text_.mid(token.offset, pos - token.offset);
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (!is_float) {
      uint64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
      // "$FF" arrives as "FF" in base 16 and gives 255. A decimal above INT64_MAX, such as
      // 9223372036854775808, falls through and is read as a double; a hexadecimal one has no float
      // form and fails.
      if (error == std::errc() && end == last && value <= static_cast<uint64_t>(INT64_MAX)) {
        token.kind = TokenKind::Integer;
        token.number = TfsValue(static_cast<int64_t>(value));
        return token;
      }
      if (hex) FailAt(token.offset, QStringLiteral("invalid number"));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also reports values outside the range of a double, so "1e999" is an error here
    // rather than infinity.
    if (error != std::errc() || end != last) FailAt(token.offset, QStringLiteral("invalid number"));
    token.kind = TokenKind::Float;
    token.number = TfsValue(value);
    return token;
  }

  // 'text' with '' for a quote inside; pieces written next to each other
  // ('a''b') are one string.
  Token ScanString(int& pos) const {
    Token token;
    token.offset = pos;
    token.kind = TokenKind::String;
    ++pos;
    for (;;) {
      // Reports the opening quote, not the end of the text, because that is where the mistake can
      // be found.
      if (pos >= text_.size()) FailAt(token.offset, QStringLiteral("unterminated string"));
      if (text_[pos] == u'\'') {
        // A doubled quote adds one quote and the string goes on: 'it''s' gives it's. For '' alone,
        // the second quote has no third after it, so the result is empty.
        if (pos + 1 < text_.size() && text_[pos + 1] == u'\'') {
          token.text.append(u'\'');
          pos += 2;
          continue;
        }
        ++pos;
        return token;
      }
      token.text.append(text_[pos++]);
    }
  }

  const QString& text_;
  int pos_ = 0;
  Token current_;
  // Describes the token after current_, not current_ itself; ReadParams uses it to tell modifiers
  // from names.
  bool next_is_identifier_ = false;
};

}  // namespace

TfsDeclaration ParseDeclaration(const QString& text) { return DeclarationReader(text).ReadRoutine(); }

TfsDeclaration ParsePropertyDeclaration(const QString& text) { return DeclarationReader(text).ReadIndexedProperty(); }

}  // namespace tabulon::fs
