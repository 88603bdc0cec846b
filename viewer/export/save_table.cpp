// Placeholder of the text writer until it lands.
#include "viewer/export/save_table.h"

#include "platform/db/data_set.h"

namespace tabulon::viewer {
namespace {
[[noreturn]] void NotYet() { db::DatabaseError(QStringLiteral("Text export is not available")); }
}  // namespace

QString GetFieldSpecPart(const QString& entry, bool) { return entry; }
QString QuoteCsvValue(const QString& value, const QString&) { return value; }
bool IsFieldEmpty(const db::TField*) { return false; }
void WriteDataSetAsText(QIODevice&, db::TDataSet&, const vcl::TStringList*, const TTextWriteOptions&, TWriteProgress*) {
  NotYet();
}
void SaveDataSetToTextFile(const QString&, db::TDataSet&, const vcl::TStringList*, const TTextWriteOptions&,
                           TWriteProgress*) {
  NotYet();
}
QString SaveDataSetToTextString(db::TDataSet&, const vcl::TStringList*, const TTextWriteOptions&, TWriteProgress*) {
  NotYet();
}
db::TField& FindOrCreateFieldByType(db::TClientDataSet&, const QString&, db::TFieldType, db::TFieldKind, int) {
  NotYet();
}
bool CopyFieldStructure(db::TClientDataSet&, db::TDataSet&, int, int) { NotYet(); }

}  // namespace tabulon::viewer
