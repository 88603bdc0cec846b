// The preview control: a scrolled view of one prepared page at a zoom, the
// printer object's signals relayed, thumbnails and the page text search.
// Caches are keyed by the packed page they were made from (a shared copy
// is held, so its data cannot be reused by another page while cached): a
// new run or reloaded pages never match a stale entry.
#include "platform/report/qr_preview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/vcl/colors.h"

namespace tabulon::report {
namespace {

// Unpacked pages kept: the shown one and its neighbours.
constexpr size_t kCachedPages = 4;
// Thumbnails kept before the cache starts over.
constexpr size_t kCachedThumbnails = 512;
// A page picture larger than this (device pixels) is drawn straight into
// the view instead of being kept as an image.
constexpr qint64 kMaxCachedPixels = qint64(16) * 1024 * 1024;
constexpr int kShadow = 4;
const QColor kBackground(128, 128, 128);
const QColor kShadowColor(64, 64, 64);
const QColor kMarkColor(255, 255, 0, 110);

bool SamePacked(const QByteArray& a, const QByteArray& b) {
  return !a.isEmpty() && a.constData() == b.constData() && a.size() == b.size();
}

double ScaleOf(int percent) { return percent / 100.0; }

// The part of the page (page units) an item can ink: text is clipped to
// its rectangle; a pen reaches past its geometry by up to its width
// (mitred corners).
QRectF InkBounds(const TQRPageItem& item) {
  const auto reach = [](const TQRPen& pen) { return std::max(1.0, std::abs(double(pen.Width))) + 1; };
  if (const auto* run = std::get_if<TQRTextRun>(&item)) return run->Rect.normalized().adjusted(-1, -1, 1, 1);
  if (const auto* line = std::get_if<TQRLineItem>(&item)) {
    const double d = reach(line->Pen);
    return QRectF(line->From, line->To).normalized().adjusted(-d, -d, d, d);
  }
  if (const auto* shape = std::get_if<TQRShapeItem>(&item)) {
    const double d = reach(shape->Pen);
    return shape->Rect.normalized().adjusted(-d, -d, d, d);
  }
  return std::get<TQRImageItem>(item).Rect.normalized().adjusted(-1, -1, 1, 1);
}

// Text too small to read in a thumbnail (under kGreekPixels device
// pixels high) is drawn as a grey bar as long as the text: shaping and
// drawing hundreds of runs of a pixel or two costs far more than the rest
// of the page. Only single, unwrapped lines are greeked; false leaves the
// run to the usual drawing.
constexpr double kGreekPixels = 4.0;

bool DrawGreeked(QPainter& painter, const TQRTextRun& run, double y_scale) {
  const double font_px = run.Font.pointSizeF() > 0 ? run.Font.pointSizeF() * kDesignDpi / 72.0 : run.Font.pixelSize();
  if (!(font_px > 0) || font_px * y_scale >= kGreekPixels || run.Flags.WordWrap) return false;
  if (run.Text.contains(QLatin1Char('\n')) || run.Text.contains(QLatin1Char('\r'))) return false;
  const QRectF rect = run.Rect;
  if (!(rect.width() > 0) || !(rect.height() > 0)) return true;
  if (!run.Transparent) painter.fillRect(rect, vcl::ColorToQColor(run.Background));
  if (run.Text.trimmed().isEmpty()) return true;
  const double width = std::min(TextRunWidth(run.Font, run.Text), rect.width());
  double left = rect.left();
  if (run.Flags.Alignment == TAlignment::taRightJustify) left = rect.right() - width;
  if (run.Flags.Alignment == TAlignment::taCenter) left = rect.left() + (rect.width() - width) / 2;
  QColor ink = vcl::ColorToQColor(run.FontColor);
  ink.setAlphaF(0.5);
  const double top = rect.top() + font_px * 0.3;
  const double bottom = std::min(rect.bottom(), rect.top() + font_px * 0.9);
  if (bottom > top) painter.fillRect(QRectF(left, top, width, bottom - top), ink);
  return true;
}

// Pages larger than this (design pixels a side, over five metres) are
// shown at this size, so that view coordinates stay well inside int at
// any zoom.
constexpr double kMaxPageExtent = 20000;

bool Usable(QSizeF size) {
  return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0;
}

QSizeF Bounded(QSizeF size) {
  return {std::min(size.width(), kMaxPageExtent), std::min(size.height(), kMaxPageExtent)};
}

bool Finite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Draws the items of `page` that can ink `area` (page units) on white
// paper of `paper` size, as Replay would, then the search marks.
void DrawPage(QPainter& painter, const TQRPage& page, double scale, QSizeF paper, const QRectF& area,
              const std::vector<QRectF>* marks) {
  painter.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const TQRPageItem& item : page.Items()) {
    const QRectF bounds = InkBounds(item);
    if (!Finite(bounds) || bounds.intersects(area)) DrawPageItem(painter, item, scale);
  }
  if (marks == nullptr) return;
  for (const QRectF& r : *marks) painter.fillRect(QRectF(r.topLeft() * scale, r.size() * scale), kMarkColor);
}

}  // namespace

struct TQRPreview::Impl {
  struct CachedPage {
    int number = 0;
    QByteArray packed;
    std::shared_ptr<const TQRPage> page;
  };
  struct Thumbnail {
    QByteArray packed;
    QImage image;
  };
  struct Marks {
    QByteArray packed;
    std::vector<QRectF> rects;
  };

  double scale = 1.0;
  std::vector<CachedPage> pages;  // least recently used first
  std::map<std::tuple<int, int, int>, Thumbnail> thumbnails;

  // The shown page drawn at the shown scale, with its marks.
  QByteArray render_packed;
  double render_scale = 0;
  qreal render_dpr = 0;
  quint64 render_marks = 0;
  QImage render;
  bool render_pending = false;

  QString search_text;
  bool search_case = false;
  bool searched = false;
  std::map<int, Marks> marks;
  quint64 marks_generation = 1;

  void Forget() {
    pages.clear();
    thumbnails.clear();
    render = QImage();
    render_packed = QByteArray();
    marks.clear();
    ++marks_generation;
  }

  std::shared_ptr<const TQRPage> Page(const TQRPrinter* printer, int number) {
    if (printer == nullptr || number < 1 || number > printer->PageCount()) return nullptr;
    const QByteArray& packed = printer->PackedPage(number);
    for (auto it = pages.begin(); it != pages.end(); ++it) {
      if (it->number == number && SamePacked(it->packed, packed)) {
        CachedPage hit = std::move(*it);
        pages.erase(it);
        pages.push_back(std::move(hit));
        return pages.back().page;
      }
    }
    auto page = std::make_shared<TQRPage>();
    if (!UnpackPage(packed, page.get())) *page = TQRPage();
    std::erase_if(pages, [number](const CachedPage& c) { return c.number == number; });
    if (pages.size() >= kCachedPages) pages.erase(pages.begin());
    pages.push_back(CachedPage{number, packed, page});
    return page;
  }

  [[nodiscard]] bool RenderFits(const QByteArray& packed, double at_scale, qreal dpr) const {
    return !render.isNull() && SamePacked(render_packed, packed) && render_scale == at_scale && render_dpr == dpr &&
           render_marks == marks_generation;
  }

  const std::vector<QRectF>* MarksOf(const TQRPrinter* printer, int number) const {
    const auto it = marks.find(number);
    if (it == marks.end() || printer == nullptr || number > printer->PageCount()) return nullptr;
    if (!SamePacked(it->second.packed, printer->PackedPage(number))) return nullptr;
    return &it->second.rects;
  }
};

TQRPreview::TQRPreview(QWidget* parent) : QAbstractScrollArea(parent), impl_(std::make_unique<Impl>()) {
  verticalScrollBar()->setSingleStep(kPreviewScrollIncrement);
  horizontalScrollBar()->setSingleStep(kPreviewScrollIncrement);
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
}

TQRPreview::~TQRPreview() = default;

void TQRPreview::SetQRPrinter(TQRPrinter* printer) {
  if (printer_ == printer) return;
  if (printer_) disconnect(printer_, nullptr, this, nullptr);
  printer_ = printer;
  impl_->Forget();
  found_pages_.clear();
  impl_->searched = false;
  page_number_ = 0;
  if (printer != nullptr) {
    connect(printer, &TQRPrinter::PageAvailable, this, [this](int page) {
      OnPageAvailable(page);
      emit PageAvailable(page);
    });
    connect(printer, &TQRPrinter::ProgressUpdate, this, [this](int percent) {
      // A new run drops the pages before its first one arrives.
      if (page_number_ > PageCount()) OnPrinterEmptied();
      emit ProgressUpdate(percent);
    });
    connect(printer, &TQRPrinter::Finished, this, [this] {
      UpdateScrollBars();
      viewport()->update();
      emit Finished();
    });
    connect(printer, &QObject::destroyed, this, [this] { OnPrinterEmptied(); });
    if (printer->PageCount() > 0) page_number_ = 1;
  }
  UpdateZoom();
  UpdateScrollBars();
  viewport()->update();
}

int TQRPreview::PageCount() const { return printer_ ? printer_->PageCount() : 0; }

void TQRPreview::OnPageAvailable(int page) {
  if (page <= 1) {
    // A run starts over: what was cached belongs to the pages before.
    impl_->Forget();
    found_pages_.clear();
    impl_->searched = false;
    page_number_ = 0;
  }
  if (page_number_ == 0 && PageCount() > 0) {
    page_number_ = 1;
    verticalScrollBar()->setValue(0);
    UpdateZoom();
  }
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::OnPrinterEmptied() {
  impl_->Forget();
  found_pages_.clear();
  impl_->searched = false;
  page_number_ = 0;
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::SetPageNumber(int page) {
  const int count = PageCount();
  page_number_ = count == 0 ? 0 : std::clamp(page, 1, count);
  UpdateZoom();
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

// ---- Zoom and geometry.

QSizeF TQRPreview::ShownPageSize() const {
  if (const auto page = impl_->Page(printer_.data(), page_number_); page && Usable(page->Size())) {
    return Bounded(page->Size());
  }
  // No page yet (or a damaged one): the printer's paper, or A4.
  QSizeF mm = printer_ ? printer_->PaperMM() : QSizeF(210, 297);
  if (!Usable(mm)) mm = QSizeF(210, 297);
  if (printer_ && printer_->Orientation() == TPrinterOrientation::poLandscape) mm.transpose();
  return Bounded({MMToPixels(mm.width()), MMToPixels(mm.height())});
}

void TQRPreview::SetZoom(int percent) {
  zoom_ = std::clamp(percent, kMinPreviewZoom, kMaxPreviewZoom);
  zoom_state_ = TQRZoomState::qrZoomOther;
  impl_->scale = ScaleOf(zoom_);
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::SetFitScale(double scale) {
  scale = std::clamp(scale, ScaleOf(kMinPreviewZoom), ScaleOf(kMaxPreviewZoom));
  impl_->scale = scale;
  zoom_ = std::clamp(static_cast<int>(std::floor(scale * 100 + 1e-9)), kMinPreviewZoom, kMaxPreviewZoom);
  UpdateScrollBars();
  viewport()->update();
}

void TQRPreview::ZoomToFit() {
  zoom_state_ = TQRZoomState::qrZoomToFit;
  UpdateZoom();
}

void TQRPreview::ZoomToWidth() {
  zoom_state_ = TQRZoomState::qrZoomToWidth;
  UpdateZoom();
}

void TQRPreview::UpdateZoom() {
  if (zoom_state_ == TQRZoomState::qrZoomOther) return;
  const QSizeF page = ShownPageSize();
  // The whole area as if no scroll bar were shown: the fit zoom then does
  // not depend on whether a bar happens to be visible (no back and forth).
  const QSize area = maximumViewportSize();
  double width = area.width() - 2.0 * kPreviewMargin;
  const double height = area.height() - 2.0 * kPreviewMargin;
  if (width <= 0 || height <= 0 || page.isEmpty()) {
    SetFitScale(0);
    return;
  }
  if (zoom_state_ == TQRZoomState::qrZoomToFit) {
    SetFitScale(std::min(width / page.width(), height / page.height()));
    return;
  }
  // Fit width: leave room for the vertical bar when the page is taller.
  if (page.height() * (width / page.width()) > height && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  }
  SetFitScale(width > 0 ? width / page.width() : 0);
}

void TQRPreview::UpdateScrollBars() {
  const QSizeF page = ShownPageSize() * impl_->scale;
  const QSize content(static_cast<int>(std::ceil(page.width())) + 2 * kPreviewMargin,
                      static_cast<int>(std::ceil(page.height())) + 2 * kPreviewMargin);
  // Content that fits the view without bars needs none; otherwise the
  // ranges follow the viewport, and a bar appearing or going away resizes
  // it, which comes back here.
  QSize view = viewport()->size();
  const QSize area = maximumViewportSize();
  if (content.width() <= area.width() && content.height() <= area.height()) view = area;
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
  verticalScrollBar()->setPageStep(view.height());
}

QRect TQRPreview::PageRect() const {
  if (page_number_ == 0 || !printer_) return {};
  const QSizeF page = ShownPageSize() * impl_->scale;
  const int w = static_cast<int>(std::ceil(page.width()));
  const int h = static_cast<int>(std::ceil(page.height()));
  const QSize view = viewport()->size();
  const int x =
      w + 2 * kPreviewMargin <= view.width() ? (view.width() - w) / 2 : kPreviewMargin - horizontalScrollBar()->value();
  const int y =
      h + 2 * kPreviewMargin <= view.height() ? (view.height() - h) / 2 : kPreviewMargin - verticalScrollBar()->value();
  return {x, y, w, h};
}

// ---- Painting.

void TQRPreview::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), kBackground);
  const QRect rect = PageRect();
  const auto page = impl_->Page(printer_.data(), page_number_);
  if (rect.isEmpty() || !page) return;
  painter.fillRect(rect.translated(kShadow, kShadow), kShadowColor);

  // The picture kept for scrolling, when it is of this page at this zoom.
  const qreal dpr = devicePixelRatioF();
  if (impl_->RenderFits(printer_->PackedPage(page_number_), impl_->scale, dpr)) {
    painter.drawImage(rect.topLeft(), impl_->render);
    return;
  }
  // Otherwise the exposed part is drawn straight away (a page flip costs
  // only what shows) and the whole picture is made once the GUI is idle.
  const QRect exposed = rect.intersected(event->rect());
  if (exposed.isEmpty()) return;
  painter.save();
  painter.setClipRect(exposed);
  painter.translate(rect.topLeft());
  const double scale = impl_->scale;
  const QRectF area(QPointF(exposed.topLeft() - rect.topLeft()) / scale, QSizeF(exposed.size()) / scale);
  DrawPage(painter, *page, scale, QSizeF(rect.size()), area, impl_->MarksOf(printer_.data(), page_number_));
  painter.restore();
  const qint64 pixels = qint64(std::ceil(rect.width() * dpr)) * qint64(std::ceil(rect.height() * dpr));
  if (pixels <= kMaxCachedPixels && !impl_->render_pending) {
    impl_->render_pending = true;
    QTimer::singleShot(0, this, [this] {
      impl_->render_pending = false;
      RenderShownPage();
    });
  }
}

void TQRPreview::RenderShownPage() {
  const auto page = impl_->Page(printer_.data(), page_number_);
  const QRect rect = PageRect();
  if (!page || rect.isEmpty()) return;
  const QByteArray& packed = printer_->PackedPage(page_number_);
  const qreal dpr = devicePixelRatioF();
  const double scale = impl_->scale;
  if (impl_->RenderFits(packed, scale, dpr)) return;
  const QSize size(static_cast<int>(std::ceil(rect.width() * dpr)), static_cast<int>(std::ceil(rect.height() * dpr)));
  if (qint64(size.width()) * size.height() > kMaxCachedPixels) return;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  QPainter p(&image);
  DrawPage(p, *page, scale, QSizeF(rect.size()), QRectF(QPointF(0, 0), page->Size()),
           impl_->MarksOf(printer_.data(), page_number_));
  p.end();
  impl_->render = std::move(image);
  impl_->render_packed = packed;
  impl_->render_scale = scale;
  impl_->render_dpr = dpr;
  impl_->render_marks = impl_->marks_generation;
}

void TQRPreview::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateZoom();
  UpdateScrollBars();
  emit Resized();
}

void TQRPreview::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit Clicked();
}

void TQRPreview::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Thumbnails and search.

QImage TQRPreview::PageThumbnail(int page, QSize size) {
  if (size.isEmpty() || page < 1 || page > PageCount()) return {};
  const QByteArray& packed = printer_->PackedPage(page);
  const auto key = std::make_tuple(page, size.width(), size.height());
  if (const auto it = impl_->thumbnails.find(key); it != impl_->thumbnails.end()) {
    if (SamePacked(it->second.packed, packed)) return it->second.image;
  }
  const auto shown = impl_->Page(printer_.data(), page);
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return {};  // no memory for that size
  image.fill(Qt::white);
  if (shown && Usable(shown->Size())) {
    QPainter p(&image);
    const double sx = size.width() / shown->Size().width();
    const double sy = size.height() / shown->Size().height();
    p.scale(sx, sy);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TQRPageItem& item : shown->Items()) {
      const auto* run = std::get_if<TQRTextRun>(&item);
      if (run == nullptr || !DrawGreeked(p, *run, sy)) DrawPageItem(p, item, 1.0);
    }
  }
  if (impl_->thumbnails.size() >= kCachedThumbnails) impl_->thumbnails.clear();
  impl_->thumbnails[key] = Impl::Thumbnail{packed, image};
  return image;
}

int TQRPreview::SearchPage(int page, const QString& text, bool match_case) {
  bool shown_changed = page == page_number_;
  if (!impl_->searched || impl_->search_text != text || impl_->search_case != match_case) {
    shown_changed = shown_changed || impl_->marks.contains(page_number_);
    impl_->marks.clear();
    found_pages_.clear();
    impl_->search_text = text;
    impl_->search_case = match_case;
    impl_->searched = true;
  }
  if (shown_changed) {
    // The kept picture of the shown page holds its marks.
    ++impl_->marks_generation;
    viewport()->update();
  }
  impl_->marks.erase(page);
  std::erase(found_pages_, page);
  const auto shown = impl_->Page(printer_.data(), page);
  if (!shown || text.isEmpty()) return 0;
  const Qt::CaseSensitivity cs = match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
  Impl::Marks marks{printer_->PackedPage(page), {}};
  for (const TQRPageItem& item : shown->Items()) {
    const auto* run = std::get_if<TQRTextRun>(&item);
    if (run != nullptr && run->Text.contains(text, cs)) marks.rects.push_back(run->Rect);
  }
  const int found = static_cast<int>(marks.rects.size());
  if (found > 0) {
    impl_->marks[page] = std::move(marks);
    found_pages_.insert(std::upper_bound(found_pages_.begin(), found_pages_.end(), page), page);
  }
  return found;
}

}  // namespace tabulon::report
