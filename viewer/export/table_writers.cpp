// The table writers: field definitions through the writer's type map, the
// copy by position from the source's display strings, and the dBase
// table's temporary files that replace the target only on success.
#include "viewer/export/table_writers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cstring>
#include <functional>
#include <utility>

#include "platform/bde/table_files.h"
#include "platform/db/bcd_fields.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_set.h"
#include "platform/db/field_type_map.h"
#include "platform/dbf/dbf_data_set.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "services/core/unique_folder.h"
#include "viewer/export/data_set_walk.h"
#include "viewer/export/write_progress.h"

namespace tabulon::viewer {
namespace {

using db::TFieldType;

// One field def per column, through the writer's map; not required.
void DefineFields(db::TFieldDefs& defs, const std::vector<TChosenColumn>& columns, TTableWriterKind writer,
                  const std::vector<QString>& names) {
  defs.Clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    const db::TField& source = *columns[i].source;
    int size = source.Size();
    const TFieldType type = MapExportFieldType(writer, source.DataType(), size);
    db::TFieldDef& def = defs.Add(names[i], type, size, false);
    if (type == TFieldType::ftBCD || type == TFieldType::ftFMTBcd)
      if (const auto* bcd = dynamic_cast<const db::TBCDField*>(&source)) def.Precision = bcd->Precision();
  }
}

void CheckColumns(const std::vector<TChosenColumn>& columns) {
  if (columns.empty()) db::DatabaseError(QStringLiteral("No columns are chosen"));
  for (const TChosenColumn& column : columns)
    if (column.source == nullptr) db::DatabaseError(QStringLiteral("Column \"%1\" has no field").arg(column.title));
}

// Steps 3 and 4 of the table writers: the created names go back into the
// titles; then every record of `source` is appended to `target`, field by
// position, from the source's display strings (a null stays blank).
void CopyRecords(db::TDataSet& source, db::TDataSet& target, std::vector<TChosenColumn>& columns,
                 TWriteProgress* progress) {
  if (target.Fields().Count() != static_cast<int>(columns.size()))
    db::DatabaseError(QStringLiteral("The created table has %1 fields for %2 columns")
                          .arg(target.Fields().Count())
                          .arg(columns.size()),
                      &target);
  std::vector<db::TField*> to(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    to[i] = target.Fields()[static_cast<int>(i)];
    columns[i].title = to[i]->FieldName();
  }
  const TDataSetWalkGuard guard(source);
  if (progress != nullptr) progress->ShowProgress();
  TRecordProgress counter(source.RecordCount(), progress);
  for (source.First(); !source.Eof(); source.Next()) {
    counter.Step();
    target.Append();
    for (size_t i = 0; i < columns.size(); ++i) {
      const db::TField& from = *columns[i].source;
      if (!from.IsNull()) to[i]->SetAsString(from.AsString());
    }
    target.Post();
  }
}

// Field names of a data packet: the titles (the source field's name for an
// empty one), cut to the engine's limit and made unique regardless of
// letter case by a number at the end.
std::vector<QString> PacketFieldNames(const std::vector<TChosenColumn>& columns) {
  std::vector<QString> names;
  QSet<QString> taken;
  for (const TChosenColumn& column : columns) {
    QString name = db::CutToEngineName(column.title.trimmed().isEmpty() ? column.source->FieldName() : column.title);
    for (int n = 1; taken.contains(name.toUpper()); ++n) {
      const QString suffix = QString::number(n);
      QString stem = name;
      while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > db::kEngineFieldNameBytes) stem.chop(1);
      if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate()) stem.chop(1);
      const QString candidate = stem + suffix;
      if (!taken.contains(candidate.toUpper())) {
        name = candidate;
        break;
      }
    }
    taken.insert(name.toUpper());
    names.push_back(name);
  }
  return names;
}

// The files of a table: the table file first, then its companions.
using TTableFiles = std::function<QStringList(const QString& table_name)>;

// A table made in a folder of its own beside its target, under the
// target's own file name (so names a table keeps inside its files, and
// its companion files' names, are the target's), and moved over the
// target only when complete. The files and the folder go unless handed
// over.
class TTemporaryTable {
 public:
  TTemporaryTable(const QString& target, TTableFiles files_of)
      : files_of_(std::move(files_of)),
        folder_(services::CreateUniqueFolder(QFileInfo(target).absolutePath() + QLatin1Char('/'),
                                             QStringLiteral("~tabulon-"), services::UniqueNameMode::kRandom)),
        table_(folder_ + QFileInfo(target).fileName()) {}
  ~TTemporaryTable() {
    if (!kept_)
      for (const QString& file : files_of_(table_)) QFile::remove(file);
    QDir().rmdir(folder_);
  }
  TTemporaryTable(const TTemporaryTable&) = delete;
  TTemporaryTable& operator=(const TTemporaryTable&) = delete;
  const QString& Table() const { return table_; }
  // Puts the table and the companion files that were made in the
  // target's place. All are made ready (owner, permissions, on the disk)
  // before any is renamed, so a failure there leaves the target's files as
  // they were; the table file is renamed last.
  void Commit(const QString& target) {
    const QStringList made = files_of_(table_);
    const QStringList targets = files_of_(target);
    std::vector<std::pair<vcl::TPreparedReplacement, QString>> ready;
    for (qsizetype i = made.size() - 1; i >= 0; --i)
      if (i == 0 || QFileInfo::exists(made[i]))
        ready.emplace_back(vcl::PrepareReplacement(made[i], targets[i]), targets[i]);
    for (auto& [replacement, name] : ready) vcl::CommitReplacement(replacement, name);
    kept_ = true;
  }

 private:
  TTableFiles files_of_;
  QString folder_;  // ends in "/"
  QString table_;
  bool kept_ = false;
};

}  // namespace

db::TFieldType MapExportFieldType(TTableWriterKind writer, db::TFieldType source, int& size) {
  using W = TTableWriterKind;
  switch (source) {
    case TFieldType::ftAutoInc: return TFieldType::ftInteger;
    case TFieldType::ftCurrency:
      if (writer != W::twDbfPack) return source;
      size = 0;
      return TFieldType::ftFloat;
    case TFieldType::ftBCD:
      if (writer == W::twClientDataSet) return source;
      size = 0;
      return TFieldType::ftFloat;
    case TFieldType::ftLargeint: return writer == W::twBde ? TFieldType::ftBCD : source;
    case TFieldType::ftTime: return writer == W::twClientDataSet ? source : TFieldType::ftDateTime;
    default: return source;
  }
}

void WriteDbfPackTable(const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                       const TDbfWriteOptions& options, TWriteProgress* progress) {
  CheckColumns(columns);
  // The dBase pack writes dBase levels only; FoxPro tables come through the
  // desktop engine's table.
  if (options.level != 3 && options.level != 4 && options.level != 5 && options.level != 7)
    db::DatabaseError(QStringLiteral("Table level %1 is not 3, 4, 5 or 7").arg(options.level));
  TTemporaryTable temporary(file_name,
                            [](const QString& name) { return db::TableFileNames(name, db::TTableType::ttDBase); });
  {
    db::TDbf table;
    table.TableName = temporary.Table();
    table.TableLevel = options.level;
    table.LanguageID = options.language_driver;
    std::vector<QString> names;
    for (const TChosenColumn& column : columns) names.push_back(column.title);
    DefineFields(table.FieldDefs(), columns, TTableWriterKind::twDbfPack, names);
    table.CreateTable();
    table.Open();
    CopyRecords(source, table, columns, progress);
    table.Close();
  }
  temporary.Commit(file_name);
}

void WriteBdeTable(db::TTable& table, const QString& file_name, db::TDataSet& source,
                   std::vector<TChosenColumn>& columns, const TBdeWriteOptions& options, TWriteProgress* progress) {
  CheckColumns(columns);
  table.Close();
  const db::TTableType type = options.type == db::TTableType::ttDefault ? db::TableTypeOfName(file_name) : options.type;
  TTemporaryTable temporary(file_name, [type](const QString& name) { return db::TableFileNames(name, type); });
  table.TableName = temporary.Table();
  table.TableType = type;
  if (options.level > 0) table.TableLevel = options.level;
  std::vector<QString> names;
  for (const TChosenColumn& column : columns) names.push_back(column.title);
  try {
    DefineFields(table.FieldDefs(), columns, TTableWriterKind::twBde, names);
    table.CreateTable();
    table.Open();
    CopyRecords(source, table, columns, progress);
    db::FlushBDETables(&table);
    table.Close();
  } catch (...) {
    try {
      table.Cancel();
      table.Close();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the first error is the one to report
    }
    table.TableName = file_name;
    throw;
  }
  temporary.Commit(file_name);
  table.TableName = file_name;
}

void WriteClientDataSetFile(const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                            TWriteProgress* progress) {
  CheckColumns(columns);
  db::TClientDataSet target;
  DefineFields(target.FieldDefs(), columns, TTableWriterKind::twClientDataSet, PacketFieldNames(columns));
  target.CreateDataSet();
  target.SetLogChanges(false);
  CopyRecords(source, target, columns, progress);
  // Written beside the target and renamed over it; XML by the extension.
  target.SaveToFile(file_name);
  target.Close();
}

}  // namespace tabulon::viewer
