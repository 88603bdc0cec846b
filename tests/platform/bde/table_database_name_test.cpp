// TTable's DatabaseName: a folder holds the table (a relative TableName is
// taken inside it, for reading and for creating), and a name that is no
// existing folder is an alias, which opens nothing here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/engine_entry.h"
#include "tests/platform/bde/bde_test_support.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::bde::testing {
namespace {

using T = db::TFieldType;

class TableDatabaseName : public ::testing::Test {
 protected:
  void SetUp() override {
    db::RegisterEngineEntry(&DllGetClassObject);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("data")));
    folder_ = dir_.filePath(QStringLiteral("data"));
  }
  QTemporaryDir dir_;
  QString folder_;
};

const std::vector<Def> kDefs = {{QStringLiteral("NAME"), T::ftString, 12}, {QStringLiteral("QTY"), T::ftInteger}};
const Rows kRows = {{QStringLiteral("Гвозди"), QStringLiteral("120")}, {QStringLiteral("Болты"), QStringLiteral("7")}};

TEST_F(TableDatabaseName, AFolderHoldsTheTableItOpensAndCreates) {
  WriteTable(QDir(folder_).filePath(QStringLiteral("goods.dbf")), db::TTableType::ttDBase, 0, kDefs, kRows);

  // Reading: the relative name inside the folder, the folder given with
  // and without a closing separator, and an absolute name as it stands.
  struct OpenCase {
    QString database;
    QString table;
  };
  const OpenCase opens[] = {
      {folder_, QStringLiteral("goods.dbf")},
      {folder_ + QLatin1Char('/'), QStringLiteral("goods.dbf")},
      {QString(), QDir(folder_).filePath(QStringLiteral("goods.dbf"))},
  };
  for (const OpenCase& c : opens) {
    SCOPED_TRACE(c.database.toStdString() + " | " + c.table.toStdString());
    db::TTable table;
    table.DatabaseName = c.database;
    table.TableName = c.table;
    table.Open();
    ExpectSameRows(Contents(table), kRows);
    table.Close();
  }

  // Creating and writing back: the file appears in the folder, not in the
  // working folder.
  {
    db::TTable table;
    table.DatabaseName = folder_;
    table.TableName = QStringLiteral("made.dbf");
    table.FieldDefs().Add(QStringLiteral("CODE"), T::ftInteger);
    table.CreateTable();
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("CODE")).SetAsInteger(42);
    table.Post();
    table.Close();
  }
  EXPECT_TRUE(QFile::exists(QDir(folder_).filePath(QStringLiteral("made.dbf"))));
  EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("made.dbf"))));
  const auto reopened = OpenTable(QDir(folder_).filePath(QStringLiteral("made.dbf")));
  ExpectSameRows(Contents(*reopened), {{QStringLiteral("42")}});
}

TEST_F(TableDatabaseName, ANameThatIsNoFolderIsAnAliasThatCannotOpen) {
  // A file of the name is no folder either.
  const QString file = dir_.filePath(QStringLiteral("plain.txt"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  WriteTable(dir_.filePath(QStringLiteral("goods.dbf")), db::TTableType::ttDBase, 0, kDefs, kRows);
  const QString aliases[] = {QStringLiteral("DBDEMOS"), dir_.filePath(QStringLiteral("missing")), file};
  for (const QString& alias : aliases) {
    SCOPED_TRACE(alias.toStdString());
    const QString expected =
        QStringLiteral("Cannot open the table: the database alias %1 is not available (no database drivers)")
            .arg(alias);
    db::TTable table;
    table.DatabaseName = alias;
    table.TableName = dir_.filePath(QStringLiteral("goods.dbf"));
    try {
      table.Open();
      ADD_FAILURE() << "opened";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_FALSE(table.Active());

    // Named, the dataset's name leads the text.
    table.SetName(QStringLiteral("Table1"));
    table.FieldDefs().Add(QStringLiteral("CODE"), T::ftInteger);
    try {
      table.CreateTable();
      ADD_FAILURE() << "created";
    } catch (const db::EDatabaseError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Table1: ") + expected);
    }
  }
}

}  // namespace
}  // namespace tabulon::bde::testing
