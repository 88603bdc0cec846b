// Helpers of the dBase tests: field def lists, tables made through TDbf,
// and the independent readers run as python scripts (their JSON output).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/db_types.h"
#include "platform/dbf/dbf_data_set.h"

namespace tabulon::dbf::testing {

struct Def {
  QString name;
  db::TFieldType type;
  int size = 0;
};

// A closed TDbf over `path`, its table created from `defs`.
std::unique_ptr<db::TDbf> CreateTable(const QString& path, int level, const std::vector<Def>& defs,
                                      int language_id = 38);
// An open TDbf over an existing table.
std::unique_ptr<db::TDbf> OpenTable(const QString& path, bool read_only = false);

// The JSON a dump script prints for a table ("dump_dbfread.py" or
// "dump_level7.py"); fails the test when the script fails.
QJsonObject Dump(const QString& script, const QString& path);

// Compact JSON text of a value, for readable comparisons.
std::string Json(const QJsonValue& value);

// The values of every record, as AsString of each field (null: "<null>").
std::vector<std::vector<QString>> Contents(db::TDataSet& dataset);

}  // namespace tabulon::dbf::testing
