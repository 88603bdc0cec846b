// References over the filled rows: formulas rendered for rows below the
// bands and for each copy of a band row, shared formulas moved, and range
// lists mapped, including bands removed for empty tables.
#include <gtest/gtest.h>

#include "platform/workbook/workbook_formula.h"

namespace tabulon::workbook {
namespace {

// These tests check how formulas and range lists are rewritten when template rows are repeated,
// removed or moved. Each test loops over a table of inputs and expected texts, so a new rule is
// covered by adding a row. Rendering and list mapping both take their row shifts from a TRowMap
// built out of the case's bands, while moving a shared formula uses plain row and column offsets.
// The cell parsing and naming helpers are checked separately, including the sheet's limits.
struct TRenderCase {
  const char* formula;
  // Template row and the number of copies it gets: {5, 3} fills rows 5 to 7 and moves row 6 to row
  // 8, while {5, 0} drops row 5 and pulls row 6 up to 5.
  std::vector<TBandRow> bands;
  // Band row and zero-based copy: {5, 2} is the third copy of row 5, which lands on row 7. An
  // empty place stands for a formula outside the bands.
  TRenderPlace place;
  const char* expected;
};

// Shifts accumulate over bands: with {3, 2} and {6, 4}, row 9 gains 1 and then 3 and becomes 13.
// At the sheet's end a range is cut to the last row as long as its start still fits; otherwise it
// becomes #REF!.
TEST(WorkbookFormula, RendersReferencesOverTheBands) {
  const TRenderCase cases[] = {
      // A band row's relative references follow each copy.
      {"C5*D5", {{5, 3}}, {5, 0}, "C5*D5"},
      {"C5*D5", {{5, 3}}, {5, 2}, "C7*D7"},
      {"$C$5*D$5+$D5", {{5, 3}}, {5, 2}, "$C$5*D$5+$D7"},
      {"SUM(E$5:E5)", {{5, 3}}, {5, 1}, "SUM(E$5:E6)"},
      {"A4+A6", {{5, 3}}, {5, 1}, "A4+A8"},
      // Below the band: totals grow over it, references below shift.
      {"SUM(E5:E5)", {{5, 3}}, {}, "SUM(E5:E7)"},
      {"SUM(E4:E6)", {{5, 3}}, {}, "SUM(E4:E8)"},
      {"SUM($E$5:$E$5)", {{5, 3}}, {}, "SUM($E$5:$E$7)"},
      {"E5", {{5, 3}}, {}, "E5"},
      {"B10*2", {{5, 3}}, {}, "B12*2"},
      {"B3*2", {{5, 3}}, {}, "B3*2"},
      {"SUM(5:5)+SUM($6:$6)", {{5, 4}}, {}, "SUM(5:8)+SUM($9:$9)"},
      {"SUM(E7:E5)", {{5, 3}}, {}, "SUM(E5:E9)"},
      // Two bands add up below both.
      {"A3+A5+A9", {{3, 2}, {6, 4}}, {}, "A3+A6+A13"},
      {"A6", {{3, 2}, {6, 4}}, {6, 1}, "A8"},
      // A band removed for an empty table.
      {"A4+A6", {{5, 0}}, {}, "A4+A5"},
      {"E5*2", {{5, 0}}, {}, "#REF!*2"},
      {"SUM(E5:E5)", {{5, 0}}, {}, "SUM(#REF!)"},
      {"SUM(E4:E6)", {{5, 0}}, {}, "SUM(E4:E5)"},
      // Text that only looks like references stays.
      {"\"A5\"&A5", {{5, 3}}, {5, 2}, "\"A5\"&A7"},
      {"LOG10(A5)", {{5, 3}}, {5, 1}, "LOG10(A6)"},
      {"Sheet2!A5+'My Sheet'!B5:B6+A5", {{5, 3}}, {5, 1}, "Sheet2!A5+'My Sheet'!B5:B6+A6"},
      {"[1]Data!A5+Table1[Qty]", {{5, 3}}, {5, 1}, "[1]Data!A5+Table1[Qty]"},
      {"_xlfn.STDEV.S(A10:A12)*1.5E+3", {{5, 3}}, {}, "_xlfn.STDEV.S(A12:A14)*1.5E+3"},
      {"TRUE+XFE5+ZZZZ5+Price", {{5, 3}}, {}, "TRUE+XFE5+ZZZZ5+Price"},
      {"A:A+SUM(B:C)", {{5, 3}}, {}, "A:A+SUM(B:C)"},
      // Nothing is pushed past the sheet's last row.
      {"SUM(B1:B1048576)", {{5, 3}}, {}, "SUM(B1:B1048576)"},
      {"SUM(B1:B1048576)", {{5, 3}}, {5, 1}, "SUM(B1:B1048576)"},
      {"SUM(1048575:1048576)", {{5, 3}}, {}, "SUM(#REF!)"},
      {"B1048575+B1048576+B1048574", {{5, 3}}, {}, "#REF!+#REF!+B1048576"},
      {"B1048577+C1", {{5, 3}}, {}, "B1048577+C1"},
      {"", {{5, 3}}, {}, ""},
  };
  for (const TRenderCase& c : cases) {
    const TRowMap map(c.bands);
    // Several cases share a formula and differ only in place, so the failure message adds the
    // record.
    EXPECT_EQ(TCompiledFormula(QString::fromUtf8(c.formula)).Render(map, c.place), QString::fromUtf8(c.expected))
        << c.formula << " record " << c.place.record;
  }
}

// Unlike rendering, a range pushed off the sheet is not cut: A1:A1048576 moved down one row
// becomes #REF!. Whole-row ranges such as 3:4 ignore the column offset.
TEST(WorkbookFormula, MovesSharedFormulasByRelativeParts) {
  struct TCase {
    const char* formula;
    int64_t rows;
    int64_t cols;
    const char* expected;
  };
  const TCase cases[] = {
      {"B2*2", 0, 1, "C2*2"},
      {"B2*$C$1+B$1+$B2", 3, 2, "D5*$C$1+D$1+$B5"},
      {"SUM(A1:B2)", 1, 0, "SUM(A2:B3)"},
      {"A1+1", -1, 0, "#REF!+1"},
      {"XFD1", 0, 1, "#REF!"},
      {"SUM(3:4)", 2, 5, "SUM(5:6)"},
      {"A1048576+A1", 1, 0, "#REF!+A2"},
      {"SUM(A1:A1048576)", 1, 0, "SUM(#REF!)"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TCompiledFormula(QString::fromUtf8(c.formula)).Moved(c.rows, c.cols), QString::fromUtf8(c.expected))
        << c.formula;
  }
}

// Ranges in a list are separated by spaces, and one that loses all its rows is left out instead of
// turning into #REF!, so the result can be empty.
TEST(WorkbookFormula, MapsRangeLists) {
  struct TCase {
    const char* list;
    std::vector<TBandRow> bands;
    const char* expected;
  };
  const TCase cases[] = {
      {"A1:E10", {{5, 3}}, "A1:E12"},
      {"B5", {{5, 3}}, "B5:B7"},
      {"B5 D9:E9", {{5, 3}}, "B5:B7 D11:E11"},
      {"B5", {{5, 0}}, ""},
      {"B5 C6", {{5, 0}}, "C5"},
      {"A:A", {{5, 3}}, "A:A"},
      {"A1:A1048576", {{5, 3}}, "A1:A1048576"},
      {"B1048576", {{5, 3}}, ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MapRangeList(QString::fromUtf8(c.list), TRowMap(c.bands)), QString::fromUtf8(c.expected)) << c.list;
  }
}

TEST(WorkbookFormula, ParsesAndNamesCells) {
  struct TCase {
    const char* text;
    bool valid;
    int64_t col;
    int64_t row;
  };
  // XFD is column 16384, as 24*676 + 6*26 + 4, so XFE is one past the limit. The zeros in invalid
  // cases are never compared.
  const TCase cases[] = {{"A1", true, 1, 1},     {"$XFD$1048576", true, 16384, 1048576},
                         {"aa10", true, 27, 10}, {"XFE1", false, 0, 0},
                         {"A0", false, 0, 0},    {"A", false, 0, 0},
                         {"1", false, 0, 0},     {"A12345678", false, 0, 0}};
  for (const TCase& c : cases) {
    const std::optional<TCellRef> ref = ParseCellRef(QString::fromUtf8(c.text));
    // ASSERT ends the test on a mismatch.
    ASSERT_EQ(ref.has_value(), c.valid) << c.text;
    if (ref) {
      EXPECT_EQ(ref->col, c.col) << c.text;
      EXPECT_EQ(ref->row, c.row) << c.text;
    }
  }
  EXPECT_EQ(CellName(1, 5), QStringLiteral("A5"));
  EXPECT_EQ(CellName(26, 1), QStringLiteral("Z1"));
  EXPECT_EQ(CellName(27, 1), QStringLiteral("AA1"));
  EXPECT_EQ(CellName(16384, 2), QStringLiteral("XFD2"));
}

}  // namespace
}  // namespace tabulon::workbook
