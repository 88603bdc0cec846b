// Code-page conversion through ICU converters. Converters are not
// thread-safe, so each thread keeps one per code page; lead-byte tables and
// the byte tables of single-byte code pages (which spare the converter on
// the hot paths: field values, export text) are computed once per code page
// and shared.
#include "platform/nls/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace tabulon::nls {
namespace {

// Lets the per-thread cache and local owners close their converters, at thread exit as well.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Tries the name "windows-N" first, then "cpN", so 1251 is asked for as "windows-1251" and then as
// "cp1251". Gives null when neither opens; otherwise the caller owns the converter.
UConverter* OpenConverter(uint32_t code_page) {
  std::string name = code_page == kCodePageUtf8 ? "UTF-8" : "windows-" + std::to_string(code_page);
  UErrorCode err = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.c_str(), &err);
  if (U_FAILURE(err)) {
    // ICU calls return at once when handed a failed status, so it is cleared before the second
    // attempt.
    err = U_ZERO_ERROR;
    conv = ucnv_open(("cp" + std::to_string(code_page)).c_str(), &err);
  }
  if (U_FAILURE(err)) return nullptr;
  // ICU's substitute for windows-125x is 0x1A; the platform writes "?".
  err = U_ZERO_ERROR;
  ucnv_setSubstChars(conv, "?", 1, &err);
  return conv;
}

// The calling thread's converter for a code page, or null when ICU has none.
UConverter* ThreadConverter(uint32_t code_page) {
  thread_local std::map<uint32_t, ConverterPtr> cache;
  auto it = cache.find(code_page);
  // A null result is cached too, so an unknown code page is looked up in ICU once per thread.
  if (it == cache.end()) it = cache.emplace(code_page, ConverterPtr(OpenConverter(code_page))).first;
  // Drops any state left by the previous conversion. The pointer stays owned by the cache and must
  // not be closed or passed to another thread.
  if (it->second) ucnv_reset(it->second.get());
  return it->second.get();
}

// Falls back from the requested code page to the system one, then to the default. Null is left
// only when ICU has none of the three.
UConverter* ConverterOrSystem(uint32_t code_page) {
  UConverter* conv = ThreadConverter(code_page);
  if (conv == nullptr) conv = ThreadConverter(SystemAnsiCodePage());
  if (conv == nullptr) conv = ThreadConverter(kDefaultAnsiCodePage);
  return conv;
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// A table made once per code page by `make` (which may give null) and kept
// for the life of the process; the calling thread remembers the last one
// it asked for, so a run of conversions takes no lock.
template <class Table, class Make>
const Table* SharedTable(uint32_t code_page, Make make) {
  // These variables and the map below exist separately for each pair of Table and Make types, so
  // decode, encode and lead-byte tables do not mix.
  thread_local uint32_t last_code_page = 0;
  thread_local const Table* last_table = nullptr;
  // Zero is the initial value of last_code_page, so a request for page 0 has to go through the
  // map. A remembered null is a real answer: that page has no table.
  if (last_code_page == code_page && code_page != 0) return last_table;
  static std::map<uint32_t, std::unique_ptr<Table>> tables;
  static std::mutex mutex;
  // Held while `make` runs, so two threads cannot build the same table. `make` must therefore not
  // ask for a table of the same kind, or it would lock this mutex again.
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = tables.find(code_page);
  if (found == tables.end()) found = tables.emplace(code_page, make(code_page)).first;
  last_code_page = code_page;
  last_table = found->second.get();
  return last_table;
}

// For a single-byte code page: the UTF-16 unit of every byte, as the
// converter gives it for that byte alone. Null for other code pages.
using ByteUnitTable = std::array<char16_t, 256>;
// An unknown code page takes the fallback converter, and so gets the table of that page. One byte
// that does not decode to exactly one unit gives up the whole table, and AnsiToUtf16 then uses the
// converter.
std::unique_ptr<ByteUnitTable> MakeDecodeTable(uint32_t code_page) {
  if (code_page == kCodePageUtf8) return nullptr;
  UConverter* conv = ConverterOrSystem(code_page);
  if (conv == nullptr || ucnv_getMaxCharSize(conv) != 1) return nullptr;
  auto table = std::make_unique<ByteUnitTable>();
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(conv);
    const int32_t n = ucnv_toUChars(conv, out, 4, &byte, 1, &err);
    if (U_FAILURE(err) || n != 1) return nullptr;
    (*table)[static_cast<size_t>(b)] = static_cast<char16_t>(out[0]);
  }
  return table;
}

// Surrogate entries are skipped and keep the zero they were created with, which is not a mapping:
// callers must test for surrogates before they look up. A unit without output is stored as
// kUnitDropped (0x100), which lies above every byte value.
std::unique_ptr<UnitByteTable> MakeEncodeTable(uint32_t code_page) {
  if (code_page == kCodePageUtf8) return nullptr;
  UConverter* conv = ConverterOrSystem(code_page);
  if (conv == nullptr || ucnv_getMaxCharSize(conv) != 1) return nullptr;
  auto table = std::make_unique<UnitByteTable>();
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    if (IsSurrogate(static_cast<char16_t>(unit))) continue;
    const UChar one = static_cast<UChar>(unit);
    char out[8];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(conv);
    const int32_t n = ucnv_fromUChars(conv, out, sizeof out, &one, 1, &err);
    if ((U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) || n > 1) return nullptr;
    (*table)[unit] = n == 0 ? kUnitDropped : static_cast<uint8_t>(out[0]);
  }
  return table;
}

const ByteUnitTable* SingleByteDecodeTable(uint32_t code_page) {
  return SharedTable<ByteUnitTable>(code_page, MakeDecodeTable);
}

// Opens its own converter with no fallback to the system page, so an unknown code page, like UTF-8
// or a single-byte page, gets a table that is all false.
LeadByteTable ComputeLeadBytes(uint32_t code_page) {
  LeadByteTable table{};
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr conv(OpenConverter(code_page));
  if (!conv || ucnv_getMaxCharSize(conv.get()) < 2 || code_page == kCodePageUtf8) return table;
  for (int b = 0x80; b < 0x100; ++b) {
    ucnv_reset(conv.get());
    const char byte = static_cast<char>(b);
    const char* src = &byte;
    UChar out[4];
    UChar* dst = out;
    err = U_ZERO_ERROR;
    // Without flushing, a lead byte is held back waiting for its trail byte.
    ucnv_toUnicode(conv.get(), &dst, out + 4, &src, &byte + 1, nullptr, false, &err);
    // No output and no error means that the converter is waiting for a second byte, which marks a
    // lead byte.
    table[b] = U_SUCCESS(err) && dst == out;
  }
  return table;
}

}  // namespace

// Reads the environment on each call. The whole value has to be a decimal number that ICU has a
// converter for: "932" can be accepted, while "932x" or a number too big for 32 bits gives the
// default.
uint32_t SystemAnsiCodePage() {
  const char* env = std::getenv("TABULON_CODEPAGE");
  if (env != nullptr && *env != '\0') {
    uint32_t cp = 0;
    const char* end = env + std::char_traits<char>::length(env);
    auto [ptr, ec] = std::from_chars(env, end, cp);
    if (ec == std::errc() && ptr == end && IsValidCodePage(cp)) return cp;
  }
  return kDefaultAnsiCodePage;
}

// Asks ThreadConverter and not ConverterOrSystem, which would accept unknown pages through its
// fallback and call back into SystemAnsiCodePage.
bool IsValidCodePage(uint32_t code_page) { return ThreadConverter(code_page) != nullptr; }

std::u16string AnsiToUtf16(std::string_view bytes, uint32_t code_page) {
  std::u16string out;
  AnsiToUtf16(bytes, code_page, &out);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text, uint32_t code_page) {
  std::string out;
  Utf16ToAnsi(text, code_page, &out);
  return out;
}

// `out` is cleared first, so `bytes` must not be a view into it.
void AnsiToUtf16(std::string_view bytes, uint32_t code_page, std::u16string* out) {
  out->clear();
  if (bytes.empty()) return;
  // UTF-8 has no table: it goes to the converter without a table lookup.
  const ByteUnitTable* table = code_page == kCodePageUtf8 ? nullptr : SingleByteDecodeTable(code_page);
  if (table != nullptr) {
    out->resize(bytes.size());
    char16_t* unit = out->data();
    for (const char byte : bytes) *unit++ = (*table)[static_cast<uint8_t>(byte)];
    return;
  }
  UConverter* conv = ConverterOrSystem(code_page);
  if (conv == nullptr) return;
  out->resize(bytes.size() * 2 + 2);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(out->data()), static_cast<int32_t>(out->size()),
                            bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  // On failure, a buffer that is too small included, n may be the length needed and not the length
  // written, so the result becomes empty.
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) n = 0;
  out->resize(static_cast<size_t>(n));
}

// Runs through the table while it can; the first surrogate discards that output and the whole text
// is converted again by the converter. As above, `text` must not view into `out`.
void Utf16ToAnsi(std::u16string_view text, uint32_t code_page, std::string* out) {
  out->clear();
  if (text.empty()) return;
  const UnitByteTable* table = code_page == kCodePageUtf8 ? nullptr : SingleByteEncodeTable(code_page);
  if (table != nullptr) {
    // Each unit gives at most one byte, so this size is enough; dropped units are trimmed off
    // afterwards.
    out->resize(text.size());
    char* byte = out->data();
    bool whole = true;
    for (const char16_t unit : text) {
      if (IsSurrogate(unit)) {
        whole = false;  // a pair converts as one character: the converter's work
        break;
      }
      const uint16_t mapped = (*table)[unit];
      if (mapped != kUnitDropped) *byte++ = static_cast<char>(mapped);
    }
    if (whole) {
      out->resize(static_cast<size_t>(byte - out->data()));
      return;
    }
    out->clear();
  }
  UConverter* conv = ConverterOrSystem(code_page);
  if (conv == nullptr) return;
  out->resize(text.size() * static_cast<size_t>(ucnv_getMaxCharSize(conv)) + 4);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv, out->data(), static_cast<int32_t>(out->size()),
                              reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &err);
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) n = 0;
  out->resize(static_cast<size_t>(n));
}

const UnitByteTable* SingleByteEncodeTable(uint32_t code_page) {
  return SharedTable<UnitByteTable>(code_page, MakeEncodeTable);
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return AnsiToUtf16(utf8, kCodePageUtf8); }

std::string Utf16ToUtf8(std::u16string_view text) { return Utf16ToAnsi(text, kCodePageUtf8); }

// U8_NEXT moves i past each sequence and sets c negative for an ill-formed one, such as an
// overlong form, an encoded surrogate or a truncated end. Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

const LeadByteTable& DbcsLeadBytes(uint32_t code_page) {
  // The lambda makes a table for every code page, even one without lead bytes, so the pointer is
  // not null.
  return *SharedTable<LeadByteTable>(code_page,
                                     [](uint32_t cp) { return std::make_unique<LeadByteTable>(ComputeLeadBytes(cp)); });
}

bool IsDbcsLeadByte(uint32_t code_page, uint8_t byte) { return byte >= 0x80 && DbcsLeadBytes(code_page)[byte]; }

size_t CutAtCharacter(std::string_view text, size_t limit, uint32_t code_page) {
  if (text.size() <= limit) return text.size();
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  if (code_page == kCodePageUtf8) {
    // Steps back from the limit while the byte there is a continuation byte. For 61 C3 A9 and
    // limit 2, A9 moves n to 1, where C3 starts a character, so the cut is 1. Reading byte(limit)
    // is in range because the text is longer than the limit.
    size_t n = limit;
    while (n > 0 && (byte(n) & 0xC0) == 0x80) --n;
    return n;
  }
  const LeadByteTable& lead = DbcsLeadBytes(code_page);
  // A trail byte can have the value of a lead byte, so boundaries are found by walking from the
  // start. In 932, 82 A0 82 A2 with limit 3 steps to 2; the next step would reach 4, so the cut is
  // 2.
  size_t n = 0;
  while (n < limit) {
    const size_t step = byte(n) >= 0x80 && lead[byte(n)] ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

}  // namespace tabulon::nls
