// Conversions between Qt strings and the system ANSI code page through the
// one code-page implementation of platform/nls.
#include "platform/rtl/ansi_text.h"

#include <QStringEncoder>

#include "platform/nls/code_page.h"

#include <string>

namespace tabulon::vcl {

// Converts between Qt strings and bytes, with the system code page as the fallback for text that
// carries no byte-order mark. DecodeTextBytes recognises the same marks that EncodeTextBytes
// writes, so Unicode text keeps its encoding through a round trip. Lengths are passed explicitly
// in both ANSI directions, so embedded zero characters do not cut the text short.
QByteArray ToAnsi(const QString& text) {
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  const std::string bytes = nls::Utf16ToAnsi(units, nls::SystemAnsiCodePage());
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FromAnsi(QByteArrayView bytes) {
  const std::u16string text =
      nls::AnsiToUtf16(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())), nls::SystemAnsiCodePage());
  return QString::fromStdU16String(text);
}

QString DecodeTextBytes(QByteArrayView bytes, TTextEncoding* encoding) {
  const auto used = [&](TTextEncoding e) {
    if (encoding != nullptr) *encoding = e;
  };
  const auto starts = [&](std::initializer_list<unsigned char> bom) {
    // Input shorter than the mark is ruled out before any byte is indexed.
    if (bytes.size() < static_cast<qsizetype>(bom.size())) return false;
    qsizetype i = 0;
    for (unsigned char b : bom) {
      if (static_cast<unsigned char>(bytes[i++]) != b) return false;
    }
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) {
    used(TTextEncoding::teUtf8);
    return QString::fromUtf8(bytes.sliced(3));
  }
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    const bool little = static_cast<unsigned char>(bytes[0]) == 0xFF;
    used(little ? TTextEncoding::teUtf16LE : TTextEncoding::teUtf16BE);
    QString out;
    out.reserve((bytes.size() - 2) / 2);
    // Starts behind the two mark bytes and takes pairs, so an odd last byte is dropped: of 7
    // bytes, 2 to 5 make two characters and byte 6 is ignored.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
      // In little-endian order the bytes 41 00 give lo 0x41 and hi 0, the letter "A"; big-endian
      // text holds them as 00 41.
      const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      out.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return out;
  }
  // Empty input also ends here and is reported as ANSI.
  used(TTextEncoding::teAnsi);
  return FromAnsi(bytes);
}

QByteArray EncodeTextBytes(const QString& text, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teAnsi: return ToAnsi(text);
    case TTextEncoding::teUtf8: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TTextEncoding::teUtf16LE:
    case TTextEncoding::teUtf16BE: {
      const bool little = encoding == TTextEncoding::teUtf16LE;
      // The encoder adds no mark by default, so it is put in front by hand.
      QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
      return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF", 2) + QByteArray(encoder(text));
    }
  }
  // Reached only by a value outside the enumeration.
  return ToAnsi(text);
}

}  // namespace tabulon::vcl
