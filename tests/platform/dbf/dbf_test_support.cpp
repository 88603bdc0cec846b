// Helpers of the dBase tests.
#include "tests/platform/dbf/dbf_test_support.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include "tests/support/qt/run_program.h"

namespace tabulon::dbf::testing {

// Wraps the table component and the Python dump scripts for the tests. A table comes either from
// CreateTable, which defines its fields and leaves it closed, or from OpenTable, which returns it
// open. Contents walks an open dataset, while Dump has a script read the file on its own.
std::unique_ptr<db::TDbf> CreateTable(const QString& path, int level, const std::vector<Def>& defs, int language_id) {
  auto table = std::make_unique<db::TDbf>();
  table->TableName = path;
  table->TableLevel = level;
  table->LanguageID = language_id;
  for (const Def& d : defs) table->FieldDefs().Add(d.name, d.type, d.size);
  table->CreateTable();
  return table;
}

std::unique_ptr<db::TDbf> OpenTable(const QString& path, bool read_only) {
  auto table = std::make_unique<db::TDbf>();
  table->TableName = path;
  table->ReadOnly = read_only;
  table->Open();
  return table;
}

QJsonObject Dump(const QString& script, const QString& path) {
  const tabulon::testing::TProgramResult result = tabulon::testing::RunProgram(
      QStringLiteral("/usr/bin/python3"), {QStringLiteral(TABULON_DBF_TEST_SCRIPTS) + QLatin1Char('/') + script, path});
  // A failed script is recorded but does not stop the caller, which gets an empty object when the
  // output does not parse.
  EXPECT_EQ(result.exit_code, 0) << script.toStdString() << ": " << result.err.toStdString();
  return QJsonDocument::fromJson(result.out).object();
}

std::string Json(const QJsonValue& value) {
  // The value is wrapped because a QJsonDocument holds an array or object at its top: 5 comes out
  // as [5].
  const QJsonArray wrapped{value};
  return QJsonDocument(wrapped).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<std::vector<QString>> Contents(db::TDataSet& dataset) {
  std::vector<std::vector<QString>> rows;
  for (dataset.First(); !dataset.Eof(); dataset.Next()) {
    std::vector<QString> row;
    for (db::TField* field : dataset.Fields())
      row.push_back(field->IsNull() ? QStringLiteral("<null>") : field->AsString());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tabulon::dbf::testing
