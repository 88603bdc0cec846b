// TQuery: the SQL dataset without database drivers (see query.h).
#include "platform/bde/query.h"

namespace tabulon::db {

TQuery::TQuery(vcl::TComponent* owner) : TClientDataSet(owner) {}

TQuery::~TQuery() { Close(); }

void TQuery::InternalOpen() {
  DatabaseError(QStringLiteral("Cannot open the SQL query: no database drivers are available"), this);
}

}  // namespace tabulon::db
