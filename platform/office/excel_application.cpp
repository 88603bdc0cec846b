// The "Excel.Application" stand-in: application flags, one workbook model,
// the active cell, and the row and column formats it set, so that a font
// given to a row and a number format given to a column meet in the cells
// where they cross.
#include "platform/office/excel_application.h"

#include <QFile>

#include <map>

#include "platform/office/document_opener.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::office {

// Runs an automation-style object tree over one workbook model. The application hands out proxies
// that carry a pointer to this shared state, a path that grows with each step and, where needed, a
// row or column; a proxy member that acts calls Enter with its path first and then changes the
// book. Row and column formats are remembered as indexes into the book's own format list, so they
// must be dropped together with the book. Saving and showing may come in either order, as both end
// in ShowSaved.
struct TExcelState {
  bool quit = false;
  bool screen_updating = true;
  bool visible = false;
  QString caption = QStringLiteral("Microsoft Excel");
  std::unique_ptr<xls::TXlsFile> book;
  int active_row = 1;
  int active_col = 1;
  QString saved_file;  // where the workbook was saved last
  xls::TXlsFileFormat saved_format = xls::TXlsFileFormat::Biff8;
  bool opened = false;  // the saved file went to the opener
  // The formats this application gave whole rows and columns.
  std::map<int, int> row_formats;
  std::map<int, int> col_formats;

  // The common start of every member: the fault seam, then the state.
  void Enter(std::string_view path, bool needs_workbook) const {
    // Runs before the state checks, so a fault set for this path is raised even after Quit or with
    // no workbook open.
    xls::CheckOperationFault(path);
    if (quit) throw vcl::Exception(QStringLiteral("Excel has quit"));
    if (needs_workbook && !book) throw vcl::Exception(QStringLiteral("No workbook is open in Excel"));
  }
  void ShowSaved() {
    if (!visible || opened || saved_file.isEmpty()) return;
    // Set before the call, so an opener that throws or calls back into the application does not
    // receive the same save twice.
    opened = true;
    OpenDocument(saved_file);
  }
  // Clears what belongs to the workbook and leaves the application flags and caption alone.
  // Without a saved name, a later SetVisible cannot open the file of a workbook already closed.
  void DropWorkbook() {
    book.reset();
    saved_file.clear();
    opened = false;
    row_formats.clear();
    col_formats.clear();
    active_row = active_col = 1;
  }
  // The column's number format with the row's font, for the cell where a
  // formatted row and a formatted column cross.
  void MeetAt(int row, int col) {
    const auto r = row_formats.find(row);
    const auto c = col_formats.find(col);
    if (r == row_formats.end() || c == col_formats.end()) return;
    // A crossing outside the book's current rows and columns gets no cell format, though both
    // formats stay recorded.
    if (row > book->RowCount() || col > book->ColCount()) return;
    // A copy, because the stored format must stay as the rest of the column uses it; only the
    // crossing cell gets the mixed one.
    xls::TCellFormat format = book->Formats()[static_cast<size_t>(c->second)];
    format.font = book->Formats()[static_cast<size_t>(r->second)].font;
    book->SetCellFormat(row, col, book->AddFormat(format));
  }
};

namespace {

// "B12" as (12, 2); raises for anything else.
std::pair<int, int> ParseCellName(const QString& name) {
  // Letters count in base 26 without a zero: "AA1" gives 1, then 1 * 26 + 1 = 27, so (1, 27).
  // Lower case reads the same as upper case.
  int col = 0;
  int row = 0;
  qsizetype i = 0;
  for (; i < name.size() && name.at(i).isLetter() && name.at(i).unicode() < 0x80; ++i) {
    col = col * 26 + (name.at(i).toUpper().unicode() - u'A' + 1);
    // Stopping just past the limit keeps a long run of letters from overflowing col; the check
    // below then rejects the name. The row loop does the same.
    if (col > xls::kXlsxMaxColumns) break;
  }
  const qsizetype letters = i;
  for (; i < name.size() && name.at(i).isDigit() && name.at(i).unicode() < 0x80; ++i) {
    row = row * 10 + (name.at(i).unicode() - u'0');
    if (row > xls::kXlsxMaxRows) break;
  }
  // "12" fails for having no letters, "B" for having no digits, "B12C" for the character left over
  // and "B0" for its row.
  if (letters == 0 || i == letters || i != name.size() || col < 1 || col > xls::kXlsxMaxColumns || row < 1 ||
      row > xls::kXlsxMaxRows)
    throw vcl::Exception(QStringLiteral("\"%1\" is not a cell name").arg(name));
  return {row, col};
}

xls::TTextEncoding EncodingOfOrigin(int origin) {
  if (origin == kXlWindows) return xls::TTextEncoding::Ansi;
  if (origin == kXlOriginUtf8) return xls::TTextEncoding::Utf8;
  throw vcl::Exception(QStringLiteral("OpenText: origin %1 is not supported").arg(origin));
}

char16_t DelimiterOf(const TOpenTextArgs& args) {
  const int flags = int{args.tab} + int{args.semicolon} + int{args.comma} + int{args.space} + int{args.other};
  // No flag sums to 0 and tab with comma to 2, so both raise; other alone sums to 1 and needs its
  // own test.
  if (flags != 1 || args.other)
    throw vcl::Exception(QStringLiteral("OpenText: exactly one of tab, semicolon, comma and space is supported"));
  if (args.tab) return u'\t';
  if (args.semicolon) return u';';
  if (args.comma) return u',';
  return u' ';
}

}  // namespace

void TExcelFont::SetBold(bool bold) {
  state_->Enter(path_ + ".bold", true);
  xls::TXlsFile& book = *state_->book;
  const auto own = state_->row_formats.find(row_);
  // Continues from the format this row was given before, or from the book's format 0, so that only
  // the bold flag changes.
  xls::TCellFormat format =
      own != state_->row_formats.end() ? book.Formats()[static_cast<size_t>(own->second)] : book.Formats()[0];
  format.font.bold = bold;
  const int index = book.AddFormat(format);
  book.SetRowFormat(row_, index);
  state_->row_formats[row_] = index;
  // The crossing cells hold formats of their own, so each one is rebuilt from the new row font.
  // With column 2 formatted, making row 1 bold gives cell (1, 2) the column's number format in
  // bold.
  for (const auto& [col, unused] : state_->col_formats) state_->MeetAt(row_, col);
}

TExcelFont TExcelRow::Font() const { return TExcelFont(state_, path_ + ".Font", row_); }

void TExcelColumn::SetNumberFormat(const QString& number_format) {
  state_->Enter(path_ + ".NumberFormat", true);
  xls::TXlsFile& book = *state_->book;
  const auto own = state_->col_formats.find(col_);
  xls::TCellFormat format =
      own != state_->col_formats.end() ? book.Formats()[static_cast<size_t>(own->second)] : book.Formats()[0];
  format.number_format = number_format;
  const int index = book.AddFormat(format);
  book.SetColFormat(col_, index);
  state_->col_formats[col_] = index;
  // The mirror of the loop in SetBold: whichever of the row and the column is formatted last, the
  // crossing cell ends up with both.
  for (const auto& [row, unused] : state_->row_formats) state_->MeetAt(row, col_);
}

// Only builds another proxy: from (1, 1), Offset(0, 2) gives (1, 3). The active cell does not
// move, and Enter runs only when a member that acts is called on the result.
TExcelCell TExcelCell::Offset(int rows, int cols) const {
  return TExcelCell(state_, path_ + ".offset(" + std::to_string(rows) + "," + std::to_string(cols) + ")", row_ + rows,
                    col_ + cols);
}

TExcelRow TExcelCell::EntireRow() const { return TExcelRow(state_, path_ + ".EntireRow", row_); }

TExcelColumn TExcelCell::EntireColumn() const { return TExcelColumn(state_, path_ + ".EntireColumn", col_); }

void TExcelRange::Select() {
  state_->Enter(path_ + ".Select", true);
  state_->active_row = row_;
  state_->active_col = col_;
}

void TExcelWindow::SetFreezePanes(bool freeze) {
  state_->Enter(path_ + ".FreezePanes", true);
  // With B3 active, rows 1 and 2 and column A are frozen. Cell (1, 1) has nothing above or left of
  // it, so passing it unfreezes.
  if (freeze) state_->book->FreezePanes(state_->active_row, state_->active_col);
  else state_->book->FreezePanes(1, 1);
}

void TExcelCells::SetShrinkToFit(bool shrink) {
  state_->Enter(path_ + ".ShrinkToFit", true);
  state_->book->SetShrinkToFitAll(shrink);
}

void TExcelColumns::AutoFit() {
  state_->Enter(path_ + ".AutoFit", true);
  xls::TXlsFile& book = *state_->book;
  for (int col = 1; col <= book.ColCount(); ++col) book.AutofitCol(col, true, 1.0);
}

void TExcelWorkbook::SaveAs(const QString& file_name, int file_format, int access_mode) {
  state_->Enter(path_ + ".SaveAs", true);
  xls::TXlsFileFormat format;
  if (file_format == kXlWorkbookNormal) format = xls::TXlsFileFormat::Biff8;
  else if (file_format == kXlOpenXmlWorkbook) format = xls::TXlsFileFormat::Xlsx;
  else throw vcl::Exception(QStringLiteral("SaveAs: file format %1 is not supported").arg(file_format));
  // Both arguments are checked before the save, so a refused call writes no file and keeps the
  // earlier saved name.
  if (access_mode != kXlNoChange)
    throw vcl::Exception(QStringLiteral("SaveAs: access mode %1 is not supported").arg(access_mode));
  state_->book->Save(file_name, format);
  // Recorded only once Save has returned; Close relies on this name and format to save again.
  state_->saved_file = file_name;
  state_->saved_format = format;
  // Each successful save may go to the opener again, at once if the application is visible.
  state_->opened = false;
  state_->ShowSaved();
}

void TExcelWorkbook::Close(bool save_changes) {
  state_->Enter(path_ + ".Close", true);
  if (save_changes) {
    // Raises before anything is dropped, so the workbook stays open and can still be saved with
    // SaveAs.
    if (state_->saved_file.isEmpty())
      throw vcl::Exception(QStringLiteral("The workbook has no file name to be saved under"));
    state_->book->Save(state_->saved_file, state_->saved_format);
  }
  state_->DropWorkbook();
}

void TExcelWorkbooks::OpenText(const QString& file_name, const TOpenTextArgs& args) {
  state_->Enter(path_ + ".OpenText", false);
  xls::TTextImportOptions options;
  options.encoding = EncodingOfOrigin(args.origin);
  options.delimiter = DelimiterOf(args);
  if (args.start_row != 1)
    throw vcl::Exception(QStringLiteral("OpenText: start row %1 is not supported").arg(args.start_row));
  if (args.data_type != kXlDelimited)
    throw vcl::Exception(QStringLiteral("OpenText: only delimited text is supported"));
  if (args.text_qualifier != kXlTextQualifierDoubleQuote)
    throw vcl::Exception(QStringLiteral("OpenText: only the double-quote text qualifier is supported"));
  if (args.consecutive_delimiter)
    throw vcl::Exception(QStringLiteral("OpenText: merged consecutive delimiters are not supported"));
  options.kinds = args.field_info;
  auto file = std::make_unique<QFile>(file_name);
  if (!file->open(QIODevice::ReadOnly))
    throw vcl::EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(file_name, file->errorString()));
  // The text is read into a separate book, so an import that throws leaves the open workbook and
  // its formats untouched.
  auto book = std::make_unique<xls::TXlsFile>();
  book->OpenText(std::move(file), options);
  // Must come before the assignment, since it resets book and would otherwise discard the new one.
  // It also puts the active cell back to A1.
  state_->DropWorkbook();
  state_->book = std::move(book);
}

TExcelApplication::TExcelApplication() : state_(std::make_unique<TExcelState>()) {}
// Defined here because the header only declares TExcelState, and unique_ptr needs the complete
// type to delete it.
TExcelApplication::~TExcelApplication() = default;

bool TExcelApplication::ScreenUpdating() const {
  state_->Enter("ExcelApp.ScreenUpdating", false);
  return state_->screen_updating;
}

void TExcelApplication::SetScreenUpdating(bool on) {
  state_->Enter("ExcelApp.ScreenUpdating", false);
  state_->screen_updating = on;
}

bool TExcelApplication::Visible() const {
  state_->Enter("ExcelApp.visible", false);
  return state_->visible;
}

void TExcelApplication::SetVisible(bool visible) {
  state_->Enter("ExcelApp.visible", false);
  state_->visible = visible;
  // Hiding and showing again does not reopen the same save, as only SaveAs and DropWorkbook clear
  // opened.
  state_->ShowSaved();
}

QString TExcelApplication::Caption() const {
  state_->Enter("ExcelApp.Caption", false);
  return state_->caption;
}

void TExcelApplication::SetCaption(const QString& caption) {
  state_->Enter("ExcelApp.Caption", false);
  state_->caption = caption;
}

TExcelWorkbooks TExcelApplication::Workbooks() { return TExcelWorkbooks(state_.get(), "ExcelApp.Workbooks"); }

TExcelRange TExcelApplication::Range(const QString& first, const QString& last) {
  // The proxy keeps just the first corner: "A2" to "C5" gives (2, 1). The second name is parsed
  // only so that a malformed one raises.
  const auto [row, col] = ParseCellName(first);
  (void)ParseCellName(last);
  return TExcelRange(state_.get(), "ExcelApp.Range[" + first.toStdString() + "," + last.toStdString() + "]", row, col);
}

TExcelWindow TExcelApplication::ActiveWindow() { return TExcelWindow(state_.get(), "ExcelApp.ActiveWindow"); }

TExcelCell TExcelApplication::ActiveCell() {
  // Row and column are copied into the proxy, so a later Select does not move a cell obtained
  // earlier.
  return TExcelCell(state_.get(), "ExcelApp.activecell", state_->active_row, state_->active_col);
}

TExcelCells TExcelApplication::Cells() { return TExcelCells(state_.get(), "ExcelApp.Cells"); }

TExcelColumns TExcelApplication::Columns() { return TExcelColumns(state_.get(), "ExcelApp.Columns"); }

TExcelWorkbook TExcelApplication::ActiveWorkbook() { return TExcelWorkbook(state_.get(), "ExcelApp.ActiveWorkbook"); }

void TExcelApplication::Quit() {
  state_->Enter("excelapp.quit", false);
  state_->DropWorkbook();
  state_->quit = true;
}

// Does not go through Enter, so it can be called after Quit, when it returns null. The pointer is
// valid until the workbook is closed or replaced.
const xls::TXlsFile* TExcelApplication::Workbook() const { return state_->book.get(); }

}  // namespace tabulon::office
