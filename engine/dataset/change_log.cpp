// Change-log entries and the version chain lookups.
#include "engine/dataset/change_log.h"

#include <new>

namespace tabulon::engine {

bool ChangeLog::Append(const ChangeEntry& entry) {
  try {
    // A log made by an edit starts with room for 3 entries and doubles
    // when full, so a long log costs linear time to build.
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 3 : 2 * entries_.size());
    entries_.push_back(entry);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

uint32_t ChangeLog::NewerVersion(uint32_t record) const {
  for (const ChangeEntry& e : entries_)
    if (e.kind == kChangeModify && e.older == record) return e.record;
  return 0;
}

uint32_t ChangeLog::OlderVersion(uint32_t record) const {
  for (const ChangeEntry& e : entries_)
    if (e.kind == kChangeModify && e.record == record) return e.older;
  return 0;
}

}  // namespace tabulon::engine
