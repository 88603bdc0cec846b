// TQuery: the desktop database engine's SQL dataset, kept so that report
// templates naming it can be read. This system has no database drivers:
// the query holds its SQL text and database name, and opening it raises
// db::EDatabaseError saying so. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/client_data_set.h"

namespace tabulon::db {

class TQuery : public TClientDataSet {
 public:
  explicit TQuery(vcl::TComponent* owner = nullptr);
  ~TQuery() override;
  [[nodiscard]] QString ClassName() const override { return QStringLiteral("TQuery"); }

  QString DatabaseName;
  QStringList SQL;

 protected:
  // Raises EDatabaseError: no driver can run the query.
  void InternalOpen() override;
};

}  // namespace tabulon::db
