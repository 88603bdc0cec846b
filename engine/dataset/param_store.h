// The optional parameters a dataset keeps: named, typed values of the
// dataset (field 0) or of one field, read from packets and written back.
//
// Ownership: the store owns names and values; a value pointer handed out
// stays valid until that parameter is removed or the store is cleared.
// Thread rules: the dataset's lock. Adding, counting and taking the n-th
// parameter of a field cost the same however many parameters there are.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace tabulon::engine {

// Which copies of a dataset receive a parameter.
inline constexpr uint32_t kCopyToDelta = 1;
inline constexpr uint32_t kCopyToPlain = 4;

struct StoredParam {
  uint32_t copy_mask = 0;
  uint32_t field = 0;  // 0 for the dataset
  uint32_t type_word = 0;
  std::string name;
  std::vector<uint8_t> value;  // UTF-16 values are kept as UTF-8
};

class ParamStore {
 public:
  // Adds a parameter after the others; a UTF-16 value is stored converted
  // to UTF-8. A name may repeat: Find and Remove take the first.
  void Add(uint32_t copy_mask, uint32_t field, uint32_t type_word, const std::string& name, const void* value,
           uint32_t length);
  // The n-th (1-based) parameter of a field, or null.
  const StoredParam* Nth(uint32_t field, uint32_t n) const;
  // The first parameter of a field with that name (letter case ignored,
  // names compared as UTF-8 when `utf8_names`), or null.
  const StoredParam* Find(uint32_t field, const char* name, bool utf8_names) const;
  // Removes the first match; false when there is none.
  bool Remove(uint32_t field, const char* name, bool utf8_names);
  // Renumbers field parameters by a map from old to new field numbers
  // (index: old number; 0 keeps the number). Throws std::bad_alloc, the
  // store unchanged, when memory runs out.
  void Renumber(const std::vector<uint32_t>& new_numbers);

  [[nodiscard]] uint32_t Count(uint32_t field) const;
  const std::deque<StoredParam>& items() const { return items_; }
  void Clear();

  // The value as it travels in a packet: a UTF-16 parameter's UTF-8 text
  // back in UTF-16.
  static std::vector<uint8_t> PacketValue(const StoredParam& param);

 private:
  // The position in items_ of the first parameter of a field with that
  // name, in its field's list; null when there is none.
  const uint32_t* FindPosition(uint32_t field, const char* name, bool utf8_names) const;

  // A deque: adding never moves the parameters already there.
  std::deque<StoredParam> items_;
  // Per field, the positions in items_ of its parameters, in order.
  std::unordered_map<uint32_t, std::vector<uint32_t>> by_field_;
};

}  // namespace tabulon::engine
