// TDbf: the dataset over a dBase table file. Records are kept in the file
// and converted to the engine record layout when one is asked for; the
// open table keeps only the numbers of its live records.
#include "platform/dbf/dbf_data_set.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "tabulon/engine/type_words.h"
#include "platform/db/engine_values.h"
#include "platform/db/field_type_map.h"
#include "platform/dbf/dbf_field_map.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"
#include "platform/dbf/dbf_values.h"
#include "platform/nls/code_page.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::db {
namespace {

namespace e = tabulon::engine;

// Presents a dBase file as a dataset by converting between its fixed-width stored records and
// engine records made of value slots and null bytes. Opening derives one column mapping per stored
// field and collects the live record numbers; reading and encoding both walk those columns and
// share one raw record buffer. The cursor is a place in the list of live records, so moving it
// touches no file. Memo values set during an edit wait under negative ids until the record is
// encoded. Navigation and record calls need an open table, since they use its state unchecked.
constexpr double kJulianMsOfEngineDayZero = static_cast<double>(dbf::kJulianDayOfEngineDayZero) * kMsPerDay;

std::string LocalPath(const QString& name) { return QFile::encodeName(name).toStdString(); }

// How a stored field maps onto the engine record.
enum class Kind : uint8_t { Text, Int32, Int64, Float, Date, Logical, Memo, Int7, AutoInc7, Double7, Stamp7 };

// Offset and length locate the bytes in the stored record, slot and null those in the engine
// record. Fields C(10) and N(5,0) get slots 0 and 11 (ten characters plus a terminator), and null
// bytes 15 and 16, because the integer slot ends at 15.
struct Column {
  Kind kind = Kind::Text;
  size_t field = 0;  // index in the table's fields
  int offset = 0;    // stored bytes in the record
  int length = 0;
  int decimals = 0;
  int slot = 0;  // engine slot offset
  int null = 0;  // engine null byte offset
};

// Types shared by the levels are settled first and the binary ones only for level 7. A type byte
// that matches neither group is shown as plain text.
Kind KindOf(const dbf::DbfField& f, int level) {
  switch (f.type) {
    case dbf::kTypeNumeric:
      // Nine characters stay within 32 bits (999999999 is below 2147483647); ten could reach
      // 9999999999, so wider fields move up to Int64.
      if (f.decimals == 0 && f.length <= 9) return Kind::Int32;
      // Twenty characters are enough for the smallest 64-bit value, its minus sign included.
      if (f.decimals == 0 && f.length <= 20) return Kind::Int64;
      return Kind::Float;
    case dbf::kTypeFloat: return Kind::Float;
    case dbf::kTypeDate: return Kind::Date;
    case dbf::kTypeLogical: return Kind::Logical;
    case dbf::kTypeMemo:
    case dbf::kTypeBinary:
    case dbf::kTypeGeneral: return Kind::Memo;
    default: break;
  }
  if (level == 7) {
    switch (f.type) {
      case dbf::kTypeInteger: return Kind::Int7;
      case dbf::kTypeAutoInc: return Kind::AutoInc7;
      case dbf::kTypeDouble: return Kind::Double7;
      case dbf::kTypeTimestamp: return Kind::Stamp7;
      default: break;
    }
  }
  return Kind::Text;
}

}  // namespace

// Everything tied to one open table, held in one object so that closing drops it whole. A null
// state_ is how the dataset knows it is closed.
struct TDbf::State {
  std::unique_ptr<dbf::DbfTableFile> file;
  // SeqOf searches this by halves, so the numbers must stay ascending; a delete erases its entry
  // and an insert adds at the end.
  std::vector<uint32_t> rows;  // numbers of the live records, in file order
  std::vector<Column> columns;
  std::vector<QString> names;
  uint32_t code_page = 0;
  int pos = 0;                            // 1-based place in rows; 0 before the first, size + 1 after the last
  bool between = false;                   // the record at pos was deleted: pos names its follower
  // Mutable because const reads fill it too. Each read or encode overwrites it, so its bytes must
  // be used before the next record call.
  mutable std::vector<uint8_t> raw;       // one stored record
  std::map<int32_t, QByteArray> pending;  // memo values set but not yet posted
  int32_t next_pending = -1;              // pending memos have negative ids

  [[nodiscard]] int Count() const { return static_cast<int>(rows.size()); }
  [[nodiscard]] bool OnRecord() const { return !between && pos >= 1 && pos <= Count(); }
  // Gives the 1-based place of a record number, or 0 when it is not live. With rows {1, 3, 7},
  // record 3 gives 2 and record 4 gives 0.
  [[nodiscard]] int SeqOf(uint32_t record) const {
    const auto it = std::lower_bound(rows.begin(), rows.end(), record);
    return it != rows.end() && *it == record ? static_cast<int>(it - rows.begin()) + 1 : 0;
  }
};

TDbf::TDbf(vcl::TComponent* owner) : TDataSet(owner) {}

// The close has to happen here: once this destructor is done, a virtual call from the base no
// longer reaches InternalClose.
TDbf::~TDbf() {
  try {
    Close();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report; callers Close first to see errors
  }
}

QString TDbf::MemoFileName(const QString& table_name) {
  return QFile::decodeName(QByteArray::fromStdString(dbf::MemoFileName(LocalPath(table_name))));
}

QString TDbf::MemoFileName(const QString& table_name, int level) {
  return QFile::decodeName(QByteArray::fromStdString(dbf::MemoFileNameOfLevel(LocalPath(table_name), level)));
}

bool TDbf::CanModify() const { return !ReadOnly; }

int TDbf::OpenTableLevel() const { return state_ ? state_->file->Layout().level : 0; }

int TDbf::OpenLanguageID() const { return state_ ? state_->file->Layout().language_driver : 0; }

// Serves the names decoded with the table's own code page; a closed table or an index past the
// fields falls back to the base.
QString TDbf::LayoutFieldName(size_t index) const {
  if (state_ && index < state_->names.size()) return state_->names[index];
  return TDataSet::LayoutFieldName(index);
}

namespace {

// Runs a file operation, raising the framework's errors for the core's.
template <typename F>
auto Guard(const TDataSet* dataset, const QString& table, F&& operation) -> decltype(operation()) {
  try {
    // The result type follows the operation, so calls that return nothing and calls that return a
    // record number or memo bytes share this wrapper.
    return operation();
  } catch (const dbf::DbfFileError& error) {
    throw vcl::EFileError(QString::fromUtf8(error.what()));
  } catch (const dbf::DbfError& error) {
    DatabaseError(QStringLiteral("%1: %2").arg(table, QString::fromUtf8(error.what())), dataset);
  }
}

// A driver byte with no known code page falls back to the system one, so such a table can still be
// opened. CreateTable is stricter and refuses an unknown LanguageID.
uint32_t CodePageOf(uint8_t driver) {
  const std::optional<uint32_t> code_page = dbf::CodePageOfDriver(driver);
  return code_page ? *code_page : nls::SystemAnsiCodePage();
}

}  // namespace

void TDbf::CreateTable() {
  if (Active()) DatabaseError(QStringLiteral("Cannot create a table while the dataset is open"), this);
  if (TableName.isEmpty()) DatabaseError(QStringLiteral("No table name"), this);
  if (!dbf::IsValidLevel(TableLevel)) {
    DatabaseError(QStringLiteral("Table level %1 is not 3, 4, 5, 7 or 25 (FoxPro)").arg(TableLevel), this);
  }
  uint8_t driver = 0;
  // The range test comes before the cast to a byte, as 294 would otherwise wrap to 38 and pass for
  // a known driver.
  if (LanguageID == 0) {
    driver = dbf::DriverOfCodePage(nls::SystemAnsiCodePage());
  } else if (LanguageID < 0 || LanguageID > 255 || !dbf::CodePageOfDriver(static_cast<uint8_t>(LanguageID))) {
    DatabaseError(QStringLiteral("Unknown language driver %1").arg(LanguageID), this);
  } else {
    driver = static_cast<uint8_t>(LanguageID);
  }
  // Built before the file is touched, so a def the level cannot hold raises while a table of the
  // same name is still intact.
  const std::vector<dbf::DbfNewField> fields = DbfFieldsOf(FieldDefs(), TableLevel, CodePageOf(driver));
  Guard(this, TableName, [&] {
    dbf::DbfTableFile::Create(LocalPath(TableName), fields, dbf::DbfCreateOptions{TableLevel, driver});
  });
}

// Fills a local state first and hands it to state_ near the end; an error while reading the file
// or its fields leaves the dataset without one.
void TDbf::InternalOpen() {
  if (TableName.isEmpty()) DatabaseError(QStringLiteral("No table name"), this);
  auto state = std::make_unique<State>();
  Guard(this, TableName, [&] {
    state->file = dbf::DbfTableFile::Open(LocalPath(TableName), dbf::DbfTableFile::OpenOptions{ReadOnly});
    state->rows = state->file->LiveRecords();
  });
  const dbf::DbfLayout& layout = state->file->Layout();
  state->code_page = CodePageOf(layout.language_driver);
  // Sized once for a whole stored record, including the deletion mark in byte 0.
  state->raw.resize(static_cast<size_t>(layout.record_length));
  std::vector<DSFLDDesc> descs;
  int slot = 0;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const dbf::DbfField& f = layout.fields[i];
    Column c;
    c.kind = KindOf(f, layout.level);
    c.field = i;
    c.offset = f.offset;
    c.length = f.length;
    c.decimals = f.decimals;
    DSFLDDesc d{};
    const QString name = DecodeTableText(f.name, state->code_page);
    SetEngineName(d, name);
    switch (c.kind) {
      case Kind::Text:
        d.iFldType = e::kFldZString;
        d.iUnits1 = f.length;
        // One byte more than the stored width, so a value that fills the field still ends in a
        // zero.
        d.iFldLen = f.length + 1;
        break;
      case Kind::Int32:
      case Kind::Int7:
        d.iFldType = e::kFldInt32;
        d.iFldLen = 4;
        break;
      case Kind::AutoInc7:
        d.iFldType = e::kFldInt32;
        d.iFldSubType = e::kSubTypeAutoInc;
        d.iFldLen = 4;
        break;
      case Kind::Int64:
        d.iFldType = e::kFldInt64;
        d.iFldLen = 8;
        break;
      case Kind::Float:
      case Kind::Double7:
        d.iFldType = e::kFldFloat;
        d.iFldLen = 8;
        break;
      case Kind::Date:
        d.iFldType = e::kFldDate;
        d.iFldLen = 4;
        break;
      case Kind::Logical:
        d.iFldType = e::kFldBool;
        d.iFldLen = 2;
        break;
      case Kind::Memo:
        d.iFldType = e::kFldBlob;
        // Only M fields are marked as text; B and G fields share the same slot form but stay plain
        // binary.
        d.iFldSubType = f.type == dbf::kTypeMemo ? e::kSubTypeText : e::kSubTypeNone;
        // The slot holds a memo's block number or pending id, not its contents.
        d.iFldLen = 4;
        break;
      case Kind::Stamp7:
        d.iFldType = e::kFldTimeStamp;
        d.iFldLen = 8;
        break;
    }
    // Slots are packed without alignment gaps: a float after a C(10) field starts at offset 11. Go
    // through StoreValue and LoadValue rather than a typed pointer.
    d.iFldOffsInRec = slot;
    c.slot = slot;
    slot += d.iFldLen;
    // Field numbers count from 1, which is why the field and blob calls index with field_no - 1.
    d.iFieldID = static_cast<uint16_t>(i + 1);
    descs.push_back(d);
    state->columns.push_back(c);
    state->names.push_back(name);
  }
  // Null bytes come after the last slot, so their offsets are known only once every slot has been
  // placed.
  for (size_t i = 0; i < descs.size(); ++i) {
    descs[i].iNullOffsInRec = slot + static_cast<int32_t>(i);
    state->columns[i].null = descs[i].iNullOffsInRec;
  }
  SetStringCodePage(state->code_page);
  // LayoutFieldName takes its names from state_, so the state is in place before the layout goes
  // to the base.
  state_ = std::move(state);
  // The second argument is the size of a bookmark, which holds one record number.
  SetRecordLayout(std::move(descs), sizeof(uint32_t));
}

void TDbf::InternalClose() {
  if (state_ == nullptr) return;
  // Moving the state out first means that a failing flush still leaves the dataset closed, and the
  // local owner releases the file as the error passes.
  const std::unique_ptr<State> state = std::move(state_);
  Guard(this, TableName, [&] { state->file->Flush(); });
}

int TDbf::InternalRecordCount() const { return state_ ? state_->Count() : 0; }

void TDbf::InternalFirst() {
  state_->pos = 0;
  state_->between = false;
}

void TDbf::InternalLast() {
  state_->pos = state_->Count() + 1;
  state_->between = false;
}

// Moves by a distance and clamps to 0 or Count + 1 when it runs off an end. After a delete at
// place 3, pos 3 already names the follower: one step forward gives 3 + 1 - 1 = 3, one step back
// gives 2. The sum is done in 64 bits so that a huge distance cannot overflow.
TGetResult TDbf::InternalMoveBy(int distance) {
  State& s = *state_;
  // Distance 0 only reports where the cursor stands and leaves the between flag alone.
  if (distance == 0) {
    if (s.OnRecord()) return TGetResult::grOK;
    return s.pos <= 0 ? TGetResult::grBOF : TGetResult::grEOF;
  }
  // From a deleted record's place its follower is one step forward.
  const int64_t target = int64_t{s.pos} + distance - (s.between && distance > 0 ? 1 : 0);
  s.between = false;
  if (target < 1) {
    s.pos = 0;
    return TGetResult::grBOF;
  }
  if (target > s.Count()) {
    s.pos = s.Count() + 1;
    return TGetResult::grEOF;
  }
  s.pos = static_cast<int>(target);
  return TGetResult::grOK;
}

// An absolute move, so the between flag needs no correction and is simply dropped. Numbers outside
// 1 to Count clamp to the same end places as InternalMoveBy.
TGetResult TDbf::InternalGotoSeqNo(int seq_no) {
  State& s = *state_;
  s.between = false;
  if (seq_no < 1) {
    s.pos = 0;
    return TGetResult::grBOF;
  }
  if (seq_no > s.Count()) {
    s.pos = s.Count() + 1;
    return TGetResult::grEOF;
  }
  s.pos = seq_no;
  return TGetResult::grOK;
}

int TDbf::InternalSeqNo() const { return state_->pos; }

void TDbf::InternalReadCurrent(uint8_t* record) {
  // The place alone is not enough: after a delete pos is often a valid index, but it names the
  // follower, not a current record.
  if (!state_->OnRecord()) DatabaseError(QStringLiteral("No current record"), this);
  if (!InternalReadRecordAt(state_->pos, record)) DatabaseError(QStringLiteral("No current record"), this);
}

// Converts the record at any place without moving the cursor. A value that is blank or does not
// parse becomes null instead of raising; only a place out of range returns false.
bool TDbf::InternalReadRecordAt(int seq_no, uint8_t* record) const {
  const State& s = *state_;
  if (seq_no < 1 || seq_no > s.Count()) return false;
  Guard(this, TableName, [&] { s.file->ReadRecord(s.rows[static_cast<size_t>(seq_no - 1)], s.raw.data()); });
  const uint8_t* raw = s.raw.data();
  // Zeroing first gives text its terminator and leaves the slots of null fields zero.
  std::memset(record, 0, static_cast<size_t>(RecordSize()));
  for (const Column& c : s.columns) {
    const auto* bytes = raw + c.offset;
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(c.length));
    uint8_t* slot = record + c.slot;
    bool present = true;
    switch (c.kind) {
      // Trailing blanks and zero bytes are padding, so "AB" in a C(5) field reads as two
      // characters. Leading blanks are kept, and a field of padding alone is null.
      case Kind::Text: {
        size_t length = text.size();
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) --length;
        std::memcpy(slot, bytes, length);
        present = length > 0;
        break;
      }
      case Kind::Int32: {
        const auto v = dbf::ParseIntegerText(text);
        present = v && *v >= std::numeric_limits<int32_t>::min() && *v <= std::numeric_limits<int32_t>::max();
        if (present) StoreValue(slot, static_cast<int32_t>(*v));
        break;
      }
      case Kind::Int64: {
        const auto v = dbf::ParseIntegerText(text);
        present = v.has_value();
        if (present) StoreValue(slot, *v);
        break;
      }
      case Kind::Float: {
        const auto v = dbf::ParseNumberText(text);
        present = v.has_value();
        if (present) StoreValue(slot, *v);
        break;
      }
      case Kind::Date: {
        const auto v = dbf::ParseDateText(text);
        present = v.has_value();
        if (present) StoreValue(slot, static_cast<int32_t>(EngineDayFromCivil(v->year, v->month, v->day)));
        break;
      }
      case Kind::Logical: {
        const auto v = dbf::ParseLogical(bytes[0]);
        present = v.has_value();
        if (present) StoreValue(slot, static_cast<uint16_t>(*v ? 1 : 0));
        break;
      }
      case Kind::Memo: {
        const auto v = dbf::ParseMemoBlockText(text);
        // The block number must fit a positive int32, because negative ids in this slot mean
        // pending memos.
        present = v && *v <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
        if (present) StoreValue(slot, static_cast<int32_t>(*v));
        break;
      }
      case Kind::Int7:
      case Kind::AutoInc7: {
        const auto v = dbf::LoadLevel7Integer(bytes);
        present = v.has_value();
        if (present) StoreValue(slot, *v);
        break;
      }
      case Kind::Double7: {
        const auto v = dbf::LoadLevel7Double(bytes);
        present = v.has_value();
        if (present) StoreValue(slot, *v);
        break;
      }
      case Kind::Stamp7: {
        const auto v = dbf::LoadLevel7Double(bytes);
        // Infinities and NaN are no moment in time and read as null.
        present = v && std::isfinite(*v);
        // The file counts milliseconds on the Julian day scale, the engine from its own day zero;
        // EncodeRecord adds the same constant back.
        if (present) StoreValue(slot, *v - kJulianMsOfEngineDayZero);
        break;
      }
    }
    record[c.null] = present ? 0 : 1;
  }
  return true;
}

// Starts a record with every field null and drops memo values left from an edit that was never
// posted.
void TDbf::InternalInitRecord(uint8_t* record) {
  std::memset(record, 0, static_cast<size_t>(RecordSize()));
  for (const Column& c : state_->columns) record[c.null] = 1;
  state_->pending.clear();
}

void TDbf::InternalWriteField(uint8_t* record, int field_no, const void* value) {
  const DSFLDDesc& f = RecordLayout().at(static_cast<size_t>(field_no - 1));
  uint8_t* slot = record + f.iFldOffsInRec;
  // Clears the whole slot so that a shorter text leaves no tail of the old one, and a null leaves
  // no old value.
  std::memset(slot, 0, static_cast<size_t>(f.iFldLen));
  if (value == nullptr) {
    record[f.iNullOffsInRec] = 1;
    return;
  }
  if (f.iFldType == e::kFldZString) {
    const auto* text = static_cast<const char*>(value);
    // Copies at most iFldLen - 1 bytes and so keeps the terminator: a C(10) field has iFldLen 11,
    // and a 12-byte value is cut to 10.
    std::memcpy(slot, text, strnlen(text, static_cast<size_t>(f.iFldLen - 1)));
  } else {
    std::memcpy(slot, value, static_cast<size_t>(f.iFldLen));
  }
  record[f.iNullOffsInRec] = 0;
}

// The sign of the id tells where the bytes are: negative ones are looked up among the values not
// yet posted, others name a block in the memo file.
QByteArray TDbf::InternalReadBlob(const uint8_t* record, int field_no) const {
  const Column& c = state_->columns.at(static_cast<size_t>(field_no - 1));
  if (record[c.null] != 0) return {};
  const int32_t id = LoadValue<int32_t>(record + c.slot);
  if (id < 0) {
    const auto it = state_->pending.find(id);
    return it == state_->pending.end() ? QByteArray() : it->second;
  }
  const std::string bytes =
      Guard(this, TableName, [&] { return state_->file->ReadMemoBlock(static_cast<uint32_t>(id)); });
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Keeps the bytes in memory and puts their id in the slot; the memo file is not touched until the
// record is posted. Setting the same field twice takes two ids, and the record refers to the later
// one.
void TDbf::InternalWriteBlob(uint8_t* record, int field_no, const QByteArray& bytes) {
  State& s = *state_;
  const int32_t id = s.next_pending;
  // Ids count down from -1 and start over at the lowest int32 instead of overflowing.
  s.next_pending = s.next_pending == std::numeric_limits<int32_t>::min() ? -1 : s.next_pending - 1;
  s.pending[id] = bytes;
  InternalWriteField(record, field_no, &id);
}

namespace {

// Never returns, so EncodeRecord can call it in the middle of a case without handling a way back.
[[noreturn]] void TooWide(const TDataSet* dataset, const QString& field, const QString& value) {
  DatabaseError(QStringLiteral("The value %1 does not fit the field '%2'").arg(value, field), dataset);
}

}  // namespace

// The requested place is ignored, as new records go to the end of the file.
void TDbf::InternalInsert(const uint8_t* record, TInsertPlace /*place*/) {
  State& s = *state_;
  if (ReadOnly) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  // Encoding comes first: a value that does not fit raises before a record is appended or the
  // cursor moves.
  EncodeRecord(record, true);
  const uint32_t index = Guard(this, TableName, [&] { return s.file->AppendRecord(s.raw.data()); });
  s.rows.push_back(index);
  s.pos = s.Count();
  s.between = false;
  // Cleared only after the write went through, so after a failed post the record's memo ids can
  // still be resolved.
  s.pending.clear();
}

// Rewrites the record in its place; its number stays the same, so the row list and bookmarks are
// unaffected.
void TDbf::InternalUpdate(const uint8_t* record) {
  State& s = *state_;
  if (ReadOnly) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  if (!s.OnRecord()) DatabaseError(QStringLiteral("No current record"), this);
  EncodeRecord(record, false);
  Guard(this, TableName, [&] { s.file->WriteRecord(s.rows[static_cast<size_t>(s.pos - 1)], s.raw.data()); });
  s.pending.clear();
}

void TDbf::InternalDelete() {
  State& s = *state_;
  if (ReadOnly) DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), this);
  if (!s.OnRecord()) DatabaseError(QStringLiteral("No current record"), this);
  const uint32_t index = s.rows[static_cast<size_t>(s.pos - 1)];
  Guard(this, TableName, [&] {
    // The stored bytes are read back first so that only the deletion mark in byte 0 changes.
    s.file->ReadRecord(index, s.raw.data());
    s.raw[0] = dbf::kRecordDeleted;
    s.file->WriteRecord(index, s.raw.data());
  });
  // Runs only after the mark is written; if the write raises, the record stays in the list.
  s.rows.erase(s.rows.begin() + (s.pos - 1));
  // With rows {1, 2, 3} and the cursor at 2, the list becomes {1, 3} and pos 2 now names record 3,
  // so the flag records that the cursor is not yet on it.
  s.between = true;
}

// Stores the record number rather than the place, so a bookmark still finds its record after rows
// before it are deleted.
void TDbf::InternalGetBookmark(int seq_no, uint8_t* bookmark) const {
  StoreValue(bookmark, state_->rows.at(static_cast<size_t>(seq_no - 1)));
}

TGetResult TDbf::InternalGotoBookmark(const uint8_t* bookmark) {
  const int seq = state_->SeqOf(LoadValue<uint32_t>(bookmark));
  // The bookmarked record is no longer live; the cursor stays where it was.
  if (seq == 0) return TGetResult::grEOF;
  return InternalGotoSeqNo(seq);
}

int TDbf::InternalCompareBookmarks(const uint8_t* a, const uint8_t* b) const {
  const uint32_t x = LoadValue<uint32_t>(a);
  const uint32_t y = LoadValue<uint32_t>(b);
  // Comparing record numbers gives the browsing order, as the rows are kept ascending.
  return x < y ? -1 : x > y ? 1 : 0;
}

bool TDbf::InternalBookmarkValid(const uint8_t* bookmark) const {
  return state_ != nullptr && state_->SeqOf(LoadValue<uint32_t>(bookmark)) != 0;
}

// Fills the raw buffer in stages: first every plain value is formatted, then all new memos are
// checked, then they are appended, and last come the counters. Anything that can refuse the record
// for its values should stay ahead of the memo appends.
void TDbf::EncodeRecord(const uint8_t* record, bool inserting) {
  State& s = *state_;
  const TDataSet* dataset = this;
  const QString& table = TableName;
  const std::vector<QString>& names = s.names;
  uint8_t* raw = s.raw.data();
  // Blanks are the stored form of an empty text-based field, so null fields of those kinds need no
  // further work.
  std::memset(raw, ' ', s.raw.size());
  raw[0] = dbf::kRecordLive;
  // New memos and counter values are taken only once every value fits, so
  // a refused record leaves the memo file and the counters as they were.
  std::vector<const Column*> new_memos;
  std::vector<const Column*> counters;
  for (const Column& c : s.columns) {
    auto* out = reinterpret_cast<char*>(raw + c.offset);
    auto* bytes = raw + c.offset;
    const uint8_t* slot = record + c.slot;
    const bool null = record[c.null] != 0;
    const QString& name = names[c.field];
    if (c.kind == Kind::Int7 || c.kind == Kind::AutoInc7 || c.kind == Kind::Double7 || c.kind == Kind::Stamp7) {
      std::memset(bytes, 0, static_cast<size_t>(c.length));  // the blank of the binary forms
    }
    // Only a new record draws from the counter. On an update, a null auto-increment field keeps
    // the zero bytes set above.
    if (null && c.kind == Kind::AutoInc7 && inserting) {
      counters.push_back(&c);
      continue;
    }
    if (null) continue;
    switch (c.kind) {
      case Kind::Text:
        // The field has cut the value to the slot, which is the stored width.
        std::memcpy(out, slot, strnlen(reinterpret_cast<const char*>(slot), static_cast<size_t>(c.length)));
        break;
      case Kind::Int32:
        if (!dbf::FormatIntegerText(LoadValue<int32_t>(slot), c.length, out)) {
          TooWide(dataset, name, QString::number(LoadValue<int32_t>(slot)));
        }
        break;
      case Kind::Int64:
        if (!dbf::FormatIntegerText(LoadValue<int64_t>(slot), c.length, out)) {
          TooWide(dataset, name, QString::number(LoadValue<int64_t>(slot)));
        }
        break;
      case Kind::Float:
        if (!dbf::FormatNumberText(LoadValue<double>(slot), c.length, c.decimals, out)) {
          // Seventeen significant digits are enough to tell any two doubles apart, so the message
          // shows the exact value refused.
          TooWide(dataset, name, QString::number(LoadValue<double>(slot), 'g', 17));
        }
        break;
      case Kind::Date: {
        const CivilDate d = CivilFromEngineDay(LoadValue<int32_t>(slot));
        if (!dbf::FormatDateText(dbf::CalendarDate{d.year, d.month, d.day}, out)) {
          TooWide(dataset, name, QStringLiteral("%1-%2-%3").arg(d.year).arg(d.month).arg(d.day));
        }
        break;
      }
      case Kind::Logical: out[0] = LoadValue<uint16_t>(slot) != 0 ? 'T' : 'F'; break;
      case Kind::Memo: {
        const int32_t id = LoadValue<int32_t>(slot);
        // A positive id is a block already in the file, so an unchanged memo keeps its block and
        // is not copied. Pending ids, and 0, go to the later passes, where an id without a value
        // is left blank.
        if (id > 0) {
          dbf::FormatMemoBlockText(static_cast<uint32_t>(id), out);
        } else {
          new_memos.push_back(&c);
        }
        break;
      }
      case Kind::Int7:
      case Kind::AutoInc7:
        if (!dbf::StoreLevel7Integer(LoadValue<int32_t>(slot), bytes)) {
          TooWide(dataset, name, QString::number(LoadValue<int32_t>(slot)));
        }
        break;
      case Kind::Double7: dbf::StoreLevel7Double(LoadValue<double>(slot), bytes); break;
      case Kind::Stamp7: dbf::StoreLevel7Double(LoadValue<double>(slot) + kJulianMsOfEngineDayZero, bytes); break;
    }
  }
  // Every memo of the record is checked before the first takes blocks, so
  // a refused record leaves the memo file as it was.
  for (const Column* c : new_memos) {
    const auto it = s.pending.find(LoadValue<int32_t>(record + c->slot));
    if (it == s.pending.end() || it->second.isEmpty()) continue;
    const QByteArray& value = it->second;
    Guard(dataset, table,
          [&] { s.file->CheckMemo(std::string_view(value.constData(), static_cast<size_t>(value.size()))); });
  }
  // The second pass appends what the first one checked, and writes the new block numbers into the
  // raw record.
  for (const Column* c : new_memos) {
    const auto it = s.pending.find(LoadValue<int32_t>(record + c->slot));
    if (it == s.pending.end() || it->second.isEmpty()) continue;  // an empty memo is stored blank
    const QByteArray& value = it->second;
    const uint32_t block = Guard(dataset, table, [&] {
      return s.file->AppendMemo(std::string_view(value.constData(), static_cast<size_t>(value.size())));
    });
    dbf::FormatMemoBlockText(block, reinterpret_cast<char*>(raw + c->offset));
  }
  // Counters come last, so a value or memo refused above uses up no number.
  for (const Column* c : counters) {
    // A new record without a value takes the next counter value.
    const uint32_t next = s.file->Layout().fields[c->field].next_autoinc;
    // A counter still at 0 starts at 1: the record stores 1 and the counter moves to 2. A counter
    // at 5 stores 5 and moves to 6.
    const int32_t value = next == 0 ? 1 : static_cast<int32_t>(next);
    if (!dbf::StoreLevel7Integer(value, raw + c->offset)) TooWide(dataset, names[c->field], QString::number(value));
    s.file->SetNextAutoInc(c->field, static_cast<uint32_t>(value) + 1);
  }
}

}  // namespace tabulon::db
