// Copying string-table texts into callers' buffers, never splitting a
// character.
#include "engine/objects/error_text.h"

#include <cstring>
#include <string>

#include "engine/objects/language_module.h"
#include "tabulon/engine/result_codes.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

constexpr size_t kMaxTextBytes = kErrorTextBufferSize - 1;
constexpr size_t kMaxUtf16Units = 255;

// Length of the longest prefix of `text` within `limit` bytes that ends on
// a character boundary of the code page.
size_t AnsiCut(const std::string& text, size_t limit, uint32_t code_page) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t width = nls::IsDbcsLeadByte(code_page, static_cast<uint8_t>(text[i])) ? 2 : 1;
    if (i + width > limit || i + width > text.size()) break;
    i += width;
  }
  return i;
}

size_t Utf8Cut(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t i = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (i > 0 && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

uint32_t LookupErrorTextAnsi(uint32_t code, char* buffer) {
  if (buffer == nullptr) return kOk;
  buffer[0] = '\0';
  const auto text = LoadEngineString(code);
  if (!text) return kObjectNotFound;
  const uint32_t code_page = nls::SystemAnsiCodePage();
  const std::string ansi = nls::Utf16ToAnsi(*text, code_page);
  const size_t n = AnsiCut(ansi, kMaxTextBytes, code_page);
  // An empty entry is no entry, as in a resource string table.
  if (n == 0) return kObjectNotFound;
  std::memcpy(buffer, ansi.data(), n);
  buffer[n] = '\0';
  return kOk;
}

uint32_t LookupErrorTextUtf8(uint32_t code, char* buffer) {
  if (buffer == nullptr) return kOk;
  buffer[0] = '\0';
  auto text = LoadEngineString(code);
  if (!text) return kObjectNotFound;
  if (text->size() > kMaxUtf16Units) {
    size_t keep = kMaxUtf16Units;
    // Never keep the first half of a surrogate pair alone.
    if ((*text)[keep - 1] >= 0xD800 && (*text)[keep - 1] <= 0xDBFF) --keep;
    text->resize(keep);
  }
  const std::string utf8 = nls::Utf16ToUtf8(*text);
  const size_t n = Utf8Cut(utf8, kMaxTextBytes);
  if (n == 0) return kObjectNotFound;
  std::memcpy(buffer, utf8.data(), n);
  buffer[n] = '\0';
  return kOk;
}

}  // namespace tabulon::engine
