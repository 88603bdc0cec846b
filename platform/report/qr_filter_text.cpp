// The CSV and plain-text filters: the pages' runs placed into rows and
// columns (TQRTextGrid), written in the system ANSI code page with lines
// ended by CR LF. CSV: fields separated by ";", a field holding ";", a
// double quote or a line break is quoted (quotes doubled); the rows of all
// pages follow one another. Text: columns padded to the widest cell of the
// column, one blank between columns, trailing blanks cut, line breaks in a
// cell shown as blanks; a line holding a form feed comes between pages.
#include <algorithm>
#include <vector>

#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_text_grid.h"
#include "platform/rtl/ansi_text.h"

namespace tabulon::report::filters {
namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QString CsvField(const QString& cell) {
  const bool quoted = cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) ||
                      cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
  if (!quoted) return cell;
  QString doubled = cell;
  doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// A cell's text on one line: CR LF, CR and LF each become a blank.
QString OneLine(const QString& cell) {
  QString line = cell;
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line;
}

class TCsvFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    const TQRTextGrid grid = TQRTextGrid::Build(pages);
    QString text;
    for (const TQRTextGridPage& page : grid.Pages) {
      for (const TQRTextGridRow& row : page.Rows) {
        for (size_t c = 0; c < row.Cells.size(); ++c) {
          if (c > 0) text += QLatin1Char(';');
          text += CsvField(row.Cells[c]);
        }
        text += kLineEnd;
      }
    }
    WriteFilterFile(temp_name, FileName(), vcl::ToAnsi(text));
  }
};

class TTextFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    const TQRTextGrid grid = TQRTextGrid::Build(pages);
    // Cells in ANSI bytes, so columns are padded by what is written (a
    // character the code page lacks is one "?", whatever its UTF-16 length).
    std::vector<std::vector<std::vector<QByteArray>>> cells;
    std::vector<qsizetype> widths(static_cast<size_t>(grid.ColumnCount), 0);
    for (const TQRTextGridPage& page : grid.Pages) {
      auto& rows = cells.emplace_back();
      for (const TQRTextGridRow& row : page.Rows) {
        auto& line = rows.emplace_back();
        for (size_t c = 0; c < row.Cells.size(); ++c) {
          line.push_back(vcl::ToAnsi(OneLine(row.Cells[c])));
          widths[c] = std::max(widths[c], line.back().size());
        }
      }
    }
    const QByteArray line_end = kLineEnd.toLatin1();
    QByteArray text;
    for (size_t p = 0; p < cells.size(); ++p) {
      if (p > 0) text += '\f' + line_end;
      for (const std::vector<QByteArray>& row : cells[p]) {
        QByteArray line;
        for (size_t c = 0; c < row.size(); ++c) {
          if (c > 0) line += ' ';
          line += row[c].leftJustified(widths[c], ' ');
        }
        while (line.endsWith(' ')) line.chop(1);
        text += line + line_end;
      }
    }
    WriteFilterFile(temp_name, FileName(), text);
  }
};

}  // namespace

std::unique_ptr<TQRPagesFilter> MakeCsvFilter(const QString& file_name) {
  return std::make_unique<TCsvFilter>(file_name);
}
std::unique_ptr<TQRPagesFilter> MakeTextFilter(const QString& file_name) {
  return std::make_unique<TTextFilter>(file_name);
}

}  // namespace tabulon::report::filters
