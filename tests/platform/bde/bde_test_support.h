// Helpers of the desktop-engine table tests: tables made through TTable
// from field lists and rows of texts, seeded random rows, the contents of a
// dataset as texts, and the independent readers run as programs.
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bde/table.h"
#include "platform/db/db_types.h"

namespace tabulon::bde::testing {

struct Def {
  QString name;
  db::TFieldType type;
  int size = 0;
};
using Rows = std::vector<std::vector<QString>>;  // AsString texts; "<null>" for blank

inline const QString kNull = QStringLiteral("<null>");

// Creates the table from `defs` (type, level), opens it, appends `rows`
// (SetAsString; kNull left blank), flushes with FlushBDETables and closes.
void WriteTable(const QString& path, db::TTableType type, int level, const std::vector<Def>& defs, const Rows& rows);
// An open TTable over an existing table.
std::unique_ptr<db::TTable> OpenTable(const QString& path, db::TTableType type = db::TTableType::ttDefault);
// Every record's AsString texts.
Rows Contents(db::TDataSet& dataset);
// Fails the test naming each cell (row, column) that differs.
void ExpectSameRows(const Rows& actual, const Rows& expected);
// Rows of seeded random values for `defs` (blanks among them).
Rows RandomRows(const std::vector<Def>& defs, uint32_t seed, int count);

// px_dump's lines for a Paradox table (and its ".mb" file).
QStringList ParadoxDump(const QString& table);
// The JSON a python dump script prints; fails the test when it fails.
QJsonObject PythonDump(const QString& script, const QStringList& arguments);

}  // namespace tabulon::bde::testing
