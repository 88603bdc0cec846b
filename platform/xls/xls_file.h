// TXlsFile: a workbook of one sheet that the table export fills from
// delimited text and saves as ".xlsx" (Office Open XML) or ".xls" (BIFF8
// in an OLE2 compound file). Cells imported from text are not kept in
// memory: the model keeps the text (the device it was given) and reads it
// again when it saves, so its memory does not grow with the rows; cells set
// one by one, formats, widths and the frozen pane are kept apart.
//
// Ownership: the workbook owns the text device handed to OpenText until it
// is closed or another text is opened. Errors raise vcl::Exception (file
// errors vcl::EFileError) with the reason. Not thread-safe: one thread at
// a time.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QIODevice;

namespace tabulon::xls {

// How a column of imported text becomes cells: general reads numbers,
// dates and times as numbers (the rest as text); text keeps every value as
// it stands ("007" stays "007").
enum class TColumnImportKind : uint8_t { General, Text };

// The encoding of imported text: ANSI is the system ANSI code page.
enum class TTextEncoding : uint8_t { Ansi, Utf8 };

struct TTextImportOptions {
  char16_t delimiter = u'\t';
  int first_row = 1;                     // the sheet row (1-based) of the text's first line
  int first_column = 1;                  // the sheet column (1-based) of each line's first value
  std::vector<TColumnImportKind> kinds;  // per text column; missing ones are General
  TTextEncoding encoding = TTextEncoding::Ansi;
  bool honour_bom = true;  // a UTF-8 or UTF-16 byte-order mark overrides `encoding`
};

struct TXlsFont {
  QString name = QStringLiteral("Arial");
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const TXlsFont&, const TXlsFont&) = default;
};

// A cell format: number format ("" is General), font and shrink to fit.
struct TCellFormat {
  QString number_format;
  TXlsFont font;
  bool shrink_to_fit = false;
  friend bool operator==(const TCellFormat&, const TCellFormat&) = default;
};

// A cell as the writers see it.
struct TCell {
  enum class Kind : uint8_t { Empty, Number, Text };
  Kind kind = Kind::Empty;
  double number = 0;  // Number: dates and times as serial days from 1899-12-30
  QString text;       // Text
  int format = 0;     // index in Formats(): own, else row's or column's (the later set), else 0
};

// The file kinds Save writes.
enum class TXlsFileFormat : uint8_t { Xlsx, Biff8 };

// Limits of the sheet per file kind.
inline constexpr int kBiff8MaxRows = 65536;
inline constexpr int kBiff8MaxColumns = 256;
inline constexpr int kXlsxMaxRows = 1048576;
inline constexpr int kXlsxMaxColumns = 16384;

class TXlsFile {
 public:
  // A new workbook of one empty sheet; format 0 is the default format.
  TXlsFile();
  ~TXlsFile();
  TXlsFile(const TXlsFile&) = delete;
  TXlsFile& operator=(const TXlsFile&) = delete;

  // Replaces the sheet's cells with delimited text read from `text` (read
  // through once now, to count the rows and columns and to measure the
  // values' widths, and again by Save). Lines end in LF or CR LF; a value
  // in double quotes may hold the delimiter, quotes doubled. Raises for an
  // unreadable device.
  void OpenText(std::unique_ptr<QIODevice> text, const TTextImportOptions& options);

  // Formats: Formats()[0] is the default. AddFormat returns the index of an
  // equal format when there is one, else registers it.
  [[nodiscard]] const std::vector<TCellFormat>& Formats() const;
  [[nodiscard]] int AddFormat(const TCellFormat& format);

  // Sizes of the used area (0 when empty).
  [[nodiscard]] int RowCount() const;
  [[nodiscard]] int ColCount() const;

  // The value of one cell (1-based); SetCell keeps the cell's format unless
  // `format` is given (>= 0).
  [[nodiscard]] TCell GetCell(int row, int col) const;
  void SetCell(int row, int col, const TCell& value);
  void SetCellFormat(int row, int col, int format);

  // Row and column formats: the format of every cell of the row or column
  // that has none of its own (set ones lose theirs); where a row and a
  // column format meet, the later set one holds.
  void SetRowFormat(int row, int format);
  void SetColFormat(int col, int format);
  [[nodiscard]] int RowFormat(int row) const;  // -1: none
  [[nodiscard]] int ColFormat(int col) const;  // -1: none

  // Shrink to fit on every cell.
  void SetShrinkToFitAll(bool shrink);
  [[nodiscard]] bool ShrinkToFitAll() const;

  // The pane frozen above `row` and left of `col` (1-based first scrolling
  // cell; 1 means nothing frozen on that side).
  void FreezePanes(int row, int col);
  [[nodiscard]] int FrozenRow() const;
  [[nodiscard]] int FrozenCol() const;

  // Column widths in characters of the default font (0: the default
  // width). AutofitCol sets the width to the widest value of the column as
  // it shows (numbers in their format; strings only with
  // `include_strings`), times `adjustment`.
  void SetColWidth(int col, double width);
  [[nodiscard]] double ColWidth(int col) const;
  void AutofitCol(int col, bool include_strings, double adjustment);

  // Visits the used rows in order, each with its cells from column 1 to
  // ColCount() (formats resolved). For the writers.
  void ForEachRow(const std::function<void(int row, const std::vector<TCell>& cells)>& visit) const;

  // Writes the workbook. The kind follows the extension (".xlsx": Xlsx,
  // anything else: Biff8) or is given. More rows or columns than the kind
  // holds raise an error naming the limit, before any byte is written. The
  // file is written beside the target and renamed over it, so a failed
  // save leaves a previous file as it was.
  void Save(const QString& file_name) const;
  void Save(const QString& file_name, TXlsFileFormat format) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A test seam: called with the name of each operation ("Open",
// "FreezePanes", "Save", and the automation facade's member names) before
// it runs; a hook that raises makes that operation fail. Returns the
// previous hook.
using TOperationFaultHook = std::function<void(std::string_view operation)>;
TOperationFaultHook SetOperationFaultHook(TOperationFaultHook hook);
// Runs the installed hook, if any.
void CheckOperationFault(std::string_view operation);

}  // namespace tabulon::xls
