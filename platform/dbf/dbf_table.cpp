// The dBase table file: header checks, record and memo access, buffered
// appends.
#include "platform/dbf/dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/dbf/dbf_format.h"

namespace tabulon::dbf {
namespace {

// Creates, opens and updates dBase and FoxPro tables with their memo files. Opening checks the
// header and the field descriptors against the file's size and sets the counters that split
// records and memo blocks into those on disk and those still in a buffer. Appends go to the
// buffers and get their final number at once; reads pick the buffer or the file by that number. A
// full buffer is written out early, but the record count, date and end mark on disk are brought up
// to date only by a flush, which writes memos before records and the header after both.
constexpr size_t kFlushBytes = size_t{1} << 20;  // buffered appends are written in blocks of about this size

uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 unsigned bits before its shift; a plain byte would become an int, and
// a top byte of 0x80 or more shifted by 24 would run into the sign bit.
uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// Keeps the low 16 bits only. The header length from Create fits: 1024 fields at level 7 make 68 +
// 1024 * 48 + 1 = 49221 bytes.
void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Load32Big(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
void Store32Big(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

[[noreturn]] void Fail(const std::string& what) { throw DbfError(what); }

std::string At(uint64_t offset) { return " (offset " + std::to_string(offset) + ")"; }

// The fixed length a type needs, 0 when its length is free.
int FixedLength(char type, int level) {
  // The letters for integers, auto-increments, doubles and timestamps have a set length at level 7
  // only. At other levels the 0 makes ReadLayout skip its length comparison.
  switch (type) {
    case kTypeDate: return kDateFieldLength;
    case kTypeLogical: return 1;
    case kTypeInteger:
    case kTypeAutoInc: return level == 7 ? 4 : 0;
    case kTypeDouble:
    case kTypeTimestamp: return level == 7 ? 8 : 0;
    case kTypeMemo:
    case kTypeBinary:
    case kTypeGeneral: return kMemoFieldLength;
    default: return 0;
  }
}

// Stamps the local date. tm_year already counts from 1900 as the header does, so 2024 is stored as
// 124, while tm_mon counts from 0 and needs the 1 added.
void WriteDate(uint8_t* header) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  header[kHeaderDate] = static_cast<uint8_t>(parts.tm_year);
  header[kHeaderDate + 1] = static_cast<uint8_t>(parts.tm_mon + 1);
  header[kHeaderDate + 2] = static_cast<uint8_t>(parts.tm_mday);
}

// The blocks still in the append buffer, seen at their file offsets.
class PendingSource : public ByteSource {
 public:
  // Keeps a reference to the buffer, not a copy, so an object of this class must not outlive the
  // buffer. Size is given as a file offset, which lets ReadMemo run its end checks unchanged on
  // blocks not yet written.
  PendingSource(uint64_t base, const std::vector<uint8_t>& bytes) : base_(base), bytes_(bytes) {}
  [[nodiscard]] uint64_t Size() const override { return base_ + bytes_.size(); }
  [[nodiscard]] bool ReadAt(uint64_t offset, void* out, size_t count) const override {
    // Compares by subtraction, so that a huge offset or count cannot wrap around. With base 1024
    // and 512 buffered bytes, a read of 100 at 1500 starts 476 bytes in, finds 36 left and is
    // refused.
    if (offset < base_ || offset - base_ > bytes_.size() || count > bytes_.size() - (offset - base_)) return false;
    std::memcpy(out, bytes_.data() + (offset - base_), count);
    return true;
  }

 private:
  uint64_t base_;
  const std::vector<uint8_t>& bytes_;
};

// The directory is cut off before the dot is looked for; otherwise a dot in a directory name would
// count as the start of the extension. "/a.b/orders" gives "orders".
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool MemorySource::ReadAt(uint64_t offset, void* out, size_t count) const {
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

// A file opened for reading or update, with its size.
class DbfTableFile::File : public ByteSource {
 public:
  File(const std::string& path, bool write, bool create) : path_(path) {
    // Creating takes precedence over the write flag and empties a file that already exists.
    const int flags = create ? O_RDWR | O_CREAT | O_TRUNC : write ? O_RDWR : O_RDONLY;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);  // the umask takes its share
    if (fd_ < 0) Error("cannot open");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Error("cannot read the size of");
    // The size is asked for once; after that WriteAt and Truncate keep it current. Growth caused
    // by another process is therefore not seen by ReadAt.
    size_ = static_cast<uint64_t>(st.st_size);
  }
  ~File() override {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  [[nodiscard]] uint64_t Size() const override { return size_; }
  // Returns false when the range is not wholly inside the file and throws on a system error, so
  // callers can word the first case themselves. pread may deliver less than asked, hence the loop;
  // a result of 0 means the file has become shorter than size_ says.
  [[nodiscard]] bool ReadAt(uint64_t offset, void* out, size_t count) const override {
    if (offset > size_ || count > size_ - offset) return false;
    auto* p = static_cast<char*>(out);
    while (count > 0) {
      const ssize_t got = ::pread(fd_, p, count, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Error("cannot read");
      if (got == 0) return false;
      p += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<size_t>(got);
    }
    return true;
  }
  void WriteAt(uint64_t offset, const void* data, size_t count) {
    const auto* p = static_cast<const char*>(data);
    uint64_t at = offset;
    size_t left = count;
    while (left > 0) {
      const ssize_t put = ::pwrite(fd_, p, left, static_cast<off_t>(at));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) Error("cannot write");
      p += put;
      at += static_cast<uint64_t>(put);
      left -= static_cast<size_t>(put);
    }
    // Reached only after the last byte is written, so a failed write leaves the known size as it
    // was. The maximum keeps the size when bytes in the middle are overwritten.
    size_ = std::max(size_, offset + count);
  }
  void Truncate(uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Error("cannot cut");
    size_ = size;
  }

 private:
  [[noreturn]] void Error(const char* what) const {
    throw DbfFileError(std::string(what) + " the file " + path_ + ": " + std::strerror(errno));
  }
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

DbfLayout ReadLayout(const ByteSource& source) {
  uint8_t header[kHeaderSizeLevel7] = {};
  // The first 32 bytes are enough to learn the version, and only the version tells whether the
  // header has 32 or 68 bytes; hence the second read below.
  if (!source.ReadAt(0, header, kHeaderSizeLevel3)) {
    Fail("truncated header: the file has " + std::to_string(source.Size()) + " bytes, a header needs 32");
  }
  DbfLayout layout;
  layout.version = header[kHeaderVersion];
  layout.level = LevelOfVersion(layout.version);
  if (layout.level == 0) Fail("unknown version byte " + std::to_string(layout.version) + At(0));
  const size_t header_size = HeaderSize(layout.level);
  if (!source.ReadAt(0, header, header_size)) {
    Fail("truncated header: the file has " + std::to_string(source.Size()) + " bytes, a header needs " +
         std::to_string(header_size));
  }
  layout.record_count = Load32(header + kHeaderRecordCount);
  layout.header_length = Load16(header + kHeaderLength);
  layout.record_length = Load16(header + kHeaderRecordLength);
  layout.language_driver = header[kHeaderLanguageDriver];
  // The extra byte is the terminator: the least length that passes is 33, or 69 at level 7. The
  // descriptor loop turns down a table without fields later, with its own message.
  if (static_cast<size_t>(layout.header_length) < header_size + 1) {
    Fail("header length " + std::to_string(layout.header_length) + " is too small" + At(kHeaderLength));
  }
  if (static_cast<uint64_t>(layout.header_length) > source.Size()) {
    Fail("header length " + std::to_string(layout.header_length) + " is beyond the end of the file (" +
         std::to_string(source.Size()) + " bytes)" + At(kHeaderLength));
  }
  // Descriptors up to the terminator, all inside the stated header.
  const size_t descriptor_size = DescriptorSize(layout.level);
  const size_t name_bytes = layout.level == 7 ? kNameBytesLevel7 : kNameBytesLevel3;
  const size_t type_at = layout.level == 7 ? kDescTypeLevel7 : kDescTypeLevel3;
  const size_t length_at = layout.level == 7 ? kDescLengthLevel7 : kDescLengthLevel3;
  const size_t decimals_at = layout.level == 7 ? kDescDecimalsLevel7 : kDescDecimalsLevel3;
  size_t at = header_size;
  // Field offsets count from the deletion byte at 0, so the first field starts at 1. Fields of 20
  // and 8 bytes get the offsets 1 and 21, and the running value ends at 29, the whole record
  // length.
  int offset = 1;
  uint8_t d[kDescriptorSizeLevel7];
  for (;;) {
    uint8_t mark = 0;
    // A header without a terminator ends here with an error instead of letting record bytes be
    // read as descriptors.
    if (at >= static_cast<size_t>(layout.header_length) || !source.ReadAt(at, &mark, 1)) {
      Fail("the field descriptors run past the header length " + std::to_string(layout.header_length) + At(at));
    }
    if (mark == kHeaderTerminator) break;
    if (at + descriptor_size > static_cast<size_t>(layout.header_length) || !source.ReadAt(at, d, descriptor_size)) {
      Fail("descriptor count beyond the header: field " + std::to_string(layout.fields.size() + 1) +
           " does not fit in the header length " + std::to_string(layout.header_length) + At(at));
    }
    DbfField field;
    // A name that fills its whole space has no NUL, so the search for one is bounded by the space.
    field.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), name_bytes));
    field.type = static_cast<char>(d[type_at]);
    field.length = d[length_at];
    field.decimals = d[decimals_at];
    if (layout.level == 7) field.next_autoinc = Load32(d + kDescAutoIncLevel7);
    // Character fields of other layouts keep a high length byte in the
    // decimals byte.
    if (field.type == kTypeChar && layout.level != 7 && field.decimals != 0) {
      // A length byte of 44 with a decimals byte of 1 makes 44 + 256 = 300 characters. Decimals
      // are then cleared, as they were part of the length.
      field.length += field.decimals * 256;
      field.decimals = 0;
    }
    // Tested after the two bytes are joined, so a character field with a length byte of 0 and a
    // decimals byte of 1 passes with 256.
    if (field.length == 0) Fail("field " + std::to_string(layout.fields.size() + 1) + " has length 0" + At(at));
    const int fixed = FixedLength(field.type, layout.level);
    if (fixed != 0 && field.length != fixed) {
      Fail("field " + std::to_string(layout.fields.size() + 1) + " of type " + std::string(1, field.type) +
           " has length " + std::to_string(field.length) + ", not " + std::to_string(fixed) + At(at));
    }
    field.offset = offset;
    offset += field.length;
    layout.fields.push_back(std::move(field));
    at += descriptor_size;
  }
  if (layout.fields.empty()) Fail("the table has no fields" + At(header_size));
  // Every field has at least one byte by now, so a record length that matches is 2 or more and the
  // division below cannot be by zero.
  if (offset != layout.record_length) {
    Fail("record length mismatch: the header states " + std::to_string(layout.record_length) +
         " bytes, the fields make " + std::to_string(offset) + At(kHeaderRecordLength));
  }
  // Whole records only; the end mark falls away in the division. With a header of 97 bytes,
  // records of 29 and a file of 185, 88 / 29 gives 3. A count below the room is accepted, and the
  // surplus bytes are ignored.
  const uint64_t room =
      (source.Size() - static_cast<uint64_t>(layout.header_length)) / static_cast<uint64_t>(layout.record_length);
  if (layout.record_count > room) {
    Fail("the header states " + std::to_string(layout.record_count) + " records, the file holds " +
         std::to_string(room) + At(kHeaderRecordCount));
  }
  return layout;
}

// The dBase III form has a fixed size and its header is not read. A stated 0 means 512 in the
// dBase IV form but is an error for FoxPro, whose two bytes are big-endian: 0x00 0x40 is 64.
uint32_t ReadMemoBlockSize(const ByteSource& source, MemoForm form) {
  if (form == MemoForm::kDBase3) return kMemoBlockSize;
  if (form == MemoForm::kFoxPro) {
    uint8_t bytes[2];
    if (!source.ReadAt(kFptHeaderBlockSize, bytes, 2)) Fail("truncated memo file header");
    const uint32_t size = (uint32_t{bytes[0]} << 8) | bytes[1];
    if (size == 0) Fail("memo block size 0" + At(kFptHeaderBlockSize));
    return size;
  }
  uint8_t bytes[2];
  if (!source.ReadAt(kMemoHeaderBlockSize4, bytes, 2)) Fail("truncated memo file header");
  const uint32_t size = Load16(bytes);
  if (size == 0) return kMemoBlockSize;
  if (size < 64) Fail("memo block size " + std::to_string(size) + " is too small" + At(kMemoHeaderBlockSize4));
  return size;
}

std::string ReadMemo(const ByteSource& source, uint32_t block, MemoForm form, uint32_t block_size) {
  const bool level3_form = form == MemoForm::kDBase3;
  // Computed in 64 bits, since a 32-bit block number times the block size can exceed 32 bits.
  const uint64_t start = uint64_t{block} * block_size;
  if (block == 0 || start >= source.Size()) {
    Fail("memo block " + std::to_string(block) + " is past the end of the memo file" + At(start));
  }
  std::string text;
  if (level3_form) {
    // Up to the end mark, read a block at a time.
    char chunk[kMemoBlockSize];
    uint64_t at = start;
    while (at < source.Size()) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, source.Size() - at));
      if (!source.ReadAt(at, chunk, count)) Fail("memo block " + std::to_string(block) + " cannot be read" + At(at));
      const size_t old = text.size();
      text.append(chunk, count);
      // Starts one byte before the new chunk, so that an end mark split over two blocks is found:
      // with 512 bytes already held, the search begins at 511.
      const size_t from = old == 0 ? 0 : old - 1;
      const size_t mark = text.find("\x1A\x1A", from);
      if (mark != std::string::npos) {
        text.resize(mark);
        return text;
      }
      at += count;
    }
    // The file ended without a pair of marks. What was read still counts as the memo, less a
    // single mark at its end.
    if (!text.empty() && text.back() == '\x1A') text.pop_back();
    return text;
  }
  uint8_t head[kMemoBlockHeader];
  if (!source.ReadAt(start, head, sizeof head)) {
    Fail("memo block " + std::to_string(block) + " is past the end of the memo file" + At(start));
  }
  uint32_t length = 0;
  if (form == MemoForm::kFoxPro) {
    // With 64-byte blocks, 1 to 7 lie inside the 512-byte header, and 8 is the first that can hold
    // a memo.
    if (start < kFptHeaderSize) Fail("memo block " + std::to_string(block) + " lies in the memo header" + At(start));
    const uint32_t type = Load32Big(head);
    if (type != kFptTypeText && type != kFptTypeBinary) {
      Fail("memo block " + std::to_string(block) + " has the unknown type " + std::to_string(type) + At(start));
    }
    length = Load32Big(head + 4);
  } else {
    if (std::memcmp(head, kMemoBlockSignature, 4) != 0) {
      Fail("memo block " + std::to_string(block) + " has no block header" + At(start));
    }
    length = Load32(head + 4);
  }
  // The stated length is checked before the text is resized; otherwise a damaged header could ask
  // for up to 4 GiB of memory.
  if (start + kMemoBlockHeader + length > source.Size()) {
    Fail("memo block " + std::to_string(block) + " of " + std::to_string(length) +
         " bytes is past the end of the memo file" + At(start));
  }
  text.resize(length);
  if (!source.ReadAt(start + kMemoBlockHeader, text.data(), text.size())) Fail("memo block cannot be read" + At(start));
  return text;
}

std::string MemoFileName(const std::string& table_path) { return MemoFileNameOfLevel(table_path, 4); }

std::string MemoFileNameOfLevel(const std::string& table_path, int level) {
  const char* ext = level == kLevelFoxPro ? ".fpt" : ".dbt";
  const size_t slash = table_path.find_last_of('/');
  const size_t dot = table_path.find_last_of('.');
  // A dot left of the last slash belongs to a directory, so the extension is added, not replaced:
  // "/a.b/orders" becomes "/a.b/orders.dbt", while "/a/orders.dbf" becomes "/a/orders.dbt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return table_path + ext;
  return table_path.substr(0, dot) + ext;
}

// Builds the whole table header in memory and writes it in one go. The limits are checked before a
// file is opened, so a refused request leaves an existing table untouched; an accepted one
// replaces it and, if there are memo fields, its memo file too.
void DbfTableFile::Create(const std::string& path, const std::vector<DbfNewField>& fields,
                          const DbfCreateOptions& options) {
  const int level = options.level;
  if (!IsValidLevel(level)) Fail("table level " + std::to_string(level) + " is not 3, 4, 5, 7 or 25 (FoxPro)");
  if (fields.empty()) Fail("a table needs at least one field");
  if (fields.size() > static_cast<size_t>(MaxFields(level))) {
    Fail("a level " + std::to_string(level) + " table holds at most " + std::to_string(MaxFields(level)) +
         " fields, not " + std::to_string(fields.size()));
  }
  const size_t header_size = HeaderSize(level);
  const size_t descriptor_size = DescriptorSize(level);
  // The 1 is for the terminator: two fields at level 3 give 32 + 2 * 32 + 1 = 97.
  const size_t header_length = header_size + fields.size() * descriptor_size + 1;
  int record_length = 1;
  bool has_memo = false;
  for (const DbfNewField& f : fields) {
    record_length += f.length;
    has_memo = has_memo || f.type == kTypeMemo || f.type == kTypeBinary || f.type == kTypeGeneral;
  }
  if (record_length > kMaxRecordLength) {
    Fail("the record of " + std::to_string(record_length) + " bytes is longer than " +
         std::to_string(kMaxRecordLength));
  }
  // One byte more than the header, for the end mark of an empty table. The zero fill also supplies
  // the record count of 0 and the NULs after the names.
  std::vector<uint8_t> bytes(header_length + 1, 0);
  bytes[kHeaderVersion] = VersionByte(level, has_memo);
  WriteDate(bytes.data());
  Store16(bytes.data() + kHeaderLength, static_cast<uint32_t>(header_length));
  Store16(bytes.data() + kHeaderRecordLength, static_cast<uint32_t>(record_length));
  bytes[kHeaderLanguageDriver] = options.language_driver;
  if (level == 7) {
    const std::string_view name = DriverName(options.language_driver);
    std::memcpy(bytes.data() + kHeaderDriverName, name.data(), std::min<size_t>(name.size(), 31));
  }
  uint8_t* d = bytes.data() + header_size;
  for (const DbfNewField& f : fields) {
    const size_t name_limit = MaxNameBytes(level);
    // The limit is one less than the space for the name, so a zero byte is left after the longest
    // name.
    std::memcpy(d, f.name.data(), std::min(f.name.size(), name_limit));
    d[level == 7 ? kDescTypeLevel7 : kDescTypeLevel3] = static_cast<uint8_t>(f.type);
    d[level == 7 ? kDescLengthLevel7 : kDescLengthLevel3] = static_cast<uint8_t>(f.length);
    d[level == 7 ? kDescDecimalsLevel7 : kDescDecimalsLevel3] = static_cast<uint8_t>(f.decimals);
    if (level == 7 && f.type == kTypeAutoInc) Store32(d + kDescAutoIncLevel7, 1);
    d += descriptor_size;
  }
  bytes[header_length - 1] = kHeaderTerminator;
  bytes[header_length] = kEndOfFile;
  {
    File file(path, true, true);
    file.WriteAt(0, bytes.data(), bytes.size());
  }
  if (has_memo && level == kLevelFoxPro) {
    std::vector<uint8_t> memo(kFptHeaderSize, 0);
    // 512 / 64 = 8, the first block after the header.
    Store32Big(memo.data() + kFptHeaderNextBlock, static_cast<uint32_t>(kFptHeaderSize / kFptBlockSize));
    memo[kFptHeaderBlockSize] = static_cast<uint8_t>(kFptBlockSize >> 8);
    memo[kFptHeaderBlockSize + 1] = static_cast<uint8_t>(kFptBlockSize);
    File file(MemoFileNameOfLevel(path, level), true, true);
    file.WriteAt(0, memo.data(), memo.size());
  } else if (has_memo) {
    std::vector<uint8_t> memo(kMemoBlockSize, 0);
    Store32(memo.data() + kMemoHeaderNextBlock, 1);
    if (level == 3) {
      memo[kMemoHeaderVersion3] = 0x03;
    } else {
      const std::string base = BaseName(path);
      std::memcpy(memo.data() + 8, base.data(), std::min<size_t>(base.size(), 8));
      Store16(memo.data() + kMemoHeaderBlockSize4, kMemoBlockSize);
    }
    File file(MemoFileName(path), true, true);
    file.WriteAt(0, memo.data(), memo.size());
  }
}

// Reads the layout first, because the version decides the memo file's extension and form. When a
// step throws, the half-built table is destroyed and its files are closed.
std::unique_ptr<DbfTableFile> DbfTableFile::Open(const std::string& path, const OpenOptions& options) {
  std::unique_ptr<DbfTableFile> table(new DbfTableFile());
  table->path_ = path;
  table->read_only_ = options.read_only;
  table->file_ = std::make_unique<File>(path, !options.read_only, false);
  table->layout_ = ReadLayout(*table->file_);
  table->record_count_ = table->flushed_count_ = table->layout_.record_count;
  table->autoinc_dirty_.assign(table->layout_.fields.size(), false);
  if (table->layout_.HasMemo()) {
    table->memo_form_ = MemoFormOf(table->layout_.version);
    table->memo_ = std::make_unique<File>(MemoFileNameOfLevel(path, table->layout_.level), !options.read_only, false);
    table->memo_block_size_ = ReadMemoBlockSize(*table->memo_, table->memo_form_);
    // New memos go after the last block the file holds. The header's free
    // block is not trusted: one stated past the end would put the next
    // memo far beyond the file's bytes.
    const uint64_t size = table->memo_->Size();
    // The header's size in blocks, rounded up: blocks of 64 bytes give (512 + 63) / 64 = 8, blocks
    // of 1024 give 1.
    const uint64_t first_block = table->memo_form_ == MemoForm::kFoxPro
                                     ? (kFptHeaderSize + table->memo_block_size_ - 1) / table->memo_block_size_
                                     : 1;
    // A partly filled last block counts as used: 1300 bytes in blocks of 512 give 1811 / 512 = 3,
    // so the next memo starts at byte 1536.
    const uint64_t first_free = std::max<uint64_t>((size + table->memo_block_size_ - 1) / table->memo_block_size_,
                                                   std::max<uint64_t>(first_block, 1));
    if (first_free > UINT32_MAX) Fail("the memo file is too large");
    table->memo_next_block_ = table->memo_flushed_block_ = static_cast<uint32_t>(first_free);
  }
  return table;
}

// Also runs when Open throws; Flush returns at once if the table file was never opened.
DbfTableFile::~DbfTableFile() {
  try {
    Flush();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report; Close flushes first
  }
}

// Returns zero-based indexes in ascending order, first from the file and then from the append
// buffer. Only the first byte of each record is looked at, and whatever is not the deletion mark
// counts as live.
std::vector<uint32_t> DbfTableFile::LiveRecords() const {
  std::vector<uint32_t> live;
  live.reserve(record_count_);
  const size_t length = static_cast<size_t>(layout_.record_length);
  // Whole records per read, so none is split over two chunks: records of 29 bytes give 1048576 /
  // 29 = 36157.
  const uint32_t per_chunk = static_cast<uint32_t>(std::max<size_t>(1, kFlushBytes / length));
  std::vector<uint8_t> chunk;
  for (uint32_t first = 0; first < flushed_count_; first += per_chunk) {
    const uint32_t count = std::min(per_chunk, flushed_count_ - first);
    chunk.resize(static_cast<size_t>(count) * length);
    const uint64_t at = static_cast<uint64_t>(layout_.header_length) + uint64_t{first} * length;
    if (!file_->ReadAt(at, chunk.data(), chunk.size())) Fail("records cannot be read" + At(at));
    for (uint32_t i = 0; i < count; ++i) {
      if (chunk[static_cast<size_t>(i) * length] != kRecordDeleted) live.push_back(first + i);
    }
  }
  for (uint32_t i = flushed_count_; i < record_count_; ++i) {
    if (pending_[static_cast<size_t>(i - flushed_count_) * length] != kRecordDeleted) live.push_back(i);
  }
  return live;
}

// The caller's buffer must hold a full record, deletion byte included. Indexes count from 0, the
// numbers in the messages from 1.
void DbfTableFile::ReadRecord(uint32_t index, uint8_t* out) const {
  const size_t length = static_cast<size_t>(layout_.record_length);
  if (index >= record_count_) Fail("record " + std::to_string(index + 1) + " does not exist");
  if (index >= flushed_count_) {
    std::memcpy(out, pending_.data() + static_cast<size_t>(index - flushed_count_) * length, length);
    return;
  }
  const uint64_t at = static_cast<uint64_t>(layout_.header_length) + uint64_t{index} * length;
  if (!file_->ReadAt(at, out, length)) Fail("record " + std::to_string(index + 1) + " cannot be read" + At(at));
}

// A record still in the append buffer is changed there; one already on disk is overwritten at
// once, without waiting for Flush. The dirty flag makes the next Flush renew the header's date in
// both cases.
void DbfTableFile::WriteRecord(uint32_t index, const uint8_t* bytes) {
  if (read_only_) Fail("the table is open for reading only");
  const size_t length = static_cast<size_t>(layout_.record_length);
  if (index >= record_count_) Fail("record " + std::to_string(index + 1) + " does not exist");
  dirty_ = true;
  if (index >= flushed_count_) {
    std::memcpy(pending_.data() + static_cast<size_t>(index - flushed_count_) * length, bytes, length);
    return;
  }
  file_->WriteAt(static_cast<uint64_t>(layout_.header_length) + uint64_t{index} * length, bytes, length);
}

uint32_t DbfTableFile::AppendRecord(const uint8_t* bytes) {
  if (read_only_) Fail("the table is open for reading only");
  if (record_count_ == UINT32_MAX) Fail("the table is full");
  pending_.insert(pending_.end(), bytes, bytes + layout_.record_length);
  dirty_ = true;
  // Raised before the buffer may be flushed, because FlushRecords takes this count as the number
  // of records on disk. The returned index stays the same after the flush.
  const uint32_t index = record_count_++;
  if (pending_.size() >= kFlushBytes) FlushRecords();
  return index;
}

std::string DbfTableFile::ReadMemoBlock(uint32_t block) const {
  if (!memo_) Fail("the table has no memo file");
  // A flush writes out the whole memo buffer, so a memo lies entirely in the buffer or entirely in
  // the file. Numbers from memo_next_block_ on go to the file, where ReadMemo reports them as past
  // the end.
  if (block >= memo_flushed_block_ && block < memo_next_block_) {
    const PendingSource pending(uint64_t{memo_flushed_block_} * memo_block_size_, memo_pending_);
    return ReadMemo(pending, block, memo_form_, memo_block_size_);
  }
  return ReadMemo(*memo_, block, memo_form_, memo_block_size_);
}

void DbfTableFile::CheckMemo(std::string_view bytes) const {
  if (!memo_) Fail("the table has no memo file");
  if (read_only_) Fail("the table is open for reading only");
  const bool level3 = memo_form_ == MemoForm::kDBase3;
  // Even a single such byte is refused: at the end of a memo it would form a pair with the first
  // end mark, and ReadMemo would stop one byte early.
  if (level3 && bytes.find('\x1A') != std::string_view::npos) Fail("a level 3 memo cannot hold the byte 0x1A");
  if (bytes.size() + (level3 ? 2 : kMemoBlockHeader) > UINT32_MAX) Fail("the memo is too long");
}

uint32_t DbfTableFile::AppendMemo(std::string_view bytes) {
  CheckMemo(bytes);
  const bool level3 = memo_form_ == MemoForm::kDBase3;
  const uint64_t total = bytes.size() + (level3 ? 2 : kMemoBlockHeader);
  // Rounded up to whole blocks: 600 bytes in the dBase IV form need 608 with the block header, so
  // (608 + 511) / 512 = 2 blocks of 512.
  const uint64_t blocks = (total + memo_block_size_ - 1) / memo_block_size_;
  if (memo_next_block_ + blocks > UINT32_MAX) Fail("the memo file is full");
  const uint32_t block = memo_next_block_;
  const size_t start = memo_pending_.size();
  memo_pending_.resize(start + static_cast<size_t>(blocks * memo_block_size_), 0);
  // Taken after the resize, which may move the buffer.
  uint8_t* p = memo_pending_.data() + start;
  if (level3) {
    std::memcpy(p, bytes.data(), bytes.size());
    p[bytes.size()] = kEndOfFile;
    p[bytes.size() + 1] = kEndOfFile;
  } else if (memo_form_ == MemoForm::kFoxPro) {
    Store32Big(p, kFptTypeText);
    // The length leaves out the 8 header bytes, which ReadMemo adds itself.
    Store32Big(p + 4, static_cast<uint32_t>(bytes.size()));
    std::memcpy(p + kFptBlockHeader, bytes.data(), bytes.size());
  } else {
    std::memcpy(p, kMemoBlockSignature, 4);
    Store32(p + 4, static_cast<uint32_t>(bytes.size()));
    std::memcpy(p + kMemoBlockHeader, bytes.data(), bytes.size());
  }
  // Must come before the flush, which records this number as the first block not yet on disk.
  memo_next_block_ += static_cast<uint32_t>(blocks);
  memo_dirty_ = true;
  if (memo_pending_.size() >= kFlushBytes) FlushMemos();
  return block;
}

// Changes memory only; Flush writes the value. An index out of range throws before anything is
// altered.
void DbfTableFile::SetNextAutoInc(size_t field, uint32_t value) {
  layout_.fields.at(field).next_autoinc = value;
  autoinc_dirty_.at(field) = true;
  dirty_ = true;
}

void DbfTableFile::FlushRecords() {
  if (pending_.empty()) return;
  const uint64_t at = static_cast<uint64_t>(layout_.header_length) +
                      uint64_t{flushed_count_} * static_cast<uint64_t>(layout_.record_length);
  // Starts right after the last record on disk and so overwrites the old end mark. If the write
  // throws, the buffer and the counts are unchanged and a later flush repeats it.
  file_->WriteAt(at, pending_.data(), pending_.size());
  flushed_count_ = record_count_;
  pending_.clear();
}

void DbfTableFile::FlushMemos() {
  if (!memo_dirty_) return;
  if (!memo_pending_.empty()) {
    // The blocks go out before the header's free block number, so the number on disk does not run
    // ahead of the blocks.
    memo_->WriteAt(uint64_t{memo_flushed_block_} * memo_block_size_, memo_pending_.data(), memo_pending_.size());
    memo_pending_.clear();
    memo_flushed_block_ = memo_next_block_;
  }
  uint8_t next[4];
  if (memo_form_ == MemoForm::kFoxPro) {
    Store32Big(next, memo_next_block_);
  } else {
    Store32(next, memo_next_block_);
  }
  // Both header forms keep the number at offset 0; only the byte order differs.
  memo_->WriteAt(kMemoHeaderNextBlock, next, 4);
  memo_dirty_ = false;
}

void DbfTableFile::Flush() {
  if (read_only_ || !file_) return;
  // Memos come first, so the records written below do not name blocks that exist only in memory. A
  // change to memos alone leaves the table file untouched.
  if (memo_) FlushMemos();
  if (!dirty_) return;
  FlushRecords();
  uint8_t header[kHeaderSizeLevel3];
  // The header is read back so that only the date and count change and its other bytes are kept.
  // Both lie in the first 32 bytes at every level.
  if (!file_->ReadAt(0, header, sizeof header)) Fail("the header cannot be read again");
  WriteDate(header);
  Store32(header + kHeaderRecordCount, record_count_);
  file_->WriteAt(0, header, sizeof header);
  for (size_t i = 0; i < autoinc_dirty_.size(); ++i) {
    if (!autoinc_dirty_[i]) continue;
    uint8_t value[4];
    Store32(value, layout_.fields[i].next_autoinc);
    // Counts in level 7 descriptors, so only fields of such a table may be marked. Field index 2
    // has its value at 68 + 2 * 48 + 40 = 204.
    file_->WriteAt(kHeaderSizeLevel7 + i * kDescriptorSizeLevel7 + kDescAutoIncLevel7, value, 4);
    autoinc_dirty_[i] = false;
  }
  const uint64_t end = static_cast<uint64_t>(layout_.header_length) +
                       uint64_t{record_count_} * static_cast<uint64_t>(layout_.record_length);
  const uint8_t mark = kEndOfFile;
  file_->WriteAt(end, &mark, 1);
  // Drops whatever follows the end mark, such as surplus bytes that were there when the table was
  // opened.
  if (file_->Size() > end + 1) file_->Truncate(end + 1);
  // Cleared last, so that after a failure the next Flush does the work again.
  dirty_ = false;
}

}  // namespace tabulon::dbf
