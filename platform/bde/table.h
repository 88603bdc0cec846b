// TTable: a dataset over a table file of the kinds the desktop database
// engine wrote: Paradox (".db", memos in ".mb"), dBase and FoxPro (".dbf",
// memos in ".dbt" and ".fpt") and delimited ASCII text with a schema file
// beside it. It creates a table from its field defs, opens it, appends,
// edits and deletes records, and writes them to the file when its buffers
// are flushed (FlushBuffers, FlushBDETables) and when it closes.
//
// Ownership: the dataset owns its open table; Close writes pending changes
// and releases it. Errors raise db::EDatabaseError naming the table and
// the reason (file errors vcl::EFileError). GUI thread only.
//
// The kinds as written: Paradox through pxlib at file version 70 (level 7)
// whatever level is asked, code page 866, memos and blobs in the ".mb"
// file, names cut to 25 characters; dBase (levels 3, 4, 5, 7; 0 means 4)
// and FoxPro 2.x (".fpt" memos) through the dBase code with the Russian
// language driver (code page 866); text as described in text_table.cpp
// (the schema file ".sch" beside it, the system ANSI code page). Field
// names are also held to the engine's 31 UTF-8 bytes. A table is read
// whole on Open and written whole on a flush.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/db/client_data_set.h"

namespace tabulon::db {

enum class TTableType : uint8_t { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };

// The table kind of a name: ".db" Paradox, ".dbf" dBase, ".txt" ASCII, and
// Paradox for any other name (letter case ignored).
[[nodiscard]] TTableType TableTypeOfName(const QString& table_name);

// The open records live in memory (an engine dataset) and reach the file
// when the buffers are flushed, so a failed write leaves the previous file
// as it was (written beside it and renamed over it, memo file too).
class TTable : public TClientDataSet {
 public:
  explicit TTable(vcl::TComponent* owner = nullptr);
  ~TTable() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TTable"); }

  QString TableName;
  // The folder TableName is in (a relative TableName is taken inside it);
  // empty: TableName as it stands. A name that is no existing folder is a
  // database alias, which cannot be opened here (no database drivers).
  QString DatabaseName;
  // ttDefault: by the name's extension.
  TTableType TableType = TTableType::ttDefault;
  // The level a new table is created at: dBase 3, 4, 5 or 7 (0: 4);
  // Paradox tables are always written at level 7; FoxPro and text ignore it.
  int TableLevel = 0;
  bool ReadOnly = false;

  // The kind in use: TableType, or the name's kind for ttDefault.
  [[nodiscard]] TTableType EffectiveType() const;
  // The level a new table of the kind gets: dBase TableLevel (0: 4), FoxPro
  // dbf::kLevelFoxPro, Paradox 7, text 0.
  [[nodiscard]] int EffectiveLevel() const;

  // Creates an empty table from FieldDefs (replacing a file of the name);
  // the dataset stays closed. Names the kind cannot hold are cut and made
  // unique; a type the kind cannot hold raises naming the field.
  void CreateTable();

  // Writes pending changes to the file and has the system put them on the
  // disk (fsync). Nothing to do for a closed or unchanged table.
  void FlushBuffers();
  // Whether changes wait for a flush.
  [[nodiscard]] bool HasPendingChanges() const;

  bool CanModify() const override { return !ReadOnly; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInsert(const uint8_t* record, TInsertPlace place) override;
  void InternalUpdate(const uint8_t* record) override;
  void InternalDelete() override;

 private:
  struct TableState;
  // The table file: TableName inside DatabaseName's folder when one is
  // set; raises for a DatabaseName that is not an existing folder.
  [[nodiscard]] QString TableFileName() const;
  // Writes the rows of `rows` as the table (and its companion file) beside
  // the targets, then renames them over the targets.
  void WriteFiles(TDataSet& rows);
  void Flush();
  std::unique_ptr<TableState> state_;
};

// Flushes the buffers of `dataset` when it is an open TTable in browse
// state; without a dataset, of every open TTable.
void FlushBDETables(TDataSet* dataset = nullptr);

}  // namespace tabulon::db
