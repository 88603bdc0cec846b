// Change-log entries and the version chain lookups.
#include "engine/dataset/change_log.h"

#include <algorithm>

#include <new>

namespace tabulon::engine {

bool ChangeLog::Reserve(size_t extra) {
  try {
    if (entries_.capacity() - entries_.size() < extra)
      entries_.reserve(std::max(entries_.size() + extra, 2 * entries_.size()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ChangeLog::Append(const ChangeEntry& entry) {
  try {
    // A log made by an edit starts with room for 3 entries and doubles
    // when full, so a long log costs linear time to build.
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 3 : 2 * entries_.size());
    entries_.push_back(entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Maps that cannot take the entry are made again on the next lookup.
  if (indexed_ && !Note(entries_.size() - 1)) indexed_ = false;
  return true;
}

void ChangeLog::Replace(std::vector<ChangeEntry> entries) {
  entries_ = std::move(entries);
  indexed_ = false;
}

void ChangeLog::Erase(size_t index) {
  if (indexed_ && index + 1 == entries_.size()) {
    // The last entry: only the lookups it answers go.
    const ChangeEntry& e = entries_[index];
    if (auto it = made_.find(e.record); it != made_.end() && it->second == index) made_.erase(it);
    if (auto it = replaced_.find(e.older); it != replaced_.end() && it->second == index) replaced_.erase(it);
  } else {
    indexed_ = false;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ChangeLog::Clear() {
  entries_.clear();
  made_.clear();
  replaced_.clear();
  indexed_ = true;
}

bool ChangeLog::Note(size_t index) const {
  const ChangeEntry& e = entries_[index];
  if (e.kind != kChangeModify) return true;
  try {
    made_.emplace(e.record, index);
    replaced_.emplace(e.older, index);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ChangeLog::Indexed() const {
  if (indexed_) return true;
  made_.clear();
  replaced_.clear();
  try {
    made_.reserve(entries_.size());
    replaced_.reserve(entries_.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!Note(i)) return false;
  indexed_ = true;
  return true;
}

uint32_t ChangeLog::NewerVersion(uint32_t record) const {
  if (Indexed()) {
    const auto it = replaced_.find(record);
    return it == replaced_.end() ? 0 : entries_[it->second].record;
  }
  for (const ChangeEntry& e : entries_)
    if (e.kind == kChangeModify && e.older == record) return e.record;
  return 0;
}

uint32_t ChangeLog::OlderVersion(uint32_t record) const {
  if (Indexed()) {
    const auto it = made_.find(record);
    return it == made_.end() ? 0 : entries_[it->second].older;
  }
  for (const ChangeEntry& e : entries_)
    if (e.kind == kChangeModify && e.record == record) return e.older;
  return 0;
}

}  // namespace tabulon::engine
