// The ZPL writer: label printer commands for every page at 203 dpi (8 dots
// a millimetre); README.md in this folder describes the commands written.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/vcl/colors.h"

namespace tabulon::reportfilters::internal {
namespace {

// Turns each page into one label, from ^XA to ^XZ, and gathers the commands of all labels in one
// byte array that is written at the end. WriteFile walks a page's items in their order and passes
// each to the function for its kind, which appends to that array. Positions and sizes arrive in
// design pixels and go through Dots, while IsDark reduces colours to the printer's black or white.
constexpr double kDotsPerPixel = 8.0 * report::kMMPerInch / report::kDesignDpi;
// A point is 1/72 inch, which makes about 2.82 dots.
constexpr double kDotsPerPoint = 8.0 * report::kMMPerInch / 72.0;
// A picture larger than this many dots is left out rather than sent.
constexpr double kMaxPictureDots = 16e6;

// Each value is rounded to the nearest dot by itself, so a rounded left plus a rounded width can
// differ by a dot from the rounded right edge.
int Dots(double pixels) { return static_cast<int>(std::lround(pixels * kDotsPerPixel)); }

// qGray weights the channels, so pure red (87) and pure green (127) count as dark and yellow (215)
// as light.
bool IsDark(report::TColor color) { return qGray(vcl::ColorToQColor(color).rgb()) < 128; }

// Field data with "^", "~" and "_" as ^FH hex escapes; other text as UTF-8
// (the label is switched to UTF-8 with ^CI28).
QByteArray FieldData(const QString& text) {
  QByteArray out;
  // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are all 0x80 or above
  // and cannot match a case. "A^B" becomes "A_5EB".
  for (const char c : text.toUtf8()) {
    switch (c) {
      case '^': out += "_5E"; break;
      case '~': out += "_7E"; break;
      // The underscore is the escape sign of ^FH, so a plain "_41" in the text would otherwise
      // print as "A".
      case '_': out += "_5F"; break;
      case '\r':
      case '\n': break;
      default: out += c; break;
    }
  }
  return out;
}

// Leaves the field open, without ^FS, so that WriteShape can append a rounding value; the caller
// must close it. The thickness is held between 1 and the shorter side: 60 on a box of 100 by 40
// becomes 40, which fills it.
void Box(QByteArray& out, int x, int y, int w, int h, int thickness, bool dark) {
  thickness = std::max(1, std::min({thickness, w, h}));
  out += "^FO" + QByteArray::number(x) + ',' + QByteArray::number(y) + "^GB" + QByteArray::number(w) + ',' +
         QByteArray::number(h) + ',' + QByteArray::number(thickness) + ',' + (dark ? 'B' : 'W');
}

void WriteText(QByteArray& out, const report::TQRTextRun& run) {
  const QStringList lines = report::TextRunLines(run.Font, run.Text, run.Rect.width(), run.Flags);
  // pointSizeF is -1 for a font sized in pixels; such text is written at 10 points.
  const double point_size = run.Font.pointSizeF() > 0 ? run.Font.pointSizeF() : 10.0;
  // The scalable font starts at 10 dots: 10 points give 28, while 3 points would give 8 and are
  // raised to 10.
  const int height = std::max(10, static_cast<int>(std::lround(point_size * kDotsPerPoint)));
  const double line_pixels =
      lines.isEmpty() ? 0 : report::TextRunHeight(run.Font, run.Text, run.Rect.width(), run.Flags) / lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // A blank line writes no field, but i still counts it, so the gap stays.
    if (lines[i].isEmpty()) continue;
    double left = run.Rect.left();
    // With a width of 100 and a text of 60, right alignment moves the start by 40 and centring by
    // 20. A text wider than its box has negative spare and starts at the left edge.
    const double spare = run.Rect.width() - report::TextRunWidth(run.Font, lines[i]);
    if (run.Flags.Alignment == report::TAlignment::taRightJustify) left += std::max(0.0, spare);
    if (run.Flags.Alignment == report::TAlignment::taCenter) left += std::max(0.0, spare / 2);
    const double top = run.Rect.top() + line_pixels * static_cast<double>(i);
    out += "^FO" + QByteArray::number(Dots(left)) + ',' + QByteArray::number(Dots(top)) + "^A0N," +
           QByteArray::number(height) + ',' + QByteArray::number(height) + "^FH^FD" + FieldData(lines[i]) + "^FS\n";
  }
}

void WriteLine(QByteArray& out, const report::TQRLineItem& line) {
  if (line.Pen.Style == report::TPenStyle::psClear) return;
  const int thickness = std::max(1, Dots(std::max(1, line.Pen.Width)));
  const int x1 = Dots(line.From.x());
  const int y1 = Dots(line.From.y());
  const int x2 = Dots(line.To.x());
  const int y2 = Dots(line.To.y());
  const bool dark = IsDark(line.Pen.Color);
  const int x = std::min(x1, x2);
  const int y = std::min(y1, y2);
  // Compared after rounding, so a slightly slanted line whose ends fall on the same dot row or
  // column is drawn as a straight box.
  if (x1 == x2 || y1 == y2) {
    // The side across the line has length 0 and takes the thickness: 200 dots at thickness 3 make
    // a box of 200 by 3.
    Box(out, x, y, std::max(thickness, std::abs(x2 - x1)), std::max(thickness, std::abs(y2 - y1)), thickness, dark);
    out += "^FS\n";
    return;
  }
  // A diagonal: "R" leans right (from bottom left to top right).
  const bool leans_right = (x2 - x1) * (y2 - y1) < 0;
  // ^GD is given the bounding box and a lean. From (10,50) to (40,20) the product is 30 * -30,
  // below zero, so "R"; swapping the ends changes both signs and gives the same answer.
  out += "^FO" + QByteArray::number(x) + ',' + QByteArray::number(y) + "^GD" + QByteArray::number(std::abs(x2 - x1)) +
         ',' + QByteArray::number(std::abs(y2 - y1)) + ',' + QByteArray::number(thickness) + ',' + (dark ? 'B' : 'W') +
         ',' + (leans_right ? 'R' : 'L') + "^FS\n";
}

void WriteShape(QByteArray& out, const report::TQRShapeItem& shape) {
  const int x = Dots(shape.Rect.left());
  const int y = Dots(shape.Rect.top());
  const int w = std::max(1, Dots(shape.Rect.width()));
  const int h = std::max(1, Dots(shape.Rect.height()));
  // Draws the shape once, for the fill or for the outline, depending on the thickness passed.
  const auto graphic = [&](int thickness, bool dark) {
    thickness = std::max(1, std::min({thickness, w, h}));
    if (shape.Kind == report::TQRShapeKind::Ellipse) {
      out += "^FO" + QByteArray::number(x) + ',' + QByteArray::number(y) + "^GE" + QByteArray::number(w) + ',' +
             QByteArray::number(h) + ',' + QByteArray::number(thickness) + ',' + (dark ? 'B' : 'W') + "^FS\n";
      return;
    }
    Box(out, x, y, w, h, thickness, dark);
    if (shape.Kind == report::TQRShapeKind::RoundRect) {
      // ^GB rounds 0 to 8: eighths of half the shorter side.
      const int rounding = std::clamp(static_cast<int>(std::lround(shape.RoundFactor * 16)), 0, 8);
      // Continues the ^GB that Box left open. A RoundFactor of 0.25 gives 4, and 0.5 or more gives
      // 8.
      out += ',' + QByteArray::number(rounding);
    }
    out += "^FS\n";
  };
  // A thickness equal to the shorter side fills the shape. The fill goes first so that the outline
  // is drawn over it.
  if (shape.Brush.Style != report::TBrushStyle::bsClear) graphic(std::min(w, h), IsDark(shape.Brush.Color));
  if (shape.Pen.Style != report::TPenStyle::psClear) {
    graphic(std::max(1, Dots(std::max(1, shape.Pen.Width))), IsDark(shape.Pen.Color));
  }
}

void WriteImage(QByteArray& out, const report::TQRImageItem& item) {
  const int w = Dots(item.Rect.width());
  const int h = Dots(item.Rect.height());
  // The product is taken as double because w * h could overflow an int. 4000 by 4000 dots is
  // exactly the limit and still passes.
  if (w < 1 || h < 1 || item.Image.isNull() || static_cast<double>(w) * h > kMaxPictureDots) return;
  // The picture on white at the label's resolution; dark pixels are dots.
  QImage picture(w, h, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so without the fill transparent parts would show leftovers.
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), item.Image);
  }
  // Rows are padded to whole bytes: 17 dots take 3.
  const int row_bytes = (w + 7) / 8;
  QByteArray hex;
  hex.reserve(static_cast<qsizetype>(row_bytes) * h * 2);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int b = 0; b < row_bytes; ++b) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        // The leftmost pixel is the highest bit: dark pixels 0 and 7 give "81". Padding bits past
        // w stay 0, which prints nothing.
        if (x < w && qGray(line[x]) < 128) byte |= 0x80U >> bit;
      }
      hex += "0123456789ABCDEF"[byte >> 4];
      hex += "0123456789ABCDEF"[byte & 0xF];
    }
  }
  // Counts bytes, not hex digits: 3 bytes a row over 10 rows is 30, though 60 digits follow.
  const QByteArray total = QByteArray::number(static_cast<qint64>(row_bytes) * h);
  out += "^FO" + QByteArray::number(Dots(item.Rect.left())) + ',' + QByteArray::number(Dots(item.Rect.top())) +
         "^GFA," + total + ',' + total + ',' + QByteArray::number(row_bytes) + ',' + hex + "^FS\n";
}

class ZplFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    QByteArray out;
    for (int n = 1; n <= pages.PageCount(); ++n) {
      const report::TQRPage page = pages.Page(n);
      out += "^XA\n^CI28\n^PW" + QByteArray::number(Dots(page.Size().width())) + "\n^LL" +
             QByteArray::number(Dots(page.Size().height())) + '\n';
      for (const report::TQRPageItem& item : page.Items()) {
        // An item holds one kind at a time, so at most one of these four tests matches.
        if (const auto* run = std::get_if<report::TQRTextRun>(&item)) WriteText(out, *run);
        if (const auto* line = std::get_if<report::TQRLineItem>(&item)) WriteLine(out, *line);
        if (const auto* shape = std::get_if<report::TQRShapeItem>(&item)) WriteShape(out, *shape);
        if (const auto* image = std::get_if<report::TQRImageItem>(&item)) WriteImage(out, *image);
      }
      out += "^XZ\n";
    }
    report::filters::WriteFilterFile(temp_name, FileName(), out);
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeZplFilter(const QString& file_name) {
  return std::make_unique<ZplFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
