// Blob values by id.
#include "engine/dataset/blob_heap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tabulon/engine/result_codes.h"

namespace tabulon::engine {

// The size is copied out of the block's first eight bytes; a null block has none and counts as 0.
size_t BlobHeap::Blob::size() const {
  if (!block_) return 0;
  uint64_t size = 0;
  std::memcpy(&size, block_.get(), kSizeBytes);
  return static_cast<size_t>(size);
}

// Needs keep to be at most size(). The new block is filled before the old one is freed, so bytes
// may point into this blob. Keeping 2 of "abcdef" and adding "XY" makes a 12-byte block: the size
// 4, then "abXY".
void BlobHeap::Blob::Replace(size_t keep, const void* bytes, size_t length) {
  const size_t size = keep + length;
  if (size == 0) {
    block_.reset();
    return;
  }
  auto block = std::make_unique_for_overwrite<uint8_t[]>(kSizeBytes + size);
  const auto stored = static_cast<uint64_t>(size);
  std::memcpy(block.get(), &stored, kSizeBytes);
  if (keep != 0) std::memcpy(block.get() + kSizeBytes, data(), keep);
  if (length != 0) std::memcpy(block.get() + kSizeBytes + keep, bytes, length);
  block_ = std::move(block);
}

uint32_t BlobHeap::Add(const void* bytes, uint32_t length, int32_t* id) {
  // Ids are int32_t and equal the count after adding, so the count must not pass 0x7FFFFFFF.
  if (blobs_.size() >= 0x7FFFFFFF) return kOutOfMemory;
  try {
    // The heap doubles when full (a fixed step would copy it again every
    // few entries, so that millions of blobs took minutes to load).
    if (blobs_.size() == blobs_.capacity()) blobs_.reserve(std::max<size_t>(1024, 2 * blobs_.size()));
    // The blob is complete before it joins the heap, so running out of memory uses up no id.
    Blob blob;
    blob.Replace(0, bytes, length);
    blobs_.push_back(std::move(blob));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  *id = static_cast<int32_t>(blobs_.size());
  return kOk;
}

// With three blobs, ids 1 to 3 pass and 4 is invalid. A released blob still passes and reads as
// empty.
uint32_t BlobHeap::Check(int32_t id) const {
  if (id < 0) return kBlobNotFetched;
  if (id == 0 || static_cast<size_t>(id) > blobs_.size()) return kInvalidBlobHandle;
  return kOk;
}

uint32_t BlobHeap::Size(int32_t id, uint32_t* size) const {
  if (const uint32_t rc = Check(id); rc != kOk) return rc;
  *size = static_cast<uint32_t>(blobs_[static_cast<size_t>(id) - 1].size());
  return kOk;
}

uint32_t BlobHeap::Read(int32_t id, uint32_t offset, void* out, uint32_t* length) const {
  if (const uint32_t rc = Check(id); rc != kOk) return rc;
  const Blob& blob = blobs_[static_cast<size_t>(id) - 1];
  // An offset at or past the end is no error and reads 0 bytes. From a 10-byte blob, 5 bytes asked
  // for at offset 8 give 2.
  const uint32_t available = offset < blob.size() ? static_cast<uint32_t>(blob.size()) - offset : 0;
  const uint32_t n = std::min(*length, available);
  if (n != 0) std::memcpy(out, blob.data() + offset, n);
  *length = n;
  return kOk;
}

uint32_t BlobHeap::Write(int32_t id, uint32_t offset, const void* bytes, uint32_t length) {
  if (const uint32_t rc = Check(id); rc != kOk) return rc;
  Blob& blob = blobs_[static_cast<size_t>(id) - 1];
  // An offset equal to the size is allowed and appends.
  if (offset > blob.size()) return kOutOfRange;
  // Null bytes empty the whole blob, whatever the offset; a zero length with non-null bytes only
  // cuts it at the offset.
  if (bytes == nullptr) {
    blob.Clear();
    return kOk;
  }
  try {
    blob.Replace(offset, bytes, length);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return kOk;
}

const uint8_t* BlobHeap::Data(int32_t id, uint32_t* size) const {
  *size = 0;
  // Null with size 0 stands for an unusable id as well as an empty blob.
  if (Check(id) != kOk) return nullptr;
  const Blob& blob = blobs_[static_cast<size_t>(id) - 1];
  *size = static_cast<uint32_t>(blob.size());
  return blob.data();
}

uint32_t BlobHeap::Copy(int32_t id, int32_t* copy) {
  if (const uint32_t rc = Check(id); rc != kOk) return rc;
  std::vector<uint8_t> bytes;
  try {
    const Blob& blob = blobs_[static_cast<size_t>(id) - 1];  // Add may move the heap
    bytes.assign(blob.data(), blob.data() + blob.size());
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return Add(bytes.data(), static_cast<uint32_t>(bytes.size()), copy);
}

void BlobHeap::Release(int32_t id) {
  if (Check(id) == kOk) blobs_[static_cast<size_t>(id) - 1].Clear();
}

void BlobHeap::ReleaseAboveMark() { Truncate(mark_); }

// The minimum keeps resize from adding blobs. With 10 blobs and the mark at 8, a count of 5 leaves
// both at 5, while 9 leaves the mark at 8. Add then gives the dropped ids out again.
void BlobHeap::Truncate(uint32_t count) {
  blobs_.resize(std::min<size_t>(blobs_.size(), count));
  mark_ = std::min(mark_, count);
}

void BlobHeap::Clear() {
  blobs_.clear();
  // clear() alone keeps the vector's capacity; this asks for it to be given back.
  blobs_.shrink_to_fit();
  mark_ = 0;
}

}  // namespace tabulon::engine
