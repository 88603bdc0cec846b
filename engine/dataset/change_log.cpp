// Change-log entries, the version chain lookups and the net log (one walk
// of the entries with maps from records to the chains of versions they
// belong to).
#include "engine/dataset/change_log.h"

#include <algorithm>
#include <bit>

#include <new>
#include <random>
#include <utility>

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

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

// The multiplier of the maps' hash: odd, drawn once per process, so that a
// loaded change log cannot pick record numbers that all land together.
uint64_t HashMultiplier() {
  static const uint64_t multiplier = [] {
    uint64_t m = 0x9E3779B97F4A7C15ull;
    try {
      std::random_device device;
      m ^= (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
      // No random source: the fixed multiplier.
    }
    return m | 1;
  }();
  return multiplier;
}

// An open-addressing map from 32- or 64-bit keys to 32-bit values; a key
// set to kNone reads as absent. The all-ones key is never stored (no record
// number reaches it). Grows by doubling; throws std::bad_alloc.
template <typename Key>
class FlatMap {
 public:
  explicit FlatMap(size_t expected = 0) : multiplier_(HashMultiplier()) { Rehash(CapacityFor(expected)); }

  [[nodiscard]] uint32_t Get(Key key) const {
    if (key == kNoKey) return kNone;
    for (size_t at = Home(key);; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (s.key == key) return s.value;
      if (s.key == kNoKey) return kNone;
    }
  }

  void Set(Key key, uint32_t value) {
    if (key == kNoKey) return;
    if (2 * (used_ + 1) > slots_.size()) Rehash(2 * slots_.size());
    for (size_t at = Home(key);; at = (at + 1) & mask_) {
      Slot& s = slots_[at];
      if (s.key == key) {
        s.value = value;
        return;
      }
      if (s.key == kNoKey) {
        s = {key, value};
        ++used_;
        return;
      }
    }
  }

 private:
  static constexpr Key kNoKey = static_cast<Key>(~Key{0});
  struct Slot {
    Key key;
    uint32_t value;
  };

  static size_t CapacityFor(size_t expected) { return std::bit_ceil(std::max<size_t>(16, 2 * expected)); }
  size_t Home(Key key) const {
    const uint64_t k = static_cast<uint64_t>(key);
    return static_cast<size_t>(((k ^ (k >> 32)) * multiplier_) >> shift_);
  }
  void Rehash(size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{kNoKey, kNone});
    mask_ = capacity - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    used_ = 0;
    for (const Slot& s : old)
      if (s.key != kNoKey) Set(s.key, s.value);
  }

  uint64_t multiplier_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 0;
  size_t used_ = 0;
};

// The order of the net log's entries under kind-256 moves: an implicit
// treap (a tree kept balanced by random priorities, ordered by position)
// whose nodes know their parents, so that finding an entry's position and
// moving an entry each take logarithmic time, however many moves a log
// holds. Nodes are numbered in the order they were appended.
class ResultOrder {
 public:
  void Append() {
    const auto node = static_cast<uint32_t>(nodes_.size());
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    nodes_.push_back(Node{kNone, kNone, kNone, seed_, 1});
    SetRoot(Merge(root_, node));
  }

  [[nodiscard]] uint32_t Position(uint32_t node) const {
    uint32_t position = Size(nodes_[node].left);
    for (uint32_t child = node, up = nodes_[node].parent; up != kNone; child = up, up = nodes_[up].parent)
      if (nodes_[up].right == child) position += Size(nodes_[up].left) + 1;
    return position;
  }

  // Moves the node at position `from` to position `to` (before `from`).
  void Move(uint32_t from, uint32_t to) {
    const auto [before, rest] = Split(root_, to);
    const auto [between, tail] = Split(rest, from - to);
    const auto [moved, after] = Split(tail, 1);
    SetRoot(Merge(Merge(before, moved), Merge(between, after)));
  }

  // The nodes in order.
  [[nodiscard]] std::vector<uint32_t> Nodes() const {
    std::vector<uint32_t> out, path;
    out.reserve(nodes_.size());
    for (uint32_t at = root_; at != kNone || !path.empty();) {
      if (at != kNone) {
        path.push_back(at);
        at = nodes_[at].left;
      } else {
        at = path.back();
        path.pop_back();
        out.push_back(at);
        at = nodes_[at].right;
      }
    }
    return out;
  }

 private:
  struct Node {
    uint32_t left, right, parent, priority, size;
  };

  uint32_t Size(uint32_t node) const { return node == kNone ? 0 : nodes_[node].size; }
  void SetRoot(uint32_t node) {
    root_ = node;
    if (node != kNone) nodes_[node].parent = kNone;
  }
  // Recounts a node and makes it its children's parent.
  void Update(uint32_t node) {
    Node& n = nodes_[node];
    n.size = 1 + Size(n.left) + Size(n.right);
    if (n.left != kNone) nodes_[n.left].parent = node;
    if (n.right != kNone) nodes_[n.right].parent = node;
  }
  uint32_t Merge(uint32_t a, uint32_t b) {
    if (a == kNone) return b;
    if (b == kNone) return a;
    if (nodes_[a].priority > nodes_[b].priority) {
      nodes_[a].right = Merge(nodes_[a].right, b);
      Update(a);
      return a;
    }
    nodes_[b].left = Merge(a, nodes_[b].left);
    Update(b);
    return b;
  }
  // The first `count` nodes of a tree and the rest.
  std::pair<uint32_t, uint32_t> Split(uint32_t node, uint32_t count) {
    if (node == kNone) return {kNone, kNone};
    if (Size(nodes_[node].left) >= count) {
      const auto [first, rest] = Split(nodes_[node].left, count);
      nodes_[node].left = rest;
      Update(node);
      return {first, node};
    }
    const auto [first, rest] = Split(nodes_[node].right, count - Size(nodes_[node].left) - 1);
    nodes_[node].right = first;
    Update(node);
    return {node, rest};
  }

  std::vector<Node> nodes_;
  uint32_t root_ = kNone;
  uint32_t seed_ = 0x9E3779B9;
};

// The net log of one log. A walk of the entries (Sweep) follows each
// record's chain of versions: an insertion or a modification that no
// earlier chain takes starts a chain; a later entry goes to the earliest
// chain it matches (a modification of the chain's newest version moves the
// chain on; any other entry naming that version, or an insertion's first
// record, is taken by the chain, and a deletion ends it). Then the
// entries that were not taken give the result in log order (Emit); chain
// outcomes, the record comparison among them, are worked out when needed
// and once.
class NetLogBuilder {
 public:
  NetLogBuilder(const std::vector<ChangeEntry>& log, const NetLogQueries& queries, NetLogOptions options)
      : log_(log), queries_(queries), options_(options) {}

  std::vector<ChangeEntry> Build() {
    size_t chain_starts = 0, insertions = 0;
    for (const ChangeEntry& e : log_) {
      chain_starts += e.kind == kChangeInsert || e.kind == kChangeModify;
      insertions += e.kind == kChangeInsert;
      marks_ = marks_ || e.kind == kChangeNested;
      owners_ = owners_ || e.kind == kChangeNested || e.kind == kChangeOrder;
      moves_ = moves_ || e.kind == kChangeOrder;
    }
    chain_of_.assign(log_.size(), kNone);
    chains_.reserve(chain_starts);
    heads_ = FlatMap<uint32_t>(chain_starts);
    insertions_ = FlatMap<uint32_t>(insertions);
    if (marks_) {
      first_version_.assign(log_.size(), kNone);
      previous_with_older_.assign(log_.size(), kNone);
      made_from_ = FlatMap<uint32_t>(chain_starts);
    }
    Sweep();
    return Emit();
  }

 private:
  struct Chain {
    uint32_t start = 0;   // the entry that began it
    uint32_t kind = 0;    // kChangeInsert or kChangeModify
    uint32_t head = 0;    // the newest version reached
    uint32_t origin = 0;  // the inserted record, or the version modified first
    // Chains with the same newest version, earliest start first.
    uint32_t earlier = kNone;
    uint32_t later = kNone;
    uint32_t versions = kNone;  // the last one noted (lists kept when needed)
    bool ended = false;         // by a deletion
    int8_t equal = -1;          // records_equal(head, origin), once asked
  };

  void Sweep() {
    for (uint32_t j = 0; j < log_.size(); ++j) {
      const ChangeEntry& f = log_[j];
      if (marks_) NoteForMarks(j, f);
      // Candidates: the earliest chain at the older record of a
      // modification, at the record, and the insertion of the record.
      uint32_t winner = kNone;
      auto consider = [&](uint32_t c) {
        if (c != kNone && (winner == kNone || chains_[c].start < chains_[winner].start)) winner = c;
      };
      if (f.kind == kChangeModify) consider(heads_.Get(f.older));
      if (f.kind != kChangeOrder) {
        consider(heads_.Get(f.record));
        consider(insertions_.Get(f.record));
      }
      if (winner != kNone) {
        chain_of_[j] = winner;
        if (f.kind == kChangeModify && f.older == chains_[winner].head) {
          Advance(winner, f.record);
        } else if (f.kind == kChangeDelete) {
          End(winner);
        }
      } else if (f.kind == kChangeInsert || f.kind == kChangeModify) {
        Start(j, f);
      }
    }
  }

  // What the kind-64 rules need to know of the entries around each mark.
  void NoteForMarks(uint32_t j, const ChangeEntry& f) {
    switch (f.kind) {
      case kChangeModify: {
        // The first version of f.record as of the entries up to j.
        const uint32_t first = made_from_.Get(f.older);
        made_from_.Set(f.record, first != kNone ? first : f.older);
        previous_with_older_[j] = latest_with_older_.Get(f.older);
        latest_with_older_.Set(f.older, j);
        break;
      }
      case kChangeDelete: last_delete_.Set(f.record, j); break;
      case kChangeNested: {
        const uint32_t first = made_from_.Get(f.record);
        first_version_[j] = first != kNone ? first : f.record;
        last_mark_.Set(MarkKey(f.record, f.older), j);
        break;
      }
      default: break;
    }
  }

  static uint64_t MarkKey(uint32_t record, uint32_t entry) { return (static_cast<uint64_t>(record) << 32) | entry; }

  void Start(uint32_t j, const ChangeEntry& f) {
    const auto c = static_cast<uint32_t>(chains_.size());
    Chain chain;
    chain.start = j;
    chain.kind = f.kind;
    chain.head = f.record;
    chain.origin = f.kind == kChangeInsert ? f.record : f.older;
    chains_.push_back(chain);
    chain_of_[j] = c;
    LinkHead(c);
    if (f.kind == kChangeInsert) insertions_.Set(f.record, c);
    if (f.kind == kChangeModify) NoteVersion(c, f.older);
    NoteVersion(c, f.record);
  }

  void Advance(uint32_t c, uint32_t record) {
    UnlinkHead(c);
    chains_[c].head = record;
    LinkHead(c);
    NoteVersion(c, record);
  }

  void End(uint32_t c) {
    UnlinkHead(c);
    Chain& chain = chains_[c];
    chain.ended = true;
    if (chain.kind == kChangeInsert && insertions_.Get(chain.origin) == c) insertions_.Set(chain.origin, kNone);
  }

  // Puts chain c among the chains of its head, in order of start.
  void LinkHead(uint32_t c) {
    Chain& chain = chains_[c];
    const uint32_t front = heads_.Get(chain.head);
    if (front == kNone || chains_[front].start > chain.start) {
      chain.earlier = kNone;
      chain.later = front;
      if (front != kNone) chains_[front].earlier = c;
      heads_.Set(chain.head, c);
      return;
    }
    uint32_t at = front;
    while (chains_[at].later != kNone && chains_[chains_[at].later].start < chain.start) at = chains_[at].later;
    chain.earlier = at;
    chain.later = chains_[at].later;
    if (chain.later != kNone) chains_[chain.later].earlier = c;
    chains_[at].later = c;
  }

  void UnlinkHead(uint32_t c) {
    Chain& chain = chains_[c];
    if (chain.earlier != kNone) {
      chains_[chain.earlier].later = chain.later;
    } else {
      heads_.Set(chain.head, chain.later);
    }
    if (chain.later != kNone) chains_[chain.later].earlier = chain.earlier;
    chain.earlier = chain.later = kNone;
  }

  void NoteVersion(uint32_t c, uint32_t record) {
    if (!owners_) return;
    version_record_.push_back(record);
    version_next_.push_back(chains_[c].versions);
    chains_[c].versions = static_cast<uint32_t>(version_record_.size() - 1);
  }

  bool Equal(uint32_t c) {
    Chain& chain = chains_[c];
    if (chain.equal < 0) chain.equal = queries_.records_equal(chain.head, chain.origin) ? 1 : 0;
    return chain.equal != 0;
  }

  std::vector<ChangeEntry> Emit() {
    for (uint32_t i = 0; i < log_.size() && !(options_.first_only && !result_.empty()); ++i) {
      const ChangeEntry& e = log_[i];
      const uint32_t c = chain_of_[i];
      if (c != kNone && chains_[c].start != i) continue;  // taken by an earlier chain
      switch (e.kind) {
        case kChangeDelete: Add({e.record, 0, kChangeDelete}, kNone, e.record); break;
        case kChangeInsert:
          // An insertion deleted later vanishes.
          if (!chains_[c].ended) Add({chains_[c].head, 0, kChangeInsert}, c, kNone);
          break;
        case kChangeModify: {
          const Chain& chain = chains_[c];
          if (chain.ended) {
            Add({chain.origin, 0, kChangeDelete}, c, kNone);
          } else if (!Equal(c)) {
            Add({chains_[c].head, chains_[c].origin, kChangeModify}, c, kNone);
          }
          break;
        }
        case kChangeNested:
          if (!MarkCovered(i)) Add({first_version_[i], e.older, kChangeNested}, kNone, first_version_[i]);
          break;
        case kChangeOrder: MoveBefore(e.record, e.older); break;
        default: break;
      }
    }
    if (!moves_) return std::move(result_);
    std::vector<ChangeEntry> ordered;
    ordered.reserve(result_.size());
    for (const uint32_t item : order_.Nodes()) ordered.push_back(result_[item]);
    return ordered;
  }

  // Adds a result entry standing for the versions of chain c, or for one
  // record.
  void Add(const ChangeEntry& entry, uint32_t c, uint32_t record) {
    if (owners_) {
      const auto item = static_cast<uint32_t>(result_.size());
      if (moves_) order_.Append();
      if (c == kNone) {
        owner_.Set(record, item);
      } else {
        for (uint32_t v = chains_[c].versions; v != kNone; v = version_next_[v]) owner_.Set(version_record_[v], item);
      }
    }
    result_.push_back(entry);
  }

  // A kind-64 entry gives no result entry when the master's change is there
  // already or comes later: its first version or the marked record stands
  // for an entry already in the result; a later entry deletes either; a
  // later mark of the same record and nested field; a later modification
  // of the marked record whose chain gives an entry of its own or ends in
  // a deletion (a chain that comes back to equal values covers nothing, so
  // the mark stays: the record's detail changes need its row); or the
  // nested dataset has no net changes.
  bool MarkCovered(uint32_t i) {
    const ChangeEntry& e = log_[i];
    const uint32_t first = first_version_[i];
    if (owner_.Get(first) != kNone || owner_.Get(e.record) != kNone) return true;
    auto after = [i](uint32_t j) { return j != kNone && j > i; };
    if (after(last_delete_.Get(first)) || after(last_delete_.Get(e.record))) return true;
    if (after(last_mark_.Get(MarkKey(e.record, e.older)))) return true;
    for (uint32_t j = latest_with_older_.Get(e.record); after(j); j = previous_with_older_[j]) {
      const uint32_t c = chain_of_[j];
      if (chains_[c].ended || chains_[c].kind == kChangeInsert || !Equal(c)) return true;
    }
    return !NestedChanged(e.older);
  }

  bool NestedChanged(uint32_t entry) {
    uint32_t known = nested_changed_.Get(entry);
    if (known == kNone) {
      known = queries_.nested_changed(entry) ? 1 : 0;
      nested_changed_.Set(entry, known);
    }
    return known != 0;
  }

  // A kind-256 entry: the result entry of record r goes just before that
  // of record s when it comes after it.
  void MoveBefore(uint32_t r, uint32_t s) {
    const uint32_t moved = owner_.Get(r), before = owner_.Get(s);
    if (moved == kNone || before == kNone) return;
    const uint32_t from = order_.Position(moved), to = order_.Position(before);
    if (from > to) order_.Move(from, to);
  }

  const std::vector<ChangeEntry>& log_;
  const NetLogQueries& queries_;
  const NetLogOptions options_;
  bool marks_ = false;   // the log has kind-64 entries
  bool owners_ = false;  // ... or kind-256 ones: result entries are found by record
  bool moves_ = false;   // the log has kind-256 entries

  std::vector<uint32_t> chain_of_;  // by entry: the chain it began or was taken by
  std::vector<Chain> chains_;
  FlatMap<uint32_t> heads_;       // record -> earliest chain whose newest version it is
  FlatMap<uint32_t> insertions_;  // record -> chain of its insertion, while not deleted
  std::vector<uint32_t> version_record_, version_next_;

  // For kind-64 entries.
  std::vector<uint32_t> first_version_;        // by entry: the marked master's first version
  FlatMap<uint32_t> made_from_;                // record -> its first version so far
  FlatMap<uint32_t> last_delete_;              // record -> last entry deleting it
  FlatMap<uint64_t> last_mark_;                // (record, nested field) -> last mark
  FlatMap<uint32_t> latest_with_older_;        // record -> last modification of it
  std::vector<uint32_t> previous_with_older_;  // by modification entry: the one before with its older record
  FlatMap<uint32_t> nested_changed_;           // nested field entry -> 0 / 1

  std::vector<ChangeEntry> result_;
  FlatMap<uint32_t> owner_;  // version -> result item (the latest added) standing for it
  ResultOrder order_;        // with moves: the order of the result entries (items)
};

}  // namespace

std::vector<ChangeEntry> ChangeLog::Net(const NetLogQueries& queries, NetLogOptions options) const {
  return NetLogBuilder(entries_, queries, options).Build();
}

}  // namespace tabulon::engine
