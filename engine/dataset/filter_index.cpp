// DSIDXFILT: building a filter index from its base order, keeping it on
// edits, and its filter list; and the dataset's search for a base index.
#include "engine/dataset/filter_index.h"

#include <algorithm>
#include <new>

#include "engine/dataset/ds_base.h"
#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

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

uint32_t DSIDXFILT::AddExpression(const uint8_t* block, size_t length, uint32_t* id) {
  if (const uint32_t rc = FollowLayout(); rc != kOk) return rc;
  return filters_.AddCompiled(block, length, expr_block::kKindFilter, dataset_->FilterSchema(), id);
}

uint32_t DSIDXFILT::AddCallback(void* value, DSFilterCallback callback, uint32_t* id) {
  return filters_.AddCallback(value, callback, id);
}

void DSIDXFILT::RemoveAllFilters() {
  while (!filters_.empty()) DropResult(filters_.Remove(filters_.items().front().id), "the id is in the list");
}

uint32_t DSIDXFILT::FollowLayout() {
  const uint32_t size = dataset_->record_size();
  if (compiled_size_ == size) return kOk;
  if (compiled_size_ != 0 && !filters_.empty())
    if (const uint32_t rc = filters_.Recompile(dataset_->FilterSchema()); rc != kOk) return rc;
  try {
    record_.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  compiled_size_ = size;
  return kOk;
}

bool DSIDXFILT::Passes(uint32_t record) {
  if (filters_.empty()) return true;
  if (record_.size() < dataset_->record_size()) return false;
  dataset_->ReadRecord(record, record_.data());
  return filters_.CheckRecord(record_.data());
}

void DSIDXFILT::KeepPassing() {
  if (filters_.empty()) return;
  const auto kept = std::remove_if(entries_.begin(), entries_.end(), [this](uint32_t r) { return !Passes(r); });
  entries_.erase(kept, entries_.end());
}

uint32_t DSIDXFILT::Build(const DSIDXDesc* desc, const std::vector<uint32_t>* records) {
  if (orphaned()) return kNotApplicable;
  if (const uint32_t rc = FollowLayout(); rc != kOk) return rc;
  const uint32_t live = dataset_->live_count();
  const size_t capacity = live > 500 ? live / 5 + 10 : static_cast<size_t>(live) + 10;
  if (records == nullptr) {
    if (const uint32_t rc = DSIDX::Build(desc, nullptr); rc != kOk) return rc;
    KeepPassing();
    return kOk;
  }
  if (desc != nullptr)
    if (const uint32_t rc = PrepareKeys(*desc); rc != kOk) return rc;
  ++generation_;
  EntriesMoved();
  try {
    entries_.clear();
    entries_.reserve(capacity);
    for (const uint32_t r : *records)
      if (Passes(r)) entries_.push_back(r);
  } catch (const std::bad_alloc&) {
    entries_.clear();
    return kOutOfMemory;
  }
  return kOk;
}

uint32_t DSIDXFILT::Insert(uint32_t record) {
  if (!Passes(record)) return kOk;
  return DSIDX::Insert(record);
}

uint32_t DSIDXFILT::Delete(uint32_t record) {
  // A record the index does not list never passed.
  if (PositionOf(record) == 0) return kOk;
  return DSIDX::Delete(record);
}

uint32_t DSIDXFILT::Replace(uint32_t new_record, uint32_t old_record) {
  const bool listed = PositionOf(old_record) != 0;
  const bool passes = Passes(new_record);
  if (listed && passes) return DSIDX::Replace(new_record, old_record);
  if (listed) return DSIDX::Delete(old_record);
  if (passes) return DSIDX::Insert(new_record);
  return kOk;
}

}  // namespace tabulon::engine
