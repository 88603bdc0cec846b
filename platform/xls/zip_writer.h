// TZipWriter: a streaming ZIP archive writer onto a seekable QIODevice.
// Entries are deflated (raw deflate at the fastest level) as their bytes
// come, each local header is patched with the CRC and sizes once the entry
// ends, and Finish writes the central directory. ZIP64 records are written
// where a size or offset passes 32 bits.
//
// Ownership: the writer borrows the device, which must outlive it and be
// open for writing at its start. Errors raise TZipError with the reason; a
// writer that raised is left unusable. Not thread-safe.
#pragma once

#include <QIODevice>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace tabulon::xls {

class TZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TZipEntryOptions {
  // The entry may pass 4 GiB: its local header carries a ZIP64 size field
  // (an entry without it that grows past 4 GiB raises).
  bool may_be_large = false;
};

// Where 32-bit fields stop; a test lowers it to reach the ZIP64 records
// with small archives.
struct TZipLimits {
  uint64_t max_32 = 0xFFFFFFFFu;
  uint64_t max_entries_16 = 0xFFFFu;
};

class TZipWriter {
 public:
  explicit TZipWriter(QIODevice& device, TZipLimits limits = {});
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Starts an entry (ends the one open); `name` in UTF-8, '/' separated.
  void BeginEntry(std::string_view name, TZipEntryOptions options = {});
  // Adds bytes to the open entry.
  void Write(const char* data, size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Ends the open entry and writes the central directory. Nothing may be
  // written after.
  void Finish();

 private:
  struct TEntry {
    std::string name;
    uint64_t offset = 0;  // of the local header
    uint64_t compressed = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    bool zip64_local = false;
  };

  void EndEntry();
  void Deflate(int flush);
  void Put(const char* data, size_t size);
  void PutAt(uint64_t offset, const std::string& bytes);

  QIODevice& device_;
  TZipLimits limits_;
  z_stream stream_{};
  bool stream_ready_ = false;
  bool entry_open_ = false;
  bool finished_ = false;
  uint64_t position_ = 0;  // bytes written to the device
  std::vector<TEntry> entries_;
  std::vector<char> output_;
  uint16_t dos_time_ = 0;
  uint16_t dos_date_ = 0;
};

}  // namespace tabulon::xls
