// Writing the test tables through the client dataset and the dBase dataset.
#include "tests/viewer/viewers/viewer_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <stdexcept>

#include "tabulon/engine/ds_interfaces.h"
#include "platform/db/client_data_set.h"
#include "platform/db/data_set_provider.h"
#include "platform/db/engine_entry.h"
#include "platform/dbf/dbf_data_set.h"
#include "tests/support/db/memory_data_set.h"

namespace tabulon::viewer::testing {
namespace {

// Builds tables of the same three records by three routes: the dBase dataset, the desktop engine's
// table and the client dataset. Each route defines an ID and a 20-character NAME and takes its
// texts from one shared helper, so tests can expect equal contents whatever the kind. The two
// public writers join folder and name, pass the full path to a route and return it; one picks the
// route from the extension, the other takes the table type from its caller.
QString RecordName(int i) { return QStringLiteral("Name %1").arg(i); }

void WriteDbf(const QString& file_name) {
  db::TDbf dbf;
  dbf.TableName = file_name;
  dbf.TableLevel = 7;
  dbf.FieldDefs().Add(QStringLiteral("ID"), db::TFieldType::ftInteger);
  dbf.FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
  // The definitions must be complete by now, since the new file's columns come from them;
  // appending needs the open table.
  dbf.CreateTable();
  dbf.Open();
  for (int i = 1; i <= 3; ++i) {
    dbf.Append();
    dbf.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
    dbf.FieldByName(QStringLiteral("NAME")).SetAsString(RecordName(i));
    dbf.Post();
  }
  dbf.Close();
}

// A three-record table as the client dataset saves it: the packet of an
// in-memory dataset, loaded into a client dataset and saved in the kind
// the extension names.
void WriteCds(const QString& file_name) {
  db::RegisterEngineEntry(&DllGetClassObject);
  namespace e = engine;
  db::testing::TMemoryDataSet rows(
      {db::testing::FieldDesc("ID", e::kFldInt32), db::testing::FieldDesc("NAME", e::kFldZString, 20)});
  for (int i = 1; i <= 3; ++i) {
    const int row = rows.AddRow();
    // Columns count from 1 in the order described above, so 1 is ID and 2 is NAME.
    rows.PutValue<int32_t>(row, 1, i);
    rows.PutString(row, 2, RecordName(i).toLatin1().constData());
  }
  rows.Open();
  const QString seed = file_name + QStringLiteral(".packet");
  {
    // The inner scope closes the file, which flushes its buffered bytes, before the client dataset
    // reads it by name.
    QFile file(seed);
    if (!file.open(QIODevice::WriteOnly) || file.write(db::TDataSetProvider(rows).GetPacket()) < 0) {
      throw std::runtime_error("cannot write the packet");
    }
  }
  db::TClientDataSet cds;
  cds.LoadFromFile(seed);
  QFile::remove(seed);
  cds.SaveToFile(file_name);
}

void WriteBde(const QString& file_name, db::TTableType type) {
  db::TTable table;
  table.TableName = file_name;
  table.TableType = type;
  table.FieldDefs().Add(QStringLiteral("ID"), db::TFieldType::ftInteger);
  table.FieldDefs().Add(QStringLiteral("NAME"), db::TFieldType::ftString, 20);
  table.CreateTable();
  table.Open();
  for (int i = 1; i <= 3; ++i) {
    table.Append();
    table.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
    table.FieldByName(QStringLiteral("NAME")).SetAsString(RecordName(i));
    table.Post();
  }
  table.Close();
}

}  // namespace

QString WriteThreeRecordBdeTable(const QString& folder, const QString& name, db::TTableType type) {
  const QString file_name = QDir(folder).filePath(name);
  WriteBde(file_name, type);
  return file_name;
}

QString WriteThreeRecordTable(const QString& folder, const QString& name) {
  const QString file_name = QDir(folder).filePath(name);
  const QString ext = QFileInfo(name).suffix().toLower();
  // Only the part after the last dot counts, in lower case, so "a.b.DBF" gives "dbf". A name with
  // no extension falls through to the client dataset.
  if (ext == QLatin1String("dbf")) {
    WriteDbf(file_name);
  } else if (ext == QLatin1String("db") || ext == QLatin1String("txt")) {
    WriteBde(file_name, db::TTableType::ttDefault);
  } else {
    WriteCds(file_name);
  }
  return file_name;
}

bool AnyWindowVisible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The list also holds hidden windows, so existence alone proves nothing.
    if (w->isVisible()) return true;
  }
  return false;
}

}  // namespace tabulon::viewer::testing
