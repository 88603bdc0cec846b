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
#include <memory>
#include <vector>

namespace tabulon::report {
namespace {

// Text is laid out with a font this many times larger than a page unit, so
// a whole pixel size keeps a tenth of a page unit's precision.
constexpr double kFontScale = 10.0;
// Larger fonts (from damaged settings) are drawn at this size in page units.
constexpr double kMaxFontPixels = 2000.0;

// Characters whose advances are kept in a table per font: Latin, Greek
// and Cyrillic without the combining marks, which shape on their own.
bool TableChar(char16_t u) { return (u >= 0x20 && u < 0x300) || (u >= 0x370 && u < 0x500); }
constexpr size_t kAdvanceTableSize = 0x500;

// The drawing font of a run (pixel size in kFontScale page units, no
// kerning) and its metrics. Text widths are summed from a per-character
// table when every character is in it and no ligature can form: shaping a
// whole string costs as much as drawing it, and most runs are measured
// for alignment and clipping.
struct FontEntry {
  QFont source;
  QFont device;
  QFontMetricsF metrics{QFont()};
  std::vector<float> advances = std::vector<float>(kAdvanceTableSize, -1.0F);

  [[nodiscard]] double Advance(const QString& text) {
    double sum = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t u = text[i].unicode();
      const bool ligature =
          u == u'f' && i + 1 < n && (text[i + 1] == u'f' || text[i + 1] == u'i' || text[i + 1] == u'l');
      if (!TableChar(u) || ligature) return metrics.horizontalAdvance(text);
      float& a = advances[u];
      if (a < 0) a = static_cast<float>(metrics.horizontalAdvance(QChar(u)));
      sum += a;
    }
    return sum;
  }
};

// A few fonts are cached: runs of a page mostly share one or two.
FontEntry& DeviceFont(const QFont& font) {
  constexpr size_t kCached = 8;
  thread_local std::vector<std::unique_ptr<FontEntry>> cache;
  thread_local size_t last = 0;
  thread_local size_t next = 0;
  if (last < cache.size() && cache[last]->source == font) return *cache[last];
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i]->source == font) {
      last = i;
      return *cache[i];
    }
  }
  double page_px = 0;
  if (font.pointSizeF() > 0) {
    page_px = font.pointSizeF() * kDesignDpi / 72.0;
  } else if (font.pixelSize() > 0) {
    page_px = font.pixelSize();
  } else {
    page_px = 8.0 * kDesignDpi / 72.0;
  }
  auto entry = std::make_unique<FontEntry>();
  entry->source = font;
  QFont device = font;
  device.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(page_px, kMaxFontPixels) * kFontScale))));
  device.setHintingPreference(QFont::PreferNoHinting);
  device.setKerning(false);
  entry->device = device;
  entry->metrics = QFontMetricsF(device);
  if (cache.size() < kCached) {
    cache.push_back(std::move(entry));
    last = cache.size() - 1;
  } else {
    last = next;
    cache[last] = std::move(entry);
    next = (next + 1) % kCached;
  }
  return *cache[last];
}

// Breaks a paragraph's words into lines no wider than `width` (font
// units); a word wider than the line is broken between characters.
void WrapParagraph(FontEntry& font, const QString& paragraph, double width, QStringList& lines) {
  const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) {
    lines.append(QString());
    return;
  }
  // Widths are added up piece by piece (no kerning, no ligature across a
  // blank), so a long text wraps in time linear in its length.
  constexpr double kSlack = 0.01;
  const double space = font.Advance(QStringLiteral(" "));
  QString line;
  double line_width = 0;
  for (const QString& word : words) {
    const double word_width = font.Advance(word);
    const double joined = line.isEmpty() ? word_width : line_width + space + word_width;
    if (joined <= width + kSlack) {
      if (!line.isEmpty()) line += QLatin1Char(' ');
      line += word;
      line_width = joined;
      continue;
    }
    if (!line.isEmpty()) lines.append(line);
    if (word_width <= width + kSlack) {
      line = word;
      line_width = word_width;
      continue;
    }
    // A word wider than the line is broken between characters (a
    // surrogate pair stays whole); each piece holds at least one.
    qsizetype start = 0;
    double piece = 0;
    for (qsizetype i = 0; i < word.size();) {
      const qsizetype len = word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
      const double a = font.Advance(word.mid(i, len));
      if (i > start && piece + a > width + kSlack) {
        lines.append(word.mid(start, i - start));
        start = i;
        piece = 0;
      }
      piece += a;
      i += len;
    }
    line = word.mid(start);
    line_width = piece;
  }
  lines.append(line);
}

// The lines of `text` as drawn: paragraphs at line breaks (CR LF, LF or CR
// alone), wrapped at `width` (font units) when asked.
QStringList BreakLines(FontEntry& font, const QString& text, double width, bool wrap) {
  QString normal = text;
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = normal.split(QLatin1Char('\n'));
  if (!wrap) return paragraphs;
  QStringList lines;
  for (const QString& p : paragraphs) WrapParagraph(font, p, width, lines);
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

// Items are drawn in fine units: page units times kFontScale, the painter
// scaled once so that the fonts need no transform of their own per run.
QRectF Fine(const QRectF& r) {
  return QRectF(r.left() * kFontScale, r.top() * kFontScale, r.width() * kFontScale, r.height() * kFontScale);
}

void DrawText(QPainter& painter, const TQRTextRun& run) {
  if (!(run.Rect.width() > 0) || !(run.Rect.height() > 0)) return;
  const QRectF rect = Fine(run.Rect);
  if (!run.Transparent) painter.fillRect(rect, vcl::ColorToQColor(run.Background));
  if (run.Text.isEmpty()) return;

  FontEntry& font = DeviceFont(run.Font);
  const double width = rect.width();
  const double height = rect.height();
  const bool single =
      !run.Flags.WordWrap && !run.Text.contains(QLatin1Char('\n')) && !run.Text.contains(QLatin1Char('\r'));
  const double spacing = font.metrics.lineSpacing();
  const double ascent = font.metrics.ascent();
  // Clipping costs (a PDF gets a clip path per run): only runs whose glyphs
  // reach past the rectangle are clipped.
  const double ink = font.metrics.ascent() + font.metrics.descent();
  const auto x_of = [&](double advance) {
    if (run.Flags.Alignment == TAlignment::taRightJustify) return rect.left() + width - advance;
    if (run.Flags.Alignment == TAlignment::taCenter) return rect.left() + (width - advance) / 2;
    return rect.left();
  };
  if (!(painter.font() == font.device)) painter.setFont(font.device);
  painter.setPen(vcl::ColorToQColor(run.FontColor));

  if (single) {
    const double advance = font.Advance(run.Text);
    const bool clip = advance > width + 0.01 || ink > height + 0.01;
    if (clip) {
      painter.save();
      painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawText(QPointF(x_of(advance), rect.top() + ascent), run.Text);
    if (clip) painter.restore();
    return;
  }

  const QStringList lines = BreakLines(font, run.Text, width, run.Flags.WordWrap);
  std::vector<double> advances;
  advances.reserve(static_cast<size_t>(lines.size()));
  double widest = 0;
  for (const QString& line : lines) {
    advances.push_back(font.Advance(line));
    widest = std::max(widest, advances.back());
  }
  const bool clip = widest > width + 0.01 || spacing * static_cast<double>(lines.size() - 1) + ink > height + 0.01;
  if (clip) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const double top = static_cast<double>(i) * spacing;
    if (top > height) break;
    painter.drawText(QPointF(x_of(advances[static_cast<size_t>(i)]), rect.top() + top + ascent), lines[i]);
  }
  if (clip) painter.restore();
}

void DrawLine(QPainter& painter, const TQRLineItem& line) {
  const QPen pen = MakePen(line.Pen, kFontScale);
  if (pen.style() == Qt::NoPen) return;
  painter.setPen(pen);
  painter.drawLine(line.From * kFontScale, line.To * kFontScale);
}

void DrawShape(QPainter& painter, const TQRShapeItem& shape) {
  if (!(shape.Rect.width() > 0) || !(shape.Rect.height() > 0)) return;
  const QPen pen = MakePen(shape.Pen, kFontScale);
  QRectF r = Fine(shape.Rect);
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

void DrawImage(QPainter& painter, const TQRImageItem& image) {
  if (image.Image.isNull() || !(image.Rect.width() > 0) || !(image.Rect.height() > 0)) return;
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(Fine(image.Rect), image.Image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Draws `item` on a painter already scaled to fine units.
void DrawFine(QPainter& painter, const TQRPageItem& item) {
  std::visit(
      [&](const auto& it) {
        using T = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<T, TQRTextRun>) {
          DrawText(painter, it);
        } else if constexpr (std::is_same_v<T, TQRLineItem>) {
          DrawLine(painter, it);
        } else if constexpr (std::is_same_v<T, TQRShapeItem>) {
          DrawShape(painter, it);
        } else {
          DrawImage(painter, it);
        }
      },
      item);
}

bool UsableScale(double scale) { return scale > 0 && std::isfinite(scale); }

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
  if (!UsableScale(scale)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.scale(scale / kFontScale, scale / kFontScale);
  for (const TQRPageItem& item : items_) DrawFine(painter, item);
  painter.restore();
}

void DrawPageItem(QPainter& painter, const TQRPageItem& item, double scale) {
  if (!UsableScale(scale)) return;
  const QTransform base = painter.worldTransform();
  painter.setWorldTransform(QTransform::fromScale(scale / kFontScale, scale / kFontScale) * base);
  DrawFine(painter, item);
  painter.setWorldTransform(base);
}

double TextRunHeight(const QFont& font, const QString& text, double width, const TQRTextFlags& flags) {
  const QStringList lines = TextRunLines(font, text, width, flags);
  return DeviceFont(font).metrics.lineSpacing() * static_cast<double>(lines.size()) / kFontScale;
}

QStringList TextRunLines(const QFont& font, const QString& text, double width, const TQRTextFlags& flags) {
  return BreakLines(DeviceFont(font), text, std::max(0.0, width) * kFontScale, flags.WordWrap);
}

double TextRunWidth(const QFont& font, const QString& text) {
  FontEntry& entry = DeviceFont(font);
  double widest = 0;
  for (const QString& line : BreakLines(entry, text, 0, false)) {
    widest = std::max(widest, entry.Advance(line));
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
