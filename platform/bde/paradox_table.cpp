// Paradox tables of TTable through pxlib: created at file version 70 with
// code page 866, memos and blobs in the ".mb" file. pxlib reads the ".db"
// file once its header has been checked against the file; memo and blob
// values are read from the ".mb" file here (pxlib's own blob-file reader
// aborts the process on files whose size is a whole number of blocks).
// pxlib reports through an error handler that records the message; the
// error is raised after the call returns.
// pxlib's header declares C functions without C linkage of its own.
extern "C" {
#include <paradox.h>
}

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/bde/table_io.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/blob_fields.h"
#include "platform/db/field.h"
#include "platform/db/value_text.h"
#include "platform/nls/code_page.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::bde {
namespace {

using T = db::TFieldType;

constexpr uint32_t kCodePage = 866;
constexpr int kMaxNameChars = 25;
constexpr int kMaxAlpha = 255;
constexpr int kBlobLeader = 1;  // bytes of a memo or blob kept in the record
constexpr int kBlobTail = 10;   // offset, length and modification number after the leader
constexpr int kBcdLength = 17;
constexpr int kBcdPrecision = 32;
constexpr int kMbBlock = 4096;

// Header offsets of a ".db" file.
constexpr size_t kHdrRecordSize = 0x00;
constexpr size_t kHdrHeaderSize = 0x02;
constexpr size_t kHdrBlockSizeK = 0x05;
constexpr size_t kHdrRecords = 0x06;
constexpr size_t kHdrFileBlocks = 0x0C;
constexpr size_t kHdrFirstBlock = 0x0E;
constexpr size_t kBlockHeader = 6;  // next block, previous block, record bytes less one record
constexpr size_t kHdrFields = 0x21;
constexpr size_t kHdrFieldInfo = 0x78;
constexpr size_t kHdrMinimum = kHdrFieldInfo;

struct Stored {
  char type = pxfAlpha;
  int length = 0;
  int decimals = 0;
};

uint32_t Load16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t Load32(const uint8_t* p) { return Load16(p) | (Load16(p + 2) << 16); }

// The Paradox form of a framework field def, and the def the table gives
// back for it, so a table reopened and written again keeps its types.
Stored StoredForm(const db::TFieldDef& def, db::TFieldDef* normal) {
  Stored s;
  normal->Precision = 0;
  auto set = [&](char type, int length, T normal_type, int normal_size = 0) {
    s.type = type;
    s.length = length;
    normal->DataType = normal_type;
    normal->Size = normal_size;
  };
  switch (def.DataType) {
    case T::ftString:
    case T::ftFixedChar:
    case T::ftWideString:
    case T::ftGuid: {
      int size = def.Size > 0 ? def.Size : def.DataType == T::ftGuid ? 38 : 20;
      if (size > kMaxAlpha) {
        set(pxfMemoBLOb, kBlobLeader + kBlobTail, T::ftMemo);
      } else {
        set(pxfAlpha, size, T::ftString, size);
      }
      break;
    }
    case T::ftSmallint:
    case T::ftShortint:
    case T::ftByte: set(pxfShort, 2, T::ftSmallint); break;
    case T::ftInteger:
    case T::ftWord: set(pxfLong, 4, T::ftInteger); break;
    case T::ftAutoInc: set(pxfAutoInc, 4, T::ftAutoInc); break;
    case T::ftLongWord:
    case T::ftFloat:
    case T::ftExtended:
    case T::ftSingle: set(pxfNumber, 8, T::ftFloat); break;
    case T::ftCurrency: set(pxfCurrency, 8, T::ftCurrency); break;
    case T::ftLargeint:
    case T::ftBCD:
    case T::ftFMTBcd: {
      const int scale = def.DataType == T::ftLargeint ? 0 : std::clamp(def.Size, 0, kBcdPrecision);
      set(pxfBCD, kBcdLength, T::ftBCD, scale);
      s.decimals = scale;
      normal->Precision = kBcdPrecision;
      break;
    }
    case T::ftBoolean: set(pxfLogical, 1, T::ftBoolean); break;
    case T::ftDate: set(pxfDate, 4, T::ftDate); break;
    case T::ftTime: set(pxfTime, 4, T::ftTime); break;
    case T::ftDateTime:
    case T::ftTimeStamp:
    case T::ftTimeStampOffset: set(pxfTimestamp, 8, T::ftDateTime); break;
    case T::ftMemo:
    case T::ftWideMemo: set(pxfMemoBLOb, kBlobLeader + kBlobTail, T::ftMemo); break;
    case T::ftFmtMemo: set(pxfFmtMemoBLOb, kBlobLeader + kBlobTail, T::ftFmtMemo); break;
    case T::ftBytes:
    case T::ftVarBytes:
    case T::ftBlob: set(pxfBLOb, kBlobLeader + kBlobTail, T::ftBlob); break;
    case T::ftGraphic: set(pxfGraphic, kBlobLeader + kBlobTail, T::ftGraphic); break;
    default:
      db::DatabaseError(QStringLiteral("Field '%1': a Paradox table has no form for the type %2")
                            .arg(def.Name, db::FieldTypeName(def.DataType)));
  }
  return s;
}

// The framework def of a stored Paradox field.
db::TFieldDef DefOfStored(const QString& name, char type, int length, int decimals) {
  db::TFieldDef d;
  d.Name = name;
  switch (type) {
    case pxfAlpha:
      d.DataType = T::ftString;
      d.Size = length;
      break;
    case pxfShort: d.DataType = T::ftSmallint; break;
    case pxfLong: d.DataType = T::ftInteger; break;
    case pxfAutoInc: d.DataType = T::ftAutoInc; break;
    case pxfNumber: d.DataType = T::ftFloat; break;
    case pxfCurrency: d.DataType = T::ftCurrency; break;
    case pxfBCD:
      d.DataType = T::ftBCD;
      d.Size = std::clamp(decimals, 0, kBcdPrecision);
      d.Precision = kBcdPrecision;
      break;
    case pxfLogical: d.DataType = T::ftBoolean; break;
    case pxfDate: d.DataType = T::ftDate; break;
    case pxfTime: d.DataType = T::ftTime; break;
    case pxfTimestamp: d.DataType = T::ftDateTime; break;
    case pxfMemoBLOb: d.DataType = T::ftMemo; break;
    case pxfFmtMemoBLOb: d.DataType = T::ftFmtMemo; break;
    case pxfGraphic: d.DataType = T::ftGraphic; break;
    case pxfBLOb:
    case pxfOLE:
    case pxfBytes: d.DataType = T::ftBlob; break;
    default: d.DataType = T::ftUnknown; break;
  }
  return d;
}

bool IsBlobType(char type) {
  return type == pxfMemoBLOb || type == pxfFmtMemoBLOb || type == pxfBLOb || type == pxfOLE || type == pxfGraphic;
}

// The bytes of a table being written, held in memory: pxlib rewrites the
// header after every record, which through a file costs system calls per
// record (100,000 records took most of a minute).
struct MemoryFile {
  std::vector<char> bytes;
  size_t pos = 0;
};

// pxlib's messages of one document; fatal ones are raised after the call.
struct Messages {
  QString file;
  std::string text;
  bool failed = false;
  MemoryFile* memory = nullptr;       // the table's bytes while it is written in memory
  MemoryFile* blob_memory = nullptr;  // and the memo file's
  const pxstream_t* blob_stream = nullptr;
};

MemoryFile& MemoryOf(pxdoc_t* doc, const pxstream_t* stream) {
  auto* messages = static_cast<Messages*>(doc->errorhandler_user_data);
  return stream != nullptr && stream == messages->blob_stream ? *messages->blob_memory : *messages->memory;
}

size_t MemoryRead(pxdoc_t* doc, pxstream_t* stream, size_t count, void* out) {
  MemoryFile& m = MemoryOf(doc, stream);
  if (m.pos >= m.bytes.size()) return 0;
  count = std::min(count, m.bytes.size() - m.pos);
  std::memcpy(out, m.bytes.data() + m.pos, count);
  m.pos += count;
  return count;
}

int MemorySeek(pxdoc_t* doc, pxstream_t* stream, long offset, int whence) {
  MemoryFile& m = MemoryOf(doc, stream);
  const long base = whence == SEEK_SET   ? 0
                    : whence == SEEK_CUR ? static_cast<long>(m.pos)
                                         : static_cast<long>(m.bytes.size());
  if (offset < -base) return -1;
  m.pos = static_cast<size_t>(base + offset);
  return 0;
}

long MemoryTell(pxdoc_t* doc, pxstream_t* stream) { return static_cast<long>(MemoryOf(doc, stream).pos); }

size_t MemoryWrite(pxdoc_t* doc, pxstream_t* stream, size_t count, void* data) {
  MemoryFile& m = MemoryOf(doc, stream);
  if (m.pos + count > m.bytes.size()) {
    if (m.pos + count > m.bytes.capacity()) m.bytes.reserve(std::max(m.bytes.capacity() * 2, m.pos + count));
    m.bytes.resize(m.pos + count, 0);
  }
  std::memcpy(m.bytes.data() + m.pos, data, count);
  m.pos += count;
  return count;
}

// The memo file's own calls, on its document's memory.
size_t BlobRead(pxblob_t* blob, pxstream_t* stream, size_t count, void* out) {
  return MemoryRead(blob->pxdoc, stream, count, out);
}
int BlobSeek(pxblob_t* blob, pxstream_t* stream, long offset, int whence) {
  return MemorySeek(blob->pxdoc, stream, offset, whence);
}
long BlobTell(pxblob_t* blob, pxstream_t* stream) { return MemoryTell(blob->pxdoc, stream); }
size_t BlobWrite(pxblob_t* blob, pxstream_t* stream, size_t count, void* data) {
  return MemoryWrite(blob->pxdoc, stream, count, data);
}

// What pxlib wrote through stdio so far, into `m`, at the same position.
bool TakeBytes(FILE* file, MemoryFile& m) {
  if (file == nullptr || std::fflush(file) != 0) return false;
  const long pos = std::ftell(file);
  if (pos < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  m.bytes.resize(static_cast<size_t>(size));
  if (std::fread(m.bytes.data(), 1, m.bytes.size(), file) != m.bytes.size()) return false;
  m.pos = static_cast<size_t>(pos);
  return true;
}

void WriteWhole(const QString& file_name, const MemoryFile& m) {
  QFile out(file_name);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(m.bytes.data(), static_cast<qint64>(m.bytes.size())) != static_cast<qint64>(m.bytes.size()) ||
      !out.flush()) {
    throw vcl::EFileError(QStringLiteral("Cannot write file %1: %2").arg(file_name, out.errorString()));
  }
}

void Record(pxdoc_t* /*doc*/, int type, const char* msg, void* data) {
  auto* messages = static_cast<Messages*>(data);
  if (type == PX_Warning) return;
  if (!messages->text.empty()) messages->text += "; ";
  messages->text += msg != nullptr ? msg : "unknown error";
  messages->failed = true;
}

// A pxlib document with the recording error handler; closed and deleted
// on every path.
class Document {
 public:
  explicit Document(const QString& file) {
    messages_.file = file;
    doc_ = PX_new3(Record, nullptr, nullptr, nullptr, &messages_);
    if (doc_ == nullptr) Fail("pxlib cannot make a document");
  }
  ~Document() {
    if (open_) PX_close(doc_);
    PX_delete(doc_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  pxdoc_t* get() const { return doc_; }
  Messages& messages() { return messages_; }
  void SetOpen() { open_ = true; }
  void Close() {
    if (open_) PX_close(doc_);
    open_ = false;
    Check();
  }
  // Raises when pxlib reported an error since the last check.
  void Check() {
    if (!messages_.failed) return;
    const QString text = QString::fromLocal8Bit(messages_.text.c_str());
    messages_.failed = false;
    messages_.text.clear();
    Fail(text);
  }
  [[noreturn]] void Fail(const QString& what) const {
    db::DatabaseError(QStringLiteral("%1: %2").arg(messages_.file, what));
  }

 private:
  Messages messages_;
  pxdoc_t* doc_ = nullptr;
  bool open_ = false;
};

[[noreturn]] void Malformed(const QString& file, const QString& what) {
  db::DatabaseError(QStringLiteral("%1: not a Paradox table: %2").arg(file, what));
}

QByteArray ReadWhole(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot open file %1: %2").arg(file_name, file.errorString()));
  }
  return file.readAll();
}

// Checks the header of a ".db" file against the file's size before pxlib
// reads it.
void CheckHeader(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(QStringLiteral("Cannot open file %1: %2").arg(file_name, file.errorString()));
  }
  const qint64 size = file.size();
  const QByteArray head = file.read(static_cast<qint64>(kHdrMinimum));
  if (head.size() < static_cast<qsizetype>(kHdrMinimum)) {
    Malformed(file_name, QStringLiteral("the file has %1 bytes, a header needs %2").arg(size).arg(kHdrMinimum));
  }
  const auto* h = reinterpret_cast<const uint8_t*>(head.constData());
  const uint32_t record_size = Load16(h + kHdrRecordSize);
  const uint32_t header_size = Load16(h + kHdrHeaderSize);
  const uint32_t block_k = h[kHdrBlockSizeK];
  const uint32_t records = Load32(h + kHdrRecords);
  const uint32_t blocks = Load16(h + kHdrFileBlocks);
  const uint32_t fields = Load16(h + kHdrFields);
  if (header_size < kHdrMinimum || header_size > size) {
    Malformed(file_name,
              QStringLiteral("header length %1 does not fit the file of %2 bytes").arg(header_size).arg(size));
  }
  if (fields == 0 || kHdrFieldInfo + 2 * uint64_t{fields} > header_size) {
    Malformed(file_name, QStringLiteral("%1 fields do not fit the header of %2 bytes").arg(fields).arg(header_size));
  }
  if (block_k == 0 || block_k > 32) Malformed(file_name, QStringLiteral("block size %1 KB").arg(block_k));
  const uint64_t block_size = uint64_t{block_k} * 1024;
  if (header_size + uint64_t{blocks} * block_size > static_cast<uint64_t>(size)) {
    Malformed(file_name, QStringLiteral("%1 blocks of %2 bytes are past the end of the file of %3 bytes")
                             .arg(blocks)
                             .arg(block_size)
                             .arg(size));
  }
  QByteArray info = file.read(static_cast<qint64>(2 * fields));
  if (info.size() != static_cast<qsizetype>(2 * fields)) Malformed(file_name, QStringLiteral("truncated field list"));
  uint32_t sum = 0;
  // A BCD field's pair gives its decimals; it always takes 17 bytes.
  for (uint32_t i = 0; i < fields; ++i) {
    const auto type = static_cast<uint8_t>(info[static_cast<qsizetype>(2 * i)]);
    sum += type == pxfBCD ? kBcdLength : static_cast<uint8_t>(info[static_cast<qsizetype>(2 * i + 1)]);
  }
  if (record_size == 0 || sum != record_size) {
    Malformed(file_name,
              QStringLiteral("record length %1 is not the %2 bytes of the fields").arg(record_size).arg(sum));
  }
  const uint64_t per_block = (block_size - kBlockHeader) / record_size;
  if (records > uint64_t{blocks} * per_block) {
    Malformed(file_name, QStringLiteral("%1 records do not fit %2 blocks").arg(records).arg(blocks));
  }
  // The chain of data blocks pxlib walks: each block inside the file, none
  // twice, and the records they hold adding up to the stated count.
  std::vector<bool> seen(blocks + 1, false);
  uint64_t counted = 0;
  uint32_t block = Load16(h + kHdrFirstBlock);
  while (block != 0) {
    if (block > blocks || seen[block]) {
      Malformed(
          file_name,
          QStringLiteral("the data block chain reaches block %1 of %2 again or past the end").arg(block).arg(blocks));
    }
    seen[block] = true;
    uint8_t head_bytes[kBlockHeader];
    if (!file.seek(static_cast<qint64>(header_size + (block - 1) * block_size)) ||
        file.read(reinterpret_cast<char*>(head_bytes), kBlockHeader) != static_cast<qint64>(kBlockHeader)) {
      Malformed(file_name, QStringLiteral("data block %1 cannot be read").arg(block));
    }
    const auto added = static_cast<int16_t>(Load16(head_bytes + 4));
    const int64_t used = int64_t{added} + record_size;  // bytes of records in the block
    if (used < 0 || used % record_size != 0 || static_cast<uint64_t>(used) > per_block * record_size) {
      Malformed(file_name, QStringLiteral("data block %1 states %2 record bytes").arg(block).arg(used));
    }
    counted += static_cast<uint64_t>(used) / record_size;
    block = Load16(head_bytes);
  }
  if (counted != records) {
    Malformed(file_name,
              QStringLiteral("the header states %1 records, the data blocks hold %2").arg(records).arg(counted));
  }
}

// A memo or blob value: the leader in the record, the rest in the ".mb"
// file. The last ten bytes of the field give the value's place (low byte:
// its slot in a block of small values, 0xFF for a block of its own), its
// length and a modification number.
QByteArray ReadBlobValue(const QString& table, const QByteArray& mb, const uint8_t* field, int length) {
  const int leader = length - kBlobTail;
  const uint8_t* tail = field + leader;
  const uint32_t place = Load32(tail);
  const uint32_t size = Load32(tail + 4);
  if (size == 0) return {};
  if (size <= static_cast<uint32_t>(leader)) return QByteArray(reinterpret_cast<const char*>(field), size);
  const uint32_t index = place & 0xFF;
  const uint64_t block = place & ~uint32_t{0xFF};
  const auto fail = [&](const QString& what) {
    db::DatabaseError(QStringLiteral("%1: memo of %2 bytes at %3: %4").arg(table).arg(size).arg(place).arg(what));
  };
  if (mb.isEmpty()) fail(QStringLiteral("the memo file is missing or empty"));
  const auto mb_size = static_cast<uint64_t>(mb.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(mb.constData());
  if (block == 0 || block + 12 > mb_size) fail(QStringLiteral("past the end of the memo file"));
  uint64_t start = 0;
  if (index == 0xFF) {
    if (bytes[block] != 2) fail(QStringLiteral("not a block of one value"));
    start = block + 9;
  } else {
    if (bytes[block] != 3 || index >= 64) fail(QStringLiteral("not a block of small values"));
    const uint64_t entry = block + 12 + uint64_t{index} * 5;
    if (entry + 5 > mb_size) fail(QStringLiteral("past the end of the memo file"));
    start = block + uint64_t{bytes[entry]} * 16;
  }
  if (start + size > mb_size || start + size > block + kMbBlock * uint64_t{0x10000}) {
    fail(QStringLiteral("past the end of the memo file"));
  }
  return QByteArray(reinterpret_cast<const char*>(bytes + start), static_cast<qsizetype>(size));
}

}  // namespace

std::vector<db::TFieldDef> ParadoxDefs(const db::TFieldDefs& defs) {
  std::vector<QString> names;
  for (const db::TFieldDef& def : defs) names.push_back(def.Name);
  const std::vector<QString> unique = UniqueNames(names, kMaxNameChars);
  std::vector<db::TFieldDef> out;
  for (size_t i = 0; i < unique.size(); ++i) {
    db::TFieldDef normal;
    normal.Name = unique[i];
    (void)StoredForm(defs[static_cast<int>(i)], &normal);
    out.push_back(normal);
  }
  return out;
}

void ReadParadoxTable(const QString& file_name, TableSink& sink) {
  CheckHeader(file_name);
  Document doc(file_name);
  const QByteArray path = QFile::encodeName(file_name);
  const int opened = PX_open_file(doc.get(), path.constData());
  doc.Check();
  if (opened < 0) doc.Fail(QStringLiteral("pxlib cannot open the table"));
  doc.SetOpen();
  const int count = PX_get_num_fields(doc.get());
  const pxfield_t* fields = PX_get_fields(doc.get());
  const int record_size = PX_get_recordsize(doc.get());
  const int records = PX_get_num_records(doc.get());
  if (count <= 0 || fields == nullptr || record_size <= 0 || records < 0) doc.Fail(QStringLiteral("no fields"));
  // Text in the code page the table states; 866 (ours) when it states none
  // or one we do not know.
  const pxhead_t* head = doc.get()->px_head;
  const uint32_t code_page =
      head != nullptr && head->px_doscodepage > 0 && nls::IsValidCodePage(static_cast<uint32_t>(head->px_doscodepage))
          ? static_cast<uint32_t>(head->px_doscodepage)
          : kCodePage;
  std::vector<db::TFieldDef> defs;
  std::vector<int> offsets;
  int offset = 0;
  bool has_blobs = false;
  for (int i = 0; i < count; ++i) {
    const pxfield_t& f = fields[i];
    const QString name = DecodeTableText(QByteArrayView(f.px_fname != nullptr ? f.px_fname : ""), code_page);
    db::TFieldDef def = DefOfStored(name, f.px_ftype, f.px_flen, f.px_fdc);
    if (def.DataType == T::ftAutoInc) {
      // The dataset would number the records anew; the stored numbers stay.
      def.DataType = T::ftInteger;
      sink.autoinc_fields.push_back(i);
    }
    if (def.DataType == T::ftUnknown)
      doc.Fail(QStringLiteral("field '%1' has the unknown type %2").arg(name).arg(int{f.px_ftype}));
    if (IsBlobType(f.px_ftype) && f.px_flen < kBlobTail)
      doc.Fail(QStringLiteral("memo field '%1' too short").arg(name));
    has_blobs = has_blobs || IsBlobType(f.px_ftype);
    defs.push_back(def);
    offsets.push_back(offset);
    offset += f.px_flen;
  }
  if (offset != record_size) doc.Fail(QStringLiteral("the fields do not make up the record"));
  QByteArray mb;
  if (has_blobs) {
    const QString mb_name = ReplaceExtension(file_name, QStringLiteral(".mb"));
    if (QFile::exists(mb_name)) mb = ReadWhole(mb_name);
  }
  db::TDataSet& out = sink.Begin(defs);
  std::vector<char> record(static_cast<size_t>(record_size));
  for (int r = 0; r < records; ++r) {
    if (PX_get_record(doc.get(), r, record.data()) == nullptr) {
      doc.Check();
      doc.Fail(QStringLiteral("record %1 cannot be read").arg(r + 1));
    }
    out.Append();
    for (int i = 0; i < count; ++i) {
      const pxfield_t& f = fields[i];
      char* data = record.data() + offsets[static_cast<size_t>(i)];
      db::TField& field = *out.Fields()[i];
      // A blank value is all zero bytes (pxlib reads such numbers as the
      // lowest value).
      if (std::all_of(data, data + f.px_flen, [](char b) { return b == 0; })) continue;
      switch (f.px_ftype) {
        case pxfAlpha: {
          char* value = nullptr;
          if (PX_get_data_alpha(doc.get(), data, f.px_flen, &value) > 0 && value != nullptr) {
            field.SetAsString(DecodeTableText(QByteArrayView(value), code_page));
          }
          if (value != nullptr) doc.get()->free(doc.get(), value);
          break;
        }
        case pxfShort: {
          short value = 0;
          if (PX_get_data_short(doc.get(), data, 2, &value) > 0) field.SetAsInteger(value);
          break;
        }
        case pxfLong:
        case pxfAutoInc: {
          long value = 0;
          if (PX_get_data_long(doc.get(), data, 4, &value) > 0) field.SetAsInteger(static_cast<int32_t>(value));
          break;
        }
        case pxfNumber:
        case pxfCurrency: {
          double value = 0;
          if (PX_get_data_double(doc.get(), data, 8, &value) > 0) field.SetAsFloat(value);
          break;
        }
        case pxfBCD: {
          char* value = nullptr;
          if (PX_get_data_bcd(doc.get(), reinterpret_cast<unsigned char*>(data), f.px_fdc, &value) > 0 &&
              value != nullptr) {
            QString text = QString::fromLatin1(value);
            if (text.endsWith(u'.')) text.chop(1);  // pxlib ends a value without decimals with its point
            field.SetAsString(text);
          }
          if (value != nullptr) doc.get()->free(doc.get(), value);
          break;
        }
        case pxfLogical: {
          char value = 0;
          if (PX_get_data_byte(doc.get(), data, 1, &value) > 0) field.SetAsBoolean(value != 0);
          break;
        }
        case pxfDate: {
          long value = 0;
          if (PX_get_data_long(doc.get(), data, 4, &value) > 0) {
            field.SetAsDateTime(db::EngineDateToDateTime(static_cast<int32_t>(value)));
          }
          break;
        }
        case pxfTime: {
          long value = 0;
          if (PX_get_data_long(doc.get(), data, 4, &value) > 0) {
            field.SetAsDateTime(db::EngineTimeToDateTime(static_cast<int32_t>(value)));
          }
          break;
        }
        case pxfTimestamp: {
          double value = 0;
          if (PX_get_data_double(doc.get(), data, 8, &value) > 0) {
            field.SetAsDateTime(db::EngineDateTimeToDateTime(value));
          }
          break;
        }
        default: {
          const QByteArray value = ReadBlobValue(file_name, mb, reinterpret_cast<const uint8_t*>(data), f.px_flen);
          if (value.isEmpty()) break;
          if (f.px_ftype == pxfMemoBLOb || f.px_ftype == pxfFmtMemoBLOb) {
            field.SetAsString(DecodeTableText(value, code_page));
          } else {
            static_cast<db::TBlobField&>(field).SetAsBytes(value);
          }
        }
      }
    }
    out.Post();
  }
  doc.Check();
  doc.Close();
}

void WriteParadoxTable(const TableFiles& files, db::TDataSet& rows, const std::vector<int>& autoinc_fields) {
  const int count = rows.Fields().Count();
  std::vector<Stored> stored;
  bool has_blobs = false;
  for (int i = 0; i < count; ++i) {
    const db::TField& field = *rows.Fields()[i];
    db::TFieldDef def;
    def.Name = field.FieldName();
    def.DataType = field.DataType();
    def.Size = field.Size();
    if (def.DataType == T::ftInteger &&
        std::find(autoinc_fields.begin(), autoinc_fields.end(), i) != autoinc_fields.end()) {
      def.DataType = T::ftAutoInc;
    }
    db::TFieldDef normal;
    stored.push_back(StoredForm(def, &normal));
    has_blobs = has_blobs || IsBlobType(stored.back().type);
  }
  // Auto-increment fields held as integers: blank values (new records) take
  // the numbers after the largest one.
  std::vector<int32_t> next_number(static_cast<size_t>(count), 1);
  if (!autoinc_fields.empty()) {
    for (rows.First(); !rows.Eof(); rows.Next()) {
      for (const int i : autoinc_fields) {
        const db::TField& field = *rows.Fields()[i];
        if (!field.IsNull() && field.AsInteger() >= next_number[static_cast<size_t>(i)]) {
          next_number[static_cast<size_t>(i)] = field.AsInteger() + 1;
        }
      }
    }
  }
  // Declared before the document, which may still write into them when it
  // is closed on an error.
  MemoryFile memory;
  MemoryFile blob_memory;
  std::unique_ptr<FILE, int (*)(FILE*)> scratch(std::tmpfile(), &std::fclose);
  Document doc(files.table);
  // pxlib takes the field list over and frees it with its own allocator.
  auto* list = static_cast<pxfield_t*>(doc.get()->malloc(doc.get(), sizeof(pxfield_t) * count, "fields"));
  if (list == nullptr) doc.Fail(QStringLiteral("out of memory"));
  for (int i = 0; i < count; ++i) {
    const QByteArray name = db::EncodeAnsi(rows.Fields()[i]->FieldName(), kCodePage);
    list[i].px_fname = PX_strdup(doc.get(), name.constData());
    list[i].px_ftype = stored[static_cast<size_t>(i)].type;
    list[i].px_flen = stored[static_cast<size_t>(i)].length;
    list[i].px_fdc = stored[static_cast<size_t>(i)].decimals;
  }
  // pxlib creates the table through a scratch file; its bytes then move to
  // memory, where the records are written, and go to the file at the end.
  if (!scratch) doc.Fail(QStringLiteral("cannot make a scratch file"));
  const int created = PX_create_fp(doc.get(), list, count, scratch.get(), pxfFileTypNonIndexDB);
  doc.Check();
  if (created < 0) doc.Fail(QStringLiteral("pxlib cannot create the table"));
  doc.SetOpen();
  PX_set_value(doc.get(), "codepage", static_cast<float>(kCodePage));
  const QByteArray mb_path = QFile::encodeName(files.companion);
  if (has_blobs) {
    if (PX_set_blob_file(doc.get(), mb_path.constData()) < 0) {
      doc.Fail(QStringLiteral("pxlib cannot create the memo file"));
    }
  } else {
    QFile::remove(files.companion);
  }
  doc.Check();
  // From here on both files are written in memory: pxlib rewrites the
  // table's header after every record and the memo file's after every memo.
  pxdoc_t* d = doc.get();
  if (d->px_stream == nullptr || d->px_stream->close != 0 || !TakeBytes(scratch.get(), memory)) {
    doc.Fail(QStringLiteral("the table header cannot be taken over"));
  }
  doc.messages().memory = &memory;
  d->read = d->px_stream->read = MemoryRead;
  d->seek = d->px_stream->seek = MemorySeek;
  d->tell = d->px_stream->tell = MemoryTell;
  d->write = d->px_stream->write = MemoryWrite;
  if (has_blobs) {
    pxblob_t* blob = d->px_blob;
    if (blob == nullptr || blob->mb_stream == nullptr || blob->mb_stream->type != pxfIOFile ||
        !TakeBytes(blob->mb_stream->s.fp, blob_memory)) {
      doc.Fail(QStringLiteral("the memo file header cannot be taken over"));
    }
    doc.messages().blob_memory = &blob_memory;
    doc.messages().blob_stream = blob->mb_stream;
    blob->read = BlobRead;
    blob->seek = BlobSeek;
    blob->tell = BlobTell;
    blob->write = BlobWrite;
    blob->mb_stream->read = MemoryRead;
    blob->mb_stream->seek = MemorySeek;
    blob->mb_stream->tell = MemoryTell;
    blob->mb_stream->write = MemoryWrite;
  }
  doc.Check();
  const int record_size = PX_get_recordsize(doc.get());
  std::vector<char> record(static_cast<size_t>(record_size));
  QByteArray bytes;
  int position = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::fill(record.begin(), record.end(), 0);
    int offset = 0;
    for (int i = 0; i < count; ++i) {
      const Stored& s = stored[static_cast<size_t>(i)];
      const db::TField& field = *rows.Fields()[i];
      char* data = record.data() + offset;
      offset += s.length;
      if (s.type == pxfAutoInc && field.IsNull()) {
        PX_put_data_long(doc.get(), data, 4, next_number[static_cast<size_t>(i)]++);
        continue;
      }
      if (field.IsNull()) continue;
      switch (s.type) {
        case pxfAlpha:
          bytes = db::EncodeAnsi(field.AsString(), kCodePage).left(s.length);
          if (!bytes.isEmpty()) PX_put_data_alpha(doc.get(), data, s.length, bytes.data());
          break;
        case pxfShort: PX_put_data_short(doc.get(), data, 2, static_cast<short>(field.AsInteger())); break;
        case pxfLong:
        case pxfAutoInc: PX_put_data_long(doc.get(), data, 4, field.AsInteger()); break;
        case pxfNumber:
        case pxfCurrency: PX_put_data_double(doc.get(), data, 8, field.AsFloat()); break;
        case pxfBCD: {
          const auto* bcd = dynamic_cast<const db::TBCDField*>(&field);
          bytes = (bcd != nullptr ? field.AsString() : QString::number(field.AsLargeInt())).toLatin1();
          bytes.replace(',', '.');
          // pxlib reads the digits as written: a point and exactly the
          // field's decimals ("829302" would lose digits).
          qsizetype point = bytes.indexOf('.');
          if (point < 0) {
            point = bytes.size();
            bytes += '.';
          }
          bytes = bytes.left(point + 1 + s.decimals);
          while (bytes.size() < point + 1 + s.decimals) bytes += '0';
          // With no decimals the point stays: pxlib reads "123" as 0.
          PX_put_data_bcd(doc.get(), data, s.decimals, bytes.data());
          break;
        }
        case pxfLogical: PX_put_data_byte(doc.get(), data, 1, field.AsBoolean() ? 1 : 0); break;
        case pxfDate:
          PX_put_data_long(doc.get(), data, 4, static_cast<int>(db::SplitDateTime(field.AsDateTime()).day_number));
          break;
        case pxfTime: PX_put_data_long(doc.get(), data, 4, db::SplitDateTime(field.AsDateTime()).ms); break;
        case pxfTimestamp:
          PX_put_data_double(doc.get(), data, 8, db::DateTimeToEngineDateTime(field.AsDateTime()));
          break;
        default: {
          if (s.type == pxfMemoBLOb || s.type == pxfFmtMemoBLOb) {
            bytes = db::EncodeAnsi(field.AsString(), kCodePage);
          } else if (const auto* blob = dynamic_cast<const db::TBlobField*>(&field)) {
            bytes = blob->AsBytes();
          } else {
            bytes = field.AsString().toUtf8();
          }
          if (!bytes.isEmpty())
            PX_put_data_blob(doc.get(), data, s.length, bytes.data(), static_cast<int>(bytes.size()));
        }
      }
    }
    // The record's place is given: PX_put_record looks for a free slot from
    // the first block on each time, which makes a large table quadratic.
    if (PX_put_recordn(doc.get(), record.data(), position++) < 0) {
      doc.Fail(QStringLiteral("pxlib cannot write a record"));
    }
    doc.Check();
  }
  doc.Close();
  WriteWhole(files.table, memory);
  if (has_blobs) WriteWhole(files.companion, blob_memory);
}

}  // namespace tabulon::bde
