// The group table: group numbers per level, aggregate value slots, their
// upkeep as index entries come, go and change, and reading values (a slot
// not valid is accumulated again from the records of its group).
#include "engine/dataset/group_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/dataset/dataset_index.h"
#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {
namespace {

// A value slot: u32 records accumulated, u32 state, then the evaluator's
// accumulator (DescribeAggregate's state size).
constexpr uint32_t kSlotHeader = 8;
constexpr uint32_t kSlotStateAt = 4;
// Zero must mean "not computed", because new and forgotten slots are simply filled with zero
// bytes. ReadValue accumulates again for any state other than kValid.
enum SlotState : uint32_t { kNotComputed = 0, kValid = 1, kInvalid = 3 };
// Slots made at first, and at least this many more when they grow.
constexpr size_t kFirstSlots = 10;
// An aggregate reading more fields than this is given whole records.
constexpr size_t kMostCopiedFields = 16;

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

struct GroupTable::Aggregate {
  uint32_t number = 0;  // within its level, from 1
  ExpressionPtr context;
  // Compile reads the expression from here again whenever the dataset's record size changes, so it
  // must outlive the compiled context.
  std::vector<uint8_t> block;  // kept for the record of the definition
  DSFLDDesc desc{};
  uint32_t slot_size = 0;
  std::vector<uint8_t> slots;  // slot_size bytes per group number
  // The fields its evaluation reads (all of them when `all_fields`).
  std::vector<uint16_t> fields;
  bool all_fields = true;

  // Zeroing puts every slot back to kNotComputed but keeps the memory, so this cannot fail and may
  // be used while handling an allocation failure.
  void Forget() { std::fill(slots.begin(), slots.end(), uint8_t{0}); }
  // The first four bytes of the accumulator are copied to the slot's header after each change,
  // which keeps the header's record count in step. The slot's state is left alone.
  void Add(uint8_t* slot, const uint8_t* record) {
    AggregateAddRecord(*context, slot + kSlotHeader, record);
    Store32(slot, Load32(slot + kSlotHeader));
  }
  // Takes a record out of a valid slot; one that cannot be subtracted
  // leaves the slot to be accumulated again.
  void Take(uint8_t* slot, const uint8_t* record) {
    // A true result means the record could not be subtracted.
    if (AggregateRemoveRecord(*context, slot + kSlotHeader, record)) Store32(slot + kSlotStateAt, kInvalid);
    Store32(slot, Load32(slot + kSlotHeader));
  }
};

// Level 0 is the total over the whole index: it has a single group, number 0, and does not use the
// groups list. A level exists as long as it holds an aggregate.
struct GroupTable::Level {
  uint32_t n = 0;  // leading key fields compared
  // Group number of each position (0-based), valid once computed.
  bool groups_valid = false;
  // Equal numbers stand next to each other, but the numbers need not rise: a group made by an
  // insert takes the next unused number wherever it lands.
  std::vector<uint32_t> groups;
  // The next unused group number. Removing entries does not lower it, so it can exceed the number
  // of groups still present.
  uint32_t group_count = 0;
  // Not lowered when an aggregate is removed, so an id is not given out twice while the level
  // lives.
  uint32_t next_number = 1;
  std::vector<std::unique_ptr<Aggregate>> aggregates;
};

GroupTable::GroupTable(DSBASE* dataset, DSIDX* index) : dataset_(dataset), index_(index) {}

GroupTable::~GroupTable() = default;

bool GroupTable::empty() const {
  return std::none_of(levels_.begin(), levels_.end(), [](const std::unique_ptr<Level>& l) { return l != nullptr; });
}

// An id holds the level in its upper part and the number within the level in its low 16 bits. The
// pointer is good until the aggregate is removed, moved to another table or dropped by Current.
GroupTable::Aggregate* GroupTable::Find(uint32_t id) const {
  const uint32_t level = AggregateLevel(id);
  if (level > kMaxGroupLevel || levels_[level] == nullptr) return nullptr;
  const uint32_t number = id & 0xFFFF;
  for (const std::unique_ptr<Aggregate>& a : levels_[level]->aggregates)
    if (a->number == number) return a.get();
  return nullptr;
}

// Brings buffers and compiled aggregates to the dataset's record size. It has to run before an id
// is looked up, since an aggregate that no longer compiles is dropped here. False means out of
// memory; the old size is then kept, so the next call tries again.
bool GroupTable::Current() {
  const uint32_t size = dataset_->record_size();
  if (size == compiled_size_) return true;
  try {
    record_.assign(size, 0);
    other_.assign(size, 0);
    for (std::unique_ptr<Level>& level : levels_) {
      if (level == nullptr) continue;
      std::erase_if(level->aggregates, [&](std::unique_ptr<Aggregate>& a) { return Compile(*a) != kOk; });
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  compiled_size_ = size;
  for (std::unique_ptr<Level>& level : levels_)
    if (level != nullptr && level->aggregates.empty()) level.reset();
  // Accumulated values belong to the old layout, so they and the group numbers are forgotten.
  Reset();
  return true;
}

// Everything is compiled into locals first, so an expression that does not compile leaves the
// aggregate unchanged. Running out of memory is thrown to the caller.
uint32_t GroupTable::Compile(Aggregate& aggregate) const {
  ExpressionPtr context;
  if (const uint32_t rc =
          CompileAggregate(aggregate.block.data(), aggregate.block.size(), &context, dataset_->expression_schema());
      rc != kOk)
    return rc;
  uint8_t description[kAggregateDescriptionSize];
  uint16_t state_size = 0;
  // The state size decides the slot size: 13 bytes of state and the 8-byte header make 21, rounded
  // up to 24.
  DescribeAggregate(*context, description, &state_size);
  // The accumulator behind the slot's header, whole words.
  const uint32_t slot_size = (kSlotHeader + state_size + 3u) & ~3u;
  std::vector<uint16_t> fields;
  bool all_fields = true;
  ExpressionFieldsRead(*context, &fields, &all_fields);
  // Accumulate keeps its copy plan in a fixed array of kMostCopiedFields entries. An expression
  // reading 17 fields would not fit, so it gets whole records.
  if (fields.size() > kMostCopiedFields) all_fields = true;
  aggregate.slots.assign(kFirstSlots * slot_size, 0);  // may throw std::bad_alloc
  aggregate.slot_size = slot_size;
  aggregate.fields = std::move(fields);
  aggregate.all_fields = all_fields;
  aggregate.context = std::move(context);
  const ExpressionResultType result = ExpressionResultTypeOf(*aggregate.context);
  aggregate.desc = DSFLDDesc{};
  aggregate.desc.iFldType = result.type;
  aggregate.desc.iUnits1 = result.precision;
  aggregate.desc.iUnits2 = result.scale;
  aggregate.desc.iFldLen = static_cast<int32_t>(result.width);
  return kOk;
}

void GroupTable::ReadInto(uint32_t record, uint8_t* buffer) const { dataset_->ReadRecord(record, buffer); }

// Adds the entries at positions first to last, both included, to a slot the caller has zeroed. The
// state word is left to the caller.
void GroupTable::Accumulate(Aggregate& aggregate, uint8_t* slot, uint32_t first, uint32_t last) {
  if (aggregate.all_fields) {
    for (uint32_t p = first; p <= last; ++p) {
      ReadInto(index_->entry(p), record_.data());
      aggregate.Add(slot, record_.data());
    }
    return;
  }
  // Only the fields the aggregate reads are copied into the buffer, each
  // straight from its column.
  struct Copy {
    const uint8_t* column;
    size_t width;
    uint32_t field, offset, null_offset;
  };
  Copy plan[kMostCopiedFields];
  const RecordStore& store = dataset_->store();
  for (size_t i = 0; i < aggregate.fields.size(); ++i) {
    const uint32_t f = aggregate.fields[i];
    const DSFLDDesc& d = dataset_->field(f);
    // The address of record 1 is the base of the column. Record r lies (r - 1) * width bytes
    // further: with a width of 4, record 7 starts at byte 24.
    plan[i] = Copy{store.value(1, f), store.width(f), f, static_cast<uint32_t>(d.iFldOffsInRec),
                   static_cast<uint32_t>(d.iNullOffsInRec)};
  }
  const size_t n = aggregate.fields.size();
  uint8_t* buffer = record_.data();
  // Entries in key order reach records all over the store: the columns of
  // a record some entries ahead are fetched while this one is added.
  constexpr uint32_t kAhead = 16;
  for (uint32_t p = first; p <= last; ++p) {
    const uint32_t record = index_->entry(p);
    // Keeps the look-ahead within the requested run, so no position past last is asked of the
    // index.
    if (p + kAhead <= last) {
      const size_t ahead = index_->entry(p + kAhead) - 1;
      for (size_t i = 0; i < n; ++i) __builtin_prefetch(plan[i].column + ahead * plan[i].width);
    }
    for (size_t i = 0; i < n; ++i) {
      const Copy& c = plan[i];
      const uint8_t* from = c.column + static_cast<size_t>(record - 1) * c.width;
      // Copies of a constant 4 or 8 bytes can be compiled to a single load and store; other widths
      // go through the general copy.
      switch (c.width) {
        case 4: std::memcpy(buffer + c.offset, from, 4); break;
        case 8: std::memcpy(buffer + c.offset, from, 8); break;
        default: std::memcpy(buffer + c.offset, from, c.width); break;
      }
      // The buffer is reused from record to record, so without this the indicator of the previous
      // one would remain.
      buffer[c.null_offset] = store.null_indicator(record, c.field);
    }
    aggregate.Add(slot, buffer);
  }
}

// Gives the slot of a group, growing the array when needed. The pointer holds until the
// aggregate's slots grow again.
uint8_t* GroupTable::Slot(Aggregate& aggregate, uint32_t group) {
  const size_t needed = (static_cast<size_t>(group) + 1) * aggregate.slot_size;
  if (aggregate.slots.size() < needed) {
    const size_t have = aggregate.slots.size() / aggregate.slot_size;
    // Grows by half or to ten past the group, whichever is more. With 10 slots, group 10 leads to
    // 20; with 100 slots, group 100 leads to 150.
    const size_t slots = std::max({static_cast<size_t>(group) + kFirstSlots, have + have / 2, kFirstSlots});
    aggregate.slots.resize(slots * aggregate.slot_size, 0);  // may throw std::bad_alloc
  }
  return aggregate.slots.data() + static_cast<size_t>(group) * aggregate.slot_size;
}

// Gives up the level's group numbers and values but keeps its aggregates. The next read numbers
// the groups and accumulates again, so a failed update costs time and not a wrong value.
void GroupTable::Fail(Level& level) {
  level.groups_valid = false;
  level.groups.clear();
  level.groups.shrink_to_fit();
  for (std::unique_ptr<Aggregate>& a : level.aggregates) a->Forget();
}

// Numbers the groups in one pass over the index, which works because entries with equal leading
// keys are neighbours. Keys A A B give 0 0 1 and a group_count of 2. Level 0 needs no numbering.
uint32_t GroupTable::EnsureGroups(Level& level) {
  if (level.n == 0 || level.groups_valid) return kOk;
  const uint32_t count = index_->count();
  try {
    level.groups.resize(count);
    // Slots are found by group number, and the new numbering may give a number to another group,
    // so old values must go first.
    for (std::unique_ptr<Aggregate>& a : level.aggregates) a->Forget();
  } catch (const std::bad_alloc&) {
    Fail(level);
    return kOutOfMemory;
  }
  uint32_t group = 0;
  for (uint32_t p = 1; p <= count; ++p) {
    if (p > 1 && index_->CompareLeading(index_->entry(p - 1), index_->entry(p), level.n) != 0) ++group;
    level.groups[p - 1] = group;
  }
  level.group_count = count == 0 ? 0 : group + 1;
  level.groups_valid = true;
  return kOk;
}

// For levels above 0 the groups must be valid and the position within 1 to count; nothing is
// checked here.
uint32_t GroupTable::GroupOf(const Level& level, uint32_t position) const {
  return level.n == 0 ? 0 : level.groups[position - 1];
}

uint32_t GroupTable::AddAggregate(uint32_t level_number, const uint8_t* block, size_t length, uint32_t* id) {
  // A level compares that many leading key fields, so it cannot be deeper than the index's key.
  if (level_number > kMaxGroupLevel || level_number > static_cast<uint32_t>(index_->desc().iFields)) return kOutOfRange;
  try {
    if (!Current()) return kOutOfMemory;
    auto aggregate = std::make_unique<Aggregate>();
    aggregate->block.assign(block, block + length);
    if (const uint32_t rc = Compile(*aggregate); rc != kOk) return rc;

    // Remembers whether this call made the level, so that a failure removes it again and no level
    // stays without an aggregate.
    const bool made = levels_[level_number] == nullptr;
    if (made) {
      levels_[level_number] = std::make_unique<Level>();
      levels_[level_number]->n = level_number;
    }
    Level& level = *levels_[level_number];
    if (const uint32_t rc = EnsureGroups(level); rc != kOk) {
      if (made) levels_[level_number].reset();
      return rc;
    }
    aggregate->number = level.next_number;
    level.aggregates.push_back(std::move(aggregate));
    // Raised after the push has succeeded, so an allocation failure does not use up a number.
    ++level.next_number;
    *id = (level_number << kAggregateLevelShift) + level.aggregates.back()->number;
    return kOk;
  } catch (const std::bad_alloc&) {
    // The exception may come between making the level and storing its first aggregate.
    if (levels_[level_number] != nullptr && levels_[level_number]->aggregates.empty()) levels_[level_number].reset();
    return kOutOfMemory;
  }
}

uint32_t GroupTable::RemoveAggregate(uint32_t id) {
  const uint32_t level_number = AggregateLevel(id);
  if (Find(id) == nullptr) return kInvalidParameter;
  Level& level = *levels_[level_number];
  const uint32_t number = id & 0xFFFF;
  std::erase_if(level.aggregates, [number](const std::unique_ptr<Aggregate>& a) { return a->number == number; });
  // Dropping the last aggregate ends the level with its group numbers. A level made later at the
  // same depth starts its numbers at 1 again.
  if (level.aggregates.empty()) levels_[level_number].reset();
  return kOk;
}

// Values are computed when asked for and then kept in the slot, so a second read of the same group
// needs no scan unless an edit has invalidated it.
uint32_t GroupTable::ReadValue(uint32_t id, uint32_t position, void* value, bool* blank) {
  if (!Current()) return kOutOfMemory;
  Aggregate* aggregate = Find(id);
  if (aggregate == nullptr) return kInvalidParameter;
  Level& level = *levels_[AggregateLevel(id)];
  const uint32_t count = index_->count();
  // Level 0 covers every entry and ignores the position, so its total can be read even from an
  // empty index.
  if (level.n != 0 && (position == 0 || position > count)) return kNotApplicable;
  if (const uint32_t rc = EnsureGroups(level); rc != kOk) return rc;
  const uint32_t group = GroupOf(level, position);
  uint8_t* slot = nullptr;
  try {
    slot = Slot(*aggregate, group);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  if (Load32(slot + kSlotStateAt) != kValid) {
    // Accumulate the group's run of positions again.
    std::memset(slot, 0, aggregate->slot_size);
    uint32_t first = 1, last = count;
    if (level.n != 0) {
      // Walks outwards from the position while the group number stays the same. With groups 0 1 1
      // 1 2 and position 3 the run is 2 to 4.
      first = last = position;
      while (first > 1 && level.groups[first - 2] == group) --first;
      while (last < count && level.groups[last] == group) ++last;
    }
    if (count != 0) Accumulate(*aggregate, slot, first, last);
    // Set for an empty index too: the zeroed accumulator is then the valid starting value for
    // later inserts.
    Store32(slot + kSlotStateAt, kValid);
  }
  ReadAggregateResult(*aggregate->context, slot + kSlotHeader, blank, value);
  return kOk;
}

// Accumulates into a temporary slot, so nothing is cached and the groups play no part. Positions
// are cut to the index: 0 to 99 over 20 entries reads 1 to 20. An empty range gives the result of
// a zeroed accumulator.
uint32_t GroupTable::ReadRangeValue(uint32_t id, uint32_t low, uint32_t high, void* value, bool* blank) {
  if (!Current()) return kOutOfMemory;
  Aggregate* aggregate = Find(id);
  if (aggregate == nullptr) return kInvalidParameter;
  std::vector<uint8_t> accumulator;
  try {
    accumulator.assign(aggregate->slot_size, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  high = std::min(high, index_->count());
  if (std::max(low, 1u) <= high) Accumulate(*aggregate, accumulator.data(), std::max(low, 1u), high);
  ReadAggregateResult(*aggregate->context, accumulator.data() + kSlotHeader, blank, value);
  return kOk;
}

// Describes the result as of the last compile; the layout is not checked here.
uint32_t GroupTable::ReadDesc(uint32_t id, DSFLDDesc* desc) const {
  const Aggregate* aggregate = Find(id);
  if (aggregate == nullptr) return kInvalidParameter;
  *desc = aggregate->desc;
  return kOk;
}

// Gives the position where the following group starts. With groups 0 0 1, position 1 gives 3, and
// position 3 gives 4, one past the end. Position 0 gives 1. The level must hold an aggregate,
// otherwise it has no group numbers to use.
uint32_t GroupTable::NextGroup(uint32_t level_number, uint32_t position, uint32_t* next) {
  if (level_number > kMaxGroupLevel || levels_[level_number] == nullptr || level_number == 0) return kNotApplicable;
  Level& level = *levels_[level_number];
  if (const uint32_t rc = EnsureGroups(level); rc != kOk) return rc;
  const uint32_t count = index_->count();
  if (position == 0 || position > count) {
    *next = position == 0 ? 1 : count + 1;
    return kOk;
  }
  const uint32_t group = level.groups[position - 1];
  uint32_t p = position + 1;
  while (p <= count && level.groups[p - 1] == group) ++p;
  *next = p;
  return kOk;
}

uint32_t GroupTable::GroupState(uint32_t level_number, uint32_t position, uint32_t* state) {
  if (level_number > kMaxGroupLevel || levels_[level_number] == nullptr || level_number == 0) return kNotApplicable;
  Level& level = *levels_[level_number];
  if (const uint32_t rc = EnsureGroups(level); rc != kOk) return rc;
  const uint32_t count = index_->count();
  if (position == 0 || position > count) return kNotApplicable;
  const uint32_t group = level.groups[position - 1];
  *state = 0;
  // Comparing with the two neighbours is enough because a group is one unbroken run. A group of a
  // single entry gets both flags.
  if (position == 1 || level.groups[position - 2] != group) *state |= kGroupFirst;
  if (position == count || level.groups[position] != group) *state |= kGroupLast;
  return kOk;
}

// Hands the aggregates over with their ids unchanged. Those on levels deeper than the target's key
// stay here, as do those whose id the target already uses.
void GroupTable::MoveTo(GroupTable& target) {
  const uint32_t target_fields = static_cast<uint32_t>(target.index_->desc().iFields);
  for (uint32_t l = 0; l <= kMaxGroupLevel; ++l) {
    if (levels_[l] == nullptr || l > target_fields) continue;
    Level& from = *levels_[l];
    try {
      if (target.levels_[l] == nullptr) {
        target.levels_[l] = std::make_unique<Level>();
        target.levels_[l]->n = l;
      }
      target.record_.resize(dataset_->record_size());
      target.other_.resize(dataset_->record_size());
      Level& to = *target.levels_[l];
      for (std::unique_ptr<Aggregate>& a : from.aggregates) {
        if (target.Find((l << kAggregateLevelShift) + a->number) != nullptr) continue;
        // The place is made before the aggregate is moved, so if growing the list throws, the
        // aggregate is still owned here.
        to.aggregates.push_back(nullptr);
        a->Forget();
        to.aggregates.back() = std::move(a);
        // Keeps later additions in the target clear of the numbers brought along.
        to.next_number = std::max(to.next_number, to.aggregates.back()->number + 1);
      }
      // Values over the target's entries are accumulated when read.
      to.groups_valid = false;
      to.groups.clear();
      for (std::unique_ptr<Aggregate>& a : to.aggregates) a->Forget();
    } catch (const std::bad_alloc&) {
      // What did not move stays here.
    }
    // Moved aggregates left null pointers behind, which have to go before the list is used or
    // tested for emptiness.
    std::erase(from.aggregates, nullptr);
    if (from.aggregates.empty()) levels_[l].reset();
    if (target.levels_[l] != nullptr && target.levels_[l]->aggregates.empty()) target.levels_[l].reset();
  }
}

// Runs after the entry has been put in the index, so count and the neighbours already include it,
// while the level's groups list is still one shorter.
void GroupTable::Inserted(uint32_t position, uint32_t record) {
  if (!Current()) {
    Reset();
    return;
  }
  bool read = false;
  const uint32_t count = index_->count();
  for (std::unique_ptr<Level>& held : levels_) {
    if (held == nullptr) continue;
    Level& level = *held;
    uint32_t group = 0;
    bool fresh = false;  // a new group holds only this record
    if (level.n != 0) {
      if (!level.groups_valid) continue;
      if (level.groups.size() + 1 != count) {
        Fail(level);
        continue;
      }
      // The new entry joins the group of the neighbour with equal leading keys. The list still has
      // the old positions, so the entry before is at position - 2 and the one after at position -
      // 1.
      if (position > 1 && index_->CompareLeading(record, index_->entry(position - 1), level.n) == 0) {
        group = level.groups[position - 2];
      } else if (position < count && index_->CompareLeading(record, index_->entry(position + 1), level.n) == 0) {
        group = level.groups[position - 1];
      } else {
        // Takes an unused number instead of renumbering what follows: a new key at position 3 of 0
        // 0 1 gives 0 0 2 1.
        group = level.group_count++;
        fresh = true;
      }
      try {
        level.groups.insert(level.groups.begin() + (position - 1), group);
      } catch (const std::bad_alloc&) {
        Fail(level);
        continue;
      }
    }
    for (std::unique_ptr<Aggregate>& a : level.aggregates) {
      uint8_t* slot = nullptr;
      try {
        slot = Slot(*a, group);
      } catch (const std::bad_alloc&) {
        Fail(level);
        break;
      }
      if (fresh) {
        std::memset(slot, 0, a->slot_size);
        // The record about to be added is the whole group, so the slot can start as valid and
        // needs no scan later.
        Store32(slot + kSlotStateAt, kValid);
      }
      // A slot that is not valid will be accumulated from the index when read, and that includes
      // the new entry. Adding it here would be wasted.
      if (Load32(slot + kSlotStateAt) != kValid) continue;
      if (!read) {
        // The record is read when the first valid slot needs it, then shared by all levels and
        // aggregates.
        ReadInto(record, record_.data());
        read = true;
      }
      a->Add(slot, record_.data());
    }
  }
}

// Visits the valid slots of the groups that hold a position, at every level. The position must
// still be in the index, because the groups list has to match its count. A level that does not
// match is given up, to be computed on the next read.
template <class Visit>
void GroupTable::ForEachValidSlot(uint32_t position, bool erase, const Visit& visit) {
  const uint32_t count = index_->count();
  for (std::unique_ptr<Level>& held : levels_) {
    if (held == nullptr) continue;
    Level& level = *held;
    uint32_t group = 0;
    if (level.n != 0) {
      if (!level.groups_valid) continue;
      if (level.groups.size() != count || position == 0 || position > count) {
        Fail(level);
        continue;
      }
      group = level.groups[position - 1];
      // The group number was taken just before, so the slot can still be found once the position
      // is gone from the list.
      if (erase) level.groups.erase(level.groups.begin() + (position - 1));
    }
    for (std::unique_ptr<Aggregate>& a : level.aggregates) {
      if (static_cast<size_t>(group) * a->slot_size >= a->slots.size()) continue;  // never touched
      uint8_t* slot = a->slots.data() + static_cast<size_t>(group) * a->slot_size;
      if (Load32(slot + kSlotStateAt) != kValid) continue;
      visit(*a, slot);
    }
  }
}

// Has to run before the entry leaves the index and while the record's old values can still be
// read.
void GroupTable::Removing(uint32_t position, uint32_t record) {
  if (!Current()) {
    Reset();
    return;
  }
  bool read = false;
  ForEachValidSlot(position, true, [&](Aggregate& a, uint8_t* slot) {
    if (!read) {
      ReadInto(record, record_.data());
      read = true;
    }
    a.Take(slot, record_.data());
  });
}

// The position keeps its group at every level: the old record is taken from that group's slots and
// the new one added to the same slots. This holds as long as the leading key fields did not
// change. Both records must still be readable.
void GroupTable::Replaced(uint32_t position, uint32_t old_record, uint32_t new_record) {
  if (!Current()) {
    Reset();
    return;
  }
  bool read = false;
  ForEachValidSlot(position, false, [&](Aggregate& a, uint8_t* slot) {
    if (!read) {
      ReadInto(old_record, record_.data());
      ReadInto(new_record, other_.data());
      read = true;
    }
    a.Take(slot, record_.data());
    // When the old record could not be subtracted the slot is invalid, and the next read
    // accumulates the group with the new record in it.
    if (Load32(slot + kSlotStateAt) == kValid) a.Add(slot, other_.data());
  });
}

// Forgets all values and group numbers but keeps the aggregates and their ids. Nothing is computed
// again until a read asks for it.
void GroupTable::Reset() {
  for (std::unique_ptr<Level>& held : levels_)
    if (held != nullptr) Fail(*held);
}

}  // namespace tabulon::engine
