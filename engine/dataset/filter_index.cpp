// DSIDXFILT: building a filter index from its base order, keeping it on
// edits, and its filter list; and the dataset's search for a base index.
#include "engine/dataset/filter_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/dataset/ds_base.h"
#include "engine/text/wide_name.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

// Looks for an index whose leading keys are exactly the wanted ones, so its entries can serve as
// an already sorted list. Extra trailing keys do no harm: an index on fields 3, 5, 7 serves a
// descriptor on 3, 5, but not one on 5, 3. The flags are compared as zero or nonzero, and the
// first match in list order wins.
DSIDX* DSBASE::FindBaseIndex(const DSIDXDesc& desc) const {
  for (DSIDX* index : indexes_) {
    if (index->kind() != IndexKind::kOrdinary || index->orphaned()) continue;
    const DSIDXDesc& have = index->desc();
    if (have.iFields < desc.iFields) continue;
    bool same = true;
    for (int32_t k = 0; same && k < desc.iFields; ++k)
      same = have.iKeyFields[k] == desc.iKeyFields[k] && (have.bDescending[k] != 0) == (desc.bDescending[k] != 0) &&
             (have.bCaseInsensitive[k] != 0) == (desc.bCaseInsensitive[k] != 0);
    if (same) return index;
  }
  return nullptr;
}

DSIDXFILT::DSIDXFILT(DSBASE* dataset, uint32_t id) : DSIDX(dataset, IndexKind::kFilter, id) {}

// The layout is followed before the add, so the filters already listed and the new one agree on
// one record size and the scratch buffer exists. The noted fields are worked out again even when
// the add fails.
uint32_t DSIDXFILT::AddExpression(const uint8_t* block, size_t length, uint32_t* id) {
  if (const uint32_t rc = FollowLayout(); rc != kOk) return rc;
  const uint32_t rc = filters_.AddCompiled(block, length, expr_block::kKindFilter, dataset_->FilterSchema(), id);
  NoteFieldsRead();
  return rc;
}

uint32_t DSIDXFILT::AddCallback(void* value, DSFilterCallback callback, uint32_t* id) {
  if (const uint32_t rc = FollowLayout(); rc != kOk) return rc;
  const uint32_t rc = filters_.AddCallback(value, callback, id);
  NoteFieldsRead();
  return rc;
}

uint32_t DSIDXFILT::RemoveFilter(uint32_t id) {
  const uint32_t rc = filters_.Remove(id);
  NoteFieldsRead();
  return rc;
}

// The front id is fetched anew on each round because every removal changes the list. The entries
// stay as they are until the next build.
void DSIDXFILT::RemoveAllFilters() {
  while (!filters_.empty()) DropResult(filters_.Remove(filters_.items().front().id), "the id is in the list");
  NoteFieldsRead();
}

// Starts from "read everything" and clears that flag at the very end, so each early return falls
// back to copying whole records. That costs time but cannot hide a field from a filter.
void DSIDXFILT::NoteFieldsRead() {
  read_all_ = true;
  read_fields_.clear();
  const uint32_t fields = dataset_->field_count();
  for (uint32_t f = 1; f <= fields; ++f)
    if (dataset_->field(f).iFieldIDParent != 0) return;
  std::vector<bool> named(fields + 1, false);
  for (const ConstraintList::Item& item : filters_.items()) {
    if (item.callback != nullptr) return;
    const std::vector<uint8_t>& block = item.block;
    if (block.size() < expr_block::kTreeHeaderSize) return;
    // The pool offset is stored low byte first: bytes 34 and 12 (hex) give 1234 (hex).
    const size_t pool = static_cast<size_t>(block[expr_block::kTreeLiteralPoolAt]) |
                        static_cast<size_t>(block[expr_block::kTreeLiteralPoolAt + 1]) << 8;
    if (pool > block.size()) return;
    // Every text of the pool that may be a name: each offset up to a NUL
    // (a superset of the names the nodes point at).
    const auto* text = reinterpret_cast<const char*>(block.data());
    for (size_t at = pool; at < block.size(); ++at) {
      size_t end = at;
      while (end < block.size() && block[end] != 0) ++end;
      // Text that runs to the end of the block without a NUL is not taken as a name, and later
      // offsets would meet the same end.
      if (end == block.size()) break;
      const std::string_view candidate(text + at, end - at);
      for (uint32_t f = 1; f <= fields; ++f) {
        const DSFLDDesc& d = dataset_->field(f);
        if (!named[f] &&
            CompareUtf8Names(candidate, std::string_view(d.szName, strnlen(d.szName, sizeof d.szName))) == 0)
          named[f] = true;
      }
    }
  }
  try {
    for (uint32_t f = 1; f <= fields; ++f)
      if (named[f]) read_fields_.push_back(f);
  } catch (const std::bad_alloc&) {
    // A partial list would leave stale bytes in the scratch record, so it is dropped while
    // read_all_ is still true.
    read_fields_.clear();
    return;
  }
  read_all_ = false;
}

// The stored size is updated last. If recompiling or the allocation fails, it still differs from
// the dataset's, and the next call tries again. Size 0 means no layout has been followed yet.
uint32_t DSIDXFILT::FollowLayout() {
  const uint32_t size = dataset_->record_size();
  if (compiled_size_ == size) return kOk;
  if (compiled_size_ != 0 && !filters_.empty()) {
    const uint32_t rc = filters_.Recompile(dataset_->FilterSchema());
    NoteFieldsRead();
    if (rc != kOk) return rc;
  }
  try {
    record_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  compiled_size_ = size;
  return kOk;
}

// With no filters every record passes. When the filters cannot be brought to the current layout,
// the record counts as not passing.
bool DSIDXFILT::Passes(uint32_t record) {
  if (filters_.empty()) return true;
  // Fields appended or removed since: the filters read the new layout.
  if (compiled_size_ != dataset_->record_size() && FollowLayout() != kOk) return false;
  if (read_all_) {
    dataset_->ReadRecord(record, record_.data());
  } else {
    const RecordStore& store = dataset_->store();
    for (const uint32_t f : read_fields_) {
      const DSFLDDesc& d = dataset_->field(f);
      // Value and null indicator go to the offsets of the full record layout, where the compiled
      // filters look for them. Bytes of fields not listed keep whatever an earlier check left
      // there.
      std::memcpy(record_.data() + d.iFldOffsInRec, store.value(record, f), static_cast<size_t>(d.iFldLen));
      record_[static_cast<size_t>(d.iNullOffsInRec)] = store.null_indicator(record, f);
    }
  }
  return filters_.CheckRecord(record_.data());
}

void DSIDXFILT::KeepPassing() {
  if (filters_.empty()) return;
  // std::remove_if keeps the relative order of the entries that stay, so the sorted order survives
  // without another sort.
  const auto kept = std::remove_if(entries_.begin(), entries_.end(), [this](uint32_t r) { return !Passes(r); });
  entries_.erase(kept, entries_.end());
}

template <typename At>
uint32_t DSIDXFILT::BuildOver(const DSIDXDesc* desc, size_t count, const At& record_at) {
  // These checks come before the entries are touched, so an orphaned index, a failed recompile or
  // a bad descriptor leaves the old list in place.
  if (orphaned()) return kNotApplicable;
  if (const uint32_t rc = FollowLayout(); rc != kOk) return rc;
  if (desc != nullptr)
    if (const uint32_t rc = PrepareKeys(*desc); rc != kOk) return rc;
  ++generation_;
  EntriesMoved();
  const uint32_t live = dataset_->live_count();
  try {
    entries_.clear();
    // A guess at how many records pass, not a limit: 1000 live records reserve 210 places, 500
    // reserve 510.
    entries_.reserve(live > 500 ? live / 5 + 10 : static_cast<size_t>(live) + 10);
    for (size_t i = 0; i < count; ++i)
      if (const uint32_t r = record_at(i); Passes(r)) entries_.push_back(r);
  } catch (const std::bad_alloc&) {
    // Running out of memory leaves an empty list rather than a partly filled one, and the groups
    // are reset to match.
    entries_.clear();
    GroupsReset();
    return kOutOfMemory;
  }
  GroupsReset();
  return kOk;
}

// With a given list the records are filtered as they are copied. Without one the base class sorts
// first and the failing entries are removed afterwards.
uint32_t DSIDXFILT::Build(const DSIDXDesc* desc, const std::vector<uint32_t>* records) {
  if (records != nullptr) return BuildOver(desc, records->size(), [records](size_t i) { return (*records)[i]; });
  if (orphaned()) return kNotApplicable;
  if (const uint32_t rc = FollowLayout(); rc != kOk) return rc;
  if (const uint32_t rc = DSIDX::Build(desc, nullptr); rc != kOk) return rc;
  KeepPassing();
  return kOk;
}

uint32_t DSIDXFILT::BuildFrom(const DSIDXDesc& desc, const DSIDX* base) {
  if (base == nullptr) return Build(&desc, nullptr);
  // Index positions count from 1 and BuildOver counts from 0, hence the i + 1.
  return BuildOver(&desc, base->count(), [base](size_t i) { return base->entry(static_cast<uint32_t>(i + 1)); });
}

// A record that fails the filters is left out and reported as success, so the dataset's edit goes
// on.
uint32_t DSIDXFILT::Insert(uint32_t record) {
  if (!Passes(record)) return kOk;
  return DSIDX::Insert(record);
}

uint32_t DSIDXFILT::Delete(uint32_t record) {
  // A record the index does not list never passed.
  if (PositionOf(record) == 0) return kOk;
  return DSIDX::Delete(record);
}

// An edit can move a record across the filter's edge, so there are four cases: replaced when
// listed and still passing, deleted when it stops passing, inserted when it starts to, and ignored
// when it is neither.
uint32_t DSIDXFILT::Replace(uint32_t new_record, uint32_t old_record) {
  const bool listed = PositionOf(old_record) != 0;
  const bool passes = Passes(new_record);
  if (listed && passes) return DSIDX::Replace(new_record, old_record);
  if (listed) return DSIDX::Delete(old_record);
  if (passes) return DSIDX::Insert(new_record);
  return kOk;
}

}  // namespace tabulon::engine
