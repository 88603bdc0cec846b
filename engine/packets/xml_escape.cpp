// Escaping and encoding of attribute values. The common case, plain bytes,
// is a table lookup and a store per byte.
#include "engine/packets/xml_escape.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace tabulon::engine {
namespace {

// For each byte: 0 plain, 1 escaped, 2 left out (NUL).
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (char c : {'<', '>', '&', '\'', '"', '\r', '\n', '\t', '\\'}) t[static_cast<uint8_t>(c)] = 1;
  t[0] = 2;
  return t;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

uint8_t* Put(uint8_t* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// Called for bytes whose class is not 0. The longest replacements are six bytes, which is where
// the factor in EscapedTextBound comes from.
uint8_t* EscapeByte(uint8_t* out, uint8_t b) {
  switch (b) {
    case '<': return Put(out, "&lt;");
    case '>': return Put(out, "&gt;");
    case '&': return Put(out, "&amp;");
    case '\'': return Put(out, "&apos;");
    case '"': return Put(out, "&quot;");
    // Written as references because an XML parser turns literal line breaks and tabs in an
    // attribute value into spaces.
    case '\r': return Put(out, "&#013;");
    case '\n': return Put(out, "&#010;");
    case '\t': return Put(out, "&#009;");
    case '\\': return Put(out, "&#092;");
    default: return out;  // NUL
  }
}

// Bytes from 0x80 up have class 0 as well, so WriteEscaped can pass encoded text through here
// unchanged.
inline uint8_t* PutAscii(uint8_t* out, uint8_t b) {
  if (kClass[b] == 0) {
    *out = b;
    return out + 1;
  }
  return EscapeByte(out, b);
}

bool AllAscii(const uint8_t* text, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (text[i] >= 0x80) return false;
  return true;
}

// UTF-16 code units to UTF-8 (ASCII escaped); a surrogate pair becomes one
// 4-byte sequence, a lone surrogate its own 3 bytes.
uint8_t* WriteUnitsAsUtf8(uint8_t* out, std::u16string_view units) {
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c < 0x80) {
      out = PutAscii(out, static_cast<uint8_t>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out += EncodeUtf8(c, out);
  }
  return out;
}

}  // namespace

uint8_t* WriteEscaped(uint8_t* out, const uint8_t* text, size_t n, const CodePageMap* dbcs) {
  if (dbcs == nullptr) {
    for (size_t i = 0; i < n; ++i) out = PutAscii(out, text[i]);
    return out;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = text[i];
    // A trail byte can have the value of an escaped character: in code page 932, 83 5C is one
    // character whose second byte equals a backslash, and escaping it would break the character. A
    // lead byte at the very end has no trail and is copied alone below.
    if (dbcs->IsLeadByte(b) && i + 1 < n) {
      *out++ = b;
      if (text[i + 1] != 0) *out++ = text[i + 1];
      ++i;
      continue;
    }
    out = PutAscii(out, b);
  }
  return out;
}

uint8_t* WriteAnsiText(uint8_t* out, const uint8_t* text, size_t n, const XmlContext& xml) {
  const CodePageMap& map = xml.code_page_map();
  // When the document is not UTF-8 the bytes stay in their code page, and the map is passed on
  // just for its lead bytes.
  if (!xml.utf8_text()) return WriteEscaped(out, text, n, map.single_byte() ? nullptr : &map);
  if (map.single_byte()) {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = text[i];
      if (b < 0x80) {
        out = PutAscii(out, b);
      } else {
        // ToUtf8 stores three bytes each time, which fits in the six that the caller reserved for
        // this byte.
        out += map.ToUtf8(b, out);
      }
    }
    return out;
  }
  // Without a byte of 0x80 or more there is no double-byte character, so the detour through UTF-16
  // and its allocation can be skipped.
  if (AllAscii(text, n)) return WriteEscaped(out, text, n, nullptr);
  // Code pages with double-byte characters go through UTF-16; NUL bytes end
  // nothing here and are left out like any other.
  return WriteUnitsAsUtf8(out, map.ToUtf16(std::string_view(reinterpret_cast<const char*>(text), n)));
}

uint8_t* WriteMetadataText(uint8_t* out, const uint8_t* text, size_t n, const XmlContext& xml) {
  if (!xml.names_utf8()) return WriteAnsiText(out, text, n, xml);
  if (xml.utf8_text()) return WriteEscaped(out, text, n, nullptr);
  for (size_t i = 0; i < n;) {
    const uint8_t b = text[i];
    if (b < 0x80) {
      out = PutAscii(out, b);
      ++i;
      continue;
    }
    uint32_t c = b;
    // A reference never outgrows the six bytes reserved per input byte: two bytes reach at most
    // "&#2047;" (7 of 12), four at most "&#1114111;" (10 of 24).
    size_t length = DecodeUtf8(text + i, n - i, &c);
    if (length == 0) {
      // For example, a lone E9 becomes "&#233;", and the scan resumes at the next byte.
      c = b;  // a byte that starts no sequence stands for itself
      length = 1;
    }
    out = WriteCharacterReference(out, c);
    i += length;
  }
  return out;
}

uint8_t* WriteUtf16Text(uint8_t* out, const uint8_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Put together from single bytes, so the result depends on neither the alignment of `units`
    // nor the machine's byte order. `count` is in code units, not bytes.
    uint32_t c = units[2 * i] | (static_cast<uint32_t>(units[2 * i + 1]) << 8);
    if (c < 0x80) {
      out = PutAscii(out, static_cast<uint8_t>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
      const uint32_t next = units[2 * i + 2] | (static_cast<uint32_t>(units[2 * i + 3]) << 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    // A lone surrogate arrives here unchanged and is written as its own number, D83D as
    // "&#55357;". That is 8 bytes, the most a single unit takes.
    out = WriteCharacterReference(out, c);
  }
  return out;
}

uint8_t* WriteCharacterReference(uint8_t* out, uint32_t code_point) {
  *out++ = '&';
  *out++ = '#';
  // Ten digits hold the largest 32-bit value, so to_chars cannot run out of room. It writes no
  // terminator, and `ptr` is the end of the digits.
  out = reinterpret_cast<uint8_t*>(
      std::to_chars(reinterpret_cast<char*>(out), reinterpret_cast<char*>(out) + 10, code_point).ptr);
  *out++ = ';';
  return out;
}

uint8_t* WriteBase64(uint8_t* out, const uint8_t* bytes, size_t n) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v =
        (static_cast<uint32_t>(bytes[i]) << 16) | (static_cast<uint32_t>(bytes[i + 1]) << 8) | bytes[i + 2];
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
    out += 4;
  }
  // One or two bytes are left, and the missing ones count as zero bits. The bytes 4D 61 give
  // "TWE=", and 4D alone gives "TQ==". Empty input never gets here and writes nothing.
  if (i < n) {
    const bool two = i + 1 < n;
    const uint32_t v = (static_cast<uint32_t>(bytes[i]) << 16) | (two ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0);
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = two ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
    out += 4;
  }
  return out;
}

}  // namespace tabulon::engine
