// The small table, the program runner and the file helpers of the export
// tests.
#include "tests/viewer/export/export_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "tabulon/engine/type_words.h"
#include "platform/rtl/ansi_text.h"

namespace tabulon::viewer::testing {
namespace {
namespace e = tabulon::engine;
using db::testing::FieldDesc;
using db::testing::TMemoryDataSet;

std::unique_ptr<TMemoryDataSet> SmallFields() {
  return std::make_unique<TMemoryDataSet>(
      std::vector<DSFLDDesc>{FieldDesc("ID", e::kFldInt32), FieldDesc("NAME", e::kFldZString, 30),
                             FieldDesc("PRICE", e::kFldFloat), FieldDesc("NOTE", e::kFldWideString, 60)});
}
}  // namespace

std::unique_ptr<TMemoryDataSet> MakeEmptySmallTable() {
  auto ds = SmallFields();
  ds->Open();
  return ds;
}

std::unique_ptr<TMemoryDataSet> MakeSmallTable() {
  auto ds = SmallFields();
  struct Row {
    const char16_t* name;
    bool has_price;
    double price;
    const char16_t* note;
  };
  const Row rows[] = {{u"Say \"hi\"", true, 2.5, u"Привет"},
                      {u"", false, 0, nullptr},
                      {u"two\r\nlines", true, 10, u"a;b"},
                      {u"Ёж", true, -0.125, u"中文"},
                      {u"x", true, 0, u""}};
  int id = 0;
  for (const Row& r : rows) {
    const int row = ds->AddRow();
    ds->PutValue<int32_t>(row, 1, ++id);
    ds->PutString(row, 2, vcl::ToAnsi(QString::fromUtf16(r.name)).constData());
    if (r.has_price) ds->PutValue<double>(row, 3, r.price);
    if (r.note != nullptr) ds->PutWide(row, 4, QString::fromUtf16(r.note));
  }
  ds->Open();
  return ds;
}

TPythonResult RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  TPythonResult result;
  if (!process.waitForFinished(60000)) {
    result.err = "did not finish: " + process.errorString().toUtf8();
    return result;
  }
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

TPythonResult RunPython(const QString& script, const QStringList& arguments) {
  return RunProgram(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace tabulon::viewer::testing
