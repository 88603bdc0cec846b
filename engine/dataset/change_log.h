// The change log of a dataset: entries of (record, older record, kind) in
// the order the changes were made.
//
// Ownership: owned by its dataset. Thread rules: the dataset's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tabulon::engine {

// Change-log entry kinds.
enum ChangeKind : uint32_t {
  kChangeNone = 0,
  kChangeDelete = 2,
  kChangeInsert = 4,
  kChangeModify = 8,
  kChangeNested = 64,
  kChangeOrder = 256,
};

struct ChangeEntry {
  uint32_t record = 0;
  uint32_t older = 0;
  uint32_t kind = 0;
};

class ChangeLog {
 public:
  const std::vector<ChangeEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // False when memory runs out.
  bool Append(const ChangeEntry& entry);
  void Replace(std::vector<ChangeEntry> entries) { entries_ = std::move(entries); }
  // Removes one entry in place (never allocates, so it cannot fail).
  void Erase(size_t index) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index)); }
  void Clear() { entries_.clear(); }

  // The record number of the version a kind-8 entry made from `record`
  // (0 when none), and the older version a kind-8 entry replaced by
  // `record` (0 when none).
  [[nodiscard]] uint32_t NewerVersion(uint32_t record) const;
  [[nodiscard]] uint32_t OlderVersion(uint32_t record) const;

 private:
  std::vector<ChangeEntry> entries_;
};

}  // namespace tabulon::engine
