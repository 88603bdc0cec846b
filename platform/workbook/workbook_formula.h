// Cell references of a filled sheet: where each template row lands once the
// bands are repeated, and formulas compiled once into text and references
// so each copy of a band row renders its own quickly. Internal to the
// workbook library; plain values, no threads or ownership to speak of.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tabulon::workbook {

inline constexpr int64_t kMaxColumn = 16384;
inline constexpr int64_t kMaxSheetRow = 1048576;

// A template row repeated once per record (removed when `count` is 0).
struct TBandRow {
  int64_t row = 0;
  int64_t count = 0;
};

// Where template rows land in the filled sheet.
class TRowMap {
 public:
  TRowMap() = default;
  explicit TRowMap(std::vector<TBandRow> bands);  // any order, one per row

  // The filled row of a template row: a band's first copy, or where the
  // row after a removed band lands.
  [[nodiscard]] int64_t NewRow(int64_t row) const;
  [[nodiscard]] const TBandRow* BandAt(int64_t row) const;
  // A single row reference; none when it named a removed band row.
  [[nodiscard]] std::optional<int64_t> MapRow(int64_t row) const;
  // A range of rows, growing over whole bands; false when nothing of it
  // is left.
  [[nodiscard]] bool MapRange(int64_t* first, int64_t* last) const;
  [[nodiscard]] bool Empty() const { return bands_.empty(); }

 private:
  std::vector<TBandRow> bands_;  // by row
  std::vector<int64_t> added_;   // rows added by the bands before bands_[i]
};

// A cell reference: "A1", "$B$7", or a row alone ("5" in "5:7").
struct TCellRef {
  int64_t col = 0;  // 0: a row reference
  int64_t row = 0;
  bool col_fixed = false;
  bool row_fixed = false;
};

// Parses "A1", "$A$1"; none for anything else or past the sheet's columns.
[[nodiscard]] std::optional<TCellRef> ParseCellRef(QStringView text);
[[nodiscard]] QString ColumnName(int64_t col);
[[nodiscard]] QString CellName(int64_t col, int64_t row);  // no anchors

// The band copy a formula is rendered for: relative references to the
// band row move to the copy's row.
struct TRenderPlace {
  int64_t band_row = 0;  // 0 outside bands
  int64_t record = 0;
};

// A formula split into text and references once, rendered per place.
class TCompiledFormula {
 public:
  explicit TCompiledFormula(const QString& formula);
  [[nodiscard]] QString Render(const TRowMap& map, const TRenderPlace& place) const;
  // The formula moved by (rows, cols) as a shared formula's copies are:
  // relative parts only; references leaving the sheet become "#REF!".
  [[nodiscard]] QString Moved(int64_t rows, int64_t cols) const;
  [[nodiscard]] bool HasReferences() const { return has_refs_; }

 private:
  struct TPiece {
    QString text;  // literal text when the piece has no reference
    std::optional<TCellRef> first;
    std::optional<TCellRef> last;  // the range's end
  };
  std::vector<TPiece> pieces_;
  bool has_refs_ = false;
};

// A space-separated list of ranges ("A1:B2 D5") mapped as ranges; ranges
// left empty are dropped, and an empty result means none is left.
[[nodiscard]] QString MapRangeList(const QString& list, const TRowMap& map);

}  // namespace tabulon::workbook
