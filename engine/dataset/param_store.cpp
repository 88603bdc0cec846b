// Stored optional parameters.
#include "engine/dataset/param_store.h"

#include <algorithm>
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
  // Room first, so a failing allocation leaves the store as it was; both
  // grow by doubling, so a flood of parameters loads in linear time.
  std::vector<uint32_t>& positions = by_field_[field];
  if (positions.size() == positions.capacity()) positions.reserve(std::max<size_t>(4, 2 * positions.size()));
  positions.push_back(static_cast<uint32_t>(items_.size()));
  items_.push_back(std::move(p));
}

const StoredParam* ParamStore::Nth(uint32_t field, uint32_t n) const {
  const auto it = by_field_.find(field);
  if (n == 0 || it == by_field_.end() || n > it->second.size()) return nullptr;
  return &items_[it->second[n - 1]];
}

const StoredParam* ParamStore::Find(uint32_t field, const char* name, bool utf8_names) const {
  const uint32_t* at = FindPosition(field, name, utf8_names);
  return at == nullptr ? nullptr : &items_[*at];
}

const uint32_t* ParamStore::FindPosition(uint32_t field, const char* name, bool utf8_names) const {
  const auto it = by_field_.find(field);
  if (it == by_field_.end()) return nullptr;
  for (const uint32_t& at : it->second)
    if (SameName(items_[at].name, name, utf8_names)) return &at;
  return nullptr;
}

bool ParamStore::Remove(uint32_t field, const char* name, bool utf8_names) {
  const uint32_t* found = FindPosition(field, name, utf8_names);
  if (found == nullptr) return false;
  const uint32_t at = *found;
  items_.erase(items_.begin() + at);
  // The positions follow in place: removing allocates nothing.
  std::vector<uint32_t>& own = by_field_[field];
  own.erase(own.begin() + (found - own.data()));
  for (auto& entry : by_field_)
    for (uint32_t& position : entry.second) position -= position > at;
  return true;
}

void ParamStore::Renumber(const std::vector<uint32_t>& new_numbers) {
  auto renumbered = [&](uint32_t field) {
    return field != 0 && field < new_numbers.size() && new_numbers[field] != 0 ? new_numbers[field] : field;
  };
  // Positions stay; only the fields they are listed under change. The new
  // lists are made before anything changes.
  std::unordered_map<uint32_t, std::vector<uint32_t>> by_field;
  for (const auto& [field, positions] : by_field_) {
    std::vector<uint32_t>& to = by_field[renumbered(field)];
    if (to.empty()) {
      to = positions;
    } else {
      // Two numbers that became one: their parameters in store order.
      std::vector<uint32_t> merged(to.size() + positions.size());
      std::merge(to.begin(), to.end(), positions.begin(), positions.end(), merged.begin());
      to = std::move(merged);
    }
  }
  for (StoredParam& p : items_) p.field = renumbered(p.field);
  by_field_ = std::move(by_field);
}

uint32_t ParamStore::Count(uint32_t field) const {
  const auto it = by_field_.find(field);
  return it == by_field_.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

void ParamStore::Clear() {
  items_.clear();
  by_field_.clear();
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
