// The form-text reader: a tokenizer driven by a recursive-descent parser.
// Binary blocks are scanned raw (their hex digits are no tokens), so the
// parser asks for one token at a time.
#include "platform/formtext/form_text_parser.h"

#include <QStringDecoder>

#include <charconv>
#include <optional>
#include <string>

#include "platform/rtl/ansi_text.h"

namespace tabulon::formtext {
namespace {

// Turns form text into a TFormObject tree with one token of lookahead. TParser holds the current
// token; a parse method starts on the first token of its construct and leaves the one after it
// current. TLexer moves one position and one line counter forward over the caller's bytes and does
// not go back past a token. Syntax, range and limit errors go through Fail, which throws, so a
// partial tree is not returned. The item count runs over the whole text, while the depth is passed
// down the recursion.
enum class TTokenKind : uint8_t { tkEnd, tkIdent, tkInteger, tkFloat, tkString, tkSymbol };

// Only the field that belongs to Kind has a meaning; the others keep their defaults, because Next
// starts each time from a fresh token.
struct TToken {
  TTokenKind Kind = TTokenKind::tkEnd;
  QString Text;  // identifier as written (dotted parts joined); decoded string
  int64_t Integer = 0;
  double Float = 0;
  char Symbol = 0;
  int Line = 1;
};

// The line goes both into the message and into Line(). Being noreturn, it may end a function that
// has to return a value. arg() applies to the suffix alone, so a "%1" inside `what` stays as it
// is.
[[noreturn]] void Fail(const QString& what, int line) {
  throw EFormTextError(what + QStringLiteral(" (строка %1)").arg(line), line);
}

// ASCII letters only, whatever the locale. A byte above 127 outside quotes therefore becomes a
// symbol, which the parser refuses.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The -1 ends a run of hex digits in the number and character code loops; in ReadBinary it is an
// error.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Quoted bytes as text: UTF-8 when they are valid UTF-8, else the ANSI
// code page the framework wrote them in.
QString DecodeQuoted(const QByteArray& bytes) {
  // Stateless makes each part stand alone: a sequence cut off at its end is an error instead of
  // being kept for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // Plain ASCII returns here too. The bytes CF F0 do not: CF needs a continuation byte from 80 to
  // BF, so the decoder reports an error and the ANSI reading is used.
  if (!utf8.hasError()) return text;
  return vcl::FromAnsi(bytes);
}

// Keeps a reference to the text, so the bytes must outlive the lexer. ReadBinary may be called
// only when "{" was the last token read.
class TLexer {
 public:
  explicit TLexer(const QByteArray& text) : text_(text) {
    // A byte order mark is stepped over; left in place, its first byte would be read as a symbol
    // and the root object refused.
    if (text_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
  }

  [[nodiscard]] int Line() const { return line_; }

  // Skips blanks; true when text remains.
  bool SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // The cast matters where char is signed: bytes from 80 up would compare below the space and
      // be skipped as blanks. Control characters, zero included, do count as blanks.
      if (static_cast<unsigned char>(c) > ' ') return true;
      // Only the line feed counts, so a CR LF pair is one line.
      if (c == '\n') ++line_;
      ++pos_;
    }
    return false;
  }

  TToken Next() {
    TToken token;
    if (!SkipBlanks()) {
      token.Line = line_;
      return token;
    }
    token.Line = line_;
    const char c = text_[pos_];
    if (IsIdentStart(c)) {
      token.Kind = TTokenKind::tkIdent;
      token.Text = ReadIdent();
      // Dotted names stay one identifier: Font.Name, Table1.Field.
      while (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsIdentStart(text_[pos_ + 1])) {
        // The dot is taken only with an identifier start right after it: "Font.Name" is one token,
        // "A.1" gives "A" and then the symbol ".".
        ++pos_;
        token.Text += QLatin1Char('.') + ReadIdent();
      }
      return token;
    }
    if (c == '\'' || c == '#') {
      token.Kind = TTokenKind::tkString;
      token.Text = ReadString();
      return token;
    }
    // A sign belongs to the number only when a digit or "$" touches it. The "+" between two quoted
    // parts therefore stays a symbol, which ParseValue needs to join them.
    if (IsDigit(c) || c == '$' ||
        ((c == '-' || c == '+') && pos_ + 1 < text_.size() && (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
      ReadNumber(token);
      return token;
    }
    // Any other byte passes as a symbol without complaint; whether it fits is decided by the
    // parser, which knows what it expected.
    token.Kind = TTokenKind::tkSymbol;
    token.Symbol = c;
    ++pos_;
    return token;
  }

  // The bytes of a binary block whose "{" was just read, up to its "}".
  QByteArray ReadBinary() {
    QByteArray bytes;
    // The first digit of a pair waits here, -1 meaning none. For "0A 1B" the 0 waits, A completes
    // byte 0A, then 1 waits and B completes 1B. Blanks may stand even inside a pair.
    int high = -1;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '}') {
        if (high >= 0) Fail(QStringLiteral("Нечётное число шестнадцатеричных цифр"), line_);
        return bytes;
      }
      if (c == '\n') ++line_;
      if (static_cast<unsigned char>(c) <= ' ') continue;
      const int v = HexValue(c);
      if (v < 0) Fail(QStringLiteral("Недопустимый символ в двоичных данных"), line_);
      if (high < 0) {
        high = v;
      } else {
        bytes.append(static_cast<char>((high << 4) | v));
        high = -1;
      }
    }
    // The line reported is the one where the text ran out, not the one with the opening brace.
    Fail(QStringLiteral("Двоичные данные не закрыты"), line_);
  }

 private:
  QString ReadIdent() {
    const qsizetype start = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    return QString::fromLatin1(text_.constData() + start, pos_ - start);
  }

  // 'quoted' parts ('' a quote) and #nnn / #$hh codes, written together.
  QString ReadString() {
    QString result;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\'') {
        ++pos_;
        QByteArray bytes;
        for (;;) {
          // Tested before each byte, so a missing closing quote is reported on its own line
          // instead of swallowing the lines below.
          if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') {
            Fail(QStringLiteral("Строка не закрыта"), line_);
          }
          const char q = text_[pos_++];
          if (q == '\'') {
            // Four quotes in a row give one: the first opens, the next two append a quote, the
            // fourth closes.
            if (pos_ < text_.size() && text_[pos_] == '\'') {
              bytes.append('\'');
              ++pos_;
              continue;
            }
            break;
          }
          bytes.append(q);
        }
        // Each quoted part is decoded by itself, so one string may mix UTF-8 and ANSI parts.
        result += DecodeQuoted(bytes);
      } else if (c == '#') {
        ++pos_;
        result += ReadCharCode();
      } else {
        break;
      }
    }
    return result;
  }

  // A #nnn code: up to U+FFFF a UTF-16 unit (the framework writes each unit
  // of a pair as its own code), beyond that a code point.
  QString ReadCharCode() {
    uint64_t code = 0;
    bool any = false;
    if (pos_ < text_.size() && text_[pos_] == '$') {
      ++pos_;
      while (pos_ < text_.size() && HexValue(text_[pos_]) >= 0) {
        code = code * 16 + static_cast<uint64_t>(HexValue(text_[pos_++]));
        any = true;
        // Checking after every digit keeps the code at or below 10FFFF before the next
        // multiplication, so it cannot overflow however many digits follow.
        if (code > 0x10FFFF) Fail(QStringLiteral("Недопустимый код символа"), line_);
      }
    } else {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) {
        code = code * 10 + static_cast<uint64_t>(text_[pos_++] - '0');
        any = true;
        if (code > 0x10FFFF) Fail(QStringLiteral("Недопустимый код символа"), line_);
      }
    }
    if (!any) Fail(QStringLiteral("Ожидается код символа после #"), line_);
    // #55357#56832 gives the units D83D and DE00, which together form U+1F600; #128512 takes the
    // branch below and ends as the same two units.
    if (code <= 0xFFFF) return QString(QChar(static_cast<char16_t>(code)));
    const char32_t point = static_cast<char32_t>(code);
    return QString::fromUcs4(&point, 1);
  }

  // The caller has seen a digit or "$" at the position or right after the sign, which is why the
  // first reads need no bounds check.
  void ReadNumber(TToken& token) {
    bool negative = false;
    if (text_[pos_] == '-' || text_[pos_] == '+') negative = text_[pos_++] == '-';
    if (text_[pos_] == '$') {
      ++pos_;
      const qsizetype digits = pos_;
      while (pos_ < text_.size() && HexValue(text_[pos_]) >= 0) ++pos_;
      uint64_t value = 0;
      const auto [end, ec] = std::from_chars(text_.constData() + digits, text_.constData() + pos_, value, 16);
      // "$FF" gives 255. A bare "$", a value over 64 bits and "$1G", where a letter follows the
      // digits, are refused.
      if (pos_ == digits || ec != std::errc() || end != text_.constData() + pos_ ||
          (pos_ < text_.size() && IsIdentChar(text_[pos_]))) {
        Fail(QStringLiteral("Недопустимое число"), line_);
      }
      // $FFFFFFFF and the like are bit patterns: kept as written, unsigned.
      if (value > static_cast<uint64_t>(INT64_MAX)) Fail(QStringLiteral("Число вне допустимого диапазона"), line_);
      token.Kind = TTokenKind::tkInteger;
      // The value is at most INT64_MAX by now, so negating it cannot overflow; "-$10" gives -16.
      token.Integer = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
      return;
    }
    const qsizetype digits = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    bool is_float = false;
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
      is_float = true;
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      // Looks ahead without moving: "2E3" becomes a float, while for "2E" the position stays on
      // the E and the check at the end refuses it.
      qsizetype p = pos_ + 1;
      if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
      if (p < text_.size() && IsDigit(text_[p])) {
        is_float = true;
        pos_ = p;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      }
    }
    const char* first = text_.constData() + digits;
    const char* last = text_.constData() + pos_;
    if (is_float) {
      double value = 0;
      const std::string plain(first, last);  // from_chars takes no leading '+'
      const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
      // A value outside the range of double comes back as an error code, so "1E999" is refused and
      // not read as infinity.
      if (ec != std::errc() || end != plain.data() + plain.size()) Fail(QStringLiteral("Недопустимое число"), line_);
      token.Kind = TTokenKind::tkFloat;
      token.Float = negative ? -value : value;
      // Type suffixes the framework writes after floats: s single, c currency, d date.
      if (pos_ < text_.size() && (text_[pos_] == 's' || text_[pos_] == 'c' || text_[pos_] == 'd' ||
                                  text_[pos_] == 'S' || text_[pos_] == 'C' || text_[pos_] == 'D')) {
        ++pos_;
      }
    } else {
      uint64_t value = 0;
      const auto [end, ec] = std::from_chars(first, last, value);
      // The negative side reaches one further: -9223372036854775808 is accepted, the same digits
      // without the minus are not.
      const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
      if (first == last || ec != std::errc() || end != last || value > limit) {
        Fail(QStringLiteral("Число вне допустимого диапазона"), line_);
      }
      token.Kind = TTokenKind::tkInteger;
      // Subtracting in unsigned arithmetic covers that lowest value too, where negating a signed
      // number would overflow.
      token.Integer = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    }
    // A number must end at something that cannot continue a name, so "12abc" is an error and not
    // two tokens.
    if (pos_ < text_.size() && IsIdentChar(text_[pos_])) Fail(QStringLiteral("Недопустимое число"), line_);
  }

  const QByteArray& text_;
  qsizetype pos_ = 0;
  int line_ = 1;
};

class TParser {
 public:
  // Reads the first token, so construction itself can throw, for example on an unclosed string.
  TParser(const QByteArray& text, const TFormTextLimits& limits) : lexer_(text), limits_(limits) { Advance(); }

  TFormObject ParseRoot() {
    TFormObject root = ParseObject(0);
    // One text holds one root; a second object after its "end" is refused.
    if (token_.Kind != TTokenKind::tkEnd) Fail(QStringLiteral("Лишний текст после объекта"), token_.Line);
    return root;
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  // Keywords are plain identifiers told apart by position, in either letter case. A quoted 'end'
  // is a string token and does not match.
  [[nodiscard]] bool IsKeyword(const char* word) const {
    return token_.Kind == TTokenKind::tkIdent && token_.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  [[nodiscard]] bool IsSymbol(char c) const { return token_.Kind == TTokenKind::tkSymbol && token_.Symbol == c; }

  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Fail(QStringLiteral("Ожидается '%1'").arg(QLatin1Char(c)), token_.Line);
    Advance();
  }

  QString ExpectIdent(const QString& what) {
    if (token_.Kind != TTokenKind::tkIdent) Fail(QStringLiteral("Ожидается ") + what, token_.Line);
    // Copied before Advance, which replaces the current token.
    QString text = token_.Text;
    Advance();
    return text;
  }

  void CheckDepth(int depth) const {
    // Bounds the recursion and with it the stack. The root is at depth 0 and the limit itself is
    // still allowed, so 64 passes and 65 fails by default.
    if (depth > limits_.max_depth) Fail(QStringLiteral("Слишком глубокая вложенность"), token_.Line);
  }

  void CountItem() {
    // An object holding just "Width = 10" costs three: the object, the property and its value.
    if (++items_ > limits_.max_items) Fail(QStringLiteral("Слишком много элементов"), token_.Line);
  }

  TFormObject ParseObject(int depth) {
    CheckDepth(depth);
    CountItem();
    TFormObject object;
    object.Line = token_.Line;
    if (IsKeyword("object")) {
      object.Kind = TFormObjectKind::okObject;
    } else if (IsKeyword("inherited")) {
      object.Kind = TFormObjectKind::okInherited;
    } else if (IsKeyword("inline")) {
      object.Kind = TFormObjectKind::okInline;
    } else {
      Fail(QStringLiteral("Ожидается object"), token_.Line);
    }
    Advance();
    // What this identifier is shows only at the next token: a name when ":" follows, else the
    // class of an unnamed object.
    QString first = ExpectIdent(QStringLiteral("имя класса"));
    if (IsSymbol(':')) {
      Advance();
      object.Name = first;
      object.ClassName = ExpectIdent(QStringLiteral("имя класса"));
    } else {
      object.ClassName = first;
    }
    // The lexer joins dotted parts into one identifier, so a dot in a name or class has to be
    // refused here.
    if (object.Name.contains(QLatin1Char('.')) || object.ClassName.contains(QLatin1Char('.'))) {
      Fail(QStringLiteral("Недопустимое имя"), object.Line);
    }
    // The child position ("[2]") written for inherited children: not kept.
    if (IsSymbol('[')) {
      Advance();
      if (token_.Kind != TTokenKind::tkInteger) Fail(QStringLiteral("Ожидается число"), token_.Line);
      Advance();
      ExpectSymbol(']');
    }
    for (;;) {
      // Keywords are tested before properties, so no property can bear one of these names.
      if (IsKeyword("end")) {
        Advance();
        return object;
      }
      if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
        // Children and properties may alternate in the text. Each list keeps its own order, but
        // their order relative to each other is lost.
        object.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      if (token_.Kind == TTokenKind::tkEnd) Fail(QStringLiteral("Ожидается end"), token_.Line);
      object.Properties.push_back(ParseProperty(depth));
    }
  }

  TFormProperty ParseProperty(int depth) {
    TFormProperty property;
    // Taken before the name is consumed; afterwards the token may already be on another line.
    property.Line = token_.Line;
    CountItem();
    property.Name = ExpectIdent(QStringLiteral("имя свойства"));
    ExpectSymbol('=');
    property.Value = ParseValue(depth + 1);
    return property;
  }

  TFormValue ParseValue(int depth) {
    CheckDepth(depth);
    CountItem();
    TFormValue value;
    switch (token_.Kind) {
      case TTokenKind::tkInteger:
        value.Kind = TFormValueKind::vaInteger;
        value.Integer = token_.Integer;
        Advance();
        return value;
      case TTokenKind::tkFloat:
        value.Kind = TFormValueKind::vaFloat;
        value.Float = token_.Float;
        Advance();
        return value;
      case TTokenKind::tkString:
        value.Kind = TFormValueKind::vaString;
        value.Text = token_.Text;
        Advance();
        // Long strings are written as parts joined by "+" over lines.
        while (IsSymbol('+')) {
          Advance();
          if (token_.Kind != TTokenKind::tkString) Fail(QStringLiteral("Ожидается строка"), token_.Line);
          value.Text += token_.Text;
          Advance();
        }
        return value;
      case TTokenKind::tkIdent:
        value.Kind = TFormValueKind::vaIdent;
        // True, nil and component names all stay text here; giving them a meaning is left to
        // whoever reads the tree.
        value.Text = token_.Text;
        Advance();
        return value;
      case TTokenKind::tkEnd: Fail(QStringLiteral("Ожидается значение"), token_.Line);
      case TTokenKind::tkSymbol: break;
    }
    switch (token_.Symbol) {
      case '[': return ParseSet();
      case '(':
        // Items have no separator. If the ")" is missing, ParseValue fails on the end token, so
        // the loop cannot run on.
        Advance();
        value.Kind = TFormValueKind::vaList;
        while (!IsSymbol(')')) value.List.push_back(ParseValue(depth + 1));
        Advance();
        return value;
      case '{':
        value.Kind = TFormValueKind::vaBinary;
        // Must run while "{" is still the current token: an Advance before it would consume the
        // first digits. The one after it reads what follows "}".
        value.Binary = lexer_.ReadBinary();
        Advance();
        return value;
      case '<': return ParseCollection(depth);
      default: Fail(QStringLiteral("Ожидается значение"), token_.Line);
    }
  }

  // Members are flat, so no depth is needed, but each one counts as an item.
  TFormValue ParseSet() {
    TFormValue value;
    value.Kind = TFormValueKind::vaSet;
    Advance();
    if (IsSymbol(']')) {
      Advance();
      return value;
    }
    for (;;) {
      CountItem();
      if (token_.Kind == TTokenKind::tkIdent) {
        value.Items.append(token_.Text);
      } else if (token_.Kind == TTokenKind::tkInteger) {
        // Numbers become decimal text to share one list with the identifiers: $10 is kept as "16".
        value.Items.append(QString::number(token_.Integer));
      } else {
        Fail(QStringLiteral("Ожидается элемент множества"), token_.Line);
      }
      Advance();
      if (IsSymbol(']')) {
        Advance();
        return value;
      }
      // After the comma the loop demands another member, so "[fsBold,]" is refused.
      ExpectSymbol(',');
    }
  }

  // One collection uses two levels of depth: when it is a property of the root it sits at depth 1,
  // and the values inside its items at depth 3.
  TFormValue ParseCollection(int depth) {
    TFormValue value;
    value.Kind = TFormValueKind::vaCollection;
    Advance();
    while (!IsSymbol('>')) {
      if (!IsKeyword("item")) Fail(QStringLiteral("Ожидается item"), token_.Line);
      // Counted even when the item has no properties, so empty items use up the limit as well.
      CountItem();
      Advance();
      // The item's order ("item [0]"): not kept.
      if (IsSymbol('[')) {
        Advance();
        if (token_.Kind != TTokenKind::tkInteger) Fail(QStringLiteral("Ожидается число"), token_.Line);
        Advance();
        ExpectSymbol(']');
      }
      std::vector<TFormProperty> item;
      while (!IsKeyword("end")) {
        if (token_.Kind == TTokenKind::tkEnd) Fail(QStringLiteral("Ожидается end"), token_.Line);
        item.push_back(ParseProperty(depth + 1));
      }
      Advance();
      value.Collection.push_back(std::move(item));
    }
    Advance();
    return value;
  }

  TLexer lexer_;
  TFormTextLimits limits_;
  TToken token_;
  // Wider than max_items, so counting one past the limit cannot overflow even if the limit is the
  // largest int.
  int64_t items_ = 0;
};

}  // namespace

// Each call has its own parser and shares no state. The tree holds copies, so the text may be
// released afterwards.
TFormObject ParseFormText(const QByteArray& text, const TFormTextLimits& limits) {
  TParser parser(text, limits);
  return parser.ParseRoot();
}

}  // namespace tabulon::formtext
