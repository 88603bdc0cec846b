// The table writers of the export: a new dBase table through the dBase
// pack, a table of the desktop engine's kinds (Paradox, dBase, FoxPro,
// text) and a data-packet file through a new client dataset. Both define one
// field per chosen column (the source field's type through the writer's
// type map, its size, named by the title), create the table, copy every
// record by position from the source fields' display strings, and write
// into each column's title the name the created table gave its field.
//
// The target is written beside its name and renamed over it (the memo file
// too) only on success: a failure leaves no partial file and the previous
// file intact. Errors are raised (EDatabaseError, EFileError, EAbort for a
// stop). GUI thread only.
#pragma once

#include <QString>

#include <vector>

#include "platform/bde/table.h"
#include "platform/db/db_types.h"

namespace tabulon::db {
class TDataSet;
class TField;
}  // namespace tabulon::db

namespace tabulon::viewer {

class TWriteProgress;

// A column to write: its source field and its title (in: the field name
// wanted; out: the name the created table gave it).
struct TChosenColumn {
  db::TField* source = nullptr;
  QString title;
};

// The writers whose type maps differ.
enum class TTableWriterKind : uint8_t { twDbfPack, twBde, twClientDataSet };

// The created field's type for a source type; `size` in: the source's
// size, out: the created field's (0 where the map says so).
[[nodiscard]] db::TFieldType MapExportFieldType(TTableWriterKind writer, db::TFieldType source, int& size);

struct TDbfWriteOptions {
  int level = 7;             // 3, 4, 5 or 7
  int language_driver = 38;  // Russian, code page 866
};
// Writes `source` (every record from the first) into the dBase table
// `file_name`.
void WriteDbfPackTable(const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                       const TDbfWriteOptions& options, TWriteProgress* progress);

struct TBdeWriteOptions {
  db::TTableType type = db::TTableType::ttDefault;  // ttDefault: by the name's extension
  int level = 0;                                    // above 0: the table's level; else the table's own
};
// Writes `source` through `table` (closed first, its field defs replaced)
// into the table `file_name`, flushing the table's buffers before it
// closes; afterwards the table names the target.
void WriteBdeTable(db::TTable& table, const QString& file_name, db::TDataSet& source,
                   std::vector<TChosenColumn>& columns, const TBdeWriteOptions& options, TWriteProgress* progress);

// Writes `source` into a data-packet file: XML when the name ends in ".xml"
// (any case), else binary.
void WriteClientDataSetFile(const QString& file_name, db::TDataSet& source, std::vector<TChosenColumn>& columns,
                            TWriteProgress* progress);

}  // namespace tabulon::viewer
