// Placeholder of the table writers until they land.
#include "viewer/export/table_writers.h"

#include "platform/db/data_set.h"

namespace tabulon::viewer {

db::TFieldType MapExportFieldType(TTableWriterKind, db::TFieldType source, int&) { return source; }
void WriteDbfPackTable(const QString&, db::TDataSet&, std::vector<TChosenColumn>&, const TDbfWriteOptions&,
                       TWriteProgress*) {
  db::DatabaseError(QStringLiteral("dBase export is not available"));
}
void WriteClientDataSetFile(const QString&, db::TDataSet&, std::vector<TChosenColumn>&, TWriteProgress*) {
  db::DatabaseError(QStringLiteral("Data packet export is not available"));
}

}  // namespace tabulon::viewer
