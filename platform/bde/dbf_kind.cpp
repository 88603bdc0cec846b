// dBase and FoxPro tables of TTable through the dBase dataset: reading
// copies an open TDbf's live records into the sink, writing fills a new
// TDbf table (language driver 38, code page 866) from the rows.
#include "platform/bde/table_io.h"
#include "platform/db/field.h"
#include "platform/dbf/dbf_data_set.h"

namespace tabulon::bde {
namespace {

constexpr int kRussianDriver = 38;  // dBase's Russian language driver, code page 866

}  // namespace

void ReadDbfTable(const QString& file_name, TableSink& sink) {
  db::TDbf dbf;
  dbf.TableName = file_name;
  dbf.ReadOnly = true;
  dbf.Open();
  sink.file_level = dbf.OpenTableLevel();
  std::vector<db::TFieldDef> defs(dbf.FieldDefs().begin(), dbf.FieldDefs().end());
  for (db::TFieldDef& def : defs) def.Required = false;
  db::TDataSet& out = sink.Begin(defs);
  const std::vector<db::TFieldValueCopy> copies = FieldCopies(dbf, out);
  for (dbf.First(); !dbf.Eof(); dbf.Next()) {
    out.Append();
    for (const db::TFieldValueCopy& copy : copies) copy.Copy();
    out.Post();
  }
  dbf.Close();
}

void WriteDbfTable(const TableFiles& files, db::TDataSet& rows, const WriteOptions& options) {
  db::TDbf dbf;
  dbf.TableName = files.table;
  dbf.TableLevel = options.level;
  dbf.LanguageID = kRussianDriver;
  for (const db::TFieldDef& def : rows.FieldDefs()) {
    db::TFieldDef copy = def;
    copy.Required = false;
    copy.FieldNo = 0;
    dbf.FieldDefs().Add(copy);
  }
  // The memo file, when a field needs one, is files.companion: the dBase
  // code names it after the table file.
  dbf.CreateTable();
  dbf.Open();
  const std::vector<db::TFieldValueCopy> copies = FieldCopies(rows, dbf);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    dbf.Append();
    for (const db::TFieldValueCopy& copy : copies) copy.Copy();
    dbf.Post();
  }
  dbf.Close();
}

}  // namespace tabulon::bde
