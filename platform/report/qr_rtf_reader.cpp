// The RTF reader: a single pass over the bytes with a stack of group
// states (character and paragraph properties, destination, Unicode skip
// count). Text bytes gather until the format changes and are converted in
// the code page of the current font's character set; \uN characters join
// them as UTF-16 units. Nesting deeper than kMaxDepth keeps the innermost
// state, so hostile input costs no memory beyond its own size.
#include "platform/report/qr_rtf_reader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/nls/code_page.h"
#include "platform/rtl/ansi_text.h"

namespace tabulon::report {
namespace {

// Turns RTF or plain text bytes into the content of a QTextDocument. Run hands braces to the group
// stack, backslashes to ControlWord and other bytes to TextByte; Word then changes the state,
// fills a table or adds a character. Text waits first in bytes_ (undecoded), then in text_
// (UTF-16), until Flush inserts it with the format of the current state_. So pending text must be
// flushed before the character properties change. Fonts and colours are looked up at that moment,
// so their tables have to come before the text using them.
constexpr int kMaxDepth = 256;
constexpr int kMaxWordLength = 32;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColors = 4096;
// CharFormat halves this, so text without \fs comes out at 12 points.
constexpr int kDefaultHalfPoints = 24;
constexpr int kSymbolCharset = 2;

enum class TDest : uint8_t { Text, FontTable, ColorTable, Skip };

// Comparing these decides whether pending text must be flushed. The defaulted operator takes in a
// new field by itself, but CharFormat has to be taught to apply it.
struct TCharProps {
  int font = -1;
  int half_points = kDefaultHalfPoints;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int color = 0;      // colour table index, 0 the automatic colour
  int highlight = 0;  // colour table index, 0 none
  bool operator==(const TCharProps&) const = default;
};

// What an opening brace saves and a closing one restores. The tables, the pending text and skip_
// live outside it and carry on across groups.
struct TState {
  TCharProps chars;
  Qt::Alignment alignment = Qt::AlignLeft;
  TDest dest = TDest::Text;
  int uc = 1;
};

struct TFontDef {
  int number = 0;
  int charset = 1;
  int code_page = 0;
  std::string name_bytes;  // in the font's own code page
  QString name;
};

// An entry without any component keeps set false, and CharFormat then leaves the colour out of the
// format, so the layout's default applies.
struct TColorDef {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool set = false;
};

// The code page of a font character set; 0 for the document's own.
int CharsetCodePage(int charset) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    // Character sets without a page of their own, 1 and 2 among them, end here; FontCodePage then
    // falls back to the document's page.
    default: return 0;
  }
}

// Units a document must not hold as text: control characters other than the
// tab, the document's own frame marks and the non-characters. A paragraph
// separator inside text becomes a line break.
void CleanText(QString& text) {
  // Compacts in place: out never passes i, so no unit is overwritten before it is read. Line feeds
  // are dropped too, which is why ReadRichText splits its text into lines before cleaning.
  qsizetype out = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if ((u < 0x20 && u != '\t') || (u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFC || u == 0xFFFE || u == 0xFFFF) continue;
    text[out++] = u == 0x2029 ? QChar(QChar::LineSeparator) : text[i];
  }
  text.truncate(out);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One object reads one input: pos_ only moves forward, and nothing resets the tables or the state
// for a second run. in_ is a view, so the bytes must outlive the reader.
class TRtfReader {
 public:
  TRtfReader(QByteArrayView bytes, QTextDocument& document) : in_(bytes), cursor_(&document) {
    // Replaces the member's initial value; a valid \ansicpg in the document overrides it in turn.
    ansi_code_page_ = static_cast<int>(nls::SystemAnsiCodePage());
  }

  void Run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ControlWord(); break;
        // Bare line ends only wrap the source. A break in the text arrives as \par, \line or a
        // backslash before the line end.
        case '\r':
        case '\n': break;
        default: TextByte(static_cast<uint8_t>(c)); break;
      }
    }
    Flush();
    // A document cut short ends its paragraph here.
    if (!ended_) ApplyParagraph();
  }

 private:
  // ---- Groups

  void OpenGroup() {
    skip_ = 0;
    if (stack_.size() >= kMaxDepth) {
      // Groups too deep to save are still counted, so that their closing braces do not pop the
      // states of outer groups.
      ++overflow_;
      return;
    }
    stack_.push_back(state_);
  }

  void CloseGroup() {
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.empty()) return;
    // Closes an entry that lacks its final ";" while the state still says font table.
    if (state_.dest == TDest::FontTable) EndFontEntry();
    // The document's group ends its last paragraph, in the properties it has.
    if (stack_.size() == 1 && state_.dest == TDest::Text) {
      Flush();
      ApplyParagraph();
      // Popping the stack brings back the initial left alignment. Without this mark Run would
      // apply it to the last paragraph, and a text ending under \qc would lose its centring.
      ended_ = true;
    }
    const TState outer = stack_.back();
    stack_.pop_back();
    // Must come before state_ is replaced, since Flush formats with the current state: in "{\b
    // x}y" the x is inserted while bold is still on. With equal properties the text simply runs on
    // as one piece.
    if (!(outer.chars == state_.chars)) Flush();
    state_ = outer;
  }

  // ---- Control words and symbols

  void ControlWord() {
    if (pos_ >= in_.size()) return;
    const char first = in_[pos_];
    if (!IsLetter(first)) {
      ++pos_;
      ControlSymbol(first);
      return;
    }
    std::string word;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) {
      // Letters past the limit are consumed but not kept. The cut word is longer than any name
      // compared against, so it is ignored like an unknown word.
      if (static_cast<int>(word.size()) < kMaxWordLength) word += in_[pos_];
      ++pos_;
    }
    bool has_param = false;
    bool negative = false;
    int64_t value = 0;
    // A minus is a sign only when a digit follows; in "\b-x" it stays in the input and is read as
    // text.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' &&
        in_[pos_ + 1] <= '9') {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
      has_param = true;
      // Hostile numbers saturate instead of wrapping.
      value = std::min<int64_t>(value * 10 + (in_[pos_] - '0'), std::numeric_limits<int32_t>::max());
      ++pos_;
    }
    // One space belongs to the control word as its delimiter; a second one is text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    const int param = static_cast<int>(negative ? -value : value);
    if (skip_ > 0 && word != "bin") {
      --skip_;
      return;
    }
    Word(word, has_param, param);
  }

  void ControlSymbol(char c) {
    if (c == '*') {
      // An optional destination: everything of the group is skipped, as
      // this reader knows none of them.
      state_.dest = TDest::Skip;
      return;
    }
    if (skip_ > 0) {
      if (c == '\'') ReadHex();
      --skip_;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}': TextByte(static_cast<uint8_t>(c)); break;
      case '\'': {
        const int byte = ReadHex();
        if (byte >= 0) TextByte(static_cast<uint8_t>(byte), true);
        break;
      }
      case '~': TextUnit(0x00A0); break;
      case '_': TextUnit(0x2011); break;
      case '\r':
      case '\n': Paragraph(); break;
      default: break;  // \- optional hyphen, \| and the rest show nothing
    }
  }

  // The value of the two hex digits after \'; -1 when they are not both
  // there (a lone digit is dropped with it).
  int ReadHex() {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      const int digit = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      if (digit < 0) return -1;
      value = value * 16 + digit;
      ++pos_;
    }
    return value;
  }

  void Word(const std::string& w, bool has_param, int param) {
    const bool on = !has_param || param != 0;
    TCharProps& ch = state_.chars;
    if (w == "par" || w == "sect" || w == "page" || w == "row") return Paragraph();
    if (w == "line") return TextUnit(0x2028);
    if (w == "tab" || w == "cell") return TextUnit('\t');
    if (w == "u") {
      // Signed 16-bit in the file; other values name no UTF-16 unit.
      if (has_param && param >= -32768 && param <= 65535)
        TextUnit(static_cast<char16_t>(param < 0 ? param + 65536 : param));
      skip_ = state_.uc;
      return;
    }
    if (w == "uc") {
      if (has_param) state_.uc = std::clamp(param, 0, 16);
      return;
    }
    if (w == "bin") {
      // Binary data: its bytes are not text. With its data it is one
      // character of a \uN fallback.
      if (skip_ > 0) --skip_;
      // The data may contain braces and backslashes, so it is passed over unread; a count beyond
      // the input stops at its end.
      if (has_param && param > 0) pos_ = std::min<qsizetype>(in_.size(), pos_ + param);
      return;
    }
    if (w == "fonttbl") {
      // A table inside a skipped group stays skipped, so its entries do not reach fonts_ (nor,
      // below, colors_).
      state_.dest = state_.dest == TDest::Skip ? TDest::Skip : TDest::FontTable;
      return;
    }
    if (w == "colortbl") {
      state_.dest = state_.dest == TDest::Skip ? TDest::Skip : TDest::ColorTable;
      return;
    }
    if (IsSkippedDestination(w)) {
      state_.dest = TDest::Skip;
      return;
    }
    if (state_.dest == TDest::FontTable) return FontTableWord(w, has_param, param);
    if (state_.dest == TDest::ColorTable) return ColorTableWord(w, param);
    if (state_.dest == TDest::Skip) return;

    if (w == "deff") {
      // Text without a font number resolves through default_font_, so what is pending must go out
      // before that changes.
      Flush();
      default_font_ = has_param ? param : -1;
      return;
    }
    if (w == "ansicpg") {
      // Needs no flush: pending bytes keep the page noted in bytes_code_page_. Font names without
      // a page of their own are decoded with the value in force when their entry ends.
      if (has_param && nls::IsValidCodePage(static_cast<uint32_t>(std::max(0, param)))) ansi_code_page_ = param;
      return;
    }
    if (w == "pard") return SetAlignment(Qt::AlignLeft);
    if (w == "ql") return SetAlignment(Qt::AlignLeft);
    if (w == "qr") return SetAlignment(Qt::AlignRight);
    if (w == "qc") return SetAlignment(Qt::AlignHCenter);
    if (w == "qj") return SetAlignment(Qt::AlignJustify);

    TCharProps next = ch;
    if (w == "plain") {
      next = TCharProps{};
    } else if (w == "b") {
      next.bold = on;
    } else if (w == "i") {
      next.italic = on;
    } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" || w == "ulwave") {
      next.underline = on;
    } else if (w == "ulnone") {
      next.underline = false;
    } else if (w == "strike" || w == "striked") {
      next.strike = on;
    } else if (w == "fs") {
      next.half_points = has_param ? param : kDefaultHalfPoints;
    } else if (w == "f") {
      next.font = has_param ? param : -1;
    } else if (w == "cf") {
      next.color = std::max(0, param);
    } else if (w == "highlight" || w == "cb" || w == "chcbpat") {
      next.highlight = std::max(0, param);
    } else if (w == "emdash") {
      return TextUnit(0x2014);
    } else if (w == "endash") {
      return TextUnit(0x2013);
    } else if (w == "bullet") {
      return TextUnit(0x2022);
    } else if (w == "lquote") {
      return TextUnit(0x2018);
    } else if (w == "rquote") {
      return TextUnit(0x2019);
    } else if (w == "ldblquote") {
      return TextUnit(0x201C);
    } else if (w == "rdblquote") {
      return TextUnit(0x201D);
    } else {
      return;
    }
    // Words that change nothing, such as a second \b, do not split the text. Flush has to run
    // before the assignment because it reads the old properties through state_.
    if (!(next == ch)) {
      Flush();
      ch = next;
    }
  }

  // These groups can open without \*, so ControlSymbol does not catch them. Their content is not
  // body text: \pict, for one, would put its hex digits into the document.
  static bool IsSkippedDestination(const std::string& w) {
    static const char* const kSkipped[] = {
        "info",      "stylesheet",        "pict",    "header",   "headerl", "headerr",   "headerf",   "footer",
        "footerl",   "footerr",           "footerf", "footnote", "object",  "fldinst",   "xe",        "tc",
        "listtable", "listoverridetable", "revtbl",  "rsidtbl",  "filetbl", "themedata", "datastore", "nonshppict"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* s) { return w == s; });
  }

  // ---- Tables

  void FontTableWord(const std::string& w, bool has_param, int param) {
    if (w == "f" && has_param) {
      // An entry without its ";" ends where the next \fN begins.
      EndFontEntry();
      font_.number = param;
      font_open_ = true;
    } else if (w == "fcharset") {
      font_.charset = param;
    } else if (w == "cpg") {
      font_.code_page = param;
    }
  }

  void FontTableByte(uint8_t b) {
    if (b == ';') {
      EndFontEntry();
      return;
    }
    if (font_open_ && font_.name_bytes.size() < 256) font_.name_bytes += static_cast<char>(b);
  }

  // Called from several places, and does nothing unless an entry is open. The name is decoded only
  // here, as \fcharset and \cpg follow the \f that opens the entry. On a repeated number emplace
  // keeps the first index; past kMaxFonts the entry is dropped.
  void EndFontEntry() {
    if (!font_open_) return;
    font_open_ = false;
    if (static_cast<int>(fonts_.size()) < kMaxFonts) {
      font_.name = QString::fromStdU16String(nls::AnsiToUtf16(font_.name_bytes, FontCodePage(font_))).trimmed();
      CleanText(font_.name);
      font_.name_bytes.clear();
      font_index_.emplace(font_.number, fonts_.size());
      fonts_.push_back(font_);
    }
    font_ = TFontDef{};
  }

  void ColorTableWord(const std::string& w, int param) {
    const int v = std::clamp(param, 0, 255);
    if (w == "red") {
      color_.red = v;
    } else if (w == "green") {
      color_.green = v;
    } else if (w == "blue") {
      color_.blue = v;
    } else {
      return;
    }
    color_.set = true;
  }

  // Each ";" stores an entry, even an empty one. In ";\red255;" index 0 is unset, the automatic
  // colour, and \cf1 finds the red.
  void ColorTableByte(uint8_t b) {
    if (b != ';') return;
    if (static_cast<int>(colors_.size()) < kMaxColors) colors_.push_back(color_);
    color_ = TColorDef{};
  }

  // The font of a font number; the document's default font for none.
  [[nodiscard]] const TFontDef* FindFont(int number) const {
    // The pointer leads into fonts_ and holds only until the next font is added; it is null when
    // the number is not in the table.
    const auto it = font_index_.find(number < 0 ? default_font_ : number);
    return it == font_index_.end() ? nullptr : &fonts_[it->second];
  }

  // ---- Text

  // The code page of a font's bytes: its own, that of its character set,
  // else the document's.
  [[nodiscard]] uint32_t FontCodePage(const TFontDef& font) const {
    if (font.code_page > 0 && nls::IsValidCodePage(static_cast<uint32_t>(font.code_page))) {
      return static_cast<uint32_t>(font.code_page);
    }
    const int cp = CharsetCodePage(font.charset);
    if (cp > 0 && nls::IsValidCodePage(static_cast<uint32_t>(cp))) return static_cast<uint32_t>(cp);
    return static_cast<uint32_t>(ansi_code_page_);
  }

  [[nodiscard]] int CurrentCodePage() const {
    const TFontDef* font = FindFont(state_.chars.font);
    return font != nullptr ? static_cast<int>(FontCodePage(*font)) : ansi_code_page_;
  }

  void TextByte(uint8_t b, bool escaped = false) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (state_.dest) {
      case TDest::FontTable: return FontTableByte(b);
      case TDest::ColorTable: return ColorTableByte(b);
      case TDest::Skip: return;
      case TDest::Text: break;
    }
    if (!escaped && b == '\t') return TextUnit('\t');
    const int cp = CurrentCodePage();
    // FlushBytes decodes the whole run with one code page, so bytes of different pages must not
    // mix.
    if (!bytes_.empty() && cp != bytes_code_page_) FlushBytes();
    bytes_code_page_ = cp;
    // Bytes are gathered rather than decoded singly because a character may take two: \'82\'a0 in
    // code page 932 is one character.
    bytes_ += static_cast<char>(b);
  }

  void TextUnit(char16_t unit) {
    if (state_.dest != TDest::Text) return;
    // Earlier bytes must be decoded first, or this unit would land ahead of them.
    FlushBytes();
    text_ += QChar(unit);
  }

  void FlushBytes() {
    if (bytes_.empty()) return;
    const TFontDef* font = FindFont(state_.chars.font);
    if (font != nullptr && font->charset == kSymbolCharset) {
      // Symbol fonts map their bytes to the private-use area.
      for (const char b : bytes_) text_ += QChar(static_cast<char16_t>(0xF000 + static_cast<uint8_t>(b)));
    } else {
      const std::u16string units = nls::AnsiToUtf16(bytes_, static_cast<uint32_t>(bytes_code_page_));
      text_ += QString::fromStdU16String(units);
    }
    bytes_.clear();
  }

  [[nodiscard]] QTextCharFormat CharFormat() const {
    const TCharProps& ch = state_.chars;
    QTextCharFormat format;
    if (const TFontDef* font = FindFont(ch.font); font != nullptr && !font->name.isEmpty()) {
      format.setFontFamilies(QStringList{font->name});
    }
    // \fs23 gives 11.5 points; \fs0 and negative sizes are raised to 1 point.
    format.setFontPointSize(std::clamp(ch.half_points / 2.0, 1.0, kRtfMaxPointSize));
    format.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(ch.italic);
    format.setFontUnderline(ch.underline);
    format.setFontStrikeOut(ch.strike);
    if (ch.color > 0 && ch.color < static_cast<int>(colors_.size()) && colors_[ch.color].set) {
      const TColorDef& c = colors_[ch.color];
      format.setForeground(QColor(c.red, c.green, c.blue));
    }
    if (ch.highlight > 0 && ch.highlight < static_cast<int>(colors_.size()) && colors_[ch.highlight].set) {
      const TColorDef& c = colors_[ch.highlight];
      format.setBackground(QColor(c.red, c.green, c.blue));
    }
    return format;
  }

  // Puts the gathered text into the document in the format it was read in.
  void Flush() {
    // The order counts: bytes become units in text_, then the cleaning sees all of them. If
    // nothing remains, no insertion is made.
    FlushBytes();
    CleanText(text_);
    if (text_.isEmpty()) return;
    cursor_.insertText(text_, CharFormat());
    text_.clear();
  }

  // Needs no flush, as alignment belongs to the paragraph and is applied when that ends; the last
  // setting before \par wins.
  void SetAlignment(Qt::Alignment alignment) { state_.alignment = alignment; }

  void ApplyParagraph() {
    QTextBlockFormat block = cursor_.blockFormat();
    block.setAlignment(state_.alignment);
    cursor_.setBlockFormat(block);
  }

  void Paragraph() {
    if (state_.dest != TDest::Text) return;
    Flush();
    ApplyParagraph();
    // The new paragraph starts with the old one's alignment until its own end sets it. The
    // character format gives a paragraph left empty its line height in the layout.
    cursor_.insertBlock(cursor_.blockFormat(), CharFormat());
  }

  QByteArrayView in_;
  qsizetype pos_ = 0;
  QTextCursor cursor_;
  TState state_;
  std::vector<TState> stack_;
  int overflow_ = 0;
  bool ended_ = false;
  int skip_ = 0;
  int ansi_code_page_ = 1251;
  int default_font_ = -1;  // \deff: the font of text naming none
  std::vector<TFontDef> fonts_;
  std::unordered_map<int, size_t> font_index_;  // the first font of a number
  TFontDef font_;
  bool font_open_ = false;
  std::vector<TColorDef> colors_;
  TColorDef color_;
  std::string bytes_;
  int bytes_code_page_ = 0;
  QString text_;
};

}  // namespace

// The signature must be at the very first byte; with a blank before it the input is read as plain
// text.
bool IsRtfText(QByteArrayView bytes) { return bytes.startsWith("{\\rtf"); }

void ReadRtf(QByteArrayView bytes, QTextDocument& document) {
  document.clear();
  TRtfReader reader(bytes, document);
  reader.Run();
}

void ReadRichText(QByteArrayView bytes, QTextDocument& document) {
  if (IsRtfText(bytes)) {
    ReadRtf(bytes, document);
    return;
  }
  QString text = vcl::DecodeTextBytes(bytes);
  // Pairs go first: replacing lone \r before them would turn "a\r\nb" into two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'));
  QString clean;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    CleanText(line);
    if (i > 0) clean += QLatin1Char('\n');
    clean += line;
  }
  document.setPlainText(clean);
}

}  // namespace tabulon::report
