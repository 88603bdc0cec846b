// The group table of an index: per grouping level in use (0 to 16) the
// group number of every index position and the aggregates defined at that
// level, each with one value slot per group number. The index reports its
// entry changes here; values follow them record by record, and a group is
// scanned again only after a subtraction the evaluator could not make, or
// after the index was built anew.
//
// Ownership: owned by its index (DSIDX), which it reads entries from; it
// reads records from the index's dataset and hands out no pointers.
// Thread rules: the dataset's lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/expression/expression.h"
#include "tabulon/engine/ds_types.h"

namespace tabulon::engine {

class DSBASE;
class DSIDX;

inline constexpr uint32_t kMaxGroupLevel = 16;
// An aggregate id is its level times 65,536 plus its number in the level.
inline constexpr uint32_t kAggregateLevelShift = 16;
[[nodiscard]] constexpr uint32_t AggregateLevel(uint32_t id) { return id >> kAggregateLevelShift; }

// The group state bits of a position.
inline constexpr uint32_t kGroupFirst = 1;
inline constexpr uint32_t kGroupLast = 2;

class GroupTable {
 public:
  GroupTable(DSBASE* dataset, DSIDX* index);
  ~GroupTable();
  GroupTable(const GroupTable&) = delete;
  GroupTable& operator=(const GroupTable&) = delete;

  // Compiles an aggregate block for the dataset and adds it at a level
  // (made when missing); its id goes to *id. 9985 for a level above the
  // index's key fields, the compiler's code for a block it refuses, 9473.
  [[nodiscard]] uint32_t AddAggregate(uint32_t level, const uint8_t* block, size_t length, uint32_t* id);
  // 9986 when there is no such aggregate; a level left without aggregates
  // is freed.
  [[nodiscard]] uint32_t RemoveAggregate(uint32_t id);
  [[nodiscard]] bool Has(uint32_t id) const { return Find(id) != nullptr; }
  [[nodiscard]] bool HasLevel(uint32_t level) const { return level <= kMaxGroupLevel && levels_[level] != nullptr; }
  [[nodiscard]] bool empty() const;

  // The value of an aggregate for the group of a 1-based position (level 0:
  // every entry), `value` taking the result width. 9986 for an unknown id.
  [[nodiscard]] uint32_t ReadValue(uint32_t id, uint32_t position, void* value, bool* blank);
  // A level-0 aggregate over positions low..high only (a cursor's key
  // range), accumulated afresh and apart from the index's own slot.
  [[nodiscard]] uint32_t ReadRangeValue(uint32_t id, uint32_t low, uint32_t high, void* value, bool* blank);
  // The result's field descriptor (name empty); 9986 for an unknown id.
  [[nodiscard]] uint32_t ReadDesc(uint32_t id, DSFLDDesc* desc) const;

  // The first position after `position` in another group of the level
  // (count + 1 when none). 10756 for a level without group numbers.
  [[nodiscard]] uint32_t NextGroup(uint32_t level, uint32_t position, uint32_t* next);
  // kGroupFirst and kGroupLast of a position at a level. 10756 for a level
  // without group numbers.
  [[nodiscard]] uint32_t GroupState(uint32_t level, uint32_t position, uint32_t* state);

  // Moves every aggregate into `target` (the table of another index of the
  // same dataset), keeping its id; one whose level the target's index
  // cannot group by, or whose id the target already has, stays here.
  // Values are computed afresh there.
  void MoveTo(GroupTable& target);

  // ---- Called by the index ----
  // After an entry was placed at `position`.
  void Inserted(uint32_t position, uint32_t record);
  // Before the entry at `position` is taken out.
  void Removing(uint32_t position, uint32_t record);
  // A record replaced by another of the same key at `position` (the entry
  // does not move).
  void Replaced(uint32_t position, uint32_t old_record, uint32_t new_record);
  // The entries were made anew: group numbers are computed again on next
  // use and every value is recomputed when read.
  void Reset();

 private:
  struct Aggregate;
  struct Level;

  Aggregate* Find(uint32_t id) const;
  [[nodiscard]] uint32_t EnsureGroups(Level& level);
  [[nodiscard]] uint32_t GroupOf(const Level& level, uint32_t position) const;
  [[nodiscard]] uint8_t* Slot(Aggregate& aggregate, uint32_t group);
  // After the dataset's layout changed (fields appended) the aggregates
  // are compiled again for it, and the buffers sized; one that no longer
  // compiles is dropped. False when memory runs out.
  [[nodiscard]] bool Current();
  // Compiles an aggregate's kept block and takes what it describes.
  [[nodiscard]] uint32_t Compile(Aggregate& aggregate) const;
  void ReadInto(uint32_t record, uint8_t* buffer) const;
  // Adds the records at positions first..last to a slot.
  void Accumulate(Aggregate& aggregate, uint8_t* slot, uint32_t first, uint32_t last);
  void Fail(Level& level);
  // Visits, on every level, the aggregate slots of the group at
  // `position` that hold a valid value (dropping the position from the
  // level's group numbers first when `erase`); a level whose group
  // numbers do not match the index fails instead.
  template <class Visit>
  void ForEachValidSlot(uint32_t position, bool erase, const Visit& visit);

  DSBASE* dataset_;
  DSIDX* index_;
  std::array<std::unique_ptr<Level>, kMaxGroupLevel + 1> levels_;
  // Record buffers of the dataset's record size: the record being added
  // or taken out, and the other of a replacement.
  std::vector<uint8_t> record_, other_;
  uint32_t compiled_size_ = 0;  // the record size the aggregates were compiled for
};

}  // namespace tabulon::engine
