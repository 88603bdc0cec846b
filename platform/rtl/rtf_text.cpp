// RTF text encoding over the code page tables of the national-language
// layer.
#include "platform/rtl/rtf_text.h"

#include <array>
#include <string>

#include "platform/nls/code_page.h"

namespace tabulon::vcl {
namespace {

class TRtfTextEncoder {
 public:
  TRtfTextEncoder() : table_(nls::SingleByteEncodeTable(kRtfTextCodePage)) {
    // A unit goes out as a byte only when the byte reads back as that unit:
    // substitutes and best fits of the converter become \u instead.
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::u16string back = nls::AnsiToUtf16(std::string_view(&byte, 1), kRtfTextCodePage);
      decoded_[static_cast<size_t>(b)] = back.size() == 1 ? back[0] : 0xFFFF;
    }
  }

  void Append(QByteArray& out, const QString& text, const RtfTextOptions& options) const {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      if (options.line_breaks && (u == u'\r' || u == u'\n' || u == 0x2028)) {
        // CR LF is one break.
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        out += "\\line ";
      } else if (u == u'\\' || u == u'{' || u == u'}') {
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

void AppendRtfText(QByteArray& out, const QString& text, const RtfTextOptions& options) {
  static const TRtfTextEncoder encoder;
  encoder.Append(out, text, options);
}

}  // namespace tabulon::vcl
