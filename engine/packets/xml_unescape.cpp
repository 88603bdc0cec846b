// Decoding attribute values and element texts. Runs without "&" are copied
// in one step where the document's encoding is the value's.
#include "engine/packets/xml_unescape.h"

#include <array>
#include <cstring>

namespace tabulon::engine {
namespace {

// Resolves references in raw document text and converts the result to the encoding its user wants:
// code-page bytes, UTF-16 units, or a string. These decoders recognise a reference through
// DecodeReference, whose 0 means that the "&" stands for itself. Functions with an `out` pointer
// accept null and then just count, so one call can measure and a second one fill.
// DecodeMetadataText goes through DecodeUtf16Text first and encodes the units afterwards, while
// DecodeDocumentText keeps the document's own encoding.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends UTF-16 code units, counting them; the caller's room is `limit`
// units.
struct Units {
  uint8_t* out;
  size_t limit;
  size_t count = 0;

  void Put(uint32_t unit) {
    // Units beyond the room are dropped and not counted, so the count never exceeds what the
    // buffer can hold.
    if (count >= limit) return;
    if (out != nullptr) {
      out[2 * count] = static_cast<uint8_t>(unit);
      out[2 * count + 1] = static_cast<uint8_t>(unit >> 8);
    }
    ++count;
  }
  void PutCodePoint(uint32_t c) {
    if (c >= 0x10000) {
      // 0x1F600 becomes 0xD83D and 0xDE00: less 0x10000 it is 0xF600, whose upper bits are 0x3D
      // and lower ten bits 0x200.
      Put(0xD800 + ((c - 0x10000) >> 10));
      Put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      Put(c);
    }
  }
};

}  // namespace

size_t DecodeReference(std::string_view text, uint32_t* code_point) {
  // Three characters are needed for the read of text[2] below.
  if (text.size() < 3 || text[0] != '&') return 0;
  if (text[1] == '#') {
    size_t i = 2;
    const bool hex = text[i] == 'x' || text[i] == 'X';
    if (hex) ++i;
    uint32_t value = 0;
    size_t digits = 0;
    // Up to ten digits are read, leading zeros included; a longer number then fails for want of
    // its ";".
    for (; i < text.size() && digits < 10; ++i, ++digits) {
      const int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
      if (d < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      // Testing after each digit keeps the value small enough that the next multiplication cannot
      // overflow 32 bits.
      if (value > 0x10FFFF) return 0;
    }
    if (digits == 0 || i >= text.size() || text[i] != ';') return 0;
    *code_point = value;
    // The length tells success, not the code point, which may be 0. "&#x41;" gives 0x41 and 6.
    return i + 1;
  }
  static constexpr struct {
    std::string_view name;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}};
  // The names are compared with their ";" and in lower case, so "&amp" without it and "&AMP;" are
  // no references.
  for (const auto& e : kEntities) {
    if (text.substr(0, e.name.size()) == e.name) {
      *code_point = static_cast<uint8_t>(e.c);
      return e.name.size();
    }
  }
  return 0;
}

// Each step emits no more bytes than it consumes, so text.size() bytes are enough room for `out`.
size_t DecodeAnsiText(std::string_view text, const XmlContext& xml, uint8_t* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t count = 0;
  auto emit = [&](uint8_t b) {
    if (out != nullptr) out[count] = b;
    ++count;
  };
  auto reference = [&](size_t i) {
    uint32_t c = 0;
    const size_t length = DecodeReference(text.substr(i), &c);
    if (length == 0) {
      emit('&');
      return size_t{1};
    }
    // The low eight bits of the number become the byte, with no mapping through the code page:
    // "&#233;" gives 0xE9.
    emit(static_cast<uint8_t>(c));
    return length;
  };
  size_t i = 0;
  // The document already has the value's encoding, so just the references need work.
  if (!xml.utf8_text()) {
    while (i < n) {
      const void* amp = std::memchr(p + i, '&', n - i);
      const size_t run_end = amp != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(amp) - p) : n;
      if (out != nullptr) std::memcpy(out + count, p + i, run_end - i);
      count += run_end - i;
      i = run_end;
      if (i < n) i += reference(i);
    }
    return count;
  }
  const CodePageMap& map = xml.code_page_map();
  while (i < n) {
    // A run of plain ASCII is copied as it is.
    size_t run = i;
    while (run < n && p[run] < 0x80 && p[run] != '&') ++run;
    if (run > i) {
      if (out != nullptr) std::memcpy(out + count, p + i, run - i);
      count += run - i;
      i = run;
      if (i == n) break;
    }
    const uint8_t b = p[i];
    if (b == '&') {
      i += reference(i);
      continue;
    }
    uint32_t c = 0;
    const size_t length = DecodeUtf8(p + i, n - i, &c);
    // One byte of malformed UTF-8 becomes "?" and decoding resumes at the next byte, so a bad byte
    // does not swallow what follows.
    if (length == 0) {
      emit('?');
      ++i;
      continue;
    }
    i += length;
    if (map.single_byte()) {
      emit(map.FromUnicode(c));
      continue;
    }
    // The code page converts from UTF-16, so a character beyond 0xFFFF is first split into its
    // surrogate pair.
    char16_t units[2];
    size_t unit_count = 1;
    if (c >= 0x10000) {
      units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      unit_count = 2;
    } else {
      units[0] = static_cast<char16_t>(c);
    }
    const std::string bytes = map.FromUtf16(std::u16string_view(units, unit_count));
    // A character never takes more bytes than its UTF-8 form here.
    for (size_t k = 0; k < bytes.size() && k < length; ++k) emit(static_cast<uint8_t>(bytes[k]));
  }
  return count;
}

size_t DecodeUtf16Text(std::string_view text, const XmlContext& xml, uint8_t* out) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  // The room is one unit per input byte, so `out` needs 2 * text.size() bytes. UTF-8 and
  // references never exceed that: four bytes of UTF-8 make two units.
  Units units{out, n};
  const CodePageMap& map = xml.code_page_map();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (b == '&') {
      uint32_t c = 0;
      const size_t length = DecodeReference(text.substr(i), &c);
      if (length == 0) {
        units.Put('&');
        ++i;
      } else {
        units.PutCodePoint(c);
        i += length;
      }
      continue;
    }
    if (b < 0x80) {
      units.Put(b);
      ++i;
      continue;
    }
    if (xml.utf8_text()) {
      uint32_t c = 0xFFFD;
      const size_t length = DecodeUtf8(p + i, n - i, &c);
      // A malformed byte becomes U+FFFD and is passed over alone.
      units.PutCodePoint(length == 0 ? 0xFFFD : c);
      i += length == 0 ? 1 : length;
    } else if (map.single_byte()) {
      units.Put(map.ToUnicode(b));
      ++i;
    } else {
      // A run of code-page text up to the next reference, converted whole
      // so that double-byte characters stay together.
      size_t end = i;
      while (end < n && p[end] != '&') ++end;
      for (char16_t u : map.ToUtf16(text.substr(i, end - i))) units.Put(u);
      i = end;
    }
  }
  return units.count;
}

std::string DecodeMetadataText(std::string_view text, const XmlContext& xml) {
  // Sized to the limit DecodeUtf16Text works with, then cut to the units actually written.
  std::u16string units(text.size(), u'\0');
  const size_t count = DecodeUtf16Text(text, xml, reinterpret_cast<uint8_t*>(units.data()));
  units.resize(count);
  if (!xml.names_utf8()) return xml.code_page_map().FromUtf16(units);
  std::string out;
  // Three bytes per unit is the most UTF-8 needs, since a surrogate pair takes four bytes for its
  // two units.
  out.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    // Joins a pair before encoding: 0xD83D and 0xDE00 give back 0x1F600. A surrogate without its
    // partner goes to EncodeUtf8 by itself.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    uint8_t bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(c, bytes));
  }
  return out;
}

std::string DecodeDocumentText(std::string_view text, const XmlContext& xml) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t c = 0;
    // Characters outside references, and an "&" that starts none, are copied byte for byte.
    const size_t length = text[i] == '&' ? DecodeReference(text.substr(i), &c) : 0;
    if (length == 0) {
      out.push_back(text[i++]);
      continue;
    }
    i += length;
    if (xml.utf8_text()) {
      uint8_t bytes[4];
      out.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(c, bytes));
    } else if (c < 0x80 || xml.code_page_map().single_byte()) {
      out.push_back(static_cast<char>(c < 0x80 ? c : xml.code_page_map().FromUnicode(c)));
    } else {
      // A single unit is passed to the code page, so a character beyond 0xFFFF becomes "?".
      const char16_t unit = c < 0x10000 ? static_cast<char16_t>(c) : u'?';
      out += xml.code_page_map().FromUtf16(std::u16string_view(&unit, 1));
    }
  }
  return out;
}

// Writes at most three bytes for four characters, so 3 * text.size() / 4 bytes are enough room for
// `out`.
size_t DecodeBase64(std::string_view text, uint8_t* out) {
  static constexpr auto kValues = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int k = 0; k < 64; ++k) t[static_cast<uint8_t>(alphabet[k])] = static_cast<int8_t>(k);
    return t;
  }();
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t count = 0;
  size_t i = 0;
  // Whole groups of four alphabet characters, the common case.
  while (i + 4 <= n) {
    const int a = kValues[p[i]], b = kValues[p[i + 1]], c = kValues[p[i + 2]], d = kValues[p[i + 3]];
    // Values outside the alphabet are -1, so the OR is negative as soon as one of the four is. The
    // group is left unread for the slower loop below.
    if ((a | b | c | d) < 0) break;
    // "TWFu" has the values 19, 22, 5 and 46, which make 0x4D616E, the bytes of "Man".
    const uint32_t v = (static_cast<uint32_t>(a) << 18) | (static_cast<uint32_t>(b) << 12) |
                       (static_cast<uint32_t>(c) << 6) | static_cast<uint32_t>(d);
    if (out != nullptr) {
      out[count] = static_cast<uint8_t>(v >> 16);
      out[count + 1] = static_cast<uint8_t>(v >> 8);
      out[count + 2] = static_cast<uint8_t>(v);
    }
    count += 3;
    i += 4;
  }
  // The rest one character at a time, passing over what is not base64.
  uint32_t group = 0;
  int held = 0;
  auto emit = [&](uint32_t byte) {
    if (out != nullptr) out[count] = static_cast<uint8_t>(byte);
    ++count;
  };
  while (i < n) {
    const uint8_t ch = p[i];
    if (ch == '=') break;
    // A reference, such as "&#13;" for a line break, is passed over whole; otherwise its digits
    // would be taken as base64 data.
    if (ch == '&') {
      uint32_t ignored = 0;
      const size_t length = DecodeReference(text.substr(i), &ignored);
      i += length == 0 ? 1 : length;
      continue;
    }
    ++i;
    const int v = kValues[ch];
    if (v < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++held == 4) {
      emit(group >> 16);
      emit(group >> 8);
      emit(group);
      group = 0;
      held = 0;
    }
  }
  // Two characters left over hold 12 bits and give one byte (shift 4); three hold 18 and give two
  // (shifts 10 and 2). A single one is too short for a byte and is dropped.
  if (held >= 2) emit(group >> (6 * held - 8));
  if (held == 3) emit(group >> 2);
  return count;
}

}  // namespace tabulon::engine
