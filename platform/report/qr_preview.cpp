// The preview control (to be written).
#include "platform/report/qr_preview.h"

namespace tabulon::report {

struct TQRPreview::Impl {};

TQRPreview::TQRPreview(QWidget* parent) : QAbstractScrollArea(parent), impl_(std::make_unique<Impl>()) {}
TQRPreview::~TQRPreview() = default;
void TQRPreview::SetQRPrinter(TQRPrinter* printer) { printer_ = printer; }
int TQRPreview::PageCount() const { return printer_ ? printer_->PageCount() : 0; }
void TQRPreview::SetPageNumber(int page) { page_number_ = page; }
void TQRPreview::SetZoom(int percent) { zoom_ = percent; }
void TQRPreview::ZoomToFit() {}
void TQRPreview::ZoomToWidth() {}
void TQRPreview::UpdateZoom() {}
int TQRPreview::SearchPage(int, const QString&, bool) { return 0; }
QImage TQRPreview::PageThumbnail(int, QSize) { return {}; }
void TQRPreview::paintEvent(QPaintEvent*) {}
void TQRPreview::resizeEvent(QResizeEvent*) {}
void TQRPreview::mousePressEvent(QMouseEvent*) {}
void TQRPreview::scrollContentsBy(int, int) {}

bool RunSearchDialog(QWidget*, TQRSearchRequest&) { return false; }
TQRSearchResponder SetSearchResponder(TQRSearchResponder responder) { return responder; }

}  // namespace tabulon::report
