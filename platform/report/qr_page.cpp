// Drawing of prepared pages: text runs, lines, shapes and images replayed
// on a QPainter at any scale, and the text measuring the layout shares
// with the drawing. Fonts are drawn at a fixed pixel size in page units
// (points times 96/72) blown up by kFontScale, so measuring and drawing
// agree on every device (screen, picture, 1200 dpi PDF).
#include "platform/report/qr_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tabulon::report {
namespace {

// Text is laid out with a font this many times larger than a page unit, so
// a whole pixel size keeps a tenth of a page unit's precision.
constexpr double kFontScale = 10.0;

// The drawing font of a run (pixel size in kFontScale page units) and its
// metrics, cached for the last font seen: runs of a page mostly share one.
struct FontEntry {
  QFont source;
  QFont device;
  QFontMetricsF metrics{QFont()};
  bool valid = false;
};

const FontEntry& DeviceFont(const QFont& font) {
  thread_local FontEntry entry;
  if (entry.valid && entry.source == font) return entry;
  entry.source = font;
  double page_px = 0;
  if (font.pointSizeF() > 0) {
    page_px = font.pointSizeF() * kDesignDpi / 72.0;
  } else if (font.pixelSize() > 0) {
    page_px = font.pixelSize();
  } else {
    page_px = 8.0 * kDesignDpi / 72.0;
  }
  QFont device = font;
  device.setPixelSize(std::max(1, static_cast<int>(std::lround(page_px * kFontScale))));
  device.setHintingPreference(QFont::PreferNoHinting);
  entry.device = device;
  entry.metrics = QFontMetricsF(device);
  entry.valid = true;
  return entry;
}

// Breaks a paragraph's words into lines no wider than `width` (font
// units); a word wider than the line is broken between characters.
void WrapParagraph(const QFontMetricsF& metrics, const QString& paragraph, double width, QStringList& lines) {
  const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) {
    lines.append(QString());
    return;
  }
  constexpr double kSlack = 0.01;
  QString line;
  for (const QString& word : words) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(candidate) <= width + kSlack) {
      line = candidate;
      continue;
    }
    if (!line.isEmpty()) {
      lines.append(line);
      line.clear();
    }
    QString rest = word;
    while (metrics.horizontalAdvance(rest) > width + kSlack && rest.size() > 1) {
      qsizetype n = 1;
      while (n < rest.size() && metrics.horizontalAdvance(rest.left(n + 1)) <= width + kSlack) ++n;
      lines.append(rest.left(n));
      rest = rest.mid(n);
    }
    line = rest;
  }
  lines.append(line);
}

// The lines of `text` as drawn: paragraphs at line breaks (CR LF, LF or CR
// alone), wrapped at `width` (font units) when asked.
QStringList BreakLines(const QFontMetricsF& metrics, const QString& text, double width, bool wrap) {
  QString normal = text;
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = normal.split(QLatin1Char('\n'));
  if (!wrap) return paragraphs;
  QStringList lines;
  for (const QString& p : paragraphs) WrapParagraph(metrics, p, width, lines);
  return lines;
}

Qt::PenStyle QtPenStyle(TPenStyle style) {
  switch (style) {
    case TPenStyle::psSolid:
    case TPenStyle::psInsideFrame: return Qt::SolidLine;
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
  }
  return Qt::SolidLine;
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style) {
  switch (style) {
    case TBrushStyle::bsSolid: return Qt::SolidPattern;
    case TBrushStyle::bsClear: return Qt::NoBrush;
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

// The pen's colour as the pen mode leaves it; false when the pen draws
// nothing (clear style, no-operation mode). Modes that combine
// with the paper draw as a plain copy: pages go to devices without raster
// operations (PDF, printers).
bool PenColor(const TQRPen& pen, QColor* color) {
  if (pen.Style == TPenStyle::psClear || pen.Mode == TPenMode::pmNop) return false;
  switch (pen.Mode) {
    case TPenMode::pmBlack: *color = Qt::black; break;
    case TPenMode::pmWhite: *color = Qt::white; break;
    default: *color = vcl::ColorToQColor(pen.Color); break;
  }
  return true;
}

QPen MakePen(const TQRPen& pen, double scale) {
  QColor color;
  if (!PenColor(pen, &color)) return QPen(Qt::NoPen);
  QPen qpen(color, std::max(1, pen.Width) * scale, QtPenStyle(pen.Style), Qt::FlatCap, Qt::MiterJoin);
  return qpen;
}

QRectF Scaled(const QRectF& r, double scale) {
  return QRectF(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
}

void DrawText(QPainter& painter, const TQRTextRun& run, double scale) {
  if (run.Rect.width() <= 0 || run.Rect.height() <= 0) return;
  const QRectF device_rect = Scaled(run.Rect, scale);
  if (!run.Transparent) painter.fillRect(device_rect, vcl::ColorToQColor(run.Background));
  if (run.Text.isEmpty()) return;

  const FontEntry& font = DeviceFont(run.Font);
  const double width = run.Rect.width() * kFontScale;
  const double height = run.Rect.height() * kFontScale;
  const bool single =
      !run.Flags.WordWrap && !run.Text.contains(QLatin1Char('\n')) && !run.Text.contains(QLatin1Char('\r'));
  QStringList many;
  if (!single) many = BreakLines(font.metrics, run.Text, width, run.Flags.WordWrap);
  const QStringList& lines = single ? QStringList{run.Text} : many;

  const double spacing = font.metrics.lineSpacing();
  double widest = 0;
  std::vector<double> advances;
  advances.reserve(static_cast<size_t>(lines.size()));
  for (const QString& line : lines) {
    advances.push_back(font.metrics.horizontalAdvance(line));
    widest = std::max(widest, advances.back());
  }
  const bool clip = widest > width + 0.01 || spacing * static_cast<double>(lines.size()) > height + 0.01;

  if (clip) {
    painter.save();
    painter.setClipRect(device_rect, Qt::IntersectClip);
  }
  const QTransform base = painter.worldTransform();
  QTransform t;
  t.translate(device_rect.left(), device_rect.top());
  t.scale(scale / kFontScale, scale / kFontScale);
  painter.setWorldTransform(t * base);
  if (!(painter.font() == font.device)) painter.setFont(font.device);
  painter.setPen(vcl::ColorToQColor(run.FontColor));
  const double ascent = font.metrics.ascent();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const double y = static_cast<double>(i) * spacing + ascent;
    if (y - ascent > height) break;
    const double advance = advances[static_cast<size_t>(i)];
    double x = 0;
    if (run.Flags.Alignment == TAlignment::taRightJustify) {
      x = width - advance;
    } else if (run.Flags.Alignment == TAlignment::taCenter) {
      x = (width - advance) / 2;
    }
    painter.drawText(QPointF(x, y), lines[i]);
  }
  painter.setWorldTransform(base);
  if (clip) painter.restore();
}

void DrawLine(QPainter& painter, const TQRLineItem& line, double scale) {
  const QPen pen = MakePen(line.Pen, scale);
  if (pen.style() == Qt::NoPen) return;
  painter.setPen(pen);
  painter.drawLine(line.From * scale, line.To * scale);
}

void DrawShape(QPainter& painter, const TQRShapeItem& shape, double scale) {
  if (shape.Rect.width() <= 0 || shape.Rect.height() <= 0) return;
  const QPen pen = MakePen(shape.Pen, scale);
  QRectF r = Scaled(shape.Rect, scale);
  // The outline stays inside the rectangle, as the element's bounds hold it.
  if (pen.style() != Qt::NoPen) {
    const double half = std::min(pen.widthF() / 2, std::min(r.width(), r.height()) / 2);
    r.adjust(half, half, -half, -half);
  }
  painter.setPen(pen);
  const Qt::BrushStyle brush_style = QtBrushStyle(shape.Brush.Style);
  if (brush_style == Qt::NoBrush) {
    painter.setBrush(Qt::NoBrush);
  } else {
    painter.setBrush(QBrush(vcl::ColorToQColor(shape.Brush.Color), brush_style));
  }
  switch (shape.Kind) {
    case TQRShapeKind::Rectangle: painter.drawRect(r); break;
    case TQRShapeKind::Ellipse: painter.drawEllipse(r); break;
    case TQRShapeKind::RoundRect: {
      const double factor = std::clamp(shape.RoundFactor, 0.0, 0.5);
      const double radius = factor * std::min(r.width(), r.height());
      painter.drawRoundedRect(r, radius, radius);
      break;
    }
  }
  painter.setBrush(Qt::NoBrush);
}

void DrawImage(QPainter& painter, const TQRImageItem& image, double scale) {
  if (image.Image.isNull() || image.Rect.width() <= 0 || image.Rect.height() <= 0) return;
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(Scaled(image.Rect, scale), image.Image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace

QString TQRPage::Text() const {
  QString text;
  for (const TQRPageItem& item : items_) {
    if (const auto* run = std::get_if<TQRTextRun>(&item)) {
      text += run->Text;
      text += QLatin1Char('\n');
    }
  }
  return text;
}

bool TQRPage::Contains(const QString& text, bool match_case) const {
  const Qt::CaseSensitivity cs = match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return std::any_of(items_.begin(), items_.end(), [&](const TQRPageItem& item) {
    const auto* run = std::get_if<TQRTextRun>(&item);
    return run != nullptr && run->Text.contains(text, cs);
  });
}

void TQRPage::Replay(QPainter& painter, double scale) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const TQRPageItem& item : items_) DrawPageItem(painter, item, scale);
  painter.restore();
}

void DrawPageItem(QPainter& painter, const TQRPageItem& item, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return;
  std::visit(
      [&](const auto& it) {
        using T = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<T, TQRTextRun>) {
          DrawText(painter, it, scale);
        } else if constexpr (std::is_same_v<T, TQRLineItem>) {
          DrawLine(painter, it, scale);
        } else if constexpr (std::is_same_v<T, TQRShapeItem>) {
          DrawShape(painter, it, scale);
        } else {
          DrawImage(painter, it, scale);
        }
      },
      item);
}

double TextRunHeight(const QFont& font, const QString& text, double width, const TQRTextFlags& flags) {
  const FontEntry& entry = DeviceFont(font);
  const QStringList lines = BreakLines(entry.metrics, text, std::max(0.0, width) * kFontScale, flags.WordWrap);
  return entry.metrics.lineSpacing() * static_cast<double>(lines.size()) / kFontScale;
}

double TextRunWidth(const QFont& font, const QString& text) {
  const FontEntry& entry = DeviceFont(font);
  double widest = 0;
  for (const QString& line : BreakLines(entry.metrics, text, 0, false)) {
    widest = std::max(widest, entry.metrics.horizontalAdvance(line));
  }
  return widest / kFontScale;
}

void AddFrameLines(TQRPage& page, const QRectF& rect, const TQRFrame& frame) {
  if (!frame.AnyFrame() || frame.Style == TPenStyle::psClear) return;
  const double w = std::max(1, frame.Width);
  const double half = w / 2;
  const TQRPen pen{frame.Color, frame.Style, TPenMode::pmCopy, static_cast<int>(w)};
  const double l = rect.left();
  const double t = rect.top();
  const double r = rect.right();
  const double b = rect.bottom();
  // Each line lies inside the rectangle; flat ends meet at the corners.
  if (frame.DrawTop) page.Add(TQRLineItem{QPointF(l, t + half), QPointF(r, t + half), pen});
  if (frame.DrawBottom) page.Add(TQRLineItem{QPointF(l, b - half), QPointF(r, b - half), pen});
  if (frame.DrawLeft) page.Add(TQRLineItem{QPointF(l + half, t), QPointF(l + half, b), pen});
  if (frame.DrawRight) page.Add(TQRLineItem{QPointF(r - half, t), QPointF(r - half, b), pen});
}

}  // namespace tabulon::report
