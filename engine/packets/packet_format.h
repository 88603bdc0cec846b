// The binary packet format shared by the packet writer and reader: the
// 24-byte header, its flags, and bounds-checked little-endian access to the
// bytes of a packet. Packets are little-endian and unaligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabulon::engine {

inline constexpr uint32_t kPacketMagic = 0xBDE01996;
// An older magic whose versions are not checked.
inline constexpr uint32_t kPacketMagicUnchecked = 0x0000ABCD;
inline constexpr uint32_t kPacketHeaderSize = 24;
inline constexpr uint16_t kPacketMaxVersion = 3;

// Header flags.
inline constexpr uint32_t kPacketHasMetadata = 0x0001;
inline constexpr uint32_t kPacketRowOffsetValid = 0x0002;
inline constexpr uint32_t kPacketXmlRequested = 0x8000;

// Header field offsets.
inline constexpr size_t kHeaderMagic = 0;
inline constexpr size_t kHeaderMajor = 4;
inline constexpr size_t kHeaderMinor = 6;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kHeaderColumnCount = 12;
inline constexpr size_t kHeaderRowCount = 14;
inline constexpr size_t kHeaderFlags = 18;
inline constexpr size_t kHeaderRowOffset = 22;

// The most dataset levels a packet may hold (level 0 and 62 nested ones).
inline constexpr size_t kMaxPacketLevels = 63;

// A nested row count that says the rows were not fetched.
inline constexpr int32_t kNestedRowsNotFetched = static_cast<int32_t>(0x80000000u);

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
[[nodiscard]] inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Copies a fixed-width value; the common widths compile to single moves.
inline void CopyFixed(void* to, const void* from, size_t width) {
  switch (width) {
    case 1: std::memcpy(to, from, 1); break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    case 8: std::memcpy(to, from, 8); break;
    default: std::memcpy(to, from, width); break;
  }
}

struct PacketHeader {
  uint32_t magic = kPacketMagic;
  uint16_t major = 1;
  uint16_t minor = 0;
  uint32_t header_size = kPacketHeaderSize;
  uint16_t column_count = 0;
  uint32_t row_count = 0;
  uint32_t flags = 0;
  uint16_t row_offset = 0;

  void Store(uint8_t* p) const {
    StoreU32(p + kHeaderMagic, magic);
    StoreU16(p + kHeaderMajor, major);
    StoreU16(p + kHeaderMinor, minor);
    StoreU32(p + kHeaderSize, header_size);
    StoreU16(p + kHeaderColumnCount, column_count);
    StoreU32(p + kHeaderRowCount, row_count);
    StoreU32(p + kHeaderFlags, flags);
    StoreU16(p + kHeaderRowOffset, row_offset);
  }

  // Reads the first 24 bytes; false when they are not an acceptable binary
  // header (too short, another magic, or a version above 3 with the
  // checked magic), in which case the bytes are an XML packet.
  bool Load(const uint8_t* p, size_t length) {
    if (length < kPacketHeaderSize) return false;
    magic = LoadU32(p + kHeaderMagic);
    major = LoadU16(p + kHeaderMajor);
    minor = LoadU16(p + kHeaderMinor);
    header_size = LoadU32(p + kHeaderSize);
    column_count = LoadU16(p + kHeaderColumnCount);
    row_count = LoadU32(p + kHeaderRowCount);
    flags = LoadU32(p + kHeaderFlags);
    row_offset = LoadU16(p + kHeaderRowOffset);
    if (magic == kPacketMagicUnchecked) return true;
    return magic == kPacketMagic && major <= kPacketMaxVersion && minor <= kPacketMaxVersion;
  }
};

// Bounds-checked reading of packet bytes: every read that would pass the
// end fails and leaves the position where it was.
class PacketBytes {
 public:
  PacketBytes() = default;
  PacketBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  bool Has(size_t pos, size_t n) const { return pos <= size_ && n <= size_ - pos; }

  bool U8(size_t pos, uint8_t* v) const {
    if (!Has(pos, 1)) return false;
    *v = data_[pos];
    return true;
  }
  bool U16(size_t pos, uint16_t* v) const {
    if (!Has(pos, 2)) return false;
    *v = LoadU16(data_ + pos);
    return true;
  }
  bool U32(size_t pos, uint32_t* v) const {
    if (!Has(pos, 4)) return false;
    *v = LoadU32(data_ + pos);
    return true;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace tabulon::engine
