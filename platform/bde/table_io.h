// The table kinds' readers and writers behind TTable: each reads a table
// file into a dataset the caller hands out, and writes a table file from an
// open dataset's rows. Shared by TTable only; GUI thread only.
//
// Readers raise db::EDatabaseError naming the file and what is wrong (file
// errors vcl::EFileError); writers raise the same way and leave what they
// wrote to the caller, which removes it.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

#include <string_view>
#include <vector>

#include "platform/db/data_set.h"
#include "platform/db/field_defs.h"
#include "platform/db/field_value_copy.h"
#include "platform/dbf/dbf_field_map.h"

namespace tabulon::bde {

// Takes the rows a reader finds.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // The table's fields, once, before any row: returns the open dataset the
  // reader appends its rows to (fields in the order of `defs`).
  virtual db::TDataSet& Begin(const std::vector<db::TFieldDef>& defs) = 0;
  // Paradox auto-increment fields, by position: read as integers so their
  // stored values stay, and written back as auto-increment fields.
  std::vector<int> autoinc_fields;
  // The level of a dBase or FoxPro table read (dbf::kLevelFoxPro for
  // FoxPro), so it is written back at the level it has; 0 for the others.
  int file_level = 0;
};

// The files a writer writes: the table, and the file that goes with it
// (memo file or schema) when the kind has one.
struct TableFiles {
  QString table;
  QString companion;
};

struct WriteOptions {
  int level = 0;                    // dBase level (3, 4, 5, 7) or dbf::kLevelFoxPro
  QString table_name;               // the target's name, for the text schema's section
  std::vector<int> autoinc_fields;  // Paradox: integer fields kept as auto-increment
};

// The companion file of a target: ".mb" (Paradox), ".dbt" or ".fpt" (dBase,
// FoxPro), ".sch" (text); the extension replaced, or added without one.
[[nodiscard]] QString ReplaceExtension(const QString& file_name, const QString& extension);

// Field names a kind can hold: cut to `max_chars` characters (and to the
// engine's name bytes), letter-case duplicates numbered.
[[nodiscard]] std::vector<QString> UniqueNames(const std::vector<QString>& names, int max_chars);

// Bytes of a table in `code_page` as text, strictly in that code page
// (bytes that happen to form UTF-8 stay the code page's characters).
[[nodiscard]] inline QString DecodeTableText(QByteArrayView bytes, uint32_t code_page) {
  return db::DecodeTableText(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())), code_page);
}

// The value copies of two datasets' fields, by position.
[[nodiscard]] std::vector<db::TFieldValueCopy> FieldCopies(const db::TDataSet& from, db::TDataSet& to);

// Paradox (pxlib, file version 70, code page 866, memos in the ".mb" file).
[[nodiscard]] std::vector<db::TFieldDef> ParadoxDefs(const db::TFieldDefs& defs);
void ReadParadoxTable(const QString& file_name, TableSink& sink);
// `rows` is open; every record is written, from the first.
// Blank values of `autoinc_fields` get the next numbers after the largest.
void WriteParadoxTable(const TableFiles& files, db::TDataSet& rows, const std::vector<int>& autoinc_fields);

// dBase and FoxPro through the dBase code.
void ReadDbfTable(const QString& file_name, TableSink& sink);
void WriteDbfTable(const TableFiles& files, db::TDataSet& rows, const WriteOptions& options);

// Delimited text with its schema file.
[[nodiscard]] std::vector<db::TFieldDef> TextDefs(const db::TFieldDefs& defs);
void ReadTextTable(const QString& file_name, const QString& schema_name, TableSink& sink);
void WriteTextTable(const TableFiles& files, db::TDataSet& rows, const WriteOptions& options);

}  // namespace tabulon::bde
