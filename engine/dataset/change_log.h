// The change log of a dataset: entries of (record, older record, kind) in
// the order the changes were made.
//
// Ownership: owned by its dataset. Thread rules: the dataset's lock.
// Version lookups go through maps of the modification entries, made on the
// first lookup after the log changed other than at its end, so a save or
// load that looks up every record's version takes linear time. The net log
// is made in one walk of the entries (plus one of its own results).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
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

// What the net log asks of the dataset that owns the log.
struct NetLogQueries {
  // Whether two stored record versions hold equal values; asked at most
  // once per chain of versions.
  std::function<bool(uint32_t newer, uint32_t older)> records_equal;
  // Whether the nested dataset of nested-field entry `entry` (1-based) has
  // net changes of its own (false for a number naming no entry); asked at
  // most once per entry number.
  std::function<bool(uint32_t entry)> nested_changed;
};

struct NetLogOptions {
  // Stop at the first entry produced.
  bool first_only = false;
};

class ChangeLog {
 public:
  const std::vector<ChangeEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // False when memory runs out.
  bool Append(const ChangeEntry& entry);
  // Makes room for `extra` more entries, so that that many appends cannot
  // fail; false when memory runs out.
  bool Reserve(size_t extra);
  void Replace(std::vector<ChangeEntry> entries);
  // Removes one entry in place (never allocates, so it cannot fail).
  void Erase(size_t index);
  void Clear();

  // The record number of the version a kind-8 entry made from `record`
  // (0 when none), and the older version a kind-8 entry replaced by
  // `record` (0 when none).
  [[nodiscard]] uint32_t NewerVersion(uint32_t record) const;
  [[nodiscard]] uint32_t OlderVersion(uint32_t record) const;

  // The net log: at most one entry per changed record, in the order of
  // each record's first change (kind-256 entries move a record's entry
  // before another's). Expected time linear in the entries, and logarithmic
  // per kind-256 entry. Throws std::bad_alloc when memory runs out.
  [[nodiscard]] std::vector<ChangeEntry> Net(const NetLogQueries& queries, NetLogOptions options) const;

 private:
  // Makes the maps when they are not current; false when memory runs out
  // (lookups then search the entries).
  bool Indexed() const;
  // Notes a modification entry in current maps; false when memory runs out.
  bool Note(size_t index) const;

  std::vector<ChangeEntry> entries_;
  // Of the modification entries: the first that made each record and the
  // first that replaced each, by entry index.
  mutable std::unordered_map<uint32_t, size_t> made_;
  mutable std::unordered_map<uint32_t, size_t> replaced_;
  mutable bool indexed_ = false;
};

}  // namespace tabulon::engine
