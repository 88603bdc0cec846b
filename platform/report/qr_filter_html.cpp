// The HTML filter: one UTF-8 file (a meta tag says so); every page is a
// block of the paper's size in page units (96 per inch, the CSS pixel), one
// below the other. Runs are placed absolutely with their font, colours and
// alignment; lines and shapes are small inline SVG pictures placed the same
// way; pictures are PNG data URIs. Items keep the page's drawing order.
#include <QBuffer>
#include <QFile>
#include <QFont>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/colors.h"

namespace tabulon::report::filters {
namespace {

// A number in CSS: at most two decimals, no locale. The buffer holds the
// longest finite double written out in full (309 digits before the point).
QString Num(double value) {
  // Rounding comes first so that a small negative such as -0.001 becomes a zero here, and the test
  // below then turns a negative zero into a plain one; the text never reads "-0".
  const double rounded = std::round(value * 100) / 100;
  char buffer[320];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, 2);
  // Fixed format gives two decimals, so the zeros trimmed next stop at the point at the latest:
  // "12.50" becomes "12.5", and "10.00" becomes "10." and then "10".
  std::string text(buffer, result.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return QString::fromStdString(text);
}

QString Px(double value) { return Num(value) + QStringLiteral("px"); }

// Gives #rrggbb without alpha, a form that both CSS and the SVG attributes take.
QString Css(TColor color) { return vcl::ColorToQColor(color).name(QColor::HexRgb); }

QString Escaped(const QString& text) {
  // Escaping has to come before the breaks go in, or the br tags would be escaped too. The CR LF
  // pair is replaced before the single characters so that it makes one break, not two.
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  escaped.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  return escaped;
}

QString Box(const QRectF& rect) {
  return QStringLiteral("left:%1;top:%2;width:%3;height:%4")
      .arg(Px(rect.left()), Px(rect.top()), Px(rect.width()), Px(rect.height()));
}

QString TextRun(const TQRTextRun& run) {
  const QRectF rect = run.Rect.normalized();
  const QFont& font = run.Font;
  QString style = QStringLiteral("position:absolute;") + Box(rect) + QStringLiteral(";overflow:hidden");
  // The name stands in single quotes inside a double-quoted style attribute: escaping turns a
  // double quote into an entity, and single quotes are dropped because one would end the CSS
  // string.
  style += QStringLiteral(";font-family:'%1'").arg(font.family().toHtmlEscaped().remove(QLatin1Char('\'')));
  // A font sized in pixels reports no positive point size; its pixels are converted at 72 points
  // to 96 pixels, so 16 pixels give 12pt. With neither size set, 8pt is used.
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 8;
  style += QStringLiteral(";font-size:%1pt").arg(Num(size));
  if (font.bold()) style += QStringLiteral(";font-weight:bold");
  if (font.italic()) style += QStringLiteral(";font-style:italic");
  if (font.underline() || font.strikeOut()) {
    // Both lines go into one property, since a second text-decoration would replace the first.
    style += QStringLiteral(";text-decoration:");
    if (font.underline()) style += QStringLiteral(" underline");
    if (font.strikeOut()) style += QStringLiteral(" line-through");
  }
  style += QStringLiteral(";color:") + Css(run.FontColor);
  // A transparent run gets no background, so items drawn before it show through.
  if (!run.Transparent) style += QStringLiteral(";background:") + Css(run.Background);
  switch (run.Flags.Alignment) {
    case TAlignment::taLeftJustify: break;
    case TAlignment::taRightJustify: style += QStringLiteral(";text-align:right"); break;
    case TAlignment::taCenter: style += QStringLiteral(";text-align:center"); break;
  }
  // Both modes keep repeated blanks. Without word wrap, lines end only at the breaks made by
  // Escaped, and what runs past the box is cut by overflow:hidden.
  style += run.Flags.WordWrap ? QStringLiteral(";white-space:pre-wrap") : QStringLiteral(";white-space:pre");
  // Both values go in with one arg call, so a "%2" inside the style, say from a font name, is not
  // taken for a placeholder.
  return QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, Escaped(run.Text));
}

// Lengths alternate between stroke and gap and grow with the pen: a dashed pen of width 2 gives
// "12 4". Styles without a pattern get no attribute, which draws a solid line.
QString DashArray(const TQRPen& pen) {
  const double w = std::max(1, pen.Width);
  switch (pen.Style) {
    case TPenStyle::psDash: return QStringLiteral(" stroke-dasharray=\"%1 %2\"").arg(Num(w * 6), Num(w * 2));
    case TPenStyle::psDot: return QStringLiteral(" stroke-dasharray=\"%1 %1\"").arg(Num(w));
    case TPenStyle::psDashDot: return QStringLiteral(" stroke-dasharray=\"%1 %2 %2 %2\"").arg(Num(w * 6), Num(w * 2));
    case TPenStyle::psDashDotDot:
      return QStringLiteral(" stroke-dasharray=\"%1 %2 %2 %2 %2 %2\"").arg(Num(w * 6), Num(w * 2));
    default: return {};
  }
}

// Returns attributes with a leading blank, to be appended to an element still open. A pen width
// below 1 is drawn as 1.
QString Stroke(const TQRPen& pen) {
  if (pen.Style == TPenStyle::psClear) return QStringLiteral(" stroke=\"none\"");
  return QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(Css(pen.Color), Num(std::max(1, pen.Width))) +
         DashArray(pen);
}

// An inline SVG placed over `box`, its own coordinates the page's.
QString Svg(const QRectF& box, const QString& defs, const QString& body) {
  // The viewBox repeats the box's own page coordinates, so bodies need no offset. Its sides are
  // kept at 1 or more because SVG draws nothing for a zero-sized viewBox, which a flat shape
  // without a pen would produce.
  return QStringLiteral("<svg style=\"position:absolute;%1;overflow:visible\" viewBox=\"%2 %3 %4 %5\">%6%7</svg>\n")
      .arg(Box(box), Num(box.left()), Num(box.top()), Num(std::max(box.width(), 1.0)), Num(std::max(box.height(), 1.0)),
           defs, body);
}

QString LineItem(const TQRLineItem& line) {
  if (line.Pen.Style == TPenStyle::psClear) return {};
  const double half = std::max(1, line.Pen.Width) / 2.0;
  // Normalizing allows lines drawn leftwards or upwards, and the half width gives a level line
  // some height: (10,20) to (110,20) with width 2 gets a box at 9,19 of 102 by 2.
  const QRectF box = QRectF(line.From, line.To).normalized().adjusted(-half, -half, half, half);
  return Svg(box, {},
             QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"%5/>")
                 .arg(Num(line.From.x()), Num(line.From.y()), Num(line.To.x()), Num(line.To.y()), Stroke(line.Pen)));
}

// The pattern of a hatched brush, 8 units a side.
QString HatchPath(TBrushStyle style) {
  // Paths run from edge to edge or corner to corner so that neighbouring tiles continue each
  // other's lines.
  switch (style) {
    case TBrushStyle::bsHorizontal: return QStringLiteral("M0 4H8");
    case TBrushStyle::bsVertical: return QStringLiteral("M4 0V8");
    case TBrushStyle::bsFDiagonal: return QStringLiteral("M0 0L8 8");
    case TBrushStyle::bsBDiagonal: return QStringLiteral("M8 0L0 8");
    case TBrushStyle::bsCross: return QStringLiteral("M0 4H8M4 0V8");
    case TBrushStyle::bsDiagCross: return QStringLiteral("M0 0L8 8M8 0L0 8");
    default: return {};
  }
}

// `id` names the shape's hatch pattern, unique in the document.
QString ShapeItem(const TQRShapeItem& shape, const QString& id) {
  const QRectF rect = shape.Rect.normalized();
  QString defs;
  QString fill = QStringLiteral(" fill=\"none\"");
  if (shape.Brush.Style == TBrushStyle::bsSolid) {
    fill = QStringLiteral(" fill=\"%1\"").arg(Css(shape.Brush.Color));
  } else if (shape.Brush.Style != TBrushStyle::bsClear) {
    // With userSpaceOnUse the tile is 8 page units whatever the shape's size, and tiles are
    // counted from the page's origin. Only the lines are painted, so what lies beneath shows
    // between them.
    defs = QStringLiteral(
               "<defs><pattern id=\"%1\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
               "<path d=\"%2\" stroke=\"%3\" stroke-width=\"1\"/></pattern></defs>")
               .arg(id, HatchPath(shape.Brush.Style), Css(shape.Brush.Color));
    fill = QStringLiteral(" fill=\"url(#%1)\"").arg(id);
  }
  // A stroke straddles the outline, so half its width falls outside the rectangle; a clear pen
  // needs no extra room.
  const double half = shape.Pen.Style == TPenStyle::psClear ? 0 : std::max(1, shape.Pen.Width) / 2.0;
  const QRectF box = rect.adjusted(-half, -half, half, half);
  QString body;
  // Each body is left open here; fill, stroke and the closing "/>" are added at the return.
  switch (shape.Kind) {
    case TQRShapeKind::Rectangle:
      body = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
                 .arg(Num(rect.left()), Num(rect.top()), Num(rect.width()), Num(rect.height()));
      break;
    case TQRShapeKind::RoundRect: {
      // The factor applies to the shorter side: 100 by 40 with 0.25 gives a radius of 10. SVG uses
      // rx for ry when ry is absent.
      const double radius = std::min(rect.width(), rect.height()) * shape.RoundFactor;
      body = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"")
                 .arg(Num(rect.left()), Num(rect.top()), Num(rect.width()), Num(rect.height()), Num(radius));
      break;
    }
    case TQRShapeKind::Ellipse:
      body = QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"")
                 .arg(Num(rect.center().x()), Num(rect.center().y()), Num(rect.width() / 2), Num(rect.height() / 2));
      break;
  }
  return Svg(box, defs, body + fill + Stroke(shape.Pen) + QStringLiteral("/>"));
}

QString ImageItem(const TQRImageItem& image) {
  if (image.Image.isNull()) return {};
  QByteArray png;
  // The buffer writes into png through a pointer, so png must outlive it.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.Image.save(&buffer, "PNG")) return {};
  // Width and height from Box stretch the picture to the item's rectangle, whatever its pixel
  // size.
  return QStringLiteral("<img style=\"position:absolute;%1\" alt=\"\" src=\"data:image/png;base64,%2\">\n")
      .arg(Box(image.Rect.normalized()), QString::fromLatin1(png.toBase64()));
}

QString PageBlock(const TQRPage& page, int number) {
  QString html = QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"width:%2;height:%3\">\n")
                     .arg(QString::number(number), Px(page.Size().width()), Px(page.Size().height()));
  int index = 0;
  for (const TQRPageItem& item : page.Items()) {
    // Counts items of every kind, so the fifth item of page 2 gets "h2_5" if it is a shape. The
    // underscore keeps page 1 item 12 apart from page 11 item 2; a repeated id would make
    // url(#...) find another shape's pattern.
    ++index;
    if (const auto* run = std::get_if<TQRTextRun>(&item)) {
      html += TextRun(*run);
    } else if (const auto* line = std::get_if<TQRLineItem>(&item)) {
      html += LineItem(*line);
    } else if (const auto* shape = std::get_if<TQRShapeItem>(&item)) {
      html += ShapeItem(*shape, QStringLiteral("h%1_%2").arg(QString::number(number), QString::number(index)));
    } else if (const auto* image = std::get_if<TQRImageItem>(&item)) {
      html += ImageItem(*image);
    }
  }
  return html + QStringLiteral("</div>\n");
}

// Writes the document front to back into temp_name, turning pages into HTML one at a time. Error
// messages give FileName() instead of the temporary name.
class THtmlFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    QFile file(temp_name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw vcl::EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName(), file.errorString()));
    const auto write = [&](const QString& text) {
      const QByteArray bytes = text.toUtf8();
      // A short count is a failure as much as -1 is.
      if (file.write(bytes) != bytes.size())
        throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName(), file.errorString()));
    };
    // position:relative on .page makes the items' absolute positions count from their own page's
    // corner, and overflow:hidden cuts items at the paper's edge.
    write(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>%1</title>\n"
                         "<style>\nbody{background:#808080;margin:0;padding:8px}\n"
                         ".page{position:relative;overflow:hidden;background:#ffffff;margin:0 auto 8px auto}\n"
                         "</style>\n</head>\n<body>\n")
              .arg(pages.Title().toHtmlEscaped()));
    for (int n = 1; n <= pages.PageCount(); ++n) write(PageBlock(pages.Page(n), n));
    write(QStringLiteral("</body>\n</html>\n"));
    // QFile buffers its writes, so a full disk may show only here; closing in the destructor would
    // not report it.
    if (!file.flush())
      throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName(), file.errorString()));
  }
};

}  // namespace

// The class is local to this file, so callers get it only through the base type, and they own the
// result.
std::unique_ptr<TQRPagesFilter> MakeHtmlFilter(const QString& file_name) {
  return std::make_unique<THtmlFilter>(file_name);
}

}  // namespace tabulon::report::filters
