// XML escaping of the ".xlsx" parts' text (see xlsx_text.h).
#include "platform/xls/xlsx_text.h"

namespace tabulon::xls {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Four upper-case hex digits, highest first: U+000B becomes "_x000B_".
void AppendEscapedUnit(std::string& out, char16_t unit) {
  out += "_x";
  out += kHex[(unit >> 12) & 0xF];
  out += kHex[(unit >> 8) & 0xF];
  out += kHex[(unit >> 4) & 0xF];
  out += kHex[unit & 0xF];
  out += '_';
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Whether `text` holds "_xHHHH_" from `at` (where the '_' is).
bool StartsEscape(QStringView text, qsizetype at) {
  // The length is tested first, so the indexes below stay inside the text. Seven units are needed:
  // "_", "x", four digits and "_". The caller has already seen the first "_".
  if (at + 7 > text.size() || text[at + 1] != u'x' || text[at + 6] != u'_') return false;
  for (qsizetype k = at + 2; k < at + 6; ++k)
    if (!IsHexDigit(text[k].unicode())) return false;
  return true;
}

// Takes a whole code point, with surrogate pairs already joined by the caller. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void AppendXmlText(std::string& out, QStringView text, TXmlTextKind kind) {
  const bool element = kind == TXmlTextKind::Element;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x20 && c < 0x80) {
      switch (c) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'"':
          if (element) out += '"';
          else out += "&quot;";
          break;
        case u'_':
          // The text "_x0041_" is written as "_x005F_x0041_"; a reader turns the first seven
          // characters back into "_" and leaves "x0041_" alone. Without this it would read "A".
          if (element && StartsEscape(text, i)) out += "_x005F_";
          else out += '_';
          break;
        default: out += static_cast<char>(c);
      }
      continue;
    }
    if (c < 0x20) {
      if (element) {
        if (c == u'\t' || c == u'\n') out += static_cast<char>(c);
        else AppendEscapedUnit(out, c);
      } else if (c == u'\t') {
        // A reader turns a plain tab or line break inside an attribute into a space; a character
        // reference survives.
        out += "&#9;";
      } else if (c == u'\n') {
        out += "&#10;";
      } else if (c == u'\r') {
        out += "&#13;";
      }
      continue;
    }
    // XML 1.0 allows neither of these two, even as a character reference, so an attribute simply
    // loses them.
    if (c == 0xFFFE || c == 0xFFFF) {
      if (element) AppendEscapedUnit(out, c);
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
      AppendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
      // The low surrogate was used up with the high one and must not be handled again as a lone
      // unit.
      ++i;
      continue;
    }
    // A surrogate that gets here has no partner, and UTF-8 cannot encode it, so the replacement
    // character stands in.
    AppendUtf8(out, QChar::isSurrogate(c) ? char32_t{0xFFFD} : char32_t{c});
  }
}

}  // namespace tabulon::xls
