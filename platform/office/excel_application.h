// TExcelApplication: the stand-in for the "Excel.Application" automation
// object the Excel export drives, over one workbook model (xls::TXlsFile).
// Its members mirror the automation members the export calls, reached
// through small proxy objects (app.ActiveCell().EntireRow().Font()...).
// Each member that acts first runs xls::CheckOperationFault with its path
// as the export names it ("ExcelApp.Workbooks.OpenText",
// "ExcelApp.activecell.EntireRow.Font.bold", "excelapp.quit", ...), so
// tests can make any step fail. Made visible, a saved workbook is opened
// through the document opener, once.
//
// Proxies hold a pointer to the application: valid while it lives. Errors
// raise vcl::Exception (file errors vcl::EFileError). GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/xls/xls_file.h"

namespace tabulon::office {

// The automation constants the export passes.
inline constexpr int kXlWindows = 2;         // OpenText origin: the ANSI code page
inline constexpr int kXlOriginUtf8 = 65001;  // OpenText origin: UTF-8
inline constexpr int kXlDelimited = 1;       // OpenText data type
inline constexpr int kXlTextQualifierDoubleQuote = 1;
inline constexpr int kXlWorkbookNormal = -4143;  // SaveAs: BIFF8 ".xls"
inline constexpr int kXlOpenXmlWorkbook = 51;    // SaveAs: ".xlsx"
inline constexpr int kXlNoChange = 1;            // SaveAs access mode

// The arguments of Workbooks.OpenText after the file name. Only what the
// model reads is accepted: origin ANSI or UTF-8, start row 1, delimited
// data, double-quote qualifier, no merged delimiters and exactly one of
// the delimiter flags; anything else raises.
struct TOpenTextArgs {
  int origin = kXlWindows;
  int start_row = 1;
  int data_type = kXlDelimited;
  int text_qualifier = kXlTextQualifierDoubleQuote;
  bool consecutive_delimiter = false;
  bool tab = false;
  bool semicolon = false;
  bool comma = false;
  bool space = false;
  bool other = false;
  // Per text column from the first: text keeps values as they stand,
  // general reads numbers and dates; missing columns are general.
  std::vector<xls::TColumnImportKind> field_info;
};

struct TExcelState;

// A proxy: the application's state and the member path so far.
class TExcelObject {
 protected:
  TExcelObject(TExcelState* state, std::string path) : state_(state), path_(std::move(path)) {}
  TExcelState* state_;
  std::string path_;
};

class TExcelFont : TExcelObject {
 public:
  // Bold or not for every cell of the row; the cells keep their number
  // formats.
  void SetBold(bool bold);

 private:
  friend class TExcelRow;
  TExcelFont(TExcelState* state, std::string path, int row) : TExcelObject(state, std::move(path)), row_(row) {}
  int row_;
};

class TExcelRow : TExcelObject {
 public:
  [[nodiscard]] TExcelFont Font() const;

 private:
  friend class TExcelCell;
  TExcelRow(TExcelState* state, std::string path, int row) : TExcelObject(state, std::move(path)), row_(row) {}
  int row_;
};

class TExcelColumn : TExcelObject {
 public:
  // The number format of every cell of the column; the cells keep their
  // fonts (a bold title stays bold).
  void SetNumberFormat(const QString& format);

 private:
  friend class TExcelCell;
  TExcelColumn(TExcelState* state, std::string path, int col) : TExcelObject(state, std::move(path)), col_(col) {}
  int col_;
};

class TExcelCell : TExcelObject {
 public:
  // The cell `rows` below and `cols` right of this one.
  [[nodiscard]] TExcelCell Offset(int rows, int cols) const;
  [[nodiscard]] TExcelRow EntireRow() const;
  [[nodiscard]] TExcelColumn EntireColumn() const;

 private:
  friend class TExcelApplication;
  TExcelCell(TExcelState* state, std::string path, int row, int col)
      : TExcelObject(state, std::move(path)), row_(row), col_(col) {}
  int row_;
  int col_;
};

class TExcelRange : TExcelObject {
 public:
  // Makes the range's first cell the active cell.
  void Select();

 private:
  friend class TExcelApplication;
  TExcelRange(TExcelState* state, std::string path, int row, int col)
      : TExcelObject(state, std::move(path)), row_(row), col_(col) {}
  int row_;
  int col_;
};

class TExcelWindow : TExcelObject {
 public:
  // True freezes the rows above and the columns left of the active cell;
  // false unfreezes.
  void SetFreezePanes(bool freeze);

 private:
  friend class TExcelApplication;
  using TExcelObject::TExcelObject;
};

class TExcelCells : TExcelObject {
 public:
  void SetShrinkToFit(bool shrink);

 private:
  friend class TExcelApplication;
  using TExcelObject::TExcelObject;
};

class TExcelColumns : TExcelObject {
 public:
  // Every used column as wide as its widest value (strings included).
  void AutoFit();

 private:
  friend class TExcelApplication;
  using TExcelObject::TExcelObject;
};

class TExcelWorkbook : TExcelObject {
 public:
  // Saves under `file_name`: kXlWorkbookNormal writes BIFF8 and
  // kXlOpenXmlWorkbook ".xlsx", whatever the extension; other formats and
  // access modes raise. The file is replaced only by a complete save.
  void SaveAs(const QString& file_name, int file_format, int access_mode);
  // Closes the workbook; with `save_changes` it is saved again where it was
  // saved last (raises when it never was).
  void Close(bool save_changes);

 private:
  friend class TExcelApplication;
  using TExcelObject::TExcelObject;
};

class TExcelWorkbooks : TExcelObject {
 public:
  // Opens delimited text as the active workbook (replacing one that was
  // open) and makes A1 the active cell.
  void OpenText(const QString& file_name, const TOpenTextArgs& args);

 private:
  friend class TExcelApplication;
  using TExcelObject::TExcelObject;
};

class TExcelApplication {
 public:
  TExcelApplication();
  ~TExcelApplication();
  TExcelApplication(const TExcelApplication&) = delete;
  TExcelApplication& operator=(const TExcelApplication&) = delete;

  [[nodiscard]] bool ScreenUpdating() const;
  void SetScreenUpdating(bool on);
  [[nodiscard]] bool Visible() const;
  // Made visible, a workbook saved before or after is opened through the
  // document opener, once per save.
  void SetVisible(bool visible);
  [[nodiscard]] QString Caption() const;  // "Microsoft Excel" at first
  void SetCaption(const QString& caption);

  [[nodiscard]] TExcelWorkbooks Workbooks();
  // Cells named as "A1" (column letters, row number).
  [[nodiscard]] TExcelRange Range(const QString& first, const QString& last);
  [[nodiscard]] TExcelWindow ActiveWindow();
  [[nodiscard]] TExcelCell ActiveCell();
  [[nodiscard]] TExcelCells Cells();
  [[nodiscard]] TExcelColumns Columns();
  [[nodiscard]] TExcelWorkbook ActiveWorkbook();
  // Drops the workbook unsaved; every later member raises.
  void Quit();

  // The open workbook, or null (for tests).
  [[nodiscard]] const xls::TXlsFile* Workbook() const;

 private:
  std::unique_ptr<TExcelState> state_;
};

}  // namespace tabulon::office
