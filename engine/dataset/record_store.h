// The record store of a dataset: per field one column of slot-width values
// (one per record slot), one row of null-indicator bytes per record, and
// one status byte per record. Records are numbered from 1 by their slots.
//
// Ownership: the store owns its arrays. Pointers to values stay valid until
// the store grows or its layout changes. Thread rules: the dataset's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tabulon/engine/properties.h"

namespace tabulon::engine {

// The record status bits of the engine's own: a slot given up (its record
// gone for good), and the bits of a slot that holds no live record.
inline constexpr uint8_t kStatusDropped = 0x20;
inline constexpr uint8_t kStatusNotLive = kStatusOlderVersion | kStatusDeleted | kStatusDropped;

// A block of bytes that grows keeping its contents and zeroing the new
// part. Small blocks live on the C runtime's heap; large ones are mappings
// of their own, which grow without copying and whose new part the system
// hands over zeroed: slots never written (blank values) cost no memory.
class ByteBlock {
 public:
  ByteBlock() = default;
  ByteBlock(const ByteBlock&) = delete;
  ByteBlock& operator=(const ByteBlock&) = delete;
  ByteBlock(ByteBlock&& other) noexcept : data_(other.data_), size_(other.size_), mapped_(other.mapped_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = 0;
  }
  ByteBlock& operator=(ByteBlock&& other) noexcept;
  ~ByteBlock() { Release(); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // False (and nothing changed) when the memory cannot be had.
  bool Resize(size_t size);

 private:
  void Release();
  bool ResizeMapped(size_t size);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  // Bytes mapped (whole pages) for a mapped block, 0 on the heap. The bytes
  // from size_ to mapped_ are always zero.
  size_t mapped_ = 0;
};

class RecordStore {
 public:
  // Lays the store out for fields of these slot widths, keeping the values
  // of the first `kept` fields (when fields were appended: their columns
  // and null bytes move with them; new fields are blank in every slot).
  // False when memory runs out (the store is then unchanged).
  bool SetLayout(const std::vector<uint32_t>& widths, size_t kept = 0);

  size_t field_count() const { return widths_.size(); }
  [[nodiscard]] uint32_t width(uint32_t field) const { return widths_[field - 1]; }
  // The bytes one slot takes: its values, null indicators and status.
  [[nodiscard]] uint64_t slot_bytes() const { return slot_bytes_; }

  // Slots in use (the last record number) and slots allocated.
  [[nodiscard]] uint32_t slot_count() const { return slot_count_; }
  [[nodiscard]] uint32_t capacity() const { return capacity_; }
  void set_slot_count(uint32_t count) { slot_count_ = count; }

  // Makes room for `slots` slots in all; false when memory runs out (the
  // capacity is then unchanged).
  bool Reserve(uint32_t slots);

  uint8_t status(uint32_t record) const { return status_.data()[record - 1]; }
  void set_status(uint32_t record, uint8_t status) { status_.data()[record - 1] = status; }

  const uint8_t* value(uint32_t record, uint32_t field) const {
    return columns_[field - 1].data() + static_cast<size_t>(record - 1) * widths_[field - 1];
  }
  uint8_t* value(uint32_t record, uint32_t field) {
    return columns_[field - 1].data() + static_cast<size_t>(record - 1) * widths_[field - 1];
  }
  uint8_t null_indicator(uint32_t record, uint32_t field) const {
    return nulls_.data()[static_cast<size_t>(record - 1) * widths_.size() + field - 1];
  }
  void set_null_indicator(uint32_t record, uint32_t field, uint8_t indicator) {
    nulls_.data()[static_cast<size_t>(record - 1) * widths_.size() + field - 1] = indicator;
  }

  // Zeroes every value of a slot, marks every field blank and clears its
  // status.
  void ClearSlot(uint32_t record);
  // Copies slot `from` onto slot `to`: status, values and null indicators.
  void CopySlot(uint32_t from, uint32_t to);
  // Forgets every record (the capacity stays).
  void Clear();

 private:
  std::vector<uint32_t> widths_;
  std::vector<ByteBlock> columns_;
  ByteBlock nulls_;
  ByteBlock status_;
  uint32_t slot_count_ = 0;
  uint32_t capacity_ = 0;
  uint64_t slot_bytes_ = 1;
};

}  // namespace tabulon::engine
