// TXlsFile: the one-sheet workbook model. Imported text stays on its
// device and is read again for every walk; cells set one by one, own
// formats, row and column formats and widths are kept in sparse maps.
#include "platform/xls/xls_file.h"

#include <QIODevice>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/xls/column_measure.h"
#include "platform/xls/sheet_writers.h"
#include "platform/xls/text_import.h"

namespace tabulon::xls {
namespace {

// The hook is built on the first call, so code that runs during static initialisation can already
// install or check one. It is returned by reference because SetOperationFaultHook swaps it in
// place and CheckOperationFault calls the same object.
TOperationFaultHook& Hook() {
  static TOperationFaultHook hook;
  return hook;
}

// The widest column Excel shows, in characters.
constexpr double kMaxColumnWidth = 255;
// Auto-fit adds this much to the measured text: Excel's own fit leaves a
// little room beside the text, and bold or wide letters need some too.
constexpr double kAutofitPadding = 1;

// The row fills the high 32 bits and the column the low 32, so the cell map sorts by row, then by
// column: row 2, column 3 gives 0x0000000200000003. RowCount, SetRowFormat and ForEachRow depend
// on that order.
uint64_t CellKey(int row, int col) { return (static_cast<uint64_t>(row) << 32) | static_cast<uint32_t>(col); }
int KeyRow(uint64_t key) { return static_cast<int>(key >> 32); }
int KeyCol(uint64_t key) { return static_cast<int>(key & 0xFFFFFFFFu); }

// Columns are held to the ".xlsx" limit whatever kind is saved later, and rows have no upper bound
// here. Save checks both against the limits of the kind it writes.
void CheckPlace(int row, int col) {
  if (row < 1 || col < 1 || col > kXlsxMaxColumns)
    throw vcl::Exception(QStringLiteral("There is no cell at row %1, column %2").arg(row).arg(col));
}

TColumnImportKind KindOf(const TTextImportOptions& options, size_t text_column) {
  return text_column < options.kinds.size() ? options.kinds[text_column] : TColumnImportKind::General;
}

}  // namespace

struct TXlsFile::State {
  struct TEntry {
    // False marks an entry that carries only a format, so an imported value still shows through
    // it. A cell set to Empty has true here and hides the imported value.
    bool has_value = false;
    TCell value;
    // -1 means none, and the row's or column's format applies. 0 is an own format like the others
    // and hides them.
    int own_format = -1;
  };
  struct TPlaced {
    int format = -1;
    // Taken from State::order, which is incremented first, so real settings start at 1 and 0
    // stands for never set.
    uint64_t order = 0;  // when it was set: the later one holds
  };

  // Format 0 exists from the start and the list only grows, so an index handed out stays valid.
  std::vector<TCellFormat> formats{TCellFormat{}};
  std::unique_ptr<QIODevice> text;
  TTextImportOptions import;
  int text_rows = 0;
  int text_cols = 0;
  std::vector<TColumnMeasure> measures;  // per text column
  std::map<uint64_t, TEntry> cells;
  std::map<int, TPlaced> row_formats;
  std::map<int, TPlaced> col_formats;
  uint64_t order = 0;
  bool shrink_all = false;
  int frozen_row = 1;
  int frozen_col = 1;
  std::map<int, double> widths;

  void CheckFormat(int format) const {
    if (format < 0 || format >= static_cast<int>(formats.size()))
      throw vcl::Exception(QStringLiteral("There is no cell format %1").arg(format));
  }
  // The format of a cell without an own one.
  int PlacedFormat(int row, int col) const {
    // An unset row leaves order 0, so a set column format beats it. With the row set as number 5
    // and the column as number 7 the column's format holds; set the other way round, the row's
    // does.
    TPlaced best;
    if (const auto r = row_formats.find(row); r != row_formats.end()) best = r->second;
    if (const auto c = col_formats.find(col); c != col_formats.end() && c->second.order > best.order) best = c->second;
    return best.format >= 0 ? best.format : 0;
  }
  bool InText(int row) const { return text && row >= import.first_row && row < import.first_row + text_rows; }
};

TXlsFile::TXlsFile() : state_(std::make_unique<State>()) {}
TXlsFile::~TXlsFile() = default;

// The checks all come before the sheet is touched, so a refused device leaves the old cells in
// place. Formats, row and column formats, widths and the frozen pane outlive the change of text.
void TXlsFile::OpenText(std::unique_ptr<QIODevice> text, const TTextImportOptions& options) {
  CheckOperationFault("Open");
  if (!text) throw vcl::Exception(QStringLiteral("No text to open"));
  if (options.first_row < 1 || options.first_column < 1)
    throw vcl::Exception(
        QStringLiteral("The text cannot start at row %1, column %2").arg(options.first_row).arg(options.first_column));
  if (!text->isOpen() && !text->open(QIODevice::ReadOnly))
    throw vcl::Exception(QStringLiteral("The text cannot be opened: %1").arg(text->errorString()));
  // GetCell and ForEachRow each put a new reader on this device and need the text from its start,
  // which a pipe or socket cannot give twice.
  if (text->isSequential()) throw vcl::Exception(QStringLiteral("The text cannot be read twice"));
  State& s = *state_;
  s.text.reset();
  s.cells.clear();
  s.measures.clear();
  s.text_rows = 0;
  s.text_cols = 0;

  // First pass: the size of the text and what its columns' widths need.
  TDelimitedReader reader(*text, options);
  std::vector<QStringView> values;
  TCell cell;
  int64_t rows = 0;
  size_t cols = 0;
  while (reader.NextRecord(values)) {
    ++rows;
    cols = std::max(cols, values.size());
    // Lines may differ in length, so the measures grow with the longest one so far and earlier
    // columns keep what they gathered.
    if (s.measures.size() < values.size()) s.measures.resize(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
      ConvertValue(values[k], KindOf(options, k), cell);
      if (cell.kind == TCell::Kind::Number) s.measures[k].AddNumber(cell.number);
      else if (cell.kind == TCell::Kind::Text) s.measures[k].AddText(values[k]);
    }
  }
  // Counts past what any file kind holds are kept at that bound plus one,
  // so Save still refuses them.
  const int64_t row_bound = int64_t{kXlsxMaxRows} + 1;
  // The bound is applied in 64 bits before the cast, so a huge count cannot overflow int: 2000000
  // lines are kept as 1048577.
  s.text_rows = static_cast<int>(std::min<int64_t>(rows, row_bound));
  s.text_cols = static_cast<int>(std::min<size_t>(cols, size_t{kXlsxMaxColumns} + 1));
  s.import = options;
  // The device is stored last. If reading raises before this, no text is held and the row and
  // column counts are still 0, so the sheet counts as empty.
  s.text = std::move(text);
}

const std::vector<TCellFormat>& TXlsFile::Formats() const { return state_->formats; }

// Equality covers the number format, the font and the shrink flag, so adding a default TCellFormat
// gives 0.
int TXlsFile::AddFormat(const TCellFormat& format) {
  auto& formats = state_->formats;
  const auto found = std::find(formats.begin(), formats.end(), format);
  if (found != formats.end()) return static_cast<int>(found - formats.begin());
  formats.push_back(format);
  return static_cast<int>(formats.size()) - 1;
}

// Ten lines starting at sheet row 3 end at row 3 - 1 + 10 = 12. The last key holds the highest row
// set, and entries with only a format count too.
int TXlsFile::RowCount() const {
  const State& s = *state_;
  int rows = s.text_rows > 0 ? s.import.first_row - 1 + s.text_rows : 0;
  if (!s.cells.empty()) rows = std::max(rows, KeyRow(s.cells.rbegin()->first));
  return rows;
}

int TXlsFile::ColCount() const {
  const State& s = *state_;
  int cols = s.text_cols > 0 ? s.import.first_column - 1 + s.text_cols : 0;
  // Keys sort by row first, so the largest column can sit anywhere in the map and all entries are
  // looked at.
  for (const auto& [key, entry] : s.cells) cols = std::max(cols, KeyCol(key));
  return cols;
}

// A value set by SetCell comes first, then the imported text. Reading an imported cell costs a
// pass over the text down to its row, so walks over many cells belong in ForEachRow.
TCell TXlsFile::GetCell(int row, int col) const {
  CheckPlace(row, col);
  const State& s = *state_;
  TCell cell;
  int own = -1;
  bool have = false;
  if (const auto it = s.cells.find(CellKey(row, col)); it != s.cells.end()) {
    own = it->second.own_format;
    if (it->second.has_value) {
      cell = it->second.value;
      have = true;
    }
  }
  const int text_col = col - s.import.first_column;
  if (!have && s.InText(row) && text_col >= 0 && text_col < s.text_cols) {
    // Imported cells are not kept: read the text up to the row.
    TDelimitedReader reader(*s.text, s.import);
    std::vector<QStringView> values;
    // The reader starts at the text's first line, which is sheet row first_row. If the text ends
    // early, the values are cleared so that those of a previous line are not taken for this row.
    for (int r = s.import.first_row; r <= row; ++r)
      if (!reader.NextRecord(values)) values.clear();
    // A line may have fewer values than the widest one; the cell then stays Empty.
    if (static_cast<size_t>(text_col) < values.size()) {
      const QStringView value = values[static_cast<size_t>(text_col)];
      ConvertValue(value, KindOf(s.import, static_cast<size_t>(text_col)), cell);
      // The value is only a view, so the returned cell needs its own copy of the characters.
      if (cell.kind == TCell::Kind::Text) cell.text = value.toString();
    }
  }
  cell.format = own >= 0 ? own : s.PlacedFormat(row, col);
  return cell;
}

// Both checks run before the map access creates an entry, so a refused call leaves nothing behind.
// A TCell has format 0 by default, which counts as given; pass a negative format to keep the
// cell's present one.
void TXlsFile::SetCell(int row, int col, const TCell& value) {
  CheckPlace(row, col);
  if (value.format >= 0) state_->CheckFormat(value.format);
  State::TEntry& entry = state_->cells[CellKey(row, col)];
  entry.has_value = true;
  entry.value = value;
  // own_format alone holds the cell's format. GetCell and ForEachRow fill this field in their
  // results.
  entry.value.format = 0;
  if (value.kind != TCell::Kind::Text) entry.value.text.clear();
  if (value.format >= 0) entry.own_format = value.format;
}

void TXlsFile::SetCellFormat(int row, int col, int format) {
  CheckPlace(row, col);
  state_->CheckFormat(format);
  state_->cells[CellKey(row, col)].own_format = format;
}

void TXlsFile::SetRowFormat(int row, int format) {
  CheckPlace(row, 1);
  State& s = *state_;
  s.CheckFormat(format);
  s.row_formats[row] = {format, ++s.order};
  // The row's cells lose their own formats.
  for (auto it = s.cells.lower_bound(CellKey(row, 0)); it != s.cells.end() && KeyRow(it->first) == row;) {
    it->second.own_format = -1;
    // An entry left with neither value nor format is removed, otherwise it would still stretch
    // RowCount and ColCount.
    it = it->second.has_value ? std::next(it) : s.cells.erase(it);
  }
}

void TXlsFile::SetColFormat(int col, int format) {
  CheckPlace(1, col);
  State& s = *state_;
  s.CheckFormat(format);
  s.col_formats[col] = {format, ++s.order};
  // A column's cells are scattered through the row-ordered map, so this walks all of it, unlike
  // SetRowFormat.
  for (auto it = s.cells.begin(); it != s.cells.end();) {
    if (KeyCol(it->first) == col) {
      it->second.own_format = -1;
      if (!it->second.has_value) {
        it = s.cells.erase(it);
        // erase already returned the next entry; advancing again would skip it.
        continue;
      }
    }
    ++it;
  }
}

int TXlsFile::RowFormat(int row) const {
  const auto it = state_->row_formats.find(row);
  return it == state_->row_formats.end() ? -1 : it->second.format;
}

int TXlsFile::ColFormat(int col) const {
  const auto it = state_->col_formats.find(col);
  return it == state_->col_formats.end() ? -1 : it->second.format;
}

void TXlsFile::SetShrinkToFitAll(bool shrink) { state_->shrink_all = shrink; }
bool TXlsFile::ShrinkToFitAll() const { return state_->shrink_all; }

void TXlsFile::FreezePanes(int row, int col) {
  CheckOperationFault("FreezePanes");
  CheckPlace(row, col);
  state_->frozen_row = row;
  state_->frozen_col = col;
}
int TXlsFile::FrozenRow() const { return state_->frozen_row; }
int TXlsFile::FrozenCol() const { return state_->frozen_col; }

void TXlsFile::SetColWidth(int col, double width) {
  CheckPlace(1, col);
  // Written as a negation so that NaN, like zero and negative widths, also brings back the default
  // width.
  if (!(width > 0)) {
    state_->widths.erase(col);
    return;
  }
  state_->widths[col] = std::min(width, kMaxColumnWidth);
}

double TXlsFile::ColWidth(int col) const {
  const auto it = state_->widths.find(col);
  return it == state_->widths.end() ? 0 : it->second;
}

void TXlsFile::AutofitCol(int col, bool include_strings, double adjustment) {
  CheckPlace(1, col);
  const State& s = *state_;
  // The imported values were measured while the text was first read; a
  // value set over one of them still counts with it (a width a little too
  // large at worst).
  TColumnMeasure measure;
  const int text_col = col - s.import.first_column;
  // The measures are indexed from the text's first value: with first_column 3, sheet column 5 uses
  // measure 2.
  if (s.text && text_col >= 0 && static_cast<size_t>(text_col) < s.measures.size())
    measure = s.measures[static_cast<size_t>(text_col)];
  for (const auto& [key, entry] : s.cells) {
    if (KeyCol(key) != col || !entry.has_value) continue;
    if (entry.value.kind == TCell::Kind::Number) measure.AddNumber(entry.value.number);
    else if (entry.value.kind == TCell::Kind::Text) measure.AddText(entry.value.text);
  }
  // Numbers are measured in the column's format, or format 0 without one; formats of single cells
  // and rows play no part.
  const int format = ColFormat(col);
  const QString& number_format = s.formats[static_cast<size_t>(format >= 0 ? format : 0)].number_format;
  const int chars = measure.WidestChars(number_format, include_strings);
  if (chars == 0) return;  // nothing to fit: the width stays
  // With 20 characters and an adjustment of 1.5 the width is 20 * 1.5 + 1 = 31. SetColWidth cuts
  // it at 255.
  SetColWidth(col, chars * adjustment + kAutofitPadding);
}

// Merges the text, read once from top to bottom, with the set cells, walked once in key order. The
// same vector is passed for each row, so the visitor must copy what it wants to keep. It must not
// change the sheet's cells or text meanwhile, since the walk holds an iterator and a reader on
// them.
void TXlsFile::ForEachRow(const std::function<void(int, const std::vector<TCell>&)>& visit) const {
  const State& s = *state_;
  const int rows = RowCount();
  const int cols = ColCount();
  std::vector<TCell> cells(static_cast<size_t>(cols));
  // The column formats and when they were set, by column.
  std::vector<State::TPlaced> col_formats(static_cast<size_t>(cols) + 1);
  for (const auto& [col, placed] : s.col_formats)
    if (col <= cols) col_formats[static_cast<size_t>(col)] = placed;
  std::optional<TDelimitedReader> reader;
  if (s.text) reader.emplace(*s.text, s.import);
  std::vector<QStringView> values;
  auto next_cell = s.cells.begin();
  for (int row = 1; row <= rows; ++row) {
    // Only the kind is reset; number and text may be left from an earlier row, so a visitor has to
    // look at the kind first.
    for (TCell& cell : cells) cell.kind = TCell::Kind::Empty;
    if (s.InText(row)) {
      // One record is taken per text row. Rows above first_row or below the text take none, which
      // keeps reader and sheet in step.
      if (!reader->NextRecord(values)) values.clear();
      const size_t first = static_cast<size_t>(s.import.first_column) - 1;
      for (size_t k = 0; k < values.size() && first + k < cells.size(); ++k) {
        TCell& cell = cells[first + k];
        ConvertValue(values[k], KindOf(s.import, k), cell);
        if (cell.kind == TCell::Kind::Text) {
          // Resizing to 0 keeps an unshared string's memory for the next row, where clear would
          // give it up.
          cell.text.resize(0);
          cell.text.append(values[k]);
        }
      }
    }
    State::TPlaced row_format;
    if (const auto r = s.row_formats.find(row); r != s.row_formats.end()) row_format = r->second;
    for (size_t c = 0; c < cells.size(); ++c) {
      const State::TPlaced& col_format = col_formats[c + 1];
      // The same rule as in PlacedFormat. Orders are equal only when neither is set, and the
      // format is then 0.
      const State::TPlaced& placed = col_format.order > row_format.order ? col_format : row_format;
      cells[c].format = placed.format >= 0 ? placed.format : 0;
    }
    for (; next_cell != s.cells.end() && KeyRow(next_cell->first) == row; ++next_cell) {
      // ColCount covers the column of each set cell, so the index stays within the vector.
      TCell& cell = cells[static_cast<size_t>(KeyCol(next_cell->first)) - 1];
      // Worked out before the assignment below, which overwrites the row or column format just
      // resolved with the stored 0.
      const int format = next_cell->second.own_format >= 0 ? next_cell->second.own_format : cell.format;
      if (next_cell->second.has_value) cell = next_cell->second.value;
      cell.format = format;
    }
    visit(row, cells);
  }
}

void TXlsFile::Save(const QString& file_name) const {
  const bool xlsx = file_name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
  Save(file_name, xlsx ? TXlsFileFormat::Xlsx : TXlsFileFormat::Biff8);
}

void TXlsFile::Save(const QString& file_name, TXlsFileFormat format) const {
  CheckOperationFault("Save");
  const bool xlsx = format == TXlsFileFormat::Xlsx;
  const QString kind = xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
  const int max_rows = xlsx ? kXlsxMaxRows : kBiff8MaxRows;
  const int max_cols = xlsx ? kXlsxMaxColumns : kBiff8MaxColumns;
  // The size is checked before a writer is called, so a sheet that is too large leaves the target
  // file untouched.
  const int rows = RowCount();
  const int cols = ColCount();
  // The text's counts stop one past the largest limit.
  const auto count = [](int n, int largest) {
    // Beyond the largest limit the text's exact count is not known, so the message says "more than
    // 1048576" instead of a number.
    return n > largest ? QStringLiteral("more than %1").arg(largest) : QString::number(n);
  };
  if (rows > max_rows)
    throw vcl::Exception(QStringLiteral("The sheet has %1 rows; an %2 file holds at most %3")
                             .arg(count(rows, kXlsxMaxRows), kind)
                             .arg(max_rows));
  if (cols > max_cols)
    throw vcl::Exception(QStringLiteral("The sheet has %1 columns; an %2 file holds at most %3")
                             .arg(count(cols, kXlsxMaxColumns), kind)
                             .arg(max_cols));
  if (xlsx) WriteXlsxFile(*this, file_name);
  else WriteBiff8File(*this, file_name);
}

// Returns the previous hook so that the caller can put it back afterwards.
TOperationFaultHook SetOperationFaultHook(TOperationFaultHook hook) { return std::exchange(Hook(), std::move(hook)); }
void CheckOperationFault(std::string_view operation) {
  // Calling an empty std::function would throw, hence the test.
  if (Hook()) Hook()(operation);
}

}  // namespace tabulon::xls
