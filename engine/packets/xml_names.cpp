// Type names, the known parameter names and XML column names.
#include "engine/packets/xml_names.h"

#include <algorithm>
#include <cctype>

#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

// Maps between type words and the type names XML packets use, looks up parameter names and turns
// column names into XML names. XmlTypeName and XmlTypeWord are the two directions for types.
// AttributeParamType asks FindKnownParam first and falls back to a string type. MakeXmlColumnName
// replaces bytes first and converts to UTF-8 last, guided by the encoding flags of the XmlContext
// it is given. Nothing here keeps state between calls.
std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, so the byte goes through unsigned
  // char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A type word carries its width in the low 16 bits and its class above them: 0x10002 and 0x10004
// are one class at widths 2 and 4. This one is the unsigned class at width 4, 0x20004, with bit 23
// added for an array.
constexpr uint32_t kUIntArray = 0x820004;
constexpr uint32_t kIntArray = 0x810004;
constexpr uint32_t kString = 0x490001;
constexpr uint32_t kBoolean = 0x30002;
constexpr uint32_t kI2 = 0x10002;
constexpr uint32_t kUI2 = 0x20002;  // widths reach 65,535
constexpr uint32_t kI4 = 0x10004;

struct KnownParam {
  std::string_view name;
  uint32_t type_word;
};
// Entries must be in upper case and at most 13 characters long, because FindKnownParam compares an
// upper-cased copy and turns longer names away.
constexpr KnownParam kKnownParams[] = {
    {"UNIQUE_KEY", kUIntArray},
    {"DEFAULT_ORDER", kUIntArray},
    {"CHANGE_LOG", kUIntArray},
    {"SERVER_COL", kString},
    {"DATASET_DELTA", kBoolean},
    {"READONLY", kBoolean},
    {"SUBTYPE", kString},
    {"DECIMALS", kI2},
    {"WIDTH", kUI2},
    {"LCID", kI2},
    {"AUTOINCVALUE", kI4},
    {"TABLENAME", kString},
    {"TYPENAME", kString},
    {"UPDATEMODE", kI2},
    {"MD_SEMANTICS", kUIntArray},
    {"CALCULATED", kBoolean},
    {"DELTA", kBoolean},
    {"PRIMARY_KEY", kUIntArray},
    {"MINVALUE", kString},
    {"MAXVALUE", kString},
    {"DEFVALUE", kString},
};

// Bytes that cannot stand in an XML name of a row attribute: blank and
// the punctuation the format has always replaced, and the characters that
// would end or break the name (controls, quotes, "&", "/", "<", "=", ">").
bool Replaced(uint8_t b) {
  switch (b) {
    case ' ':
    case '!':
    case '#':
    case '$':
    case '%':
    case '(':
    case ')':
    case '*':
    case '?':
    case '"':
    case '&':
    case '\'':
    case '/':
    case '<':
    case '=':
    case '>': return true;
    // Bytes from 0x80 up are not replaced here; MakeXmlColumnName handles them by encoding.
    default: return b < 0x20 || b == 0x7F;
  }
}

}  // namespace

uint32_t XmlTypeName(uint32_t type_word, std::string_view* name) {
  // Tested first, since the array branch below looks only at the class and could give such a word
  // a name.
  if (IsVarying(type_word) && IsArrayValue(type_word)) return kInvalidFieldType;
  const uint32_t cls = TypeClassOf(type_word);
  const uint32_t width = TypeWidth(type_word);
  std::string_view n;
  if (IsArrayValue(type_word)) {
    n = cls == kClassInt ? "IntArray" : cls == kClassUInt ? "UIntArray" : "";
  } else {
    switch (cls) {
      case kClassInt: n = width == 1 ? "i1" : width == 2 ? "i2" : width == 4 ? "i4" : width == 8 ? "i8" : ""; break;
      case kClassUInt: n = width == 1 ? "ui1" : width == 2 ? "ui2" : width == 4 ? "ui4" : ""; break;
      case kClassBool: n = "boolean"; break;
      case kClassFloat: n = width == 8 ? "r8" : ""; break;
      case kClassSingle: n = width == 4 ? "r4" : ""; break;
      case kClassBcd: n = "fixed"; break;
      case kClassFmtBcd: n = "fixedFMT"; break;
      case kClassDate: n = "date"; break;
      case kClassTime: n = "time"; break;
      case kClassDateTime: n = "dateTime"; break;
      case kClassSqlTimeStamp: n = "SQLdateTime"; break;
      case kClassSqlTimeStampOffset: n = "SQLdateTimeOffset"; break;
      case kClassAnsiString: n = "string"; break;
      case kClassUtf16String: n = "string.uni"; break;
      case kClassBytes: n = "bin.hex"; break;
      case kClassNestedDataset: n = "nested"; break;
      default: break;
    }
  }
  // Covers an unknown class as well as a width without a name, such as an unsigned integer of
  // width 8; *name is left untouched.
  if (n.empty()) return kFieldTypeNotXml;
  *name = n;
  return kOk;
}

uint32_t XmlTypeWord(std::string_view name) {
  const std::string s = Lower(name);
  if (s.empty()) return 0;
  // The array names come before the prefix tests: "intarray" would otherwise pass as "i" followed
  // by "n" and give 0x10004.
  if (s == "intarray") return kIntArray;
  if (s == "uintarray") return kUIntArray;
  // Integers by the character after the "i".
  auto integer = [](std::string_view rest, uint32_t cls) -> uint32_t {
    // One character decides: "i4" and "int" both give 0x10004, and a bare "i" has an empty rest
    // that counts as "n".
    const char c = rest.empty() ? 'n' : rest[0];
    switch (c) {
      case '1': return cls | 1;
      case '2': return cls | 2;
      case '4': return cls | 4;
      case '8': return cls | 8;
      case 'n': return cls | 4;  // "i", "int", "ui", "uint"
      default: return 0;
    }
  };
  if (s[0] == 'i') return integer(std::string_view(s).substr(1), 0x10000);
  if (s.size() >= 2 && s[0] == 'u' && s[1] == 'i') return integer(std::string_view(s).substr(2), 0x20000);
  // Every other name starting with "f" is read as the plain fixed type.
  if (s[0] == 'f') return s == "fixedfmt" ? 0x120020 : 0x50020;
  static constexpr KnownParam kNames[] = {
      {"boolean", kBoolean}, {"r8", 0x40008},           {"r10", 0x4000A},
      {"r4", 0x1B0004},      {"date", 0x60004},         {"time", 0x70004},
      {"datetime", 0x80008}, {"sqldatetime", 0x110010}, {"sqldatetimeoffset", 0x240014},
      {"string", kString},   {"string.uni", 0x4A0001},  {"bin.hex", 0x4B0001},
      {"nested", 0x50E0000}, {"struct", 0x10C0000},
  };
  for (const auto& n : kNames)
    if (s == n.name) return n.type_word;
  return 0;
}

bool FindKnownParam(std::string_view name, uint32_t* type_word) {
  // The longest names in the table, such as DEFAULT_ORDER, have 13 characters, so a longer name
  // cannot match and need not be copied.
  if (name.size() > 13) return false;
  const std::string upper = [&] {
    std::string u(name);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
  }();
  for (const auto& k : kKnownParams) {
    if (upper == k.name) {
      if (type_word != nullptr) *type_word = k.type_word;
      return true;
    }
  }
  return false;
}

uint32_t AttributeParamType(std::string_view name) {
  uint32_t type_word = kString;
  if (FindKnownParam(name, &type_word)) return type_word;
  // This name is not in the table, so FindKnownParam returns false for it, yet its value is still
  // read as an integer array.
  return Lower(name) == "md_fieldlinks" ? kIntArray : kString;
}

std::string MakeXmlColumnName(std::string_view name, uint32_t position, const XmlContext& xml, bool* changed) {
  const bool names_utf8 = xml.names_utf8();
  const bool utf8_out = xml.utf8_text();
  const CodePageMap& map = xml.code_page_map();
  std::string out;
  out.reserve(name.size());
  *changed = name.empty();
  bool fallback = name.empty();
  for (size_t i = 0; i < name.size() && !fallback;) {
    const auto b = static_cast<uint8_t>(name[i]);
    const bool multi = names_utf8 ? b >= 0x80 : map.IsLeadByte(b);
    if (multi) {
      if (!utf8_out) {
        fallback = true;
        break;
      }
      // The whole character is copied.
      size_t length = 2;
      // The first byte gives the length: 0xE2 means 3. A stray continuation byte (0x80 to 0xBF)
      // counts as 1, so the loop still moves on.
      if (names_utf8) length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      // A name cut off inside a character has fewer bytes left than its first byte announces.
      length = std::min(length, name.size() - i);
      // Trail bytes skip the Replaced test, so none of them can be mistaken for punctuation and
      // split the character.
      out.append(name.substr(i, length));
      i += length;
      continue;
    }
    if (Replaced(b)) {
      out.push_back('_');
      *changed = true;
    } else {
      out.push_back(static_cast<char>(b));
    }
    ++i;
  }
  if (fallback) {
    *changed = true;
    // What was gathered in out is dropped; position 3 gives "xF3".
    return "xF" + std::to_string(position);
  }
  if (!names_utf8 && utf8_out && !map.single_byte()) {
    // Code-page names in a UTF-8 document: converted like every other text.
    out = [&] {
      std::string utf8;
      for (char16_t u : map.ToUtf16(out)) {
        uint8_t bytes[4];
        utf8.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(u, bytes));
      }
      return utf8;
    }();
  } else if (!names_utf8 && utf8_out) {
    // In a single-byte code page each byte is a whole character, so it is converted directly,
    // without the UTF-16 step.
    std::string utf8;
    for (char c : out) {
      uint8_t bytes[4];
      utf8.append(reinterpret_cast<const char*>(bytes), map.ToUtf8(static_cast<uint8_t>(c), bytes));
    }
    out = std::move(utf8);
  }
  // A UTF-8 name is returned unconverted; when the document is not UTF-8, it gets here only if all
  // its bytes are below 0x80.
  return out;
}

}  // namespace tabulon::engine
