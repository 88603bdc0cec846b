// TQRPreview: the engine's preview control. It shows one prepared page of a
// printer object at a zoom (fit page, fit width or an "other" zoom within
// kMinPreviewZoom..kMaxPreviewZoom) in a scrolled view, follows the printer
// object's run (pages becoming available, progress, finish) and draws page
// thumbnails; it also holds the page text search. Unpacked pages are kept
// in a small cache, so flipping and repainting thumbnails stay quick.
// Ownership: the printer object is not owned; the control forgets it when
// it is destroyed or replaced. GUI thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report/qr_printer.h"

namespace tabulon::report {

enum class TQRZoomState : uint8_t { qrZoomToFit, qrZoomToWidth, qrZoomOther };

inline constexpr int kMinPreviewZoom = 5;
inline constexpr int kMaxPreviewZoom = 500;
// Grey space around the page in the view, in pixels, on every side.
inline constexpr int kPreviewMargin = 10;
// The scroll increment: one step of the scroll bars (arrow keys, arrow
// buttons), in pixels. The preview window scrolls verticalScrollBar() by
// its singleStep().
inline constexpr int kPreviewScrollIncrement = 20;

class TQRPreview : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TQRPreview(QWidget* parent = nullptr);
  ~TQRPreview() override;

  // The pages shown; null shows nothing. Its signals are relayed below.
  [[nodiscard]] TQRPrinter* QRPrinter() const { return printer_; }
  void SetQRPrinter(TQRPrinter* printer);
  [[nodiscard]] int PageCount() const;

  // The page shown (1-based; 0 while there is none). Setting it keeps it
  // within 1..PageCount and scrolls to the page's top.
  [[nodiscard]] int PageNumber() const { return page_number_; }
  void SetPageNumber(int page);

  // Zoom in per cent of the page's 96-dpi size.
  [[nodiscard]] int Zoom() const { return zoom_; }
  // Any value is kept within the bounds; the state becomes qrZoomOther.
  void SetZoom(int percent);
  [[nodiscard]] TQRZoomState ZoomState() const { return zoom_state_; }
  // The whole page in the view; the page's width in the view. The zoom
  // follows the view's size until another zoom is set.
  void ZoomToFit();
  void ZoomToWidth();
  // Recomputes a fit zoom for the view's current size.
  void UpdateZoom();
  // The shown page's rectangle in viewport coordinates (empty while no
  // page is shown).
  [[nodiscard]] QRect PageRect() const;

  // Marks the runs of page `page` holding `text` (letter case by
  // `match_case`); returns how many were found (0 for an empty text or a
  // page out of range). Marks are drawn on the page as translucent
  // yellow. A search of another text drops the marks of the previous one.
  int SearchPage(int page, const QString& text, bool match_case);
  // The pages the last search found something on, ascending. The
  // reference stays valid as long as the control; its contents change with
  // the next search, a new run or another printer object.
  [[nodiscard]] const std::vector<int>& FoundPages() const { return found_pages_; }

  // Page `page` drawn into `size` on white (stretched to it); a null image
  // for a page out of range or an empty size. Single-line text too small
  // to read there is drawn as a bar. Kept in a cache until the pages
  // change; the image is the caller's (implicitly shared).
  [[nodiscard]] QImage PageThumbnail(int page, QSize size);

 signals:
  void PageAvailable(int page);
  void ProgressUpdate(int percent);
  void Finished();
  // The view was resized (the zoom may have followed).
  void Resized();
  // A mouse button went down on the view.
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  QPointer<TQRPrinter> printer_;
  int page_number_ = 0;
  int zoom_ = 100;
  TQRZoomState zoom_state_ = TQRZoomState::qrZoomOther;
  std::vector<int> found_pages_;

  void OnPageAvailable(int page);
  void OnPrinterEmptied();
  void UpdateScrollBars();
  [[nodiscard]] QSizeF ShownPageSize() const;
  void SetFitScale(double scale);
  void RenderShownPage();
};

// The engine's search dialog: a text and a match-case choice. Returns
// false when cancelled. Test seam: an installed responder answers instead
// of a window.
struct TQRSearchRequest {
  QString Text;
  bool MatchCase = false;
};
[[nodiscard]] bool RunSearchDialog(QWidget* parent, TQRSearchRequest& request);
using TQRSearchResponder = std::function<bool(TQRSearchRequest& request)>;
TQRSearchResponder SetSearchResponder(TQRSearchResponder responder);

}  // namespace tabulon::report
