// The dBase table file and its memo file in plain C++: the defensive
// header reader over any byte source, and a table file that reads records
// by number, updates them in place, appends them through a buffer and
// keeps the memo blocks. Field values are raw stored bytes here; the
// dataset converts them.
//
// Errors raise DbfError (what is wrong and at which offset); failing file
// calls raise DbfFileError. A table file object is used by one thread at a
// time; returned references stay valid until the object goes.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_format.h"

namespace tabulon::dbf {

class DbfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class DbfFileError : public DbfError {
 public:
  using DbfError::DbfError;
};

// Bytes the reader walks: a file or a block in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  [[nodiscard]] virtual uint64_t Size() const = 0;
  // Reads `count` bytes at `offset`; false when they are not all there.
  [[nodiscard]] virtual bool ReadAt(uint64_t offset, void* out, size_t count) const = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  [[nodiscard]] uint64_t Size() const override { return bytes_.size(); }
  [[nodiscard]] bool ReadAt(uint64_t offset, void* out, size_t count) const override;

 private:
  std::string_view bytes_;
};

struct DbfField {
  std::string name;  // the stored bytes, in the table's code page
  char type = 'C';
  int length = 0;
  int decimals = 0;
  int offset = 0;             // in the record, after the deletion byte
  uint32_t next_autoinc = 0;  // level 7 "+" fields
};

struct DbfLayout {
  uint8_t version = 0;
  int level = 0;
  uint32_t record_count = 0;
  int header_length = 0;
  int record_length = 0;
  uint8_t language_driver = 0;
  std::vector<DbfField> fields;
  [[nodiscard]] bool HasMemo() const { return (version & 0x80) != 0; }
};

// Reads and checks the header and descriptors: a known version byte, a
// header length inside the file, descriptors inside the header, field
// lengths that add up to the record length, fixed lengths of the binary
// types, and records for the whole stated count.
[[nodiscard]] DbfLayout ReadLayout(const ByteSource& source);

// A memo's bytes from block `block` (dBase III form: up to the 0x1A 0x1A
// mark; else the block header's length). Raises for a block past the end
// or a block header that is not one.
[[nodiscard]] std::string ReadMemo(const ByteSource& source, uint32_t block, MemoForm form, uint32_t block_size);
// The block size a memo file states (levels 4 to 7, FoxPro), checked.
[[nodiscard]] uint32_t ReadMemoBlockSize(const ByteSource& source, MemoForm form);

// A new table's field, before names are stored: the caller gives bytes
// already cut and unique.
struct DbfNewField {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

struct DbfCreateOptions {
  int level = 7;
  uint8_t language_driver = 0;
};

// The open table file (and its memo file when the header says one exists).
class DbfTableFile {
 public:
  struct OpenOptions {
    bool read_only = false;
  };
  // Writes an empty table (and memo file when a field is a memo),
  // replacing files of those names.
  static void Create(const std::string& path, const std::vector<DbfNewField>& fields, const DbfCreateOptions& options);
  [[nodiscard]] static std::unique_ptr<DbfTableFile> Open(const std::string& path, const OpenOptions& options);
  ~DbfTableFile();
  DbfTableFile(const DbfTableFile&) = delete;
  DbfTableFile& operator=(const DbfTableFile&) = delete;

  [[nodiscard]] const DbfLayout& Layout() const { return layout_; }
  [[nodiscard]] uint32_t RecordCount() const { return record_count_; }
  // The numbers (0-based) of the records without the deletion mark, read
  // in large blocks.
  [[nodiscard]] std::vector<uint32_t> LiveRecords() const;
  // Record `index` (record_length bytes, deletion byte first).
  void ReadRecord(uint32_t index, uint8_t* out) const;
  void WriteRecord(uint32_t index, const uint8_t* bytes);
  [[nodiscard]] uint32_t AppendRecord(const uint8_t* bytes);
  // Memo access; raises when the table has no memo file.
  [[nodiscard]] std::string ReadMemoBlock(uint32_t block) const;
  [[nodiscard]] uint32_t AppendMemo(std::string_view bytes);
  // Raises when AppendMemo would refuse `bytes` (no memo file, read only, a
  // byte the memo form cannot hold, too long), so a record's memos can be
  // checked before any of them takes blocks.
  void CheckMemo(std::string_view bytes) const;
  // Level-7 auto-increment counters, written back by Flush.
  void SetNextAutoInc(size_t field, uint32_t value);
  // Writes buffered records and memos, the record count, the date and the
  // end mark.
  void Flush();

 private:
  class File;
  DbfTableFile() = default;
  void FlushRecords();
  void FlushMemos();

  std::string path_;
  std::unique_ptr<File> file_;
  std::unique_ptr<File> memo_;
  DbfLayout layout_;
  bool read_only_ = false;
  bool dirty_ = false;
  uint32_t record_count_ = 0;
  uint32_t flushed_count_ = 0;    // records on disk; later ones in pending_
  std::vector<uint8_t> pending_;  // appended records not yet written
  MemoForm memo_form_ = MemoForm::kDBase4;
  uint32_t memo_block_size_ = 512;
  uint32_t memo_next_block_ = 1;     // first free block
  uint32_t memo_flushed_block_ = 1;  // blocks before it are on disk
  std::vector<uint8_t> memo_pending_;
  bool memo_dirty_ = false;
  std::vector<bool> autoinc_dirty_;
};

// The memo file name of a table: its extension replaced by ".dbt" (added
// when it has none); ".fpt" for a FoxPro table (its level or version byte).
[[nodiscard]] std::string MemoFileName(const std::string& table_path);
[[nodiscard]] std::string MemoFileNameOfLevel(const std::string& table_path, int level);

}  // namespace tabulon::dbf
