// A prepared page: the display list a report run leaves for one page. Items
// are text runs, lines, shapes and images, in page coordinates (design
// pixels, 96 per inch, origin at the paper's top left corner), drawn in
// list order. Replay draws a page on any QPainter (screen, picture, PDF,
// printer); design painting of the elements uses the same drawing, so what
// a designer shows is what prints. Pages are plain values (images and
// fonts implicitly shared); one thread at a time.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

#include "platform/report/qr_types.h"

class QPainter;

namespace tabulon::report {

// Text alignment and wrapping of a run inside its rectangle.
struct TQRTextFlags {
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool WordWrap = false;
  bool operator==(const TQRTextFlags&) const = default;
};

// Text in a rectangle. The font's size is in points; the background is
// filled unless the run is transparent.
struct TQRTextRun {
  QRectF Rect;
  QString Text;
  QFont Font;
  TColor FontColor = vcl::clBlack;
  TQRTextFlags Flags;
  bool Transparent = true;
  TColor Background = vcl::clWhite;
};

struct TQRLineItem {
  QPointF From;
  QPointF To;
  TQRPen Pen;
};

// A filled and outlined shape: rectangle, ellipse or rounded rectangle
// (RoundFactor is the corner radius as a share of the shorter side). A
// frame is drawn as separate lines.
enum class TQRShapeKind : uint8_t { Rectangle, Ellipse, RoundRect };
struct TQRShapeItem {
  TQRShapeKind Kind = TQRShapeKind::Rectangle;
  QRectF Rect;
  TQRPen Pen;
  TQRBrush Brush;
  double RoundFactor = 0;
};

// A picture stretched into its rectangle.
struct TQRImageItem {
  QRectF Rect;
  QImage Image;
};

using TQRPageItem = std::variant<TQRTextRun, TQRLineItem, TQRShapeItem, TQRImageItem>;

class TQRPage {
 public:
  TQRPage() = default;
  // `size` in page coordinates (design pixels), orientation applied.
  explicit TQRPage(QSizeF size) : size_(size) {}

  [[nodiscard]] QSizeF Size() const { return size_; }
  void SetSize(QSizeF size) { size_ = size; }
  [[nodiscard]] const std::vector<TQRPageItem>& Items() const { return items_; }
  void Add(TQRPageItem item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }

  // The page's text: every run's text in list order, one per line.
  [[nodiscard]] QString Text() const;
  // True when a run holds `text` (letter case by `match_case`).
  [[nodiscard]] bool Contains(const QString& text, bool match_case) const;

  // Draws the page with its top left corner at the painter's origin,
  // `scale` device units per page unit (1 at 96 dpi). The paper is not
  // filled: callers fill or leave the background.
  void Replay(QPainter& painter, double scale) const;

 private:
  QSizeF size_;
  std::vector<TQRPageItem> items_;
};

// Draws one item at `scale`; Replay uses it and design painting too.
void DrawPageItem(QPainter& painter, const TQRPageItem& item, double scale);

// The height in page units that `text` needs in `font` at `width` (lines
// broken at words when `flags` wrap), measured as Replay draws it.
[[nodiscard]] double TextRunHeight(const QFont& font, const QString& text, double width, const TQRTextFlags& flags);
// The lines `text` is drawn in, in `font` at `width` (page units): its own
// line breaks, and words wrapped when `flags` wrap. Writers that lay text
// out themselves break lines where the page does.
[[nodiscard]] QStringList TextRunLines(const QFont& font, const QString& text, double width, const TQRTextFlags& flags);
// The width in page units of the widest line of `text` in `font`.
[[nodiscard]] double TextRunWidth(const QFont& font, const QString& text);

// The lines of `frame` around `rect` as line items appended to `page`
// (the frame width in design pixels, at least one).
void AddFrameLines(TQRPage& page, const QRectF& rect, const TQRFrame& frame);

}  // namespace tabulon::report
