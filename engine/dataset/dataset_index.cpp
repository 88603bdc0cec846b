// Index building, maintenance and search. A keyed build sorts with the
// quicksort-and-insertion pass the stored order depends on (equal keys end
// in the order that sort leaves them), bounded so that no input makes it
// quadratic; string keys are compared through collation keys computed once
// per build (on several threads for large builds).
#include "engine/dataset/dataset_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/dataset/ds_base.h"
#include "engine/dataset/group_table.h"
#include "engine/dataset/index_sort.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"

namespace tabulon::engine {
namespace {

constexpr uint32_t kBelowAll = 0;
constexpr uint32_t kAboveAll = 0xFFFFFFFF;

bool UsableKeyType(int32_t type) {
  return type != kFldBlob && type != kFldAdt && type != kFldArray && type != kFldRef && type != kFldTable;
}

}  // namespace

DSIDX::DSIDX(DSBASE* dataset, IndexKind kind, uint32_t id) : dataset_(dataset), kind_(kind), id_(id) {}

DSIDX::~DSIDX() = default;

uint32_t DSIDX::PrepareKeys(const DSIDXDesc& desc) {
  if (desc.iFields < 0 || desc.iFields > kMaxIndexFields) return kInvalidParameter;
  std::vector<KeyField> keys;
  int32_t key_length = 0;
  for (int32_t k = 0; k < desc.iFields; ++k) {
    const int32_t f = desc.iKeyFields[k];
    if (f <= 0 || static_cast<uint32_t>(f) > dataset_->field_count()) return kInvalidParameter;
    const DSFLDDesc& field = dataset_->field(static_cast<uint32_t>(f));
    if (!UsableKeyType(field.iFldType)) return kInvalidFieldType;
    KeyHandlerOptions options = dataset_->key_options();
    options.descending = desc.bDescending[k] != 0;
    options.case_insensitive = desc.bCaseInsensitive[k] != 0;
    keys.push_back(KeyField{static_cast<uint32_t>(f),
                            MakeKeyHandler(field.iFldType, static_cast<uint32_t>(field.iFldLen), options)});
    key_length += field.iFldLen;
  }
  desc_ = desc;
  desc_.szName[sizeof desc_.szName - 1] = '\0';
  desc_.iKeyLen = key_length;
  keys_ = std::move(keys);
  return kOk;
}

const void* DSIDX::StoredKey(uint32_t record, const KeyField& key) const {
  const RecordStore& store = dataset_->store();
  return store.null_indicator(record, key.field) != kNullValue ? nullptr : store.value(record, key.field);
}

int DSIDX::CompareRecords(uint32_t a, uint32_t b) const {
  if (a == b) return 0;
  if (a == kBelowAll || b == kAboveAll) return -1;
  if (a == kAboveAll || b == kBelowAll) return 1;
  for (const KeyField& key : keys_)
    if (const int r = key.handler->Compare(StoredKey(a, key), StoredKey(b, key)); r != 0) return r;
  return 0;
}

int DSIDX::CompareKey(const uint8_t* key, uint32_t key_fields, uint32_t partial, uint32_t record) const {
  const uint32_t n = std::min<uint32_t>(key_fields, static_cast<uint32_t>(keys_.size()));
  for (uint32_t k = 0; k < n; ++k) {
    const DSFLDDesc& field = dataset_->field(keys_[k].field);
    const void* value = key[field.iNullOffsInRec] != kNullValue ? nullptr : key + field.iFldOffsInRec;
    if (const int r = keys_[k].handler->Compare(value, StoredKey(record, keys_[k])); r != 0) return r;
  }
  if (partial != 0 && n < keys_.size()) {
    const DSFLDDesc& field = dataset_->field(keys_[n].field);
    const void* value = key[field.iNullOffsInRec] != kNullValue ? nullptr : key + field.iFldOffsInRec;
    const void* stored = StoredKey(record, keys_[n]);
    if (value == nullptr || stored == nullptr) return value == stored ? 0 : (value == nullptr ? -1 : 1);
    return keys_[n].handler->ComparePrefix(value, stored, partial);
  }
  return 0;
}

uint32_t DSIDX::Seek(const uint8_t* key, uint32_t key_fields, uint32_t partial, bool last_of_equal,
                     uint32_t* position) const {
  // The first entry not below the key (or, for the last equal one, the
  // first entry above it).
  size_t low = 0, high = entries_.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const int r = CompareKey(key, key_fields, partial, entries_[mid]);
    if (r > 0 || (last_of_equal && r == 0)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (last_of_equal) {
    if (low > 0 && CompareKey(key, key_fields, partial, entries_[low - 1]) == 0) {
      *position = static_cast<uint32_t>(low);
      return kOk;
    }
    *position = static_cast<uint32_t>(low);
    return kRecordNotFound;
  }
  if (low < entries_.size() && CompareKey(key, key_fields, partial, entries_[low]) == 0) {
    *position = static_cast<uint32_t>(low + 1);
    return kOk;
  }
  *position = static_cast<uint32_t>(low);  // the last entry below the key
  return kRecordNotFound;
}

uint32_t DSIDX::PositionOf(uint32_t record) const {
  if (!keys_.empty() && !entries_.empty()) {
    // Entries of equal keys are contiguous: search the key, then the run.
    size_t low = 0, high = entries_.size();
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (CompareRecords(entries_[mid], record) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    // The run's end by a second search, then the record number alone: a
    // long run of one key (a date column) costs no key comparisons.
    size_t end = low, last = entries_.size();
    while (end < last) {
      const size_t mid = end + (last - end) / 2;
      if (CompareRecords(entries_[mid], record) <= 0) {
        end = mid + 1;
      } else {
        last = mid;
      }
    }
    const auto run = entries_.begin() + static_cast<ptrdiff_t>(low);
    const auto found = std::find(run, entries_.begin() + static_cast<ptrdiff_t>(end), record);
    if (found != entries_.begin() + static_cast<ptrdiff_t>(end))
      return static_cast<uint32_t>(found - entries_.begin() + 1);
  }
  if (keys_.empty()) {
    if (!where_valid_) {
      try {
        where_.assign(static_cast<size_t>(dataset_->store().slot_count()) + 2, 0);
        for (size_t i = 0; i < entries_.size(); ++i) {
          if (entries_[i] >= where_.size()) where_.resize(static_cast<size_t>(entries_[i]) + 1, 0);
          where_[entries_[i]] = static_cast<uint32_t>(i + 1);
        }
        where_valid_ = true;
      } catch (const std::bad_alloc&) {
        where_.clear();
      }
    }
    if (where_valid_) {
      const uint32_t position = record < where_.size() ? where_[record] : 0;
      return position != 0 && entries_[position - 1] == record ? position : 0;
    }
  }
  // A key that changed in place, or no memory for the map.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i] == record) return static_cast<uint32_t>(i + 1);
  return 0;
}

void DSIDX::SetEntry(uint32_t position, uint32_t record) {
  const uint32_t before = entries_[position - 1];
  entries_[position - 1] = record;
  ++generation_;
  if (!where_valid_) return;
  if (before < where_.size() && where_[before] == position) where_[before] = 0;
  try {
    if (record >= where_.size()) where_.resize(static_cast<size_t>(record) + 1 + where_.size() / 8, 0);
    where_[record] = position;
  } catch (const std::bad_alloc&) {
    EntriesMoved();
  }
}

void DSIDX::RenumberEntry(uint32_t from, uint32_t to) {
  if (const uint32_t position = PositionOf(from); position != 0) SetEntry(position, to);
}

int DSIDX::CompareLeading(uint32_t a, uint32_t b, uint32_t n) const {
  const size_t fields = std::min<size_t>(n, keys_.size());
  const RecordStore& store = dataset_->store();
  for (size_t k = 0; k < fields; ++k) {
    const void* x = StoredKey(a, keys_[k]);
    const void* y = StoredKey(b, keys_[k]);
    // Neighbours in one group mostly hold the same bytes.
    if (x != nullptr && y != nullptr && std::memcmp(x, y, store.width(keys_[k].field)) == 0) continue;
    if (const int r = keys_[k].handler->Compare(x, y); r != 0) return r;
  }
  return 0;
}

uint32_t DSIDX::MakeGroups() {
  if (groups_ != nullptr) return kOk;
  try {
    groups_ = std::make_unique<GroupTable>(dataset_, this);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kOk;
}

void DSIDX::GroupsInserted(uint32_t position, uint32_t record) {
  if (groups_ != nullptr) groups_->Inserted(position, record);
}

void DSIDX::GroupsRemoving(uint32_t position, uint32_t record) {
  if (groups_ != nullptr) groups_->Removing(position, record);
}

void DSIDX::GroupsReset() {
  if (groups_ != nullptr) groups_->Reset();
}

bool DSIDX::RecordBelongs(uint32_t record) const {
  const uint8_t status = dataset_->store().status(record);
  return dataset_->delta_mode() ? (status & kStatusDropped) == 0 : (status & kStatusNotLive) == 0;
}

namespace {

// An entry being sorted, with its first key field in a form that compares
// quickly: a 128-bit prefix (high, low) whose unsigned order is the field's
// order. For numbers high is 1 for a value (0 for a blank) and low the
// value; for strings the prefix is the start of the collation key (all
// zeros for a blank), whose rest decides when the prefixes tie.
struct SortItem {
  uint64_t high;
  uint64_t low;
  uint32_t position;  // 0-based place in the entries
  uint32_t record;
};

// Where an entry's collation key lies in the keys of a build; a blank has
// none.
struct KeySpan {
  static constexpr size_t kBlank = ~size_t{0};
  size_t offset = kBlank;
  size_t length = 0;
};

// Unsigned comparison of two byte strings from `from` on, a machine word
// at a time; the shorter string is smaller when it is a prefix.
int CompareBytesFrom(const char* x, size_t nx, const char* y, size_t ny, size_t from) {
  size_t i = from;
  const size_t n = std::min(nx, ny);
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, x + i, 8);
    std::memcpy(&b, y + i, 8);
    if (a != b) {
      a = __builtin_bswap64(a);
      b = __builtin_bswap64(b);
      return a < b ? -1 : 1;
    }
  }
  for (; i < n; ++i)
    if (x[i] != y[i]) return static_cast<uint8_t>(x[i]) < static_cast<uint8_t>(y[i]) ? -1 : 1;
  return nx == ny ? 0 : (nx < ny ? -1 : 1);
}

template <class T>
T LoadValue(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The order-preserving 64-bit form of a numeric value; false for types
// without one.
bool NumericPrefix(int32_t type, const void* v, uint64_t* out) {
  constexpr uint64_t kSign = 0x8000000000000000ull;
  switch (type) {
    case kFldInt8: *out = static_cast<uint64_t>(static_cast<int64_t>(LoadValue<int8_t>(v))) ^ kSign; return true;
    case kFldInt16: *out = static_cast<uint64_t>(static_cast<int64_t>(LoadValue<int16_t>(v))) ^ kSign; return true;
    case kFldInt32: *out = static_cast<uint64_t>(static_cast<int64_t>(LoadValue<int32_t>(v))) ^ kSign; return true;
    case kFldInt64: *out = static_cast<uint64_t>(LoadValue<int64_t>(v)) ^ kSign; return true;
    case kFldUInt8:
    case kFldBool8: *out = LoadValue<uint8_t>(v); return true;
    case kFldUInt16:
    case kFldBool: *out = LoadValue<uint16_t>(v); return true;
    case kFldUInt32:
    case kFldDate:
    case kFldTime:
    case kFldBool32: *out = LoadValue<uint32_t>(v); return true;
    case kFldUInt64: *out = LoadValue<uint64_t>(v); return true;
    case kFldFloat:
    case kFldTimeStamp:
    case kFldSingle: {
      double d = type == kFldSingle ? static_cast<double>(LoadValue<float>(v)) : LoadValue<double>(v);
      if (std::isnan(d)) {
        *out = ~0ull;  // after every number
        return true;
      }
      if (d == 0) d = 0;  // -0 is 0
      const uint64_t bits = LoadValue<uint64_t>(&d);
      *out = (bits & kSign) != 0 ? ~bits : bits | kSign;
      return true;
    }
    default: return false;
  }
}

// Builds of this many entries or more make their collation keys on several
// threads: writing the keys is most of such a build, and a collator makes
// keys for many threads at once.
constexpr size_t kParallelKeysFrom = 65536;
constexpr size_t kMostKeyThreads = 4;

// Runs `make(begin, end, keys)` over [0, n) in parts, each on a thread of
// its own with keys of its own, then joins the keys into `keys` and moves
// each part's key spans by where its keys landed. A part whose thread
// cannot be started runs on the calling thread; an exception of a part
// (out of memory) is thrown again here once every thread has ended.
template <class Make>
void MakeKeysInParallel(size_t n, const Make& make, std::vector<KeySpan>& spans, std::string& keys) {
  const size_t parts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostKeyThreads);
  std::vector<std::string> part_keys(parts);
  std::vector<std::exception_ptr> failures(parts);
  std::vector<std::thread> threads;
  threads.reserve(parts);
  const auto bounds = [&](size_t p) { return std::make_pair(n * p / parts, n * (p + 1) / parts); };
  const auto run = [&](size_t p) {
    try {
      const auto [begin, end] = bounds(p);
      make(begin, end, part_keys[p]);
    } catch (...) {
      failures[p] = std::current_exception();
    }
  };
  for (size_t p = 1; p < parts; ++p) {
    try {
      threads.emplace_back(run, p);
    } catch (const std::system_error&) {
      run(p);
    }
  }
  run(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  size_t total = 0;
  for (const std::string& k : part_keys) total += k.size();
  keys.reserve(total);
  for (size_t p = 0; p < parts; ++p) {
    const auto [begin, end] = bounds(p);
    const size_t base = keys.size();
    for (size_t i = begin; i < end; ++i)
      if (spans[i].offset != KeySpan::kBlank) spans[i].offset += base;
    keys += part_keys[p];
    std::string().swap(part_keys[p]);
  }
}

}  // namespace

void DSIDX::SortEntries() {
  const size_t n = entries_.size();
  if (n <= 1 || keys_.empty()) return;
  const KeyField& first = keys_.front();
  const DSFLDDesc& first_field = dataset_->field(first.field);
  const bool collation = first.handler->has_sort_key();
  uint64_t probe = 0;
  const bool numeric = !collation && NumericPrefix(first_field.iFldType, &probe, &probe);
  const bool prefixed = collation || numeric;
  std::vector<SortItem> items(n);
  std::vector<KeySpan> spans(collation ? n : 0);
  // The prefixes (and collation keys) of entries [begin, end), keys
  // appended to `keys` with their offsets in it.
  auto make_prefixes = [&](size_t begin, size_t end, std::string& keys) {
    const void* last_value = nullptr;  // the last value given a collation key, and its entry
    size_t last_keyed = 0;
    for (size_t i = begin; i < end; ++i) {
      SortItem& item = items[i];
      item = SortItem{0, 0, static_cast<uint32_t>(i), entries_[i]};
      const void* value = StoredKey(item.record, first);
      if (value == nullptr || !prefixed) continue;
      if (numeric) {
        item.high = 1;
        NumericPrefix(first_field.iFldType, value, &item.low);
        continue;
      }
      // Runs of one value (a column of few values, sorted by another) share
      // the key of their first.
      if (last_value != nullptr && std::memcmp(value, last_value, static_cast<size_t>(first_field.iFldLen)) == 0) {
        item.high = items[last_keyed].high;
        item.low = items[last_keyed].low;
        spans[i] = spans[last_keyed];
        continue;
      }
      const size_t start = keys.size();
      first.handler->AppendSortKey(value, &keys);
      spans[i] = KeySpan{start, keys.size() - start};
      for (size_t b = 0; b < 16; ++b) {
        const uint8_t byte = b < spans[i].length ? static_cast<uint8_t>(keys[start + b]) : 0;
        uint64_t& word = b < 8 ? item.high : item.low;
        word = (word << 8) | byte;
      }
      last_value = value;
      last_keyed = i;
    }
  };
  std::string keys;
  if (collation && n >= kParallelKeysFrom) {
    MakeKeysInParallel(n, make_prefixes, spans, keys);
  } else {
    make_prefixes(0, n, keys);
  }
  const bool first_descending = first.handler->descending();
  // The index's key comparison (CompareRecords) of two entries whose
  // prefixes tie, or of any two when there are none.
  auto compare = [&](const SortItem& x, const SortItem& y) {
    int r = 0;
    if (!prefixed) {
      r = first.handler->Compare(StoredKey(x.record, first), StoredKey(y.record, first));
    } else if (collation) {
      const KeySpan& kx = spans[x.position];
      const KeySpan& ky = spans[y.position];
      const bool bx = kx.offset == KeySpan::kBlank, by = ky.offset == KeySpan::kBlank;
      if (bx || by) {
        r = bx == by ? 0 : (bx ? -1 : 1);
      } else if (kx.offset != ky.offset) {
        // Keys shorter than the prefix were padded with zeros, which no key
        // byte is: equal prefixes mean equal starts and lengths past 16.
        r = CompareBytesFrom(keys.data() + kx.offset, kx.length, keys.data() + ky.offset, ky.length,
                             std::min<size_t>(16, std::min(kx.length, ky.length)));
      }
      if (first_descending) r = -r;
    }
    for (size_t k = 1; r == 0 && k < keys_.size(); ++k)
      r = keys_[k].handler->Compare(StoredKey(x.record, keys_[k]), StoredKey(y.record, keys_[k]));
    return r;
  };
  auto less = [&](const SortItem& x, const SortItem& y) {
    if (prefixed && (x.high != y.high || x.low != y.low))
      return (x.high != y.high ? x.high < y.high : x.low < y.low) != first_descending;
    return compare(x, y) < 0;
  };
  // Over budget, some equal keys end in another order; sorted all the same.
  IndexSort(items, less);
  for (size_t i = 0; i < n; ++i) entries_[i] = items[i].record;
}

void DSIDX::StableSortEntries() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [this](uint32_t x, uint32_t y) { return CompareRecords(x, y) < 0; });
}

void DSIDX::Orphan() {
  orphaned_ = true;
  EntriesMoved();
  entries_.clear();
  entries_.shrink_to_fit();
  ++generation_;
  GroupsReset();
}

uint32_t DSIDX::Build(const DSIDXDesc* desc, const std::vector<uint32_t>* records) {
  const uint32_t rc = BuildEntries(desc, records);
  GroupsReset();
  return rc;
}

uint32_t DSIDX::BuildEntries(const DSIDXDesc* desc, const std::vector<uint32_t>* records) {
  if (orphaned_) return kNotApplicable;
  if (desc != nullptr)
    if (const uint32_t rc = PrepareKeys(*desc); rc != kOk) return rc;
  ++generation_;
  EntriesMoved();
  try {
    entries_.clear();
    if (records != nullptr) {
      entries_ = *records;
    } else {
      const uint32_t slots = dataset_->store().slot_count();
      entries_.reserve(dataset_->live_count() + 10);
      for (uint32_t r = 1; r <= slots; ++r)
        if (RecordBelongs(r)) entries_.push_back(r);
    }
    if (!keys_.empty()) {
      // A keyed index other than the default order is sorted; the default
      // order and given lists keep their records' order among equal keys.
      if (records == nullptr && std::strcmp(desc_.szName, kDefaultOrderName) != 0) {
        SortEntries();
      } else {
        StableSortEntries();
      }
      if (unique()) {
        for (size_t i = 1; i < entries_.size(); ++i)
          if (CompareRecords(entries_[i - 1], entries_[i]) == 0) return kKeyViolation;
      }
    }
  } catch (const std::bad_alloc&) {
    entries_.clear();
    return kOutOfMemory;
  }
  return kOk;
}

uint32_t DSIDX::InsertEntry(uint32_t record) {
  const size_t count = entries_.size();
  size_t at = count;  // 0-based place
  if (keys_.empty()) {
    if (insert_hint_ >= 1 && insert_hint_ <= count) at = insert_hint_ - 1;
  } else if (count > 0) {
    // Appending in key order is the common case: try the ends first.
    const int last = CompareRecords(record, entries_[count - 1]);
    if (last > 0 || (last == 0 && !unique())) {
      at = count;
    } else if (CompareRecords(record, entries_[0]) < 0) {
      at = 0;
    } else {
      size_t low = 0, high = count;
      while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (CompareRecords(entries_[mid], record) <= 0) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      at = low;  // after the last equal entry
    }
    if (unique()) {
      if ((at > 0 && CompareRecords(entries_[at - 1], record) == 0) ||
          (at < count && CompareRecords(entries_[at], record) == 0))
        return kKeyViolation;
    }
  }
  try {
    // The vector's own geometric growth: appending a million rows must not
    // copy the index once per few rows.
    entries_.insert(entries_.begin() + static_cast<ptrdiff_t>(at), record);
    EntriesMoved();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  ++generation_;
  GroupsInserted(static_cast<uint32_t>(at + 1), record);
  return kOk;
}

uint32_t DSIDX::RemoveEntry(uint32_t record) {
  const uint32_t position = PositionOf(record);
  if (position == 0) return kNotApplicable;
  GroupsRemoving(position, record);
  entries_.erase(entries_.begin() + position - 1);
  EntriesMoved();
  ++generation_;
  return kOk;
}

uint32_t DSIDX::Insert(uint32_t record) { return InsertEntry(record); }

uint32_t DSIDX::DeleteMany(std::span<const uint32_t> records) {
  if (records.empty()) return kOk;
  if (kind_ == IndexKind::kOrdinary && groups_ == nullptr && records.size() > 1) {
    // One mark per slot: the records to go are found in one pass over the
    // entries (a search per record would walk over equal keys each time).
    std::vector<bool> gone;
    try {
      gone.assign(static_cast<size_t>(dataset_->store().slot_count()) + 1, false);
    } catch (const std::bad_alloc&) {
      gone.clear();
    }
    if (!gone.empty()) {
      for (uint32_t r : records)
        if (r < gone.size()) gone[r] = true;
      auto listed = [&](uint32_t r) { return r < gone.size() && gone[r]; };
      // Every record must be here before any goes.
      if (static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), listed)) != records.size())
        return kNotApplicable;
      entries_.erase(std::remove_if(entries_.begin(), entries_.end(), listed), entries_.end());
      EntriesMoved();
      ++generation_;
      return kOk;
    }
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (const uint32_t rc = Delete(records[i]); rc != kOk) {
      for (size_t k = i; k-- > 0;)
        DropResult(Insert(records[k]), "an index takes back an entry it held a moment ago, into room it keeps");
      return rc;
    }
  }
  return kOk;
}

uint32_t DSIDX::Delete(uint32_t record) { return RemoveEntry(record); }

uint32_t DSIDX::Replace(uint32_t new_record, uint32_t old_record) {
  const uint32_t position = PositionOf(old_record);
  if (position == 0) return kNotApplicable;
  if (!keys_.empty() && CompareRecords(new_record, old_record) != 0) {
    GroupsRemoving(position, old_record);
    entries_.erase(entries_.begin() + position - 1);
    if (const uint32_t rc = InsertEntry(new_record); rc != kOk) {
      entries_.insert(entries_.begin() + position - 1, old_record);
      EntriesMoved();
      ++generation_;
      GroupsInserted(position, old_record);
      return rc;
    }
    return kOk;
  }
  // The entry keeps its place (and its group): only values change.
  if (groups_ != nullptr) groups_->Replaced(position, old_record, new_record);
  SetEntry(position, new_record);
  return kOk;
}

// ---- DSIDXCHG ----

DSIDXCHG::DSIDXCHG(DSBASE* dataset, uint32_t id) : DSIDX(dataset, IndexKind::kChangeView, id) {
  DSIDXDesc desc{};
  std::strcpy(desc.szName, kChangeIndexName);
  DropResult(PrepareKeys(desc), "a descriptor without keys is always accepted");
}

bool DSIDXCHG::Active() const { return suspended_ == 0 && dataset_->logging(); }

void DSIDXCHG::List(uint32_t record) {
  if (building_ != nullptr) {
    if (!building_->emplace(record, entries_.size()).second) return;
    entries_.push_back(record);
    return;
  }
  if (record >= listed_.size()) listed_.resize(std::max<size_t>(record + 1, listed_.size() * 2), false);
  if (listed_[record]) return;
  entries_.push_back(record);
  listed_[record] = true;
  EntriesMoved();
  ++generation_;
  GroupsInserted(count(), record);
}

void DSIDXCHG::Unlist(uint32_t record) {
  if (building_ != nullptr) {
    const auto it = building_->find(record);
    if (it == building_->end()) return;
    entries_[it->second] = 0;
    building_->erase(it);
    return;
  }
  if (record >= listed_.size() || !listed_[record]) return;
  listed_[record] = false;
  // The records unlisted are most often the ones listed last (a record
  // modified again): the search starts from the end.
  const auto found = std::find(entries_.rbegin(), entries_.rend(), record);
  const auto it = std::prev(found.base());
  GroupsRemoving(static_cast<uint32_t>(it - entries_.begin() + 1), record);
  entries_.erase(it);
  EntriesMoved();
  ++generation_;
}

uint32_t DSIDXCHG::Build(const DSIDXDesc*, const std::vector<uint32_t>*) {
  if (orphaned()) return kNotApplicable;
  ++generation_;
  EntriesMoved();
  entries_.clear();
  listed_.clear();
  GroupsReset();
  const ChangeLog* log = dataset_->change_log();
  if (log == nullptr) return kOk;
  try {
    std::unordered_map<uint32_t, size_t> positions;
    positions.reserve(log->size());
    building_ = &positions;
    for (const ChangeEntry& e : log->entries()) {
      uint32_t rc = kOk;
      switch (e.kind) {
        case kChangeDelete: rc = Delete(e.record); break;
        case kChangeInsert: rc = Insert(e.record); break;
        case kChangeModify: rc = Replace(e.record, e.older); break;
        default: break;
      }
      if (rc != kOk) {
        building_ = nullptr;
        entries_.clear();
        return rc;
      }
    }
    building_ = nullptr;
  } catch (const std::bad_alloc&) {
    building_ = nullptr;
    entries_.clear();
    return kOutOfMemory;
  }
  // Close the holes unlisting left (record numbers start at 1).
  entries_.erase(std::remove(entries_.begin(), entries_.end(), 0u), entries_.end());
  try {
    // Room for every record the store has slots for: listing an existing
    // record never allocates.
    listed_.assign(std::max<size_t>(dataset_->store().capacity() + 1, listed_.capacity()), false);
    for (uint32_t r : entries_) {
      if (r >= listed_.size()) listed_.resize(r + 1, false);
      listed_[r] = true;
    }
  } catch (const std::bad_alloc&) {
    entries_.clear();
    listed_.clear();
    return kOutOfMemory;
  }
  return kOk;
}

uint32_t DSIDXCHG::Insert(uint32_t record) {
  if (!Active() || (filter_ != 0 && (filter_ & kStatusInserted) == 0)) return kOk;
  if ((dataset_->store().status(record) & kStatusInserted) != 0) {
    List(record);
  } else {
    Unlist(record);
  }
  return kOk;
}

uint32_t DSIDXCHG::Delete(uint32_t record) {
  if (!Active() || (filter_ != 0 && (filter_ & kStatusDeleted) == 0)) return kOk;
  if (dataset_->store().status(record) != 0) {
    List(record);
  } else {
    Unlist(record);
  }
  return kOk;
}

uint32_t DSIDXCHG::Replace(uint32_t new_record, uint32_t old_record) {
  if (!Active() || (filter_ != 0 && (filter_ & kStatusModified) == 0)) return kOk;
  const uint8_t old_status = dataset_->store().status(old_record);
  if (old_status == kStatusOlderVersion) {
    List(old_record);
  } else if (old_status != (kStatusOlderVersion | kStatusInserted)) {
    Unlist(old_record);
  }
  const uint8_t new_status = dataset_->store().status(new_record);
  if (new_status == 0) {
    Unlist(new_record);
  } else if (new_status != kStatusInserted) {
    List(new_record);
  }
  return kOk;
}

}  // namespace tabulon::engine
