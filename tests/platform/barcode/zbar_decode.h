// Reading barcode symbols back through zbar's zbarimg (an independent
// reader): a picture is saved as PNG and every symbol zbar finds in it is
// returned, one text per symbol. For the barcode tests.
#pragma once

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/report/qr_page.h"
#include "tests/support/qt/qt_print.h"
#include "tests/support/qt/run_program.h"

namespace tabulon::testing {

// True when zbarimg is installed.
inline bool HaveZbar() { return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(); }

// The texts of the symbols zbar reads in `image` (EAN add-ons enabled),
// sorted.
inline QStringList DecodeSymbols(const QImage& image) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("symbol.png"));
  if (!image.save(path, "PNG")) return {QStringLiteral("<not saved>")};
  const TProgramResult result =
      RunProgram(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                             QStringLiteral("-Sean2.enable"), QStringLiteral("-Sean5.enable"), path});
  QStringList texts = QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  texts.sort();
  return texts;
}

// `page` drawn at `scale` pixels per page unit on white.
inline QImage RenderPage(const report::TQRPage& page, double scale) {
  QImage image((page.Size() * scale).toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  page.Replay(painter, scale);
  painter.end();
  return image;
}

}  // namespace tabulon::testing
