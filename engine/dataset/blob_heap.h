// The blob heap of a dataset: blob values live outside the records, which
// hold a 1-based blob id. A negative id in a record marks a blob that was
// not fetched. Ids are never renumbered: a released blob leaves its id
// empty. The heap keeps a committed mark (the id count after the last
// completed edit or load); releasing above the mark drops what an
// unfinished edit added.
//
// Ownership: the heap owns the blob bytes. Pointers it returns stay valid
// until that blob is written or released. Thread rules: the dataset's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tabulon::engine {

class BlobHeap {
 public:
  // Adds a blob holding `length` bytes; 0 and the id, or 9473.
  [[nodiscard]] uint32_t Add(const void* bytes, uint32_t length, int32_t* id);

  // The blob's size: 0, 16393 for a blob not fetched (negative id), 10030
  // for an id of 0 or beyond the last one.
  [[nodiscard]] uint32_t Size(int32_t id, uint32_t* size) const;
  // Copies at most `*length` bytes from `offset` and stores the count.
  [[nodiscard]] uint32_t Read(int32_t id, uint32_t offset, void* out, uint32_t* length) const;
  // Puts bytes at `offset`; the blob then ends right after them. An offset
  // beyond its length gives 9985; no bytes empty it.
  [[nodiscard]] uint32_t Write(int32_t id, uint32_t offset, const void* bytes, uint32_t length);
  // The bytes of a blob (null for an empty one) and its size, for saving
  // and comparing.
  const uint8_t* Data(int32_t id, uint32_t* size) const;

  // Adds a blob holding a copy of blob `id`; 0 and the new id, or the
  // error of an unusable id, or 9473.
  [[nodiscard]] uint32_t Copy(int32_t id, int32_t* copy);
  // Whether a blob existed at the committed mark (stored records may name
  // it), as opposed to one an unfinished edit added.
  bool committed(int32_t id) const { return id >= 1 && static_cast<uint32_t>(id) <= mark_; }

  void Release(int32_t id);
  void ReleaseAboveMark();
  // Drops every blob with an id above `count`.
  void Truncate(uint32_t count);
  void SetMark() { mark_ = static_cast<uint32_t>(blobs_.size()); }
  [[nodiscard]] uint32_t count() const { return static_cast<uint32_t>(blobs_.size()); }
  void Clear();

 private:
  [[nodiscard]] uint32_t Check(int32_t id) const;

  // One blob: a single block holding its size and then its bytes, null
  // when the blob is empty, so the heap costs 8 bytes per blob (millions
  // of empty blobs load in about the time their rows take).
  class Blob {
   public:
    size_t size() const;
    const uint8_t* data() const { return block_ ? block_.get() + kSizeBytes : nullptr; }
    // Keeps the first `keep` bytes and appends `length` bytes after them;
    // throws std::bad_alloc, the blob unchanged, when memory runs out.
    void Replace(size_t keep, const void* bytes, size_t length);
    void Clear() { block_.reset(); }

   private:
    static constexpr size_t kSizeBytes = sizeof(uint64_t);
    std::unique_ptr<uint8_t[]> block_;
  };

  std::vector<Blob> blobs_;  // index id - 1
  uint32_t mark_ = 0;
};

}  // namespace tabulon::engine
