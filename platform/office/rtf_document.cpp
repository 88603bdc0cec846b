// RTF of the Word stand-in's document: a fixed header (code page 1251, one
// Cyrillic Arial font), then the paragraphs or the table rows.
#include "platform/office/rtf_document.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/nls/code_page.h"

namespace tabulon::office {
namespace {

constexpr uint32_t kRtfCodePage = 1251;
// The text width of an A4 page with 2 cm margins, in twips, shared evenly
// by the table's columns.
constexpr int kTextWidthTwips = 9638;
constexpr int kMinCellTwips = 300;

// Encodes text for the body of an RTF group.
class TRtfTextEncoder {
 public:
  TRtfTextEncoder() : table_(nls::SingleByteEncodeTable(kRtfCodePage)) {
    // A unit goes out as a byte only when the byte reads back as that unit:
    // substitutes and best fits of the converter become \u instead.
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::u16string back = nls::AnsiToUtf16(std::string_view(&byte, 1), kRtfCodePage);
      decoded_[static_cast<size_t>(b)] = back.size() == 1 ? back[0] : 0xFFFF;
    }
  }

  void Append(QByteArray& out, const QString& text) const {
    for (const QChar qc : text) {
      const char16_t u = qc.unicode();
      if (u == u'\\' || u == u'{' || u == u'}') {
        out += '\\';
        out += static_cast<char>(u);
      } else if (u == u'\t') {
        out += "\\tab ";
      } else if (u < 0x20) {
        out += ' ';
      } else if (u < 0x80) {
        out += static_cast<char>(u);
      } else if (const int byte = ByteOf(u); byte >= 0) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\'";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      } else {
        // \u takes a signed 16-bit number; surrogates go unit by unit.
        out += "\\u";
        out += QByteArray::number(static_cast<int16_t>(u));
        out += '?';
      }
    }
  }

 private:
  int ByteOf(char16_t u) const {
    if (table_ == nullptr || (u >= 0xD800 && u <= 0xDFFF)) return -1;
    const uint16_t byte = (*table_)[u];
    if (byte >= 0x80 && byte < 0x100 && decoded_[byte] == u) return byte;
    return -1;
  }

  const nls::UnitByteTable* table_;
  std::array<char16_t, 256> decoded_{};
};

}  // namespace

QByteArray DocumentRtf(const TRtfDocument& document) {
  static const TRtfTextEncoder encoder;
  QByteArray out;
  out +=
      "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
      "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\\uc1\n"
      "\\pard\\plain\\f0\\fs20\n";
  if (document.columns > 0) {
    const int width = std::max(kTextWidthTwips / document.columns, kMinCellTwips);
    QByteArray row_start = "\\trowd\\trgaph108\\trleft0";
    for (int c = 1; c <= document.columns; ++c) row_start += "\\cellx" + QByteArray::number(c * width);
    row_start += '\n';
    for (const QStringList& row : document.rows) {
      out += row_start;
      out += "\\pard\\intbl ";
      for (const QString& cell : row) {
        encoder.Append(out, cell);
        out += "\\cell ";
      }
      out += "\\row\n";
    }
    // A table is followed by a paragraph of its own.
    out += "\\pard\\par\n";
  } else {
    for (const QString& paragraph : document.paragraphs) {
      encoder.Append(out, paragraph);
      out += "\\par\n";
    }
  }
  out += "}\n";
  return out;
}

}  // namespace tabulon::office
