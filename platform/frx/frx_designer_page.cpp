// The designer's page view (see frx_designer_page.h): paper, margins, band
// strips and objects painted from the model in design pixels under the
// zoom; clicks mapped back to nodes.
#include "platform/frx/frx_designer_page.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "platform/vcl/colors.h"

namespace tabulon::frx {

namespace {

// Grey around the paper, in screen pixels.
constexpr int kBorder = 12;

// Does not treat kNoColor specially; the fill and frame code tests for it before calling.
QColor ToQColor(uint32_t color) { return vcl::ColorToQColor(static_cast<vcl::TColor>(color)); }

// Sized in pixels, not points, so text follows the painter's zoom like the rest of the drawing. A
// 10 pt font gives 13.83, cut to 13; the floor of 1 is there because Qt rejects a pixel size of
// zero or less.
QFont DesignFont(const TfrxFont& font) {
  QFont qfont(font.Name);
  // Points to design pixels at 96 per inch.
  qfont.setPixelSize(std::max(1, static_cast<int>(font.Size * 96.0 / 72.0 + 0.5)));
  qfont.setBold(font.Bold);
  qfont.setItalic(font.Italic);
  qfont.setUnderline(font.Underline);
  qfont.setStrikeOut(font.StrikeOut);
  return qfont;
}

// Combines one horizontal and one vertical flag for drawText. Without WordWrap, text breaks only
// at its own line breaks.
int TextFlags(const TfrxObject& object) {
  int flags = 0;
  switch (object.HAlign) {
    case TfrxHAlign::Left: flags |= Qt::AlignLeft; break;
    case TfrxHAlign::Right: flags |= Qt::AlignRight; break;
    case TfrxHAlign::Center: flags |= Qt::AlignHCenter; break;
    case TfrxHAlign::Justify: flags |= Qt::AlignJustify; break;
  }
  switch (object.VAlign) {
    case TfrxVAlign::Top: flags |= Qt::AlignTop; break;
    case TfrxVAlign::Center: flags |= Qt::AlignVCenter; break;
    case TfrxVAlign::Bottom: flags |= Qt::AlignBottom; break;
  }
  if (object.WordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

// What a memo shows in design: its text, or its field as an expression.
QString DesignText(const TfrxObject& object) {
  // A data field wins over the text: DataSet Orders with DataField Total shows [Orders."Total"].
  // The two-argument arg() fills both places in one pass, so a "%2" inside the data set's name
  // stays as it is.
  if (!object.DataField.isEmpty()) return QStringLiteral("[%1.\"%2\"]").arg(object.DataSet, object.DataField);
  return object.Text;
}

void PaintFrame(QPainter& painter, const TfrxObject& object, const QRectF& rect) {
  const TfrxFrame& frame = object.Frame;
  if (!(frame.Left || frame.Top || frame.Right || frame.Bottom) || frame.Color == kNoColor) return;
  // The 0.5 minimum keeps a zero width from becoming Qt's cosmetic pen, which stays one screen
  // pixel wide at any zoom.
  painter.setPen(QPen(ToQColor(frame.Color), std::max(frame.Width, 0.5)));
  if (frame.Left) painter.drawLine(rect.topLeft(), rect.bottomLeft());
  if (frame.Top) painter.drawLine(rect.topLeft(), rect.topRight());
  if (frame.Right) painter.drawLine(rect.topRight(), rect.bottomRight());
  if (frame.Bottom) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// Paints the fill first, then the content by kind, then the frame on top. Painter changes made for
// the content are undone before the frame is drawn.
void PaintObject(QPainter& painter, const TfrxObject& object, const QRectF& rect) {
  painter.save();
  // A shape fills its own outline below, since filling the rectangle here would colour the corners
  // around an ellipse. A line uses its rectangle only for its end points.
  if (object.FillColor != kNoColor && object.Kind != TfrxObjectKind::Line && object.Kind != TfrxObjectKind::Shape) {
    painter.fillRect(rect, ToQColor(object.FillColor));
  }
  switch (object.Kind) {
    case TfrxObjectKind::Memo: {
      painter.setFont(DesignFont(object.Font));
      painter.setPen(ToQColor(object.Font.Color));
      // Keeps long text from running over neighbouring objects. The clip is lifted again before
      // the outline is drawn.
      painter.setClipRect(rect.adjusted(-1, -1, 1, 1));
      painter.drawText(rect.adjusted(2, 1, -2, -1), TextFlags(object), DesignText(object));
      painter.setClipping(false);
      // A memo without a frame shows its outline faintly.
      painter.setPen(QPen(QColor(190, 190, 190), 0, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect);
      break;
    }
    case TfrxObjectKind::Picture: {
      QImage image;
      // The picture is decoded on every paint and stretched to the rectangle without keeping its
      // proportions. Empty or undecodable data shows a grey box with a cross instead.
      if (!object.Picture.isEmpty() && image.loadFromData(object.Picture)) {
        painter.drawImage(rect, image);
      } else {
        painter.setPen(QPen(QColor(150, 150, 150), 0));
        painter.setBrush(QColor(235, 235, 235));
        painter.drawRect(rect);
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomLeft());
      }
      break;
    }
    case TfrxObjectKind::Line:
      painter.setPen(QPen(ToQColor(object.LineColor), std::max(object.LineWidth, 0.5)));
      // The line is the rectangle's diagonal, so zero height gives a horizontal line and zero
      // width a vertical one.
      painter.drawLine(rect.topLeft(), rect.bottomRight());
      break;
    case TfrxObjectKind::Shape: {
      painter.setPen(QPen(ToQColor(object.LineColor), std::max(object.LineWidth, 0.5)));
      painter.setBrush(object.FillColor == kNoColor ? QBrush(Qt::NoBrush) : QBrush(ToQColor(object.FillColor)));
      switch (object.Shape) {
        case TfrxShapeKind::Rectangle: painter.drawRect(rect); break;
        case TfrxShapeKind::RoundRectangle: {
          // A quarter of the shorter side: an 80 by 40 shape gets a radius of 10.
          const double radius = std::min(rect.width(), rect.height()) / 4;
          painter.drawRoundedRect(rect, radius, radius);
          break;
        }
        case TfrxShapeKind::Ellipse: painter.drawEllipse(rect); break;
      }
      break;
    }
    case TfrxObjectKind::Barcode: {
      // Bars of widths taken from the text stand for the symbol; the text
      // is written below them.
      const double text_height = std::min(12.0, rect.height() / 3);
      // The text strip takes a third of the height, up to 12: a height of 60 leaves 48 for the
      // bars, a height of 24 leaves 16.
      const QRectF bars(rect.left(), rect.top(), rect.width(), rect.height() - text_height);
      const QByteArray seed = object.Text.toUtf8() + object.BarcodeType.toUtf8();
      double x = bars.left();
      // Even steps are bars and odd steps are gaps. Each step advances by at least 1, and the
      // count limit bounds the work for a very wide object.
      for (int i = 0; x < bars.right() && i < 20000; ++i) {
        // Adding i varies the pattern when the seed repeats. Text "12" starts with 49 + 0, a bar
        // of width 2, then 50 + 1, a gap of width 1. The unsigned cast keeps non-ASCII bytes from
        // giving negative widths, and an empty seed must not reach the modulo.
        const int code = seed.isEmpty() ? i : static_cast<unsigned char>(seed[i % seed.size()]) + i;
        const double width = 1 + code % 3;
        if (i % 2 == 0)
          painter.fillRect(QRectF(x, bars.top(), std::min(width, bars.right() - x), bars.height()), Qt::black);
        x += width;
      }
      QFont font(QStringLiteral("Arial"));
      font.setPixelSize(std::max(1, static_cast<int>(text_height - 1)));
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(QRectF(rect.left(), bars.bottom(), rect.width(), text_height), Qt::AlignCenter, object.Text);
      break;
    }
  }
  painter.restore();
  PaintFrame(painter, object, rect);
}

}  // namespace

TfrxDesignerPageView::TfrxDesignerPageView(const TfrxDesignerModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  // paintEvent fills the whole widget itself, so Qt need not clear it first.
  setAutoFillBackground(false);
  ModelChanged();
}

// The selection is kept; paintEvent marks it only while its page is the one shown.
void TfrxDesignerPageView::SetPage(int page) {
  page_ = page;
  ModelChanged();
}

// The item is stored unchecked and tested when painting. Only a repaint is needed, as the
// selection does not affect the size.
void TfrxDesignerPageView::SetSelection(const TfrxDesignerItem& item) {
  selection_ = item;
  update();
}

void TfrxDesignerPageView::SetZoom(double zoom) {
  // The lower limit also keeps zoom_ away from zero, which ToDesign and the handle size divide by.
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  ModelChanged();
}

// Needed after model edits too: painting reads the model afresh, but the widget's size is brought
// up to date only here.
void TfrxDesignerPageView::ModelChanged() {
  resize(sizeHint());
  updateGeometry();
  update();
}

// Must match the translate and scale in paintEvent, or clicks miss what is drawn. At zoom 2,
// design point (10, 20) lands on (32, 52), and ToDesign maps it back.
QPointF TfrxDesignerPageView::ToWidget(QPointF design) const { return design * zoom_ + QPointF(kBorder, kBorder); }

QPointF TfrxDesignerPageView::ToDesign(QPointF widget) const { return (widget - QPointF(kBorder, kBorder)) / zoom_; }

QSize TfrxDesignerPageView::sizeHint() const {
  const QSizeF paper = model_.PaperSize(page_) * zoom_;
  // The extra pixel makes up for the fraction the cast drops: a paper 793.7 wide at zoom 1 gives
  // 793 + 24 + 1 = 818.
  return {static_cast<int>(paper.width()) + 2 * kBorder + 1, static_cast<int>(paper.height()) + 2 * kBorder + 1};
}

void TfrxDesignerPageView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(128, 128, 128));
  // Leaves just the grey background for a page the model lacks, and guards the indexing of Pages
  // below.
  if (!model_.IsValid({page_, -1, -1})) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // Translating before scaling keeps the border the same width on screen at every zoom.
  painter.translate(kBorder, kBorder);
  painter.scale(zoom_, zoom_);

  const QSizeF paper = model_.PaperSize(page_);
  painter.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
  painter.setPen(QPen(QColor(160, 160, 160), 0, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(model_.PageArea(page_));

  const TfrxPage& page = model_.Model().Pages[page_];
  const QFont title_font = [] {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
  }();
  for (int b = 0; b < static_cast<int>(page.Bands.size()); ++b) {
    const TfrxBand& band = page.Bands[b];
    const QRectF title = model_.BandTitleRect(page_, b);
    const QRectF area = model_.BandRect(page_, b);
    // True only when the band itself is selected, not one of its objects.
    const bool band_selected = selection_ == TfrxDesignerItem{page_, b, -1};
    painter.fillRect(title, band_selected ? QColor(255, 200, 120) : QColor(220, 226, 240));
    painter.setPen(Qt::black);
    painter.setFont(title_font);
    painter.drawText(title.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     band.Name + QStringLiteral(": ") + BandKindName(band.Kind));
    painter.setPen(QPen(band_selected ? QColor(230, 140, 30) : QColor(170, 180, 210), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    // Later objects are painted over earlier ones, and a later band over anything that reaches
    // down from the band above.
    for (int o = 0; o < static_cast<int>(band.Objects.size()); ++o) {
      PaintObject(painter, band.Objects[o], model_.ObjectRect(page_, b, o));
    }
  }

  // The selection: a blue outline with handles at the corners.
  if (selection_.IsObject() && selection_.Page == page_ && model_.IsValid(selection_)) {
    // The validity test above matters because the stored selection may name an object that has
    // since been deleted.
    const QRectF r = model_.ObjectRect(page_, selection_.Band, selection_.Object);
    painter.setPen(QPen(QColor(0, 90, 220), 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    // Dividing by the zoom keeps handles at 5 screen pixels: at zoom 2 they are 2.5 design pixels.
    const double handle = 5 / zoom_;
    for (const QPointF& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
      painter.fillRect(QRectF(corner - QPointF(handle / 2, handle / 2), QSizeF(handle, handle)), QColor(0, 90, 220));
    }
  }
}

// Any mouse button counts. The view only reports the node and leaves its own selection alone until
// SetSelection is called; a press outside the paper emits nothing.
void TfrxDesignerPageView::mousePressEvent(QMouseEvent* event) {
  const TfrxDesignerItem item = model_.ItemAt(page_, ToDesign(event->position()));
  if (item.Page >= 0) emit ItemClicked(item);
  event->accept();
}

}  // namespace tabulon::frx
