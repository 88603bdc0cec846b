// A three-page document of hand-built pages for the page writers' tests
// (text runs in columns, a line, shapes, a picture), the grid the table
// writers should reproduce, and small file helpers.
#pragma once

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/report/qr_printer.h"
#include "platform/report/qr_text_grid.h"
#include "platform/reportfilters/report_filters.h"

namespace tabulon::testing {

inline report::TQRTextRun PageRun(double x, double y, double w, const QString& text) {
  report::TQRTextRun run;
  run.Rect = QRectF(x, y, w, 16);
  run.Text = text;
  run.Font = QFont(QStringLiteral("DejaVu Sans"));
  run.Font.setPointSizeF(10);
  return run;
}

// Page n: a heading "Page n", three rows of name, city and amount in
// columns (texts to escape, Cyrillic, two spaces inside a value), a line,
// a rectangle, an ellipse, a rounded rectangle and a red picture.
inline report::TQRPage DocumentPage(int n) {
  report::TQRPage page(QSizeF(794, 1123));
  page.Add(PageRun(40, 20, 300, QStringLiteral("Page %1").arg(n)));
  const QStringList names{QStringLiteral("O'Brien & <Co>"), QString::fromUtf8("Иванов"), QStringLiteral("two  spaces")};
  for (int r = 0; r < 3; ++r) {
    const double y = 60 + r * 20;
    page.Add(PageRun(40, y, 200, names[r]));
    page.Add(PageRun(260, y, 150, r == 1 ? QString::fromUtf8("Москва") : QStringLiteral("Tver \"north\"")));
    page.Add(PageRun(430, y, 100, QString::number(n * 100 + r)));
  }
  page.Add(report::TQRLineItem{QPointF(40, 130), QPointF(530, 130),
                               report::TQRPen{vcl::clBlack, report::TPenStyle::psSolid, report::TPenMode::pmCopy, 2}});
  page.Add(report::TQRShapeItem{report::TQRShapeKind::Rectangle, QRectF(40, 150, 100, 50), report::TQRPen{},
                                report::TQRBrush{vcl::clYellow, report::TBrushStyle::bsSolid}, 0});
  page.Add(report::TQRShapeItem{report::TQRShapeKind::Ellipse, QRectF(160, 150, 100, 50), report::TQRPen{},
                                report::TQRBrush{vcl::clWhite, report::TBrushStyle::bsClear}, 0});
  page.Add(report::TQRShapeItem{report::TQRShapeKind::RoundRect, QRectF(280, 150, 100, 50), report::TQRPen{},
                                report::TQRBrush{vcl::clLime, report::TBrushStyle::bsSolid}, 0.2});
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  page.Add(report::TQRImageItem{QRectF(400, 150, 60, 60), picture});
  return page;
}

inline void FillDocument(report::TQRPrinter& printer, int pages) {
  printer.SetTitle(QStringLiteral("Document"));
  printer.BeginDoc();
  for (int n = 1; n <= pages; ++n) printer.AddPage(DocumentPage(n));
  printer.EndDoc();
}

// The rows of the grid the CSV filter would place, each trimmed of its
// trailing empty cells: per page, or all pages one after another.
inline std::vector<std::vector<QStringList>> GridTables(const report::TQRPrinter& printer) {
  const report::TQRTextGrid grid = report::TQRTextGrid::Build(printer);
  std::vector<std::vector<QStringList>> tables;
  for (const report::TQRTextGridPage& page : grid.Pages) {
    std::vector<QStringList> rows;
    for (const report::TQRTextGridRow& row : page.Rows) {
      QStringList cells;
      for (const QString& cell : row.Cells) cells << cell;
      while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
      rows.push_back(cells);
    }
    tables.push_back(rows);
  }
  return tables;
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// Exports `printer` to `path` through the writer of `extension`.
inline void ExportPages(const report::TQRPrinter& printer, const QString& extension, const QString& path) {
  std::unique_ptr<report::TQRPagesFilter> filter = reportfilters::MakeReportFilter(extension, path);
  if (!filter) throw std::runtime_error("no writer for " + extension.toStdString());
  filter->Export(printer);
}

// The names in `folder`, sorted.
inline QStringList FolderNames(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace tabulon::testing
