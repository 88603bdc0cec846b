// The text of prepared pages placed into rows and columns by position, for
// the filters that write text as a table (CSV, plain text, workbook).
// The grid is a plain value; Build reads the printer object on its thread
// (the GUI thread).
#pragma once

#include <QString>

#include <vector>

#include "platform/report/qr_page.h"

namespace tabulon::report {

class TQRPrinter;

// One row of the grid: a cell per column of the document (empty strings
// where no run lies).
struct TQRTextGridRow {
  std::vector<QString> Cells;
};

// The rows of one page, top to bottom.
struct TQRTextGridPage {
  std::vector<TQRTextGridRow> Rows;
};

// The grid of a document: every page's rows over one set of columns.
//
// Rows: on each page the runs are taken top to bottom; the topmost run not
// yet placed opens a row, and every run whose vertical centre lies between
// that run's top and bottom joins it. Columns: the left edges of all runs
// of the document, rounded to whole page units, sorted; an edge less than
// kColumnJoin units right of the previous column's edge joins that column.
// A run goes to the column of its left edge; runs meeting in one cell are
// joined left to right with a space. Runs with empty text are left out.
struct TQRTextGrid {
  static constexpr double kColumnJoin = 3.0;

  int ColumnCount = 0;
  std::vector<TQRTextGridPage> Pages;

  // The grid of every page of `printer` (unpacked one at a time).
  [[nodiscard]] static TQRTextGrid Build(const TQRPrinter& printer);
};

}  // namespace tabulon::report
