// TTable: placeholder bodies until the table kinds are written.
#include "platform/bde/table.h"

#include <QFileInfo>

namespace tabulon::db {

struct TTable::State {};

TTableType TableTypeOfName(const QString& table_name) {
  const QString ext = QFileInfo(table_name).suffix().toUpper();
  if (ext == QLatin1String("DBF")) return TTableType::ttDBase;
  if (ext == QLatin1String("TXT")) return TTableType::ttASCII;
  return TTableType::ttParadox;
}

TTable::TTable() = default;
TTable::~TTable() = default;
TTableType TTable::EffectiveType() const {
  return TableType == TTableType::ttDefault ? TableTypeOfName(TableName) : TableType;
}
void TTable::CreateTable() { DatabaseError(QStringLiteral("Tables of this kind are not available"), this); }
void TTable::FlushBuffers() {}
bool TTable::HasPendingChanges() const { return false; }
void TTable::InternalOpen() { DatabaseError(QStringLiteral("Tables of this kind are not available"), this); }
void TTable::InternalClose() { TClientDataSet::InternalClose(); }

void FlushBDETables(TDataSet*) {}

}  // namespace tabulon::db
