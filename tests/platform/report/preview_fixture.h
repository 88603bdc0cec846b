// Pages, printers and pixel tests shared by the preview control's tests:
// text and block pages filled into a printer object by hand, a shown
// control of a given size, and colour classes of grabbed pixels.
#pragma once

#include <QCoreApplication>
#include <QFont>
#include <QImage>

#include <memory>
#include <vector>

#include "platform/report/qr_preview.h"

namespace tabulon::report::preview_fixture {

inline const QSizeF kPortrait(794, 1123);
inline const QSizeF kLandscape(1123, 794);

// A text run in Arial 10 on an opaque white background, one per line.
inline TQRTextRun MakeRun(const QString& text, int line) {
  TQRTextRun run;
  run.Rect = QRectF(40, 40 + line * 30, 400, 24);
  run.Text = text;
  run.Font = QFont(QStringLiteral("Arial"), 10);
  run.Transparent = false;
  run.Background = vcl::clWhite;
  return run;
}

inline TQRPage TextPage(const std::vector<QString>& texts, QSizeF size = kPortrait) {
  TQRPage page(size);
  for (size_t i = 0; i < texts.size(); ++i) page.Add(MakeRun(texts[i], static_cast<int>(i)));
  return page;
}

// A page with a black rectangle filling `rect`.
inline TQRPage BlockPage(const QRectF& rect, QSizeF size = kPortrait) {
  TQRPage page(size);
  TQRShapeItem shape;
  shape.Rect = rect;
  shape.Pen = TQRPen{vcl::clBlack, TPenStyle::psSolid, TPenMode::pmCopy, 1};
  shape.Brush = TQRBrush{vcl::clBlack, TBrushStyle::bsSolid};
  page.Add(shape);
  return page;
}

inline void Fill(TQRPrinter& printer, const std::vector<TQRPage>& pages) {
  printer.BeginDoc();
  for (const TQRPage& page : pages) printer.AddPage(page);
  printer.EndDoc();
}

// A shown control of `size` (the frame and scroll bars included).
inline std::unique_ptr<TQRPreview> ShownPreview(QSize size) {
  auto preview = std::make_unique<TQRPreview>();
  preview->resize(size);
  preview->show();
  QCoreApplication::processEvents();
  return preview;
}

inline bool IsGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 90 && qRed(c) < 170; }
inline bool IsWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
inline bool IsDark(QRgb c) { return qGray(c) < 80; }
inline bool IsYellowish(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 180; }

}  // namespace tabulon::report::preview_fixture
