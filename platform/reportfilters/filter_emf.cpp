// The EMF writer: one enhanced metafile a page, written by libEMF. Each
// page: white paper, then its items in list order: text runs (a record a
// line, fonts made from the run's font), lines, and rectangles, ellipses
// and rounded rectangles (as polygons) with their pens and brushes.
// libEMF writes no bitmap records, so pictures are left out. Page 1 goes
// to the file named, page n beside it as "<stem>_<n>.<suffix>".
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/reportfilters/emf_canvas.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"
#include "platform/vcl/colors.h"

namespace tabulon::reportfilters::internal {
namespace {

// Turns each page's item list into metafile drawing calls, one page after another on the calling
// thread. WriteFile chooses the file for a page, and WritePage opens it, sets up a canvas over it
// and feeds first the paper and then the items to PageDrawing. PageDrawing holds the one scale by
// which page pixels become device units, so positions, pen widths and font heights stay in
// proportion. The canvas has to be closed before the stream is tested and closed.
constexpr int kRoundCornerSteps = 6;

// Packs the colour as 0x00BBGGRR with red in the lowest byte, the order GDI uses, and drops alpha.
// Red 255, green 128, blue 0 gives 0x000080FF.
uint32_t Colour(report::TColor color) {
  const QColor c = vcl::ColorToQColor(color);
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// Solid leaves the switch and shares the last return with any value outside the enum. There is no
// default label, so a compiler that checks enum switches can report a style added later.
EmfPenStyle PenStyle(report::TPenStyle style) {
  switch (style) {
    case report::TPenStyle::psDash: return EmfPenStyle::Dash;
    case report::TPenStyle::psDot: return EmfPenStyle::Dot;
    case report::TPenStyle::psDashDot: return EmfPenStyle::DashDot;
    case report::TPenStyle::psDashDotDot: return EmfPenStyle::DashDotDot;
    case report::TPenStyle::psClear: return EmfPenStyle::Clear;
    case report::TPenStyle::psInsideFrame: return EmfPenStyle::InsideFrame;
    case report::TPenStyle::psSolid: break;
  }
  return EmfPenStyle::Solid;
}

// One page drawn on a metafile: page pixels scaled onto its device units.
class PageDrawing {
 public:
  // Units a millimetre times millimetres an inch, over pixels an inch, gives units a pixel: at 100
  // units a millimetre and 96 dpi that is about 26.46. The canvas is held by reference and must
  // outlive the drawing.
  explicit PageDrawing(EmfCanvas& canvas)
      : canvas_(canvas), scale_(canvas.UnitsPerMM() * report::kMMPerInch / report::kDesignDpi) {}

  // Has to be the first call for a page, as it covers whatever lies beneath it. The extra unit on
  // the right and bottom makes up for a size that D rounded down.
  void Paper(const QSizeF& size) {
    canvas_.Rectangle(0, 0, D(size.width()) + 1, D(size.height()) + 1, EmfPen{EmfPenStyle::Clear, 1, 0},
                      EmfBrush{false, 0xFFFFFF});
  }

  void Text(const report::TQRTextRun& run) {
    EmfFont font;
    // Qt reports -1 for a font sized in pixels, so such a run is drawn at 10 points.
    const double points = run.Font.pointSizeF() > 0 ? run.Font.pointSizeF() : 10.0;
    // Points become pixels and then device units: 12 points at 96 dpi are 16 pixels, which scale_
    // then multiplies.
    font.height = static_cast<int>(std::lround(points * report::kDesignDpi / 72.0 * scale_));
    font.face = run.Font.family().toStdU16String();
    font.bold = run.Font.bold();
    font.italic = run.Font.italic();
    font.underline = run.Font.underline();
    font.strike_out = run.Font.strikeOut();
    // The background goes down once for the whole run, before any line of text, or it would hide
    // the letters.
    if (!run.Transparent) {
      const QRectF& r = run.Rect;
      canvas_.Rectangle(D(r.left()), D(r.top()), D(r.right()) + 1, D(r.bottom()) + 1, EmfPen{EmfPenStyle::Clear, 1, 0},
                        EmfBrush{false, Colour(run.Background)});
    }
    const QStringList lines = report::TextRunLines(run.Font, run.Text, run.Rect.width(), run.Flags);
    // The run's height is shared evenly among its lines, and the test for no lines avoids a
    // division by zero. Three lines in 48 pixels get 16 each, so the third starts 32 below the
    // top.
    const double line_height =
        lines.isEmpty() ? 0 : report::TextRunHeight(run.Font, run.Text, run.Rect.width(), run.Flags) / lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QString& line = lines[i];
      // A blank line makes no record, but i still counts it, so the lines after it keep their
      // places.
      if (line.isEmpty()) continue;
      double left = run.Rect.left();
      // With a width of 100 and a line of 60, spare is 40: right alignment starts 40 in, centring
      // 20 in. A line wider than the rectangle makes spare negative and starts left of it when
      // right-aligned or centred.
      const double spare = run.Rect.width() - report::TextRunWidth(run.Font, line);
      if (run.Flags.Alignment == report::TAlignment::taRightJustify) left += spare;
      if (run.Flags.Alignment == report::TAlignment::taCenter) left += spare / 2;
      canvas_.Text(D(left), D(run.Rect.top() + line_height * static_cast<double>(i)), line.toStdU16String(), font,
                   Colour(run.FontColor));
    }
  }

  void Line(const report::TQRLineItem& line) {
    if (line.Pen.Style == report::TPenStyle::psClear) return;
    canvas_.Line(EmfPoint{D(line.From.x()), D(line.From.y())}, EmfPoint{D(line.To.x()), D(line.To.y())}, Pen(line.Pen));
  }

  // A clear pen does not end the call as it does in Line, since the brush may still fill the
  // shape. Every brush style except clear is drawn as a plain fill in the brush colour.
  void Shape(const report::TQRShapeItem& shape) {
    const EmfPen pen = Pen(shape.Pen);
    const EmfBrush brush{shape.Brush.Style == report::TBrushStyle::bsClear, Colour(shape.Brush.Color)};
    const QRectF& r = shape.Rect;
    switch (shape.Kind) {
      case report::TQRShapeKind::Rectangle:
        canvas_.Rectangle(D(r.left()), D(r.top()), D(r.right()), D(r.bottom()), pen, brush);
        break;
      case report::TQRShapeKind::Ellipse:
        canvas_.Ellipse(D(r.left()), D(r.top()), D(r.right()), D(r.bottom()), pen, brush);
        break;
      case report::TQRShapeKind::RoundRect:
        // The factor is a share of the shorter side: 0.25 on an 80 by 40 rectangle gives a radius
        // of 10 pixels.
        canvas_.Polygon(RoundRectPoints(r, shape.RoundFactor * std::min(r.width(), r.height())), pen, brush);
        break;
    }
  }

 private:
  [[nodiscard]] int D(double pixels) const { return static_cast<int>(std::lround(pixels * scale_)); }

  // The inner max makes a pen of width 0 one pixel wide. The outer one keeps at least one device
  // unit when the scale is so small that the width rounds to 0.
  [[nodiscard]] EmfPen Pen(const report::TQRPen& pen) const {
    return EmfPen{PenStyle(pen.Style), std::max(1, D(std::max(1, pen.Width))), Colour(pen.Color)};
  }

  // The outline of a rectangle with corners of `radius`, quarter circles
  // as short chords.
  [[nodiscard]] std::vector<EmfPoint> RoundRectPoints(const QRectF& r, double radius) const {
    // Beyond half the shorter side the arcs of neighbouring corners would cross.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    // Clockwise from the top right, in step with the angles below; another order would make the
    // outline cross itself.
    const QPointF centres[4] = {{r.right() - radius, r.top() + radius},
                                {r.right() - radius, r.bottom() - radius},
                                {r.left() + radius, r.bottom() - radius},
                                {r.left() + radius, r.top() + radius}};
    std::vector<EmfPoint> points;
    for (int corner = 0; corner < 4; ++corner) {
      for (int step = 0; step <= kRoundCornerSteps; ++step) {
        // Each corner sweeps a quarter turn, with y growing downwards. Corner 0 runs from -90
        // degrees (straight up) to 0 (right), and its step 3 is at -45; corner 1 goes on from 0 to
        // 90. Both ends are included, so a corner gives 7 points and the outline 28, and the
        // straight sides are the joins between corners.
        const double angle = (corner - 1 + static_cast<double>(step) / kRoundCornerSteps) * std::numbers::pi / 2;
        points.push_back(EmfPoint{D(centres[corner].x() + radius * std::cos(angle)),
                                  D(centres[corner].y() + radius * std::sin(angle))});
      }
    }
    return points;
  }

  EmfCanvas& canvas_;
  double scale_;
};

class EmfFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    WritePage(pages.Page(1), temp_name, FileName());
    for (int n = 2; n <= pages.PageCount(); ++n) {
      const QString target = report::filters::PageFileName(FileName(), n);
      const QString written = vcl::CreateFileBeside(target);
      // The companion file is registered before it is written, so the filter already knows of it
      // if WritePage throws.
      AddCompanionFile(written, target);
      WritePage(pages.Page(n), written, target);
    }
  }

 private:
  // The bytes go to `written`; `target` serves only for the title in the metafile and for error
  // messages, so the user reads the final name and not the temporary one.
  static void WritePage(const report::TQRPage& page, const QString& written, const QString& target) {
    FILE* file = std::fopen(QFile::encodeName(written).constData(), "wb");
    if (file == nullptr) Fail(target);
    {
      // The description is two strings parted by a zero character, the program and then the title,
      // as the metafile format lays it down.
      EmfCanvas canvas(file, report::PixelsToMM(page.Size().width()), report::PixelsToMM(page.Size().height()),
                       (QStringLiteral("Tabulon") + QChar(0) + QFileInfo(target).fileName()).toStdU16String());
      if (!canvas.Ok()) {
        // Fail throws, so the stream is closed first.
        std::fclose(file);
        Fail(target);
      }
      PageDrawing drawing(canvas);
      drawing.Paper(page.Size());
      for (const report::TQRPageItem& item : page.Items()) {
        // An item holds one kind, so at most one of the three tests matches, and a kind without a
        // test draws nothing.
        if (const auto* run = std::get_if<report::TQRTextRun>(&item)) drawing.Text(*run);
        if (const auto* line = std::get_if<report::TQRLineItem>(&item)) drawing.Line(*line);
        if (const auto* shape = std::get_if<report::TQRShapeItem>(&item)) drawing.Shape(*shape);
      }
      canvas.Close();
    }
    // Closing the metafile wrote it; a failed flush or close loses it.
    const bool failed = std::ferror(file) != 0;
    // The error flag was read beforehand because the stream is gone after fclose. fclose stands
    // first in the condition so that it runs even when an error is already known.
    if (std::fclose(file) != 0 || failed) Fail(target);
  }

  [[noreturn]] static void Fail(const QString& target) {
    throw vcl::EFileError(QStringLiteral("Cannot write the drawing \"%1\"").arg(target));
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeEmfFilter(const QString& file_name) {
  return std::make_unique<EmfFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
