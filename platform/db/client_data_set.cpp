// TClientDataSet: files in and out, the change log, indexes, and the record
// interface over two engine cursors.
#include "platform/db/client_data_set.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

#include "tabulon/engine/properties.h"
#include "tabulon/engine/result_codes.h"
#include "platform/com/safe_array.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/field_type_map.h"
#include "platform/nls/code_page.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/regular_file_reader.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::db {
namespace {

using engine::kPropCodePage;
using engine::kPropLogChanges;
using engine::kPropPacketFormat;
using engine::ResultCodeOf;

constexpr uint32_t kBookmarkSize = sizeof(DSBookmark);
constexpr int kEngineNameBytes = sizeof(DSIDXDesc::szName) - 1;  // an index name's room, its NUL aside

// Names that AddIndex does not pass on, in any letter case; an index called one of these gets a
// generated engine name instead.
const char* const kReservedIndexNames[] = {"DEFAULT_ORDER", "CHANGEINDEX"};

// Turns a cursor status into a navigation result without throwing, so running off either end is an
// ordinary outcome for the callers.
TGetResult ResultOf(uint32_t status) {
  switch (ResultCodeOf(status)) {
    case engine::kOk: return TGetResult::grOK;
    case engine::kAtBeginning: return TGetResult::grBOF;
    default: return TGetResult::grEOF;  // after the last, or no current record
  }
}

// The form a save to `file_name` takes: XML in UTF-8 by the extension.
TDataPacketFormat FormatFor(const QString& file_name, TDataPacketFormat format) {
  // An XML format asked for by the caller stands whatever the extension; only dfBinary gives way
  // to it. Saving "Data.XML" as dfBinary therefore writes dfXMLUTF8.
  if (format != TDataPacketFormat::dfBinary) return format;
  return QFileInfo(file_name).suffix().toLower() == QLatin1String("xml") ? TDataPacketFormat::dfXMLUTF8 : format;
}

// The first four bytes of a binary packet (a little-endian magic number),
// and those of an older kind of binary packet; a binary packet's header is
// 24 bytes long.
constexpr uint8_t kBinaryPacketMagic[] = {0x96, 0x19, 0xE0, 0xBD};
constexpr uint8_t kOlderBinaryPacketMagic[] = {0xCD, 0xAB, 0x00, 0x00};
constexpr int64_t kBinaryHeaderBytes = 24;
constexpr uint8_t kUtf8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr int64_t kChunkBytes = 64 * 1024;

// Whether a file could hold a data packet, by its first bytes alone: a full
// binary header with a packet's magic number, or what an XML packet starts
// with: an optional UTF-8 byte-order mark, blanks (bytes 1 to 32), then
// "<". Only the blanks are read past, a chunk at a time. The engine makes
// every other check.
bool CouldStartDataPacket(const vcl::TRegularFileReader& file) {
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(file.Size(), kChunkBytes)));
  int64_t got = file.ReadAt(0, chunk.data(), static_cast<int64_t>(chunk.size()));
  // The count of bytes read is checked before the comparison, so a short file is not matched
  // against the unread zeros of the chunk.
  auto starts_with = [&](const uint8_t* bytes, int64_t n) {
    return got >= n && std::memcmp(chunk.data(), bytes, static_cast<size_t>(n)) == 0;
  };
  // A magic number with fewer than 24 bytes falls through to the blank scan, which refuses it at
  // its first byte, as 0x96 and 0xCD are above 32.
  if (got >= kBinaryHeaderBytes && (starts_with(kBinaryPacketMagic, sizeof kBinaryPacketMagic) ||
                                    starts_with(kOlderBinaryPacketMagic, sizeof kOlderBinaryPacketMagic)))
    return true;
  int64_t at = starts_with(kUtf8ByteOrderMark, sizeof kUtf8ByteOrderMark) ? sizeof kUtf8ByteOrderMark : 0;
  // Both `at` and `chunk_start` are offsets in the file, and their difference indexes the chunk.
  // After a full first chunk of blanks both are 65536, so the scan goes on at index 0. A read that
  // returns nothing ends the loop, so a file of blanks alone is refused.
  for (int64_t chunk_start = 0; got > 0;) {
    for (; at < chunk_start + got; ++at) {
      const uint8_t byte = chunk[static_cast<size_t>(at - chunk_start)];
      // The first byte that is not a blank decides. A zero byte does not count as a blank.
      if (byte < 1 || byte > 32) return byte == '<';
    }
    chunk_start += got;
    got = file.ReadAt(chunk_start, chunk.data(), static_cast<int64_t>(chunk.size()));
  }
  return false;
}

}  // namespace

TClientDataSet::TClientDataSet(vcl::TComponent* owner) : TDataSet(owner) {}

// Closing has to happen here: once the base destructor runs, virtual calls no longer reach this
// class and its cursors are already destroyed.
TClientDataSet::~TClientDataSet() { Close(); }

// ---- A new dataset

void TClientDataSet::CreateDataSet() {
  // The old data is closed before the definitions are looked at, so a refusal below leaves the
  // dataset closed.
  Close();
  std::vector<TFieldDef> defs(FieldDefs().begin(), FieldDefs().end());
  if (defs.empty()) {
    // Without field definitions, the layout is taken from the field objects. Only data fields
    // count; the other kinds get no column in the engine's record.
    for (int i = 0; i < Fields().Count(); ++i) {
      const TField& field = *Fields()[i];
      if (field.FieldKind() != TFieldKind::fkData) continue;
      TFieldDef def;
      def.Name = field.FieldName();
      def.DataType = field.DataType();
      def.Size = field.Size();
      // Only BCD fields carry a precision. TFMTBCDField derives from TBCDField, so the cast finds
      // it too.
      if (const auto* bcd = dynamic_cast<const TBCDField*>(&field)) def.Precision = bcd->Precision();
      def.Required = field.Required();
      defs.push_back(def);
    }
  }
  if (defs.empty()) DatabaseError(QStringLiteral("Cannot create a dataset without fields"), this);
  std::vector<DSFLDDesc> descs;
  descs.reserve(defs.size());
  for (const TFieldDef& def : defs) {
    descs.push_back(EngineDescOf(def));
    // Fields are found by name, whatever its letter case: names must differ.
    const QString name = EngineName(descs.back().szName, sizeof descs.back().szName);
    // The bound leaves out the last entry, which is the one just added; otherwise each name would
    // clash with itself.
    for (size_t i = 0; i + 1 < descs.size(); ++i)
      if (EngineName(descs[i].szName, sizeof descs[i].szName).compare(name, Qt::CaseInsensitive) == 0)
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name), this);
  }
  // The new dataset is built in a local pointer and moved to ds_ only once the engine has accepted
  // the definition, so a failure does not leave a half-defined one behind.
  ComPtr<IDSBase> ds = NewEngineDataset();
  const QByteArray name = Name().toUtf8();
  CheckEngine(ds->DefineDataset(static_cast<uint32_t>(descs.size()), descs.data(), name.constData()), ds.Get());
  ds_ = std::move(ds);
  // The chosen index and the name map belong to the previous data. A leftover index name would
  // make InternalOpen select an index that the new dataset does not have.
  index_name_.clear();
  engine_names_.clear();
  try {
    Open();
  } catch (...) {
    // Drops the cursors and the new engine dataset; otherwise ds_ would still hold data after the
    // failed open.
    InternalClose();
    throw;
  }
}

// ---- Files

void TClientDataSet::LoadFromFile(const QString& file_name) {
  Close();
  const vcl::TRegularFileReader file(file_name);
  const int64_t size = file.Size();
  if (size == 0) throw vcl::EFileError(QStringLiteral("File \"%1\" is empty.").arg(file_name));
  // The limit of 2147483647 bytes also keeps the size within the ULONG that the array is created
  // with.
  if (size > std::numeric_limits<int32_t>::max())
    throw vcl::EFileError(QStringLiteral("File \"%1\" is too large").arg(file_name));
  // What cannot be a packet gets the engine's own answer before its bytes
  // are read whole.
  if (!CouldStartDataPacket(file)) CheckEngine(engine::kPacketMismatch);
  // The file is read straight into the packet array: no second copy.
  SAFEARRAY* packet = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (packet == nullptr) throw vcl::EFileError(QStringLiteral("Not enough memory to read \"%1\"").arg(file_name));
  void* data = nullptr;
  // This lock cannot fail: the array is new, so it is not null and its lock count is 0.
  SafeArrayAccessData(packet, &data);
  int64_t read = 0;
  try {
    read = file.ReadAt(0, data, size);
  } catch (...) {
    // The lock must go first, because SafeArrayDestroy refuses a locked array and the packet would
    // leak.
    SafeArrayUnaccessData(packet);
    SafeArrayDestroy(packet);
    throw;
  }
  SafeArrayUnaccessData(packet);
  // The array starts zeroed, so after a short read its tail would pass for packet data.
  if (read != size) {
    SafeArrayDestroy(packet);
    throw vcl::EFileError(
        QStringLiteral("Cannot read file \"%1\". It became shorter while it was read.").arg(file_name));
  }
  // OpenPacket takes over the array and frees it whether or not loading succeeds, so it must not
  // be touched after this call.
  OpenPacket(packet);
}

void TClientDataSet::SetData(SAFEARRAY* packet) {
  // The packet belongs to this method from the start, so it is freed even when closing fails. A
  // null packet is no problem here, as SafeArrayDestroy accepts it.
  try {
    Close();
  } catch (...) {
    SafeArrayDestroy(packet);
    throw;
  }
  // A null packet is refused only after Close, so the previous data is closed by then.
  if (packet == nullptr) DatabaseError(QStringLiteral("The data packet is empty"), this);
  OpenPacket(packet);
}

void TClientDataSet::OpenPacket(SAFEARRAY* packet) {
  ComPtr<IDSBase> ds;
  try {
    // No engine dataset means that nobody will read the packet, so it is freed before the
    // exception goes on.
    ds = NewEngineDataset();
  } catch (...) {
    SafeArrayDestroy(packet);
    throw;
  }
  const uint32_t rc = ds->LoadDataPacket(packet, 1);
  // Freed before the status is checked, so that a refused packet does not leak. ds_ still has its
  // former value at that point.
  SafeArrayDestroy(packet);
  CheckEngine(rc, ds.Get());
  ds_ = std::move(ds);
  index_name_.clear();
  engine_names_.clear();
  Open();
}

QByteArray TClientDataSet::SaveToBytes(TDataPacketFormat format) {
  if (!ds_) return {};
  // Data can be present while the dataset is closed, as after SetEngineDataset; it can be saved
  // then too, and only an open dataset has an edit state to check.
  if (Active()) CheckBrowseMode();
  const uint32_t wanted = PacketFormatNumber(format);
  // The packet format is a property of the engine dataset, so it is changed just for this save.
  // The former value is put back before the result of the save is checked, so a failed save does
  // not leave the wrong format set.
  uint32_t before = 0;
  Check(ds_->QueryProperty(kPropPacketFormat, &before, sizeof before));
  Check(ds_->AssignProperty(kPropPacketFormat, wanted));
  SAFEARRAY* packet = nullptr;
  const uint32_t rc = ds_->SaveToPacket(&packet);
  engine::DropResult(ds_->AssignProperty(kPropPacketFormat, before),
                     "the format the dataset reported a moment ago is always taken back");
  Check(rc);
  return TakePacketBytes(packet);
}

void TClientDataSet::SaveToFile(const QString& file_name, TDataPacketFormat format) {
  if (!ds_) return;
  // The bytes are complete before the replacement starts, so an error while the packet is made
  // leaves an existing file as it was.
  vcl::ReplaceFileContents(file_name, SaveToBytes(FormatFor(file_name, format)));
}

// ---- Change log

bool TClientDataSet::LogChanges() const {
  // Without data, logging is reported as on. SetLogChanges does nothing in that state, so a value
  // set before the data arrives is not kept.
  if (!ds_) return true;
  uint32_t value = 1;
  Check(ds_->QueryProperty(kPropLogChanges, &value, sizeof value));
  return value != 0;
}

void TClientDataSet::SetLogChanges(bool log) {
  if (!ds_) return;
  if (Active()) CheckBrowseMode();
  Check(ds_->AssignProperty(kPropLogChanges, log ? 1 : 0));
}

// ---- Indexes

std::vector<uint32_t> TClientDataSet::FieldNumbers(const QString& names) const {
  // Numbers count from 1, which leaves 0 to mean "not found". With fields ID and NAME, "name; id"
  // gives 2, 1. An empty text gives an empty list, which AddIndex needs for its optional field
  // lists.
  std::vector<uint32_t> numbers;
  for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    uint32_t found = 0;
    for (size_t i = 0; i < descs_.size() && found == 0; ++i)
      if (EngineName(descs_[i].szName, sizeof descs_[i].szName).compare(name, Qt::CaseInsensitive) == 0)
        found = static_cast<uint32_t>(i + 1);
    if (found == 0) DatabaseError(QStringLiteral("Field '%1' not found").arg(name), this);
    numbers.push_back(found);
  }
  return numbers;
}

QString TClientDataSet::EngineIndexName(const QString& name) const {
  // The map is keyed by the upper-case name and holds only indexes whose engine name differs; any
  // other name stands for itself.
  const auto it = engine_names_.find(name.toUpper());
  return it != engine_names_.end() ? it->second : name;
}

void TClientDataSet::AddIndex(const QString& name, const QString& fields, TIndexOptions options,
                              const QString& desc_fields, const QString& case_ins_fields, int) {
  CheckBrowseMode();
  if (name.trimmed().isEmpty()) DatabaseError(QStringLiteral("Index name required"), this);
  const std::vector<uint32_t> keys = FieldNumbers(fields);
  // The count is checked before the loop below fills the key arrays of the descriptor.
  if (keys.empty() || keys.size() > 16) DatabaseError(QStringLiteral("Invalid index fields"), this);
  const std::vector<uint32_t> descending = FieldNumbers(desc_fields);
  const std::vector<uint32_t> case_insensitive = FieldNumbers(case_ins_fields);
  DSIDXDesc desc{};
  desc.iFields = static_cast<int32_t>(keys.size());
  auto listed = [](const std::vector<uint32_t>& list, uint32_t f) {
    return std::find(list.begin(), list.end(), f) != list.end();
  };
  // With fields "A;B" and desc_fields "B", A ascends and B descends, whatever ixDescending says;
  // with desc_fields empty, that option decides for both. Case works the same way.
  for (size_t k = 0; k < keys.size(); ++k) {
    desc.iKeyFields[k] = static_cast<int32_t>(keys[k]);
    // The options apply to every key field unless fields are named.
    desc.bDescending[k] = desc_fields.isEmpty() ? (options & ixDescending) != 0 : listed(descending, keys[k]);
    desc.bCaseInsensitive[k] =
        case_ins_fields.isEmpty() ? (options & ixCaseInsensitive) != 0 : listed(case_insensitive, keys[k]);
  }
  // ixPrimary wins over ixUnique when both are given.
  desc.bUnique = (options & ixPrimary) != 0 ? 2 : (options & ixUnique) != 0 ? 1 : 0;

  // The engine name: the name itself unless the engine keeps it for itself,
  // it does not fit, or another index already has it with other keys.
  std::vector<DSIDXDesc> existing;
  DSProps props{};
  Check(ds_->ReadDatasetProps(&props));
  // One spare entry keeps data() a real address when there are no indexes; the list is then cut to
  // the true count.
  existing.resize(props.iIndexes + 1);
  Check(ds_->ReadIndexDescs(existing.data()));
  existing.resize(props.iIndexes);
  // Key order matters: "A;B" and "B;A" are different. Flags are compared as true or false, so the
  // unique values 1 and 2 count as equal.
  auto same_keys = [&desc](const DSIDXDesc& other) {
    if (other.iFields != desc.iFields || (other.bUnique != 0) != (desc.bUnique != 0)) return false;
    for (int32_t k = 0; k < desc.iFields; ++k)
      if (other.iKeyFields[k] != desc.iKeyFields[k] || (other.bDescending[k] != 0) != (desc.bDescending[k] != 0) ||
          (other.bCaseInsensitive[k] != 0) != (desc.bCaseInsensitive[k] != 0))
        return false;
    return true;
  };
  // The result points into `existing`, so that list must not change while it is in use.
  auto holder = [&existing](const QByteArray& engine_name) -> const DSIDXDesc* {
    for (const DSIDXDesc& d : existing)
      if (QByteArray(d.szName).compare(engine_name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
  };
  // The room is measured in UTF-8 bytes, not characters: 20 letters "é" take 40 bytes.
  QByteArray engine_name = name.toUtf8();
  bool usable = engine_name.size() <= kEngineNameBytes;
  for (const char* reserved : kReservedIndexNames)
    usable = usable && engine_name.compare(reserved, Qt::CaseInsensitive) != 0;
  if (usable) {
    // A name held by an index with the same keys is kept, and the engine is left to answer the
    // repeated request.
    const DSIDXDesc* held = holder(engine_name);
    usable = held == nullptr || same_keys(*held);
  }
  if (!usable) {
    engine_name.clear();
    // Tries IX_1, IX_2 and so on: if IX_1 is held with other keys, IX_2 is next. The loop ends
    // because only finitely many names are held.
    for (int n = 1; engine_name.isEmpty(); ++n) {
      const QByteArray candidate = "IX_" + QByteArray::number(n);
      const DSIDXDesc* held = holder(candidate);
      if (held == nullptr || same_keys(*held)) engine_name = candidate;
    }
  }
  // The descriptor was zeroed and the name is at least one byte shorter than szName, so the
  // terminating zero is already in place.
  std::memcpy(desc.szName, engine_name.constData(), static_cast<size_t>(engine_name.size()));
  Check(ds_->AddIndex(&desc));
  // The map changes only after the engine has accepted the index. The erase removes an entry left
  // by an earlier index of the same name, which would send lookups to the wrong engine index.
  if (engine_name != name.toUtf8()) {
    engine_names_[name.toUpper()] = QString::fromUtf8(engine_name);
  } else {
    engine_names_.erase(name.toUpper());
  }
  IndexDefs().Update();
}

void TClientDataSet::SelectIndexOnCursors(const QString& engine_name) {
  const QByteArray name = engine_name.toUtf8();
  // Both cursors must be in the same order, because rows are fetched through reader_ by sequence
  // numbers that belong to cursor_'s order.
  Check(cursor_->SelectIndex(name.constData()));
  Check(reader_->SelectIndex(name.constData()));
}

void TClientDataSet::SetIndexName(const QString& name) {
  if (name == index_name_) return;
  // While closed the name is only remembered; InternalOpen selects the index.
  if (!Active()) {
    index_name_ = name;
    return;
  }
  CheckBrowseMode();
  SelectIndexOnCursors(name.isEmpty() ? QString() : EngineIndexName(name));
  // Stored only after both cursors have taken the index, so an error keeps the former name.
  index_name_ = name;
  Resync();
}

void TClientDataSet::UpdateIndexDefs() {
  if (!ds_) {
    IndexDefs().Clear();
    return;
  }
  DSProps props{};
  Check(ds_->ReadDatasetProps(&props));
  // One spare entry again, for the case of no indexes.
  std::vector<DSIDXDesc> indexes(props.iIndexes + 1);
  Check(ds_->ReadIndexDescs(indexes.data()));
  indexes.resize(props.iIndexes);
  IndexDefs().Assign(indexes, descs_);
}

void TClientDataSet::SetEngineDataset(IDSBase* ds) {
  // Open cursors are attached to the present data, so it may be exchanged only while closed.
  if (Active()) DatabaseError(QStringLiteral("Cannot change the data of an open dataset"), this);
  ds_ = ComPtr<IDSBase>(ds);
  index_name_.clear();
  engine_names_.clear();
}

void TClientDataSet::CloneCursor(TClientDataSet& source) {
  if (&source == this) DatabaseError(QStringLiteral("A dataset cannot clone its own cursor"), this);
  if (!source.Active() || !source.ds_)
    DatabaseError(QStringLiteral("Cannot clone the cursor of a closed dataset"), this);
  // Held across Close, which would drop the last reference when the
  // source is this dataset's own data.
  const ComPtr<IDSBase> data = source.ds_;
  Close();
  // Both datasets now share one engine dataset, while Open gives this one cursors, and so a
  // position, of its own. The source's index choice is not taken over.
  SetEngineDataset(data.Get());
  Open();
}

// ---- The record interface

void TClientDataSet::InternalOpen() {
  if (!ds_) DatabaseError(QStringLiteral("Missing data provider or data packet"), this);
  // The order counts: the cursor is attached before its properties are read, and those give the
  // field count and buffer size used below.
  cursor_ = NewEngineCursor();
  Check(cursor_->AttachToDataset(ds_.Get()));
  DSProps props{};
  Check(cursor_->ReadCursorProps(&props));
  descs_.assign(props.iFields, DSFLDDesc{});
  if (!descs_.empty()) Check(cursor_->ReadFieldInfo(descs_.data()));
  // The private cursor follows the user's order and reads rows for
  // painting without moving the user's position.
  reader_ = NewEngineCursor();
  Check(reader_->CopyCursor(cursor_.Get()));
  // Both cursors must exist by now. This applies an index name that was set while the dataset was
  // closed.
  if (!index_name_.isEmpty()) SelectIndexOnCursors(EngineIndexName(index_name_));
  scratch_.assign(props.iRecBufSize, 0);
  // String values are kept in the dataset's code page; names and
  // parameter texts come in UTF-8 (the engine's names flag).
  uint32_t code_page = 0;
  Check(ds_->QueryProperty(kPropCodePage, &code_page, sizeof code_page));
  // A code page of 0 falls back to the system's ANSI code page.
  SetStringCodePage(code_page != 0 ? code_page : nls::SystemAnsiCodePage());
  SetRecordLayout(descs_, static_cast<int>(kBookmarkSize));
}

void TClientDataSet::InternalClose() {
  // The cursors go before the dataset they are attached to. Releasing ds_ gives up the data as
  // well, unless another holder, such as a clone, keeps a reference.
  reader_.Reset();
  cursor_.Reset();
  ds_.Reset();
  descs_.clear();
  engine_names_.clear();
}

int TClientDataSet::InternalRecordCount() const {
  uint32_t count = 0;
  Check(cursor_->CountRecords(&count));
  return static_cast<int>(count);
}

// This stands before the first record, not on it; a move by 1 is needed to reach a row.
// InternalLast likewise stands behind the last.
void TClientDataSet::InternalFirst() { Check(cursor_->GoBeforeFirst()); }

void TClientDataSet::InternalLast() { Check(cursor_->GoAfterLast()); }

TGetResult TClientDataSet::InternalMoveBy(int distance) { return ResultOf(cursor_->MoveBy(distance)); }

TGetResult TClientDataSet::InternalGotoSeqNo(int seq_no) {
  // Negative numbers become 0, since the unsigned cast would turn -1 into 4294967295.
  return ResultOf(cursor_->GoToSeqNo(static_cast<uint32_t>(std::max(seq_no, 0))));
}

int TClientDataSet::InternalSeqNo() const {
  uint32_t seq = 0;
  // Sequence numbers start at 1, so 0 can stand for "no current record".
  return ResultCodeOf(cursor_->ReadSeqNo(&seq)) == 0 ? static_cast<int>(seq) : 0;
}

void TClientDataSet::InternalReadCurrent(uint8_t* record) { Check(cursor_->ReadCurrentRecord(record)); }

bool TClientDataSet::InternalReadRecordAt(int seq_no, uint8_t* record) const {
  // Only reader_ moves, so the user's position stays. A row that cannot be reached gives false
  // instead of an exception.
  if (seq_no < 1 || ResultCodeOf(reader_->GoToSeqNo(static_cast<uint32_t>(seq_no))) != 0) return false;
  return ResultCodeOf(reader_->ReadCurrentRecord(record)) == 0;
}

void TClientDataSet::InternalInitRecord(uint8_t* record) {
  Check(cursor_->ClearRecordBuffer(record));
  // A new record starts blank where no default filled a value ("unchanged"
  // means nothing for a record that had no values before).
  for (const DSFLDDesc& d : descs_)
    if (record[d.iNullOffsInRec] == 2) record[d.iNullOffsInRec] = 1;
}

void TClientDataSet::InternalWriteField(uint8_t* record, int field_no, const void* value) {
  Check(cursor_->WriteField(record, static_cast<uint32_t>(field_no), value));
}

QByteArray TClientDataSet::InternalReadBlob(const uint8_t* record, int field_no) const {
  uint32_t size = 0;
  // A size that cannot be read is treated like an empty blob, not as an error.
  const uint32_t rc = ResultCodeOf(cursor_->ReadBlobSize(record, static_cast<uint32_t>(field_no), &size));
  if (rc != 0 || size == 0) return {};
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  // Passed in as the room in the buffer and read back as the count delivered, to which the bytes
  // are then cut.
  uint32_t length = size;
  Check(cursor_->ReadBlob(record, static_cast<uint32_t>(field_no), 0, bytes.data(), &length));
  bytes.truncate(static_cast<qsizetype>(length));
  return bytes;
}

void TClientDataSet::InternalWriteBlob(uint8_t* record, int field_no, const QByteArray& bytes) {
  // Bytes are always given (an empty value is present, not blank).
  static const char kNone = 0;
  Check(cursor_->WriteBlob(record, static_cast<uint32_t>(field_no), 0, bytes.isEmpty() ? &kNone : bytes.constData(),
                           static_cast<uint32_t>(bytes.size())));
}

void TClientDataSet::InternalInsert(const uint8_t* record, TInsertPlace place) {
  // For any other place the record goes in at the cursor's present position.
  if (place == TInsertPlace::AtEnd) Check(cursor_->GoAfterLast());
  Check(cursor_->InsertNew(record));
}

void TClientDataSet::InternalUpdate(const uint8_t* record) { Check(cursor_->UpdateCurrent(record)); }

void TClientDataSet::InternalDelete() { Check(cursor_->DeleteCurrent()); }

void TClientDataSet::InternalGetBookmark(int seq_no, uint8_t* bookmark) const {
  auto* out = reinterpret_cast<DSBookmark*>(bookmark);
  // When the user's cursor is already on the row, it gives the bookmark itself; otherwise reader_
  // goes there, so that the user's position does not change.
  if (InternalSeqNo() == seq_no) {
    Check(cursor_->ReadBookmark(out));
    return;
  }
  Check(reader_->GoToSeqNo(static_cast<uint32_t>(seq_no)));
  Check(reader_->ReadBookmark(out));
}

TGetResult TClientDataSet::InternalGotoBookmark(const uint8_t* bookmark) {
  Check(cursor_->GoToBookmark(reinterpret_cast<const DSBookmark*>(bookmark)));
  // A move by 0 changes no position but reports whether a record is there.
  return ResultOf(cursor_->MoveBy(0));
}

int TClientDataSet::InternalCompareBookmarks(const uint8_t* a, const uint8_t* b) const {
  int32_t result = 0;
  Check(cursor_->CompareBookmarks(reinterpret_cast<const DSBookmark*>(a), reinterpret_cast<const DSBookmark*>(b),
                                  &result));
  return result;
}

bool TClientDataSet::InternalBookmarkValid(const uint8_t* bookmark) const {
  // Tested on reader_, so that the check does not move the user. The bookmark must be reachable
  // and must also have a record at its place.
  if (ResultCodeOf(reader_->GoToBookmark(reinterpret_cast<const DSBookmark*>(bookmark))) != 0) return false;
  return ResultCodeOf(reader_->MoveBy(0)) == 0;
}

}  // namespace tabulon::db
