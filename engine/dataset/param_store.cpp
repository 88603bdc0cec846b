// Stored optional parameters.
#include "engine/dataset/param_store.h"

#include <algorithm>
#include <cstring>

#include "engine/text/wide_name.h"
#include "tabulon/engine/type_words.h"
#include "platform/nls/code_page.h"

namespace tabulon::engine {
namespace {

// An array of UTF-16 strings doesn't count, so its bytes are kept raw. Add and PacketValue both
// ask here, so a value converted on the way in is converted back on the way out.
bool IsUtf16Value(uint32_t type_word) {
  return TypeClassOf(type_word) == kClassUtf16String && !IsArrayValue(type_word);
}

// Without `utf8_names` both names are widened from the system ANSI code page first, so the same
// bytes can match differently under another code page.
bool SameName(std::string_view a, const char* b, bool utf8_names) {
  if (utf8_names) return CompareUtf8Names(a, b) == 0;
  const uint32_t cp = nls::SystemAnsiCodePage();
  const std::u16string x = nls::AnsiToUtf16(a, cp), y = nls::AnsiToUtf16(b, cp);
  return CompareWideNames(x.data(), static_cast<int32_t>(x.size()), y.data(), static_cast<int32_t>(y.size())) == 0;
}

}  // namespace

const uint8_t* ParamArena::Copy(const void* bytes, size_t length) {
  const size_t need = length + 1;
  if (need > left_) {
    // Blocks double up to a megabyte; a larger value gets a block of its
    // own, leaving the current one in use.
    constexpr size_t kFirstBlock = 4096, kLargestBlock = size_t{1} << 20;
    // Block sizes run 4096, 8192, 16384 and so on, staying at 1,048,576 once reached.
    const size_t next_size = block_size_ == 0 ? kFirstBlock : std::min(2 * block_size_, kLargestBlock);
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(std::max<size_t>(8, 2 * blocks_.size()));
    // On an empty arena a 3000-byte value needs 3001 bytes, more than half of 4096, and gets
    // exactly 3001. `next_`, `left_` and `block_size_` stay untouched, so small values go on
    // filling the current block.
    if (need > next_size / 2) {
      blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(need));
      uint8_t* own = blocks_.back().get();
      if (length != 0) std::memcpy(own, bytes, length);
      own[length] = 0;
      return own;
    }
    // What was left of the previous block is given up. `need` is at most half the new block, so
    // the copy below fits. The members change only after the allocation, which may throw.
    blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(next_size));
    block_size_ = next_size;
    next_ = blocks_.back().get();
    left_ = next_size;
  }
  uint8_t* at = next_;
  if (length != 0) std::memcpy(at, bytes, length);
  at[length] = 0;
  next_ += need;
  left_ -= need;
  return at;
}

void ParamArena::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  next_ = nullptr;
  left_ = 0;
  block_size_ = 0;
}

void ParamStore::Add(uint32_t copy_mask, uint32_t field, uint32_t type_word, const std::string& name, const void* value,
                     uint32_t length) {
  StoredParam p;
  p.copy_mask = copy_mask;
  p.field = field;
  p.type_word = type_word;
  p.name = ParamBytes(arena_.Copy(name.data(), name.size()), name.size());
  const auto* bytes = static_cast<const uint8_t*>(value);
  if (IsUtf16Value(type_word)) {
    // An odd last byte is dropped: 5 bytes give 2 units. An empty UTF-16 value still gets an arena
    // address, while an empty value of another type keeps a null pointer.
    std::u16string text(length / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes, text.size() * 2);
    const std::string utf8 = nls::Utf16ToUtf8(text);
    p.value = ParamBytes(arena_.Copy(utf8.data(), utf8.size()), utf8.size());
  } else if (length != 0) {
    p.value = ParamBytes(arena_.Copy(bytes, length), length);
  }
  // Room first, so a failing allocation leaves the store as it was; both
  // grow by doubling, so a flood of parameters loads in linear time.
  std::vector<uint32_t>& positions = by_field_[field];
  if (positions.size() == positions.capacity()) positions.reserve(std::max<size_t>(4, 2 * positions.size()));
  // The index the parameter is about to take, so each field's list stays ascending.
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

// Hands back the address of the list element, not its value, so that Remove can also work out
// where in the list it stands.
const uint32_t* ParamStore::FindPosition(uint32_t field, const char* name, bool utf8_names) const {
  const auto it = by_field_.find(field);
  if (it == by_field_.end()) return nullptr;
  for (const uint32_t& at : it->second)
    if (SameName(items_[at].name.view(), name, utf8_names)) return &at;
  return nullptr;
}

bool ParamStore::Remove(uint32_t field, const char* name, bool utf8_names) {
  const uint32_t* found = FindPosition(field, name, utf8_names);
  if (found == nullptr) return false;
  // Copied first, because the erase and the decrements below change what `found` points to.
  const uint32_t at = *found;
  // This may move other StoredParam objects, but their names and values stay put in the arena.
  items_.erase(items_.begin() + at);
  // The positions follow in place: removing allocates nothing.
  std::vector<uint32_t>& own = by_field_[field];
  own.erase(own.begin() + (found - own.data()));
  // Every later parameter moved down by one. Removing position 2 from lists {0, 2, 5} and {3}
  // leaves {0, 4} and {2}.
  for (auto& entry : by_field_)
    for (uint32_t& position : entry.second) position -= position > at;
  return true;
}

void ParamStore::Renumber(const std::vector<uint32_t>& new_numbers) {
  // Field 0, the dataset itself, is never renumbered, and a number beyond the map stays as it is.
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
      // Merging needs both lists ascending: {0, 3} and {1} become {0, 1, 3}, so Nth and Find still
      // follow store order.
      std::merge(to.begin(), to.end(), positions.begin(), positions.end(), merged.begin());
      to = std::move(merged);
    }
  }
  for (StoredParam& p : items_) p.field = renumbered(p.field);
  by_field_ = std::move(by_field);
}

uint32_t ParamStore::Count(uint32_t field) const {
  const auto it = by_field_.find(field);
  // A list that Remove emptied stays in the map and counts as 0.
  return it == by_field_.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

void ParamStore::Clear() {
  items_.clear();
  by_field_.clear();
  arena_.Clear();
}

// The result carries no terminator, and its size can differ from the stored one: "A" is kept as 1
// byte and returned as 2.
std::vector<uint8_t> ParamStore::PacketValue(const StoredParam& param) {
  if (!IsUtf16Value(param.type_word)) return {param.value.data(), param.value.data() + param.value.size()};
  const std::u16string text =
      nls::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(param.value.data()), param.value.size()));
  std::vector<uint8_t> out(text.size() * 2);
  if (!text.empty()) std::memcpy(out.data(), text.data(), out.size());
  return out;
}

}  // namespace tabulon::engine
