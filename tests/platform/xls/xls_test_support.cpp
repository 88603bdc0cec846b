// The workbook tests' shared pieces (see xls_test_support.h).
#include "tests/platform/xls/xls_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/qt/run_program.h"

namespace tabulon::xls::testing {

// Gives workbook tests in-memory input, comparable text for sheets, and an independent reading of
// saved files. SheetTexts walks a sheet and turns its cells into strings through CellText, so a
// test can compare nested string lists. ReadBack leaves the process: it runs a python script on
// the file and unpacks the JSON it prints into a TReadBook. TestFolder supplies an empty folder
// for the files that ReadBack is later pointed at.
std::unique_ptr<QIODevice> TextDevice(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  return buffer;
}

QString CellText(const TCell& cell) {
  switch (cell.kind) {
    case TCell::Kind::Empty: return QStringLiteral("E");
    case TCell::Kind::Number: return QStringLiteral("N:") + QString::number(cell.number, 'g', 15);
    case TCell::Kind::Text: return QStringLiteral("T:") + cell.text;
  }
  return {};
}

std::vector<std::vector<QString>> SheetTexts(const TXlsFile& sheet) {
  std::vector<std::vector<QString>> rows;
  // The row number is dropped, so an outer index counts visited rows and is not itself a sheet
  // row.
  sheet.ForEachRow([&](int, const std::vector<TCell>& cells) {
    std::vector<QString> row;
    for (const TCell& cell : cells) row.push_back(CellText(cell));
    rows.push_back(std::move(row));
  });
  return rows;
}

TReadBook ReadBack(const QString& file, TXlsFileFormat format) {
  const QString script =
      QStringLiteral(TABULON_XLS_TEST_SCRIPTS "/") +
      (format == TXlsFileFormat::Xlsx ? QStringLiteral("read_xlsx.py") : QStringLiteral("read_xls.py"));
  const auto result = tabulon::testing::RunProgram(QStringLiteral("/usr/bin/python3"), {script, file}, 300000);
  TReadBook book;
  // On failure only the error text is filled, so callers check it before looking at cells.
  if (result.exit_code != 0) {
    book.error = QString::fromUtf8(result.err);
    return book;
  }
  const QJsonObject root = QJsonDocument::fromJson(result.out).object();
  for (const QJsonValue v : root.value(u"cells").toArray()) {
    const QJsonObject o = v.toObject();
    TReadCell cell;
    cell.type = o.value(u"type").toString();
    cell.value = o.value(u"value");
    cell.format = o.value(u"format").toString();
    cell.bold = o.value(u"bold").toBool();
    cell.font = o.value(u"font").toString();
    cell.size = o.value(u"size").toDouble();
    cell.shrink = o.value(u"shrink").toBool();
    book.cells[{o.value(u"row").toInt(), o.value(u"col").toInt()}] = cell;
  }
  book.freeze = root.value(u"freeze").toString();
  const QJsonObject widths = root.value(u"widths").toObject();
  // JSON object keys are strings, so the column number has to be parsed back out of the key.
  for (auto it = widths.begin(); it != widths.end(); ++it) book.widths[it.key().toInt()] = it.value().toDouble();
  book.rows = root.value(u"rows").toInt();
  book.cols = root.value(u"cols").toInt();
  return book;
}

QString TestFolder(const char* name) {
  const QString folder = QDir::tempPath() + QStringLiteral("/tabulon_xls_tests/") + QString::fromUtf8(name);
  // Clearing first keeps a file from an earlier run from passing as fresh output. Two tests using
  // the same name would wipe each other's files.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  return folder;
}

}  // namespace tabulon::xls::testing
