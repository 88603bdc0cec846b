// DSBASE: committing chosen entries of the change log in one pass (a merge
// of every change, or of the changes a reconcile did not hold back), and
// removing many entries at once with the master's marks for them.
#include <algorithm>
#include <functional>
#include <new>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

uint32_t DSBASE::RemoveLogEntries(const std::vector<bool>& remove, const EntryVisitor& removed) {
  if (!change_log_) return kOk;
  const std::vector<ChangeEntry>& log = change_log_->entries();
  const size_t n = log.size();
  std::vector<ChangeEntry> kept;
  // For the master: how many entries followed each removed change.
  std::vector<size_t> followers;
  // The entries kept among the first i, for the savepoints.
  std::vector<uint32_t> kept_before;
  try {
    kept.reserve(n);
    kept_before.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
      kept_before.push_back(static_cast<uint32_t>(kept.size()));
      if (!remove[i]) {
        kept.push_back(log[i]);
      } else if (master_ != nullptr && !undo_from_master_ && log[i].kind != kChangeNone &&
                 log[i].kind != kChangeOrder) {
        followers.push_back(n - 1 - i);
      }
    }
    kept_before.push_back(static_cast<uint32_t>(kept.size()));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Nothing changed until here: the visitor sees the entries leaving.
  if (removed)
    for (size_t i = 0; i < n; ++i)
      if (remove[i]) removed(log[i]);
  // Savepoints count the entries before them that stay.
  for (Savepoint& s : savepoints_) s.entries = kept_before[std::min<size_t>(s.entries, n)];
  change_log_->Replace(std::move(kept));
  if (!followers.empty()) return master_->RemoveNestedMarks(master_entry_, followers);
  return kOk;
}

uint32_t DSBASE::RemoveNestedMarks(uint32_t entry, const std::vector<size_t>& followers) {
  if (!change_log_) return kOk;
  const std::vector<ChangeEntry>& log = change_log_->entries();
  std::vector<bool> remove;
  try {
    remove.assign(log.size(), false);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // The n-th most recent mark for the entry goes for a change that n
  // entries followed; `followers` runs from the oldest change (most
  // followers) to the newest.
  size_t seen = 0;
  auto wanted = followers.rbegin();
  for (size_t i = log.size(); i-- > 0 && wanted != followers.rend();) {
    if (log[i].kind != kChangeNested || log[i].older != entry) continue;
    while (wanted != followers.rend() && *wanted < seen) ++wanted;
    if (wanted != followers.rend() && *wanted == seen) {
      remove[i] = true;
      ++wanted;
    }
    ++seen;
  }
  return RemoveLogEntries(remove);
}

uint32_t DSBASE::CommitLog(const std::vector<bool>* keep) {
  if (!change_log_) return kOk;
  const std::vector<ChangeEntry>& log = change_log_->entries();
  std::vector<bool> remove;
  try {
    remove.assign(log.size(), true);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (keep != nullptr)
    for (size_t i = 0; i < log.size(); ++i) remove[i] = !(*keep)[i];
  // The records of a committed change: dropped when they hold no live
  // record, plain records otherwise. An order mark commits nothing.
  auto commit = [this](uint32_t r) {
    if (r == 0 || r > store_.slot_count()) return;
    if ((store_.status(r) & kStatusNotLive) != 0) {
      DropSlot(r);
    } else {
      store_.set_status(r, 0);
    }
  };
  const EntryVisitor commit_entry = [&](const ChangeEntry& e) {
    if (e.kind == kChangeNone || e.kind == kChangeOrder) return;
    commit(e.record);
    if (e.kind == kChangeModify) commit(e.older);
  };
  return RemoveLogEntries(remove, commit_entry);
}

}  // namespace tabulon::engine
