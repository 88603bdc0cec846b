// The column store: columns, null-indicator rows and status bytes grown
// together, so a failed growth leaves every array as it was.
#include "engine/dataset/record_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace tabulon::engine {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Blocks from this size on are mappings of their own.
constexpr size_t kMappedBlock = size_t{1} << 20;

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Columns are read at random places when a cursor walks an index: large
// pages spare the address translation most of its misses. Advice only;
// the system may ignore it.
void AdviseHugePages(uint8_t* data, size_t size) {
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = 0;
  }
  return *this;
}

void ByteBlock::Release() {
  if (mapped_ != 0) munmap(data_, mapped_);
  else std::free(data_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

bool ByteBlock::ResizeMapped(size_t size) {
  const size_t page = PageSize();
  const size_t want = (size + page - 1) / page * page;
  if (mapped_ == 0) {
    // From the heap to a mapping of its own: the one copy of its life.
    void* map = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return false;
    if (size_ != 0) std::memcpy(map, data_, std::min(size_, size));
    std::free(data_);
    data_ = static_cast<uint8_t*>(map);
  } else if (want != mapped_) {
    void* moved = mremap(data_, mapped_, want, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
      // The system may refuse to move a mapping it keeps in parts: a new
      // mapping then takes a copy.
      void* map = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map == MAP_FAILED) return false;
      std::memcpy(map, data_, std::min(size_, size));
      munmap(data_, mapped_);
      moved = map;
    }
    data_ = static_cast<uint8_t*>(moved);
  }
  // Pages added by the system are zero; bytes given up within the pages
  // kept are zeroed, so a later growth finds them so.
  if (size < size_) std::memset(data_ + size, 0, std::min(size_, want) - size);
  // The advice covers the whole mapping, so the system keeps it in one
  // piece (advice on a part splits it, and a split mapping cannot grow in
  // place).
  if (want > mapped_ && want >= kHugePage) madvise(data_, want, MADV_HUGEPAGE);
  mapped_ = want;
  size_ = size;
  return true;
}

bool ByteBlock::Resize(size_t size) {
  if (size == size_) return true;
  if (size == 0) {
    Release();
    return true;
  }
  if (mapped_ != 0 || size >= kMappedBlock) return ResizeMapped(size);
  void* grown = std::realloc(data_, size);
  if (grown == nullptr) return false;
  data_ = static_cast<uint8_t*>(grown);
  if (size >= kHugePage) AdviseHugePages(data_, size);
  if (size > size_) std::memset(data_ + size_, 0, size - size_);
  size_ = size;
  return true;
}

bool RecordStore::SetLayout(const std::vector<uint32_t>& widths, size_t kept) {
  const size_t old_fields = widths_.size();
  kept = std::min(kept, old_fields);
  // Everything that allocates comes before the first move, so that a
  // failure leaves the store as it was.
  std::vector<ByteBlock> columns;
  std::vector<uint32_t> new_widths;
  try {
    columns.resize(widths.size());
    new_widths = widths;
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t f = 0; f < widths.size(); ++f) {
    if (f < kept && widths[f] == widths_[f]) continue;  // moved below
    if (!columns[f].Resize(static_cast<size_t>(capacity_) * widths[f])) return false;
  }
  ByteBlock nulls;
  if (!nulls.Resize(static_cast<size_t>(capacity_) * widths.size())) return false;
  // New fields are blank in every existing slot.
  for (uint32_t r = 0; r < capacity_; ++r) {
    uint8_t* row = nulls.data() + static_cast<size_t>(r) * widths.size();
    for (size_t f = 0; f < widths.size(); ++f)
      row[f] = f < kept ? nulls_.data()[static_cast<size_t>(r) * old_fields + f] : kNullBlank;
  }
  for (size_t f = 0; f < widths.size(); ++f)
    if (f < kept && widths[f] == widths_[f]) columns[f] = std::move(columns_[f]);
  widths_.swap(new_widths);
  slot_bytes_ = widths.size() + 1;
  for (uint32_t w : widths) slot_bytes_ += w;
  columns_ = std::move(columns);
  nulls_ = std::move(nulls);
  return true;
}

bool RecordStore::Reserve(uint32_t slots) {
  if (slots <= capacity_) return true;
  const size_t fields = widths_.size();
  // Grow every array; on a failure the ones already grown keep the larger
  // size, which is harmless (the capacity stays the old one).
  for (size_t f = 0; f < fields; ++f)
    if (!columns_[f].Resize(static_cast<size_t>(slots) * widths_[f])) return false;
  if (!nulls_.Resize(static_cast<size_t>(slots) * fields)) return false;
  if (!status_.Resize(slots)) return false;
  // Fresh slots are blank.
  const size_t old_nulls = static_cast<size_t>(capacity_) * fields;
  std::memset(nulls_.data() + old_nulls, kNullBlank, static_cast<size_t>(slots) * fields - old_nulls);
  capacity_ = slots;
  return true;
}

void RecordStore::ClearSlot(uint32_t record) {
  for (size_t f = 0; f < widths_.size(); ++f)
    if (widths_[f] != 0) std::memset(columns_[f].data() + static_cast<size_t>(record - 1) * widths_[f], 0, widths_[f]);
  std::memset(nulls_.data() + static_cast<size_t>(record - 1) * widths_.size(), kNullBlank, widths_.size());
  status_.data()[record - 1] = 0;
}

void RecordStore::CopySlot(uint32_t from, uint32_t to) {
  if (from == to) return;
  for (size_t f = 0; f < widths_.size(); ++f)
    if (widths_[f] != 0)
      std::memcpy(columns_[f].data() + static_cast<size_t>(to - 1) * widths_[f],
                  columns_[f].data() + static_cast<size_t>(from - 1) * widths_[f], widths_[f]);
  std::memcpy(nulls_.data() + static_cast<size_t>(to - 1) * widths_.size(),
              nulls_.data() + static_cast<size_t>(from - 1) * widths_.size(), widths_.size());
  status_.data()[to - 1] = status_.data()[from - 1];
}

void RecordStore::Clear() {
  for (uint32_t r = 1; r <= slot_count_; ++r) ClearSlot(r);
  slot_count_ = 0;
}

}  // namespace tabulon::engine
