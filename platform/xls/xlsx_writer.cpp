// The ".xlsx" writer of TXlsFile, over libxlsxwriter in its constant-memory
// mode: rows go out as they are walked (the library keeps one row), every
// cell with its resolved format.
#include <xlsxwriter.h>

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "platform/xls/sheet_writers.h"
#include "platform/xls/xls_file.h"

namespace tabulon::xls {
namespace {

lxw_format* MakeFormat(lxw_workbook* book, const TCellFormat& format, bool shrink_all) {
  lxw_format* f = workbook_add_format(book);
  if (!format.number_format.isEmpty()) format_set_num_format(f, format.number_format.toUtf8().constData());
  format_set_font_name(f, format.font.name.toUtf8().constData());
  format_set_font_size(f, format.font.size);
  if (format.font.bold) format_set_bold(f);
  if (format.font.italic) format_set_italic(f);
  if (format.font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (format.shrink_to_fit || shrink_all) format_set_shrink(f);
  return f;
}

[[noreturn]] void Fail(const QString& file_name, lxw_error error) {
  throw vcl::EFileError(
      QStringLiteral("Cannot write the file %1: %2").arg(file_name, QString::fromUtf8(lxw_strerror(error))));
}

// Writes the sheet to `path` (an existing file, replaced).
void WriteBook(const TXlsFile& sheet, const QString& path, const QString& file_name) {
  const QByteArray local = QFile::encodeName(path);
  // The library's own temporary files go beside the target, not into a
  // /tmp that may live in memory.
  QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = tmpdir.data();
  lxw_workbook* book = workbook_new_opt(local.constData(), &options);
  if (!book) throw vcl::EFileError(QStringLiteral("Cannot write the file %1").arg(file_name));
  lxw_error error = LXW_NO_ERROR;
  try {
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    std::vector<lxw_format*> formats;
    for (const TCellFormat& format : sheet.Formats())
      formats.push_back(MakeFormat(book, format, sheet.ShrinkToFitAll()));
    const int cols = sheet.ColCount();
    for (int c = 1; c <= cols; ++c) {
      const double width = sheet.ColWidth(c);
      if (width > 0 && error == LXW_NO_ERROR)
        error = worksheet_set_column(ws, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1), width, nullptr);
    }
    if (sheet.FrozenRow() > 1 || sheet.FrozenCol() > 1)
      worksheet_freeze_panes(ws, static_cast<lxw_row_t>(sheet.FrozenRow() - 1),
                             static_cast<lxw_col_t>(sheet.FrozenCol() - 1));
    QByteArray utf8;
    sheet.ForEachRow([&](int row, const std::vector<TCell>& cells) {
      if (error != LXW_NO_ERROR) return;
      const auto r = static_cast<lxw_row_t>(row - 1);
      for (size_t c = 0; c < cells.size() && error == LXW_NO_ERROR; ++c) {
        const TCell& cell = cells[c];
        lxw_format* f = formats[static_cast<size_t>(cell.format)];
        const auto col = static_cast<lxw_col_t>(c);
        switch (cell.kind) {
          case TCell::Kind::Number: error = worksheet_write_number(ws, r, col, cell.number, f); break;
          case TCell::Kind::Text:
            utf8 = QStringView(cell.text).left(kMaxCellChars).toUtf8();
            error = worksheet_write_string(ws, r, col, utf8.constData(), f);
            break;
          case TCell::Kind::Empty:
            if (cell.format != 0) error = worksheet_write_blank(ws, r, col, f);
            break;
        }
      }
    });
  } catch (...) {
    workbook_close(book);
    throw;
  }
  const lxw_error closed = workbook_close(book);
  if (error == LXW_NO_ERROR) error = closed;
  if (error != LXW_NO_ERROR) Fail(file_name, error);
}

}  // namespace

void WriteXlsxFile(const TXlsFile& book, const QString& file_name) {
  const QString written = vcl::CreateFileBeside(file_name);
  try {
    WriteBook(book, written, file_name);
    const vcl::TPreparedReplacement replacement = vcl::PrepareReplacement(written, file_name);
    vcl::CommitReplacement(replacement, file_name);
  } catch (...) {
    QFile::remove(written);
    throw;
  }
}

}  // namespace tabulon::xls
