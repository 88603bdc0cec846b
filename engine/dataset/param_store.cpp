// Stored optional parameters.
#include "engine/dataset/param_store.h"

#include <cstring>

#include "engine/text/wide_name.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

bool IsUtf16Value(uint32_t type_word) {
  return TypeClassOf(type_word) == kClassUtf16String && !IsArrayValue(type_word);
}

bool SameName(const std::string& a, const char* b, bool utf8_names) {
  if (utf8_names) return CompareUtf8Names(a, b) == 0;
  const uint32_t cp = nls::SystemAnsiCodePage();
  const std::u16string x = nls::AnsiToUtf16(a, cp), y = nls::AnsiToUtf16(b, cp);
  return CompareWideNames(x.data(), static_cast<int32_t>(x.size()), y.data(), static_cast<int32_t>(y.size())) == 0;
}

}  // namespace

void ParamStore::Add(uint32_t copy_mask, uint32_t field, uint32_t type_word, const std::string& name, const void* value,
                     uint32_t length) {
  StoredParam p;
  p.copy_mask = copy_mask;
  p.field = field;
  p.type_word = type_word;
  p.name = name;
  const auto* bytes = static_cast<const uint8_t*>(value);
  if (IsUtf16Value(type_word)) {
    std::u16string text(length / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes, text.size() * 2);
    const std::string utf8 = nls::Utf16ToUtf8(text);
    p.value.assign(utf8.begin(), utf8.end());
  } else if (length != 0) {
    p.value.assign(bytes, bytes + length);
  }
  // The store grows by 10 items.
  if (items_.size() == items_.capacity()) items_.reserve(items_.size() + 10);
  items_.push_back(std::move(p));
}

const StoredParam* ParamStore::Nth(uint32_t field, uint32_t n) const {
  for (const StoredParam& p : items_)
    if (p.field == field && --n == 0) return &p;
  return nullptr;
}

const StoredParam* ParamStore::Find(uint32_t field, const char* name, bool utf8_names) const {
  for (const StoredParam& p : items_)
    if (p.field == field && SameName(p.name, name, utf8_names)) return &p;
  return nullptr;
}

bool ParamStore::Remove(uint32_t field, const char* name, bool utf8_names) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->field == field && SameName(it->name, name, utf8_names)) {
      items_.erase(it);
      return true;
    }
  }
  return false;
}

void ParamStore::Renumber(const std::vector<uint32_t>& new_numbers) {
  for (StoredParam& p : items_)
    if (p.field != 0 && p.field < new_numbers.size() && new_numbers[p.field] != 0) p.field = new_numbers[p.field];
}

uint32_t ParamStore::Count(uint32_t field) const {
  uint32_t n = 0;
  for (const StoredParam& p : items_) n += p.field == field;
  return n;
}

std::vector<uint8_t> ParamStore::PacketValue(const StoredParam& param) {
  if (!IsUtf16Value(param.type_word)) return param.value;
  const std::u16string text =
      nls::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(param.value.data()), param.value.size()));
  std::vector<uint8_t> out(text.size() * 2);
  if (!text.empty()) std::memcpy(out.data(), text.data(), out.size());
  return out;
}

}  // namespace tabulon::engine
