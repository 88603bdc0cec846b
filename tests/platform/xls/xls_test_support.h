// Shared pieces of the workbook tests: text devices from bytes, the sheet
// walked into short cell texts, and written files read back by python3
// (openpyxl for ".xlsx", xlrd for ".xls").
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QJsonValue>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/xls/xls_file.h"
#include "tests/support/qt/qt_print.h"

namespace tabulon::xls::testing {

// A seekable device over a copy of `bytes`.
std::unique_ptr<QIODevice> TextDevice(const QByteArray& bytes);

// A cell as "E" (empty), "N:<number>" (up to 15 significant digits) or
// "T:<text>".
QString CellText(const TCell& cell);
// Every row of the sheet as ForEachRow gives it, in cell texts.
std::vector<std::vector<QString>> SheetTexts(const TXlsFile& sheet);

struct TReadCell {
  QString type;  // "n", "s", "e" (blank)
  QJsonValue value;
  QString format;
  bool bold = false;
  QString font;
  double size = 0;
  bool shrink = false;
};
struct TReadBook {
  std::map<std::pair<int, int>, TReadCell> cells;  // (row, col), 1-based
  QString freeze;                                  // the first scrolling cell ("A2"), "" when none
  std::map<int, double> widths;                    // by column, 1-based
  int rows = 0;
  int cols = 0;
  QString error;  // the reader's complaint when it failed
};
// Reads `file` back with the reader its kind needs.
TReadBook ReadBack(const QString& file, TXlsFileFormat format);

// A folder of its own for one test's files.
QString TestFolder(const char* name);

}  // namespace tabulon::xls::testing
