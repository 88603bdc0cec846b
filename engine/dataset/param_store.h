// The optional parameters a dataset keeps: named, typed values of the
// dataset (field 0) or of one field, read from packets and written back.
//
// Ownership: the store owns names and values; a value pointer handed out
// stays valid until that parameter is removed or the store is cleared
// (removing others does not move it).
// Thread rules: the dataset's lock. Adding, counting and taking the n-th
// parameter of a field cost the same however many parameters there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulon::engine {

// Which copies of a dataset receive a parameter.
inline constexpr uint32_t kCopyToDelta = 1;
inline constexpr uint32_t kCopyToPlain = 4;

// Bytes a parameter keeps in its store's arena: a name (NUL-terminated)
// or a value. Valid while the parameter is stored.
class ParamBytes {
 public:
  ParamBytes() = default;
  ParamBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }
  const char* c_str() const { return data_ == nullptr ? "" : reinterpret_cast<const char*>(data_); }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct StoredParam {
  uint32_t copy_mask = 0;
  uint32_t field = 0;  // 0 for the dataset
  uint32_t type_word = 0;
  ParamBytes name;
  ParamBytes value;  // UTF-16 values are kept as UTF-8
};

// Where a store keeps names and values: blocks that grow geometrically and
// never move, so a flood of small parameters costs no allocation each and
// little memory beyond its bytes. Bytes of removed parameters stay until
// the store is cleared.
class ParamArena {
 public:
  // A copy of `length` bytes followed by a NUL; throws std::bad_alloc.
  const uint8_t* Copy(const void* bytes, size_t length);
  void Clear();

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint8_t* next_ = nullptr;
  size_t left_ = 0;
  size_t block_size_ = 0;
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

  ParamArena arena_;
  // A deque: adding never moves the parameters already there.
  std::deque<StoredParam> items_;
  // Per field, the positions in items_ of its parameters, in order.
  std::unordered_map<uint32_t, std::vector<uint32_t>> by_field_;
};

}  // namespace tabulon::engine
