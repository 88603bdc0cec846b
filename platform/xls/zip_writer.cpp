// The streaming ZIP writer (see zip_writer.h): little-endian records built
// in small strings, the entry data deflated straight from the caller's
// buffers into a fixed output buffer that goes to the device when full.
#include "platform/xls/zip_writer.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace tabulon::xls {
namespace {

// 1 << 18 is 262144 bytes (256 KiB), well inside zlib's uInt, so the cast of the buffer size in
// Deflate loses nothing.
constexpr size_t kOutputBytes = size_t{1} << 18;
constexpr uint16_t kVersionPlain = 20;
// ZIP version 4.5 is the first that defines ZIP64; a reader uses this number to tell whether it
// can extract the entry.
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kFlagUtf8Names = 0x0800;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kZip64FieldId = 0x0001;

// Keeps the low 16 bits and drops the rest without an error, so callers check ranges or write a
// marker value first. Low byte goes first: Put32 of 0x04034b50 gives the bytes 50 4B 03 04.
void Put16(std::string& out, uint64_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint64_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, (v >> 16) & 0xFFFF);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, v & 0xFFFFFFFFu);
  Put32(out, v >> 32);
}

}  // namespace

// Takes the local time once, so all entries of the archive carry the same stamp. For 2024-05-17
// 13:45:31 the date is (44 << 9) | (5 << 5) | 17 = 0x58B1 and the time (13 << 11) | (45 << 5) | 15
// = 0x6DAF; seconds are stored in steps of two.
TZipWriter::TZipWriter(QIODevice& device, TZipLimits limits) : device_(device), limits_(limits), output_(kOutputBytes) {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  // The DOS date has seven bits for the years since 1980, so 2107 is the last year that fits.
  const int year = std::clamp(date.year(), 1980, 2107);
  dos_date_ = static_cast<uint16_t>(((year - 1980) << 9) | (date.month() << 5) | date.day());
  dos_time_ = static_cast<uint16_t>((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
  // Negative window bits select raw deflate without the zlib header and trailer, as ZIP entries
  // require; the CRC is kept by Write instead.
  const int rc = deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw TZipError("cannot start the compressor (zlib error " + std::to_string(rc) + ")");
  stream_ready_ = true;
}

// Frees the compressor only. It does not call Finish, so an archive dropped before Finish has no
// central directory.
TZipWriter::~TZipWriter() {
  if (stream_ready_) deflateEnd(&stream_);
}

// Appends at the end of the archive. A short write counts as a failure, and position_ moves only
// after a full one, because it serves as both the next header's offset and the seek target in
// PutAt.
void TZipWriter::Put(const char* data, size_t size) {
  if (size == 0) return;
  const qint64 written = device_.write(data, static_cast<qint64>(size));
  if (written != static_cast<qint64>(size)) throw TZipError(device_.errorString().toStdString());
  position_ += size;
}

// Overwrites bytes already written, then seeks back to the end so that the next Put appends.
// position_ stays as it is because the archive has not grown.
void TZipWriter::PutAt(uint64_t offset, const std::string& bytes) {
  if (!device_.seek(static_cast<qint64>(offset))) throw TZipError(device_.errorString().toStdString());
  if (device_.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
    throw TZipError(device_.errorString().toStdString());
  if (!device_.seek(static_cast<qint64>(position_))) throw TZipError(device_.errorString().toStdString());
}

void TZipWriter::BeginEntry(std::string_view name, TZipEntryOptions options) {
  if (finished_) throw TZipError("the archive is finished");
  // The open entry must end first: its last compressed bytes still move position_, which becomes
  // this entry's offset below.
  if (entry_open_) EndEntry();
  if (name.size() > 0xFFFF) throw TZipError("entry name too long");
  if (entries_.size() >= limits_.max_entries_16)
    throw TZipError("too many entries");  // the end record's count would need ZIP64
  TEntry entry;
  entry.name = std::string(name);
  entry.offset = position_;
  entry.zip64_local = options.may_be_large;
  // Starts an independent deflate stream for the entry while keeping the allocated state and the
  // settings from the constructor.
  const int rc = deflateReset(&stream_);
  if (rc != Z_OK) throw TZipError("cannot reset the compressor (zlib error " + std::to_string(rc) + ")");
  // The local header with the CRC and sizes still zero: EndEntry patches it.
  std::string header;
  Put32(header, 0x04034b50);
  Put16(header, entry.zip64_local ? kVersionZip64 : kVersionPlain);
  Put16(header, kFlagUtf8Names);
  Put16(header, kMethodDeflate);
  Put16(header, dos_time_);
  Put16(header, dos_date_);
  // CRC, compressed size and size, starting at byte 14 of the header (4 + 5 * 2).
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, entry.name.size());
  // 20 bytes of extra field: id (2), length (2) and two 64-bit sizes (16). The room must be
  // reserved now, since EndEntry can overwrite bytes but not insert them.
  Put16(header, entry.zip64_local ? 20 : 0);
  header += entry.name;
  if (entry.zip64_local) {
    Put16(header, kZip64FieldId);
    Put16(header, 16);
    Put64(header, 0);
    Put64(header, 0);
  }
  Put(header.data(), header.size());
  entries_.push_back(std::move(entry));
  entry_open_ = true;
}

// Runs the compressor until it has taken the pending input or, with Z_FINISH, ended the stream.
// Each pass offers the whole buffer again because Put has just emptied it.
void TZipWriter::Deflate(int flush) {
  TEntry& entry = entries_.back();
  for (;;) {
    stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
    stream_.avail_out = static_cast<uInt>(output_.size());
    const int rc = deflate(&stream_, flush);
    // Z_BUF_ERROR only says no progress was possible: not fatal.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      throw TZipError("compression failed (zlib error " + std::to_string(rc) + ")");
    const size_t produced = output_.size() - stream_.avail_out;
    Put(output_.data(), produced);
    entry.compressed += produced;
    // Without Z_FINISH, space left in the buffer means zlib has nothing more to give now. A buffer
    // filled exactly costs one more pass, which may produce zero bytes; Put ignores those.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : stream_.avail_out != 0) break;
    // Stops a finishing pass that makes no progress from looping forever.
    if (flush == Z_FINISH && rc == Z_BUF_ERROR && produced == 0) throw TZipError("compression did not finish");
  }
}

void TZipWriter::Write(const char* data, size_t size) {
  if (!entry_open_) throw TZipError("no entry is open");
  TEntry& entry = entries_.back();
  // zlib counts input in uInt, often narrower than size_t. With a 32-bit uInt, 5,000,000,000 bytes
  // go in as two parts of 2,147,483,647 and one of 705,032,706.
  constexpr size_t kChunk = std::numeric_limits<uInt>::max() / 2;
  while (size > 0) {
    const size_t part = std::min(size, kChunk);
    // The CRC covers the uncompressed bytes and continues from the previous part; the entry's
    // initial 0 is also zlib's starting value.
    entry.crc = static_cast<uint32_t>(crc32(entry.crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(part)));
    entry.size += part;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = static_cast<uInt>(part);
    while (stream_.avail_in > 0) Deflate(Z_NO_FLUSH);
    data += part;
    size -= part;
  }
}

// Flushes the stream's tail before reading entry.compressed, which is final only then. An entry
// without any Write still gets a valid empty deflate stream.
void TZipWriter::EndEntry() {
  TEntry& entry = entries_.back();
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  Deflate(Z_FINISH);
  entry_open_ = false;
  // The comparison includes the limit itself, because 0xFFFFFFFF in a 32-bit field means "see the
  // ZIP64 field".
  const bool over = entry.size >= limits_.max_32 || entry.compressed >= limits_.max_32;
  if (over && !entry.zip64_local) throw TZipError("the entry " + entry.name + " is too large");
  std::string fields;
  Put32(fields, entry.crc);
  // With a ZIP64 field in the local header the sizes live there only.
  const bool sizes_in_zip64 = over || entry.zip64_local;
  Put32(fields, sizes_in_zip64 ? 0xFFFFFFFFu : entry.compressed);
  Put32(fields, sizes_in_zip64 ? 0xFFFFFFFFu : entry.size);
  PutAt(entry.offset + 14, fields);
  if (entry.zip64_local) {
    std::string sizes;
    Put64(sizes, entry.size);
    Put64(sizes, entry.compressed);
    // Skips the 30 fixed header bytes, the name and the extra field's id and length. For an entry
    // at offset 0 named "a.xml" the sizes start at 30 + 5 + 4 = 39.
    PutAt(entry.offset + 30 + entry.name.size() + 4, sizes);
  }
}

void TZipWriter::Finish() {
  if (finished_) return;
  if (entry_open_) EndEntry();
  finished_ = true;
  // Taken after EndEntry, so the directory starts right behind the last compressed byte.
  const uint64_t directory_offset = position_;
  std::string record;
  for (const TEntry& entry : entries_) {
    const bool big_size = entry.size >= limits_.max_32;
    const bool big_compressed = entry.compressed >= limits_.max_32;
    const bool big_offset = entry.offset >= limits_.max_32;
    std::string extra;
    // Unlike the local field, this one holds only the values that overflow, in the fixed order
    // size, compressed size, offset. With only the offset too big the payload is 8 bytes and the
    // whole field 12.
    if (big_size || big_compressed || big_offset) {
      Put16(extra, kZip64FieldId);
      Put16(extra, 8 * (int{big_size} + int{big_compressed} + int{big_offset}));
      if (big_size) Put64(extra, entry.size);
      if (big_compressed) Put64(extra, entry.compressed);
      if (big_offset) Put64(extra, entry.offset);
    }
    const uint16_t version = !extra.empty() || entry.zip64_local ? kVersionZip64 : kVersionPlain;
    record.clear();
    Put32(record, 0x02014b50);
    Put16(record, version);  // made by: MS-DOS attributes
    Put16(record, version);
    Put16(record, kFlagUtf8Names);
    Put16(record, kMethodDeflate);
    Put16(record, dos_time_);
    Put16(record, dos_date_);
    Put32(record, entry.crc);
    Put32(record, big_compressed ? 0xFFFFFFFFu : entry.compressed);
    Put32(record, big_size ? 0xFFFFFFFFu : entry.size);
    Put16(record, entry.name.size());
    Put16(record, extra.size());
    Put16(record, 0);  // comment
    Put16(record, 0);  // disk
    Put16(record, 0);  // internal attributes
    Put32(record, 0);  // external attributes
    Put32(record, big_offset ? 0xFFFFFFFFu : entry.offset);
    record += entry.name;
    record += extra;
    Put(record.data(), record.size());
  }
  const uint64_t directory_size = position_ - directory_offset;
  // The entry count plays no part here, since BeginEntry already limits it.
  const bool zip64 = directory_offset >= limits_.max_32 || directory_size >= limits_.max_32;
  record.clear();
  if (zip64) {
    const uint64_t zip64_end = position_;
    Put32(record, 0x06064b50);
    // 2 + 2 + 4 + 4 + 4 * 8 = 44, not counting the signature and this length field.
    Put64(record, 44);  // the record's size after this field
    Put16(record, kVersionZip64);
    Put16(record, kVersionZip64);
    Put32(record, 0);
    Put32(record, 0);
    Put64(record, entries_.size());
    Put64(record, entries_.size());
    Put64(record, directory_size);
    Put64(record, directory_offset);
    // The locator.
    Put32(record, 0x07064b50);
    Put32(record, 0);
    Put64(record, zip64_end);
    Put32(record, 1);
  }
  Put32(record, 0x06054b50);
  Put16(record, 0);
  Put16(record, 0);
  Put16(record, entries_.size());
  Put16(record, entries_.size());
  // If either value overflows, both fields get the marker and the reader takes both from the ZIP64
  // record.
  Put32(record, zip64 ? 0xFFFFFFFFu : directory_size);
  Put32(record, zip64 ? 0xFFFFFFFFu : directory_offset);
  Put16(record, 0);  // comment
  Put(record.data(), record.size());
}

}  // namespace tabulon::xls
