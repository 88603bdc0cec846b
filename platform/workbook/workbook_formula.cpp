// Row mapping and formula references: a small scanner that finds A1-style
// references in formula text (skipping strings, sheet-qualified and
// bracketed references and function names) and renders them moved.
#include "platform/workbook/workbook_formula.h"

#include <QStringList>

#include <algorithm>

namespace tabulon::workbook {
namespace {

// Splits a formula once into literal pieces and reference pieces, then writes it out again with
// the references moved. Render moves rows through a TRowMap, which knows how many rows each band
// row turns into, while Moved shifts by a plain offset as copying a cell does. Text the scanner
// does not recognise as a reference stays literal and comes out unchanged. MapRangeList applies
// the same row map to a space-separated list of ranges.
const QString kRefError = QStringLiteral("#REF!");

bool IsLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// Wide on purpose: a name such as Rate_A1 has to stay one token, or its tail would be taken for
// the cell A1.
bool IsTokenChar(QChar c) {
  return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'.' || c == u'$' || c == u'\\' || c.unicode() > 127;
}

// "5" or "$5" as a row reference.
std::optional<TCellRef> ParseRowRef(QStringView text) {
  TCellRef ref;
  qsizetype i = 0;
  if (i < text.size() && text[i] == u'$') {
    ref.row_fixed = true;
    ++i;
  }
  // Seven digits are enough for the last sheet row and keep the sum small until the range check
  // below.
  if (i == text.size() || text.size() - i > 7) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    ref.row = ref.row * 10 + (text[i].unicode() - u'0');
  }
  if (ref.row == 0 || ref.row > kMaxSheetRow) return std::nullopt;
  return ref;
}

// The row comes from `row`, not from `ref.row`; `ref` supplies only the column and the anchors. A
// column of 0 marks a row-only reference, so $B$5 with row 9 gives $B$9, and a bare 5 gives 9.
QString RefText(const TCellRef& ref, int64_t row) {
  QString text;
  if (ref.col != 0) {
    if (ref.col_fixed) text += u'$';
    text += ColumnName(ref.col);
  }
  if (ref.row_fixed) text += u'$';
  text += QString::number(row);
  return text;
}

// The end of a reference's characters after a sheet name: letters,
// digits, anchors, a colon, and "#REF!" itself.
qsizetype SkipQualifiedRef(const QString& text, qsizetype i) {
  while (i < text.size() && (IsTokenChar(text[i]) || text[i] == u':' || text[i] == u'#' || text[i] == u'!')) ++i;
  return i;
}

}  // namespace

// added_[i] is the net number of rows added by the bands before band i; a band of count 1 adds
// nothing and one of count 0 takes a row away. Bands at row 3 (count 4) and row 10 (count 0) give
// added_ = 0, 3.
TRowMap::TRowMap(std::vector<TBandRow> bands) : bands_(std::move(bands)) {
  std::sort(bands_.begin(), bands_.end(), [](const TBandRow& a, const TBandRow& b) { return a.row < b.row; });
  int64_t added = 0;
  for (const TBandRow& band : bands_) {
    added_.push_back(added);
    added += band.count - 1;
  }
}

// For a band row this is the row of its first copy. With bands 3 (count 4) and 10 (count 0), row 3
// stays 3, row 10 becomes 10 + 0 + 4 - 1 = 13, and row 12 becomes 12 + 3 + 0 - 1 = 14.
int64_t TRowMap::NewRow(int64_t row) const {
  // The bands strictly above `row` shift it.
  const auto it =
      std::lower_bound(bands_.begin(), bands_.end(), row, [](const TBandRow& b, int64_t r) { return b.row < r; });
  if (it == bands_.begin()) return row;
  const size_t before = static_cast<size_t>(it - bands_.begin()) - 1;
  return row + added_[before] + bands_[before].count - 1;
}

const TBandRow* TRowMap::BandAt(int64_t row) const {
  const auto it =
      std::lower_bound(bands_.begin(), bands_.end(), row, [](const TBandRow& b, int64_t r) { return b.row < r; });
  return it != bands_.end() && it->row == row ? &*it : nullptr;
}

std::optional<int64_t> TRowMap::MapRow(int64_t row) const {
  const TBandRow* band = BandAt(row);
  if (band != nullptr && band->count == 0) return std::nullopt;
  const int64_t moved = NewRow(row);
  if (moved > kMaxSheetRow) return std::nullopt;  // pushed off the sheet
  return moved;
}

// The end goes to the last copy of its band, so a range grows with it. With bands 3 (count 4) and
// 10 (count 0), 3 to 10 becomes 3 to 12, while 10 to 10 gives start 13 and end 12: nothing is
// left, hence false. On false the values are not mapped, though they may have been swapped.
bool TRowMap::MapRange(int64_t* first, int64_t* last) const {
  if (*first > *last) std::swap(*first, *last);
  const int64_t start = NewRow(*first);
  const TBandRow* band = BandAt(*last);
  // A range reaching past the sheet's last row is cut at it, as whole
  // columns written as A1:A1048576 are.
  const int64_t end = std::min(NewRow(*last) + (band != nullptr ? band->count - 1 : 0), kMaxSheetRow);
  if (end < start) return false;
  *first = start;
  *last = end;
  return true;
}

std::optional<TCellRef> ParseCellRef(QStringView text) {
  TCellRef ref;
  qsizetype i = 0;
  if (i < text.size() && text[i] == u'$') {
    ref.col_fixed = true;
    ++i;
  }
  const qsizetype letters = i;
  // Reads up to a fourth letter so that the check below can reject it. Letters count from A = 1,
  // so AB is 1 * 26 + 2 = 28.
  while (i < text.size() && IsLetter(text[i]) && i - letters < 4) {
    ref.col = ref.col * 26 + (text[i].toUpper().unicode() - u'A' + 1);
    ++i;
  }
  if (i == letters || i - letters > 3 || ref.col > kMaxColumn) return std::nullopt;
  const std::optional<TCellRef> row = ParseRowRef(text.mid(i));
  if (!row) return std::nullopt;
  ref.row = row->row;
  ref.row_fixed = row->row_fixed;
  return ref;
}

QString ColumnName(int64_t col) {
  QString name;
  while (col > 0) {
    // There is no zero digit, hence the col - 1: 52 gives 51 % 26 = 25, Z, then 51 / 26 = 1, A, so
    // AZ. Column 0 gives an empty name.
    const int64_t digit = (col - 1) % 26;
    name.prepend(QChar(static_cast<char16_t>(u'A' + digit)));
    col = (col - 1) / 26;
  }
  return name;
}

QString CellName(int64_t col, int64_t row) { return ColumnName(col) + QString::number(row); }

TCompiledFormula::TCompiledFormula(const QString& formula) {
  QString literal;
  auto flush = [&] {
    if (!literal.isEmpty()) pieces_.push_back(TPiece{literal, std::nullopt, std::nullopt});
    literal.clear();
  };
  const qsizetype n = formula.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = formula[i];
    if (c == u'"' || c == u'\'') {
      // A string, or a quoted sheet name with the reference after it.
      qsizetype j = i + 1;
      while (j < n) {
        if (formula[j] == c) {
          // A doubled quote stands for one quote inside the text and does not end it.
          if (j + 1 < n && formula[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Steps past the closing quote; when the quote is never closed, j is already n and must not
      // go beyond it.
      j = std::min(j + 1, n);
      if (c == u'\'' && j < n && formula[j] == u'!') j = SkipQualifiedRef(formula, j + 1);
      literal += formula.mid(i, j - i);
      i = j;
      continue;
    }
    if (c == u'[') {
      // Brackets nest, so the literal runs to the bracket that closes the first one.
      qsizetype depth = 0;
      qsizetype j = i;
      for (; j < n; ++j) {
        if (formula[j] == u'[') ++depth;
        if (formula[j] == u']' && --depth == 0) break;
      }
      j = std::min(j + 1, n);
      literal += formula.mid(i, j - i);
      i = j;
      continue;
    }
    if (!IsTokenChar(c)) {
      literal += c;
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < n && IsTokenChar(formula[j])) ++j;
    const QStringView token = QStringView(formula).mid(i, j - i);
    if (j < n && formula[j] == u'!') {
      j = SkipQualifiedRef(formula, j + 1);
      literal += formula.mid(i, j - i);
      i = j;
      continue;
    }
    // Must come before the cell parse: a function name such as LOG10 has the shape of a cell.
    if (j < n && formula[j] == u'(') {
      literal += token;
      i = j;
      continue;
    }
    std::optional<TCellRef> first = ParseCellRef(token);
    const bool row_only = !first && (first = ParseRowRef(token)).has_value();
    if (!first) {
      literal += token;
      i = j;
      continue;
    }
    std::optional<TCellRef> last;
    qsizetype end = j;
    if (j < n && formula[j] == u':') {
      qsizetype k = j + 1;
      while (k < n && IsTokenChar(formula[k])) ++k;
      const QStringView second = QStringView(formula).mid(j + 1, k - j - 1);
      last = row_only ? ParseRowRef(second) : ParseCellRef(second);
      // Both ends must be of the same kind, and a second token followed by ( or ! is not an end.
      // Otherwise `end` stays at the colon and scanning resumes there.
      if (last && !(k < n && (formula[k] == u'(' || formula[k] == u'!'))) end = k;
      else last.reset();
    }
    if (row_only && !last) {
      literal += token;  // a number, not a reference
      i = j;
      continue;
    }
    if (last) {
      // Each anchor travels with its own coordinate: $B$5:A3 becomes A3:$B$5.
      if (first->row > last->row) {
        std::swap(first->row, last->row);
        std::swap(first->row_fixed, last->row_fixed);
      }
      if (first->col > last->col) {
        std::swap(first->col, last->col);
        std::swap(first->col_fixed, last->col_fixed);
      }
    }
    // Literal text gathered so far has to go in first to keep the pieces in formula order.
    flush();
    pieces_.push_back(TPiece{QString(), first, last});
    has_refs_ = true;
    i = end;
  }
  flush();
}

QString TCompiledFormula::Render(const TRowMap& map, const TRenderPlace& place) const {
  QString text;
  const bool in_band = place.band_row != 0;
  // The row of this copy of the band: record 0 is the first copy.
  const int64_t band_start = in_band ? map.NewRow(place.band_row) + place.record : 0;
  // A relative reference to the band's own row follows the copy. With band row 5 of three copies
  // and record 2, B5 becomes B7, while B$5:B5 becomes B$5:B7, a running range.
  auto moves_with_copy = [&](const TCellRef& ref) { return in_band && !ref.row_fixed && ref.row == place.band_row; };
  for (const TPiece& piece : pieces_) {
    if (!piece.first) {
      text += piece.text;
      continue;
    }
    const TCellRef& first = *piece.first;
    if (!piece.last) {
      if (moves_with_copy(first)) {
        text += RefText(first, band_start);
      } else if (const std::optional<int64_t> row = map.MapRow(first.row)) {
        text += RefText(first, *row);
      } else {
        text += kRefError;
      }
      continue;
    }
    const TCellRef& last = *piece.last;
    int64_t start = first.row;
    int64_t end = last.row;
    if (!map.MapRange(&start, &end)) {
      text += kRefError;
      continue;
    }
    // Replaces the ends set by MapRange, which cover all copies of the band, with this copy's row.
    if (moves_with_copy(first)) start = band_start;
    if (moves_with_copy(last)) end = band_start;
    if (end < start) {
      text += kRefError;
      continue;
    }
    text += RefText(first, start) + u':' + RefText(last, end);
  }
  return text;
}

QString TCompiledFormula::Moved(int64_t rows, int64_t cols) const {
  QString text;
  // Works on a copy of the reference, so the stored pieces can be rendered again. Row-only
  // references skip the column shift and its limits.
  auto move = [&](TCellRef ref) -> std::optional<TCellRef> {
    if (!ref.row_fixed) ref.row += rows;
    if (ref.col != 0 && !ref.col_fixed) ref.col += cols;
    if (ref.row < 1 || ref.row > kMaxSheetRow || (ref.col == 0 ? false : (ref.col < 1 || ref.col > kMaxColumn)))
      return std::nullopt;
    return ref;
  };
  for (const TPiece& piece : pieces_) {
    if (!piece.first) {
      text += piece.text;
      continue;
    }
    const std::optional<TCellRef> first = move(*piece.first);
    const std::optional<TCellRef> last = piece.last ? move(*piece.last) : std::nullopt;
    // One end off the sheet makes the whole range an error.
    if (!first || (piece.last && !last)) {
      text += kRefError;
      continue;
    }
    text += RefText(*first, first->row);
    if (last) text += u':' + RefText(*last, last->row);
  }
  return text;
}

QString MapRangeList(const QString& list, const TRowMap& map) {
  QStringList kept;
  for (const QString& part : list.split(u' ', Qt::SkipEmptyParts)) {
    const qsizetype colon = part.indexOf(u':');
    std::optional<TCellRef> first = ParseCellRef(colon < 0 ? QStringView(part) : QStringView(part).left(colon));
    std::optional<TCellRef> last = colon < 0 ? first : ParseCellRef(QStringView(part).mid(colon + 1));
    if (!first || !last) {
      kept.append(part);  // a whole column or something unknown: left as it is
      continue;
    }
    int64_t start = first->row;
    int64_t end = last->row;
    // A range whose rows are all gone is dropped from the list, so the result can be empty.
    if (!map.MapRange(&start, &end)) continue;
    // MapRange puts only the rows in order; the columns are ordered here. Anchors are not written
    // back.
    const int64_t left = std::min(first->col, last->col);
    const int64_t right = std::max(first->col, last->col);
    kept.append(left == right && start == end ? CellName(left, start)
                                              : CellName(left, start) + u':' + CellName(right, end));
  }
  return kept.join(u' ');
}

}  // namespace tabulon::workbook
