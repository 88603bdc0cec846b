// Text runs placed into rows and columns by position: which runs share a
// row, which edges make one column, the order inside a cell, and runs
// that are left out.
#include <gtest/gtest.h>

#include <vector>

#include "platform/report/qr_printer.h"
#include "platform/report/qr_text_grid.h"

namespace tabulon::report {
namespace {

// Builds small documents from runs given as plain coordinates and compares the resulting text grid
// with expected rows. GridRows puts the runs of each page into a printer between BeginDoc and
// EndDoc, builds the grid from the finished printer, and flattens the rows of all pages into one
// list of strings. A cell boundary becomes a bar, so an expected string shows both the texts and
// the columns left empty.
struct Run {
  double x, y, w, h;
  const char* text;
};

struct GridCase {
  const char* name;
  std::vector<std::vector<Run>> pages;
  // Each row's cells joined with "|", pages one after another.
  std::vector<const char*> rows;
};

std::vector<QString> GridRows(const std::vector<std::vector<Run>>& pages) {
  TQRPrinter printer;
  printer.BeginDoc();
  for (const auto& runs : pages) {
    TQRPage page(QSizeF(794, 1123));
    for (const Run& r : runs) {
      TQRTextRun run;
      run.Rect = QRectF(r.x, r.y, r.w, r.h);
      run.Text = QString::fromUtf8(r.text);
      page.Add(run);
    }
    printer.AddPage(page);
  }
  printer.EndDoc();
  std::vector<QString> rows;
  const TQRTextGrid grid = TQRTextGrid::Build(printer);
  for (const TQRTextGridPage& page : grid.Pages) {
    for (const TQRTextGridRow& row : page.Rows) {
      // Every row carries a cell for each column of the document, even a column only another page
      // uses; that is why "c|" ends in a bar.
      EXPECT_EQ(row.Cells.size(), static_cast<size_t>(grid.ColumnCount));
      QStringList cells;
      for (const QString& cell : row.Cells) cells.append(cell);
      rows.push_back(cells.join(QLatin1Char('|')));
    }
  }
  return rows;
}

TEST(TextGridTest, PlacesRunsByPosition) {
  // Worked numbers for the row and column cases: "a" spans y 10 to 30, so "b" with its centre at
  // 23 joins its row, while "c" with its centre at 39 opens another. The tall run spans 8 to 48
  // and holds the centres 18 and 38, though those two runs do not overlap each other. A left edge
  // at 12.4 shares the column of 10, one at 13 does not.
  const std::vector<GridCase> cases = {
      {"list order does not matter",
       {{{200, 10, 50, 16, "b"}, {10, 30, 50, 16, "c"}, {10, 10, 50, 16, "a"}}},
       {"a|b", "c|"}},
      {"a run whose centre lies inside the row's run joins it",
       {{{10, 10, 50, 20, "a"}, {100, 18, 50, 10, "b"}, {200, 29, 50, 20, "c"}}},
       {"a|b|", "||c"}},
      {"a tall run opens the row and takes the shorter runs beside it",
       {{{100, 8, 50, 40, "tall"}, {10, 10, 50, 16, "a"}, {200, 30, 50, 16, "b"}}},
       {"a|tall|b"}},
      {"edges closer than the join distance are one column",
       {{{10, 10, 50, 16, "a"}, {12.4, 30, 50, 16, "b"}, {13, 50, 50, 16, "c"}}},
       {"a|", "b|", "|c"}},
      {"runs meeting in one cell are joined left to right",
       {{{11, 10, 30, 16, "two"}, {10, 10, 30, 16, "one"}}},
       {"one two"}},
      {"columns are the whole document's",
       {{{10, 10, 50, 16, "p1"}}, {{300, 10, 50, 16, "p2"}}, {{10, 10, 50, 16, "p3"}, {300, 10, 50, 16, "x"}}},
       {"p1|", "|p2", "p3|x"}},
      {"runs without text are left out", {{{10, 10, 50, 16, ""}, {100, 10, 50, 16, "a"}, {10, 40, 50, 16, ""}}}, {"a"}},
      {"a page without runs has no rows", {{}, {{10, 10, 50, 16, "a"}}}, {"a"}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QString> expected;
    for (const char* row : c.rows) expected.push_back(QString::fromUtf8(row));
    EXPECT_EQ(GridRows(c.pages), expected);
  }
}

}  // namespace
}  // namespace tabulon::report
