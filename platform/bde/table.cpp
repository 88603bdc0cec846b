// TTable: the open records in an engine dataset, read from the table file
// on Open and written back whole (beside the file, then renamed over it)
// on FlushBuffers, FlushBDETables and Close.
#include "platform/bde/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "platform/bde/table_files.h"
#include "platform/bde/table_io.h"
#include "platform/dbf/dbf_format.h"
#include "platform/dbf/dbf_table.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::db {
namespace {

// A client dataset over an engine dataset another one fills or holds: the
// loader a reader appends to, and the view a writer walks without moving
// the table's own cursor.
class EngineView final : public TClientDataSet {
 public:
  void Attach(IDSBase* ds) {
    SetEngineDataset(ds);
    Open();
  }
};

// The open tables, for FlushBDETables without a dataset.
std::vector<TTable*>& OpenTables() {
  static std::vector<TTable*> tables;
  return tables;
}

class LoadSink final : public bde::TableSink {
 public:
  TDataSet& Begin(const std::vector<TFieldDef>& defs) override {
    loader.FieldDefs().Clear();
    for (const TFieldDef& def : defs) loader.FieldDefs().Add(def);
    loader.CreateDataSet();
    loader.SetLogChanges(false);
    return loader;
  }
  EngineView loader;
};

void RemoveQuietly(const QString& name) {
  if (!name.isEmpty()) QFile::remove(name);
}

}  // namespace

struct TTable::TableState {
  bool open = false;                // InternalOpen finished: Close may write
  bool dirty = false;               // changes since the last write
  std::vector<int> autoinc_fields;  // Paradox auto-increment fields held as integers
  int file_level = 0;               // the level of the dBase or FoxPro table read; 0: none
};

TTableType TableTypeOfName(const QString& table_name) {
  const QString ext = QFileInfo(table_name).suffix().toUpper();
  if (ext == QLatin1String("DBF")) return TTableType::ttDBase;
  if (ext == QLatin1String("TXT")) return TTableType::ttASCII;
  return TTableType::ttParadox;
}

TTable::TTable(vcl::TComponent* owner) : TClientDataSet(owner), state_(std::make_unique<TableState>()) {}

TTable::~TTable() {
  try {
    Close();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report; callers Close first to see errors
  }
  auto& tables = OpenTables();
  tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
}

TTableType TTable::EffectiveType() const {
  // An open dBase or FoxPro table stays the kind it was read as.
  if (state_->file_level == dbf::kLevelFoxPro) return TTableType::ttFoxPro;
  if (state_->file_level != 0) return TTableType::ttDBase;
  return TableType == TTableType::ttDefault ? TableTypeOfName(TableName) : TableType;
}

int TTable::EffectiveLevel() const {
  if (state_->file_level != 0) return state_->file_level;
  switch (EffectiveType()) {
    case TTableType::ttFoxPro: return dbf::kLevelFoxPro;
    case TTableType::ttDBase: return TableLevel == 0 ? 4 : TableLevel;
    case TTableType::ttParadox: return 7;
    default: return 0;
  }
}

QString TTable::TableFileName() const {
  if (DatabaseName.isEmpty()) return TableName;
  if (!QFileInfo(DatabaseName).isDir()) {
    DatabaseError(QStringLiteral("Cannot open the table: the database alias %1 is not available (no database drivers)")
                      .arg(DatabaseName),
                  this);
  }
  return QDir(DatabaseName).filePath(TableName);
}

void TTable::CreateTable() {
  if (Active()) DatabaseError(QStringLiteral("Cannot create a table while the dataset is open"), this);
  if (TableName.isEmpty()) DatabaseError(QStringLiteral("No table name"), this);
  (void)TableFileName();
  const TTableType type = EffectiveType();
  const int level = EffectiveLevel();
  if (type == TTableType::ttDBase && (!dbf::IsValidLevel(level) || level == dbf::kLevelFoxPro)) {
    DatabaseError(QStringLiteral("Table level %1 is not 3, 4, 5 or 7").arg(TableLevel), this);
  }
  if (FieldDefs().Count() == 0) DatabaseError(QStringLiteral("Cannot create a table without fields"), this);
  // The kind's fields, in an empty dataset the writer writes as any other.
  std::vector<TFieldDef> defs;
  switch (type) {
    case TTableType::ttParadox: defs = bde::ParadoxDefs(FieldDefs()); break;
    case TTableType::ttASCII: defs = bde::TextDefs(FieldDefs()); break;
    default: {
      std::vector<QString> names;
      for (const TFieldDef& def : FieldDefs()) names.push_back(def.Name);
      const int limit = static_cast<int>(dbf::MaxNameBytes(EffectiveLevel()));
      const std::vector<QString> unique = bde::UniqueNames(names, limit);
      for (size_t i = 0; i < unique.size(); ++i) {
        TFieldDef def = FieldDefs()[static_cast<int>(i)];
        def.Name = unique[i];
        def.Required = false;
        if (def.DataType == TFieldType::ftAutoInc) def.DataType = TFieldType::ftInteger;
        defs.push_back(def);
      }
    }
  }
  EngineView empty;
  for (const TFieldDef& def : defs) empty.FieldDefs().Add(def);
  empty.CreateDataSet();
  state_->autoinc_fields.clear();
  WriteFiles(empty);
}

void TTable::WriteFiles(TDataSet& rows) {
  const TTableType type = EffectiveType();
  const int level = EffectiveLevel();
  const QString table_file = TableFileName();
  const QString companion = CompanionFileName(table_file, type);
  bde::TableFiles files;
  files.table = vcl::CreateFileBeside(table_file);
  try {
    // The dBase code names the memo file after the table file; the other
    // kinds take a file of their own beside the companion.
    const bool dbf_kind = type == TTableType::ttDBase || type == TTableType::ttFoxPro;
    files.companion = dbf_kind ? CompanionFileName(files.table, type) : vcl::CreateFileBeside(companion);
    // A memo file left by an earlier failed write must not pass for ours.
    if (dbf_kind) QFile::remove(files.companion);
    const bde::WriteOptions options{level, QFileInfo(table_file).completeBaseName(), state_->autoinc_fields};
    switch (type) {
      case TTableType::ttParadox: bde::WriteParadoxTable(files, rows, options.autoinc_fields); break;
      case TTableType::ttASCII: bde::WriteTextTable(files, rows, options); break;
      default: bde::WriteDbfTable(files, rows, options); break;
    }
    // Every file is ready on the disk before the first replaces its target.
    const vcl::TPreparedReplacement table = vcl::PrepareReplacement(files.table, table_file);
    const bool with_companion = QFileInfo::exists(files.companion);
    vcl::TPreparedReplacement other;
    if (with_companion) other = vcl::PrepareReplacement(files.companion, companion);
    vcl::CommitReplacement(table, table_file);
    if (with_companion) vcl::CommitReplacement(other, companion);
  } catch (...) {
    RemoveQuietly(files.table);
    RemoveQuietly(files.companion);
    throw;
  }
}

void TTable::FlushBuffers() {
  if (!Active() || !state_->dirty) return;
  Flush();
}

void TTable::Flush() {
  EngineView view;
  view.Attach(EngineDataset());
  WriteFiles(view);
  view.Close();
  state_->dirty = false;
}

bool TTable::HasPendingChanges() const { return Active() && state_->dirty; }

void TTable::InternalOpen() {
  if (TableName.isEmpty()) DatabaseError(QStringLiteral("No table name"), this);
  const QString table_file = TableFileName();
  const TTableType type = EffectiveType();
  LoadSink sink;
  switch (type) {
    case TTableType::ttParadox: bde::ReadParadoxTable(table_file, sink); break;
    case TTableType::ttASCII: bde::ReadTextTable(table_file, CompanionFileName(table_file, type), sink); break;
    default: bde::ReadDbfTable(table_file, sink); break;
  }
  if (!sink.loader.Active()) DatabaseError(QStringLiteral("%1: the table has no fields").arg(table_file), this);
  ComPtr<IDSBase> ds(sink.loader.EngineDataset());
  sink.loader.Close();
  SetEngineDataset(ds.Get());
  TClientDataSet::InternalOpen();
  state_->autoinc_fields = sink.autoinc_fields;
  state_->file_level = sink.file_level;
  state_->dirty = false;
  state_->open = true;
  OpenTables().push_back(this);
}

void TTable::InternalClose() {
  auto& tables = OpenTables();
  tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
  const bool write = state_->open && state_->dirty && !ReadOnly && EngineDataset() != nullptr;
  state_->open = false;
  state_->dirty = false;
  if (write) {
    try {
      Flush();
    } catch (...) {
      state_->file_level = 0;
      TClientDataSet::InternalClose();
      throw;
    }
  }
  state_->file_level = 0;
  TClientDataSet::InternalClose();
}

void TTable::InternalInsert(const uint8_t* record, TInsertPlace place) {
  TClientDataSet::InternalInsert(record, place);
  state_->dirty = true;
}

void TTable::InternalUpdate(const uint8_t* record) {
  TClientDataSet::InternalUpdate(record);
  state_->dirty = true;
}

void TTable::InternalDelete() {
  TClientDataSet::InternalDelete();
  state_->dirty = true;
}

void FlushBDETables(TDataSet* dataset) {
  if (dataset != nullptr) {
    auto* table = dynamic_cast<TTable*>(dataset);
    const bool editing =
        table != nullptr && (table->State() == TDataSetState::dsEdit || table->State() == TDataSetState::dsInsert);
    if (table != nullptr && table->Active() && !editing) table->FlushBuffers();
    return;
  }
  // Every open table writes what was posted; a pending edit waits for its
  // post.
  const std::vector<TTable*> tables = OpenTables();  // a flush may not change the list, but be safe
  for (TTable* table : tables) {
    if (table->Active()) table->FlushBuffers();
  }
}

}  // namespace tabulon::db
