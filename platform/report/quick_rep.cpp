// TQuickRep: construction, data and page settings, zoom, the bands and
// their arrangement, the notify list, the printer object and design
// painting. The runs (Prepare, Print, Preview, export) live in
// quick_rep_run.cpp.
#include "platform/report/quick_rep.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/db/data_set.h"
#include "platform/report/qr_design.h"
#include "platform/report/qr_printable.h"

namespace tabulon::report {
namespace {

// Rank of a band type in print order; child bands follow their parent.
int PrintRank(TQRBandType type) {
  switch (type) {
    case TQRBandType::rbTitle: return 0;
    case TQRBandType::rbPageHeader: return 1;
    case TQRBandType::rbColumnHeader: return 2;
    case TQRBandType::rbGroupHeader: return 3;
    case TQRBandType::rbDetail: return 4;
    case TQRBandType::rbSubDetail: return 5;
    case TQRBandType::rbGroupFooter: return 6;
    case TQRBandType::rbSummary: return 7;
    case TQRBandType::rbPageFooter: return 8;
    case TQRBandType::rbOverlay: return 9;
    case TQRBandType::rbWild: return 10;
    // A child band gets as far as the sort only when no parent for it was found among the report's
    // bands, so it lands after the other kinds.
    case TQRBandType::rbChild: return 11;
  }
  return 12;
}

// The band a child band prints after: its own link, else a band that names
// it as its child.
TQRCustomBand* ParentOfChild(TQRCustomBand* band, const std::vector<TQRCustomBand*>& bands) {
  // The child's own link wins over another band's claim. The band returned may lie outside
  // `bands`, so ArrangeBands checks for that.
  if (auto* child = qobject_cast<TQRChildBand*>(band); child != nullptr && child->ParentBand() != nullptr) {
    return child->ParentBand();
  }
  for (TQRCustomBand* b : bands) {
    // A band that names itself is not taken as its own parent; when several bands name the same
    // child, the first in child order wins.
    if (b != band && b->ChildBand() == band) return b;
  }
  return nullptr;
}

}  // namespace

// ApplyBounds sizes the control at once from the default page and zoom, which the member
// initialisers have already set.
TQuickRep::TQuickRep(vcl::TComponent* owner) : vcl::TCustomControl(owner, QStringLiteral("TQuickRep")) {
  font_.font = design::DefaultFont();
  font_.color = vcl::clBlack;
  SetColor(vcl::clWhite);
  ApplyBounds();
}

TQuickRep::~TQuickRep() = default;

void TQuickRep::SetDataSet(db::TDataSet* data_set) { design::Relink<db::TDataSet>(this, data_set_, data_set); }

// The repaint is needed because the spacing of the design grid in Paint depends on the units.
void TQuickRep::SetUnits(TQRUnit units) {
  page_.SetUnits(units);
  update();
}

void TQuickRep::SetZoom(int zoom) {
  // A value out of range is clamped, not refused, so Zoom may return something other than what was
  // passed in.
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  ApplyBounds();
  for (TQRCustomBand* band : Bands()) band->ApplyZoom();
  update();
}

void TQuickRep::SetFrame(const TQRFrame& frame) {
  frame_ = frame;
  update();
}

void TQuickRep::SetFont(const vcl::TFont& font) {
  font_ = font;
  update();
}

void TQuickRep::SetBrushStyle(TBrushStyle style) {
  brush_style_ = style;
  update();
}

// Null datasets are skipped and repeats dropped, so two sub-details over one dataset give a single
// entry. The report's own dataset, when set, comes first.
std::vector<db::TDataSet*> TQuickRep::ExpressionDataSets() const {
  std::vector<db::TDataSet*> sets;
  const auto add = [&sets](db::TDataSet* ds) {
    if (ds != nullptr && std::find(sets.begin(), sets.end(), ds) == sets.end()) sets.push_back(ds);
  };
  add(data_set_);
  for (TQRCustomBand* band : Bands()) {
    if (auto* sub = qobject_cast<TQRSubDetail*>(band)) add(sub->DataSet());
  }
  return sets;
}

std::vector<TQRCustomBand*> TQuickRep::Bands() const { return design::ChildrenOf<TQRCustomBand>(this); }

void TQuickRep::ArrangeBands() {
  const std::vector<TQRCustomBand*> bands = Bands();
  // Bands that are not children of another band, in print order (child
  // order within one kind), each followed by its chain of child bands.
  std::vector<TQRCustomBand*> roots;
  for (TQRCustomBand* band : bands) {
    TQRCustomBand* parent = ParentOfChild(band, bands);
    // A parent that is not one of the report's bands counts as none; the band then takes a place
    // of its own by rank.
    if (parent == nullptr || std::find(bands.begin(), bands.end(), parent) == bands.end()) roots.push_back(band);
  }
  // The sort has to be stable: two bands of equal rank, such as two detail bands, must stay in
  // child order.
  std::stable_sort(roots.begin(), roots.end(), [](const TQRCustomBand* a, const TQRCustomBand* b) {
    return PrintRank(a->BandType()) < PrintRank(b->BandType());
  });
  std::vector<TQRCustomBand*> order;
  for (TQRCustomBand* root : roots) {
    TQRCustomBand* band = root;
    // The first search ends a chain that loops back to a band already placed; the second ends it
    // at a band that is not on this report.
    while (band != nullptr && std::find(order.begin(), order.end(), band) == order.end() &&
           std::find(bands.begin(), bands.end(), band) != bands.end()) {
      order.push_back(band);
      band = band->ChildBand();
    }
  }
  // Bands left over (child chains that loop back) keep their child order.
  for (TQRCustomBand* band : bands) {
    // This also picks up a child whose ParentBand link is not matched by that parent's ChildBand,
    // since no chain reaches it. Every band therefore gets a place exactly once.
    if (std::find(order.begin(), order.end(), band) == order.end()) order.push_back(band);
  }

  // Positions are worked out at zoom 100; the ApplyZoom calls at the end bring the bands to the
  // current zoom.
  const QRectF page = PageRect();
  const int left = static_cast<int>(std::lround(MMToPixels(page_.LeftMM())));
  const int right = static_cast<int>(std::lround(MMToPixels(page_.RightMM())));
  // A page 794 wide with margins of 38 on both sides leaves 718 for the bands. Margins wider than
  // the page give 0, not a negative width.
  const int width = std::max(0, static_cast<int>(std::lround(page.width())) - left - right);
  // The running top is 64-bit so that adding up tall bands cannot overflow; it is capped only when
  // handed to SetBounds. From a top margin of 38, heights of 100 and 50 give tops of 38 and 138,
  // and the next band starts at 188.
  int64_t top = std::lround(MMToPixels(page_.TopMM()));
  for (TQRCustomBand* band : order) {
    band->SetBounds(left, static_cast<int>(std::min<int64_t>(top, QWIDGETSIZE_MAX)), width, band->Height());
    top += band->Height();
  }
  ApplyBounds();
  for (TQRCustomBand* band : order) band->ApplyZoom();
  update();
}

// The result ignores the zoom: ApplyBounds and Paint apply it themselves, and ArrangeBands relies
// on unzoomed sizes.
QRectF TQuickRep::PageRect() const {
  const QSizeF mm = page_.OrientedPaperMM();
  return QRectF(0, 0, MMToPixels(mm.width()), MMToPixels(mm.height()));
}

void TQuickRep::AddNotifyClient(TQRPrintable* element) {
  if (element == nullptr) return;
  if (std::find(notify_clients_.begin(), notify_clients_.end(), element) != notify_clients_.end()) return;
  notify_clients_.push_back(element);
  // This asks for word of the element's removal, on which Notification drops the pointer before it
  // can dangle.
  element->FreeNotification(this);
}

void TQuickRep::RemoveNotifyClient(TQRPrintable* element) {
  // Removing an element that is not listed changes nothing. The free notification asked for
  // earlier is left in place; a later removal then simply finds nothing to erase.
  notify_clients_.erase(std::remove(notify_clients_.begin(), notify_clients_.end(), element), notify_clients_.end());
}

TQRPrinter* TQuickRep::QRPrinter() {
  // A borrowed printer object takes precedence. The report's own is made on first need and kept
  // while a borrowed one is in use, along with any pages in it.
  if (printer_ != nullptr) return printer_;
  if (!own_printer_) {
    own_printer_ = std::make_unique<TQRPrinter>();
    own_printer_->SetParentReport(this);
  }
  return own_printer_.get();
}

void TQuickRep::SetQRPrinter(TQRPrinter* printer) {
  if (printer == printer_) return;
  // Without this, the end of a printer borrowed earlier would clear the link to the one borrowed
  // now. Passing null goes back to the report's own printer.
  if (printer_ != nullptr) disconnect(printer_, &QObject::destroyed, this, nullptr);
  printer_ = printer;
  // A borrowed printer object that goes leaves the report its own again.
  if (printer_ != nullptr) connect(printer_, &QObject::destroyed, this, [this] { printer_ = nullptr; });
}

void TQuickRep::SetRunState(int page_number, int64_t record_count, int64_t record_number) {
  page_number_ = page_number;
  record_count_ = record_count;
  record_number_ = record_number;
}

void TQuickRep::ApplyBounds() {
  const QRectF page = PageRect();
  const double z = zoom_ / 100.0;
  const auto size = [z](double v) {
    // Clamping comes before rounding so the conversion to int stays in the range a widget can
    // have. A page width of 794 at zoom 50 gives 397.
    return static_cast<int>(std::lround(std::clamp(v * z, 0.0, 1.0 * QWIDGETSIZE_MAX)));
  };
  setGeometry(Left(), Top(), size(page.width()), size(page.height()));
}

// The design view is collected as page items in zoom 100 units and scaled once, in Replay, so
// nothing before that call may apply the zoom.
void TQuickRep::Paint(QPainter& painter) {
  const double scale = zoom_ / 100.0;
  const QRectF page = PageRect();
  TQRPage items(page.size());
  items.Add(TQRShapeItem{TQRShapeKind::Rectangle, page, TQRPen{vcl::clWhite, TPenStyle::psClear, TPenMode::pmCopy, 1},
                         TQRBrush{Color(), brush_style_ == TBrushStyle::bsClear ? TBrushStyle::bsSolid : brush_style_},
                         0});
  const QRectF margins(MMToPixels(page_.LeftMM()), MMToPixels(page_.TopMM()),
                       std::max(0.0, page.width() - MMToPixels(page_.LeftMM() + page_.RightMM())),
                       std::max(0.0, page.height() - MMToPixels(page_.TopMM() + page_.BottomMM())));
  if (page_.Ruler()) {
    // A grid line every centimetre (every half inch in inches).
    const double step = MMToPixels(page_.Units() == TQRUnit::Inches ? 12.7 : 10.0);
    const TQRPen grid{vcl::RGB(224, 224, 224), TPenStyle::psSolid, TPenMode::pmCopy, 1};
    for (double x = step; x < page.width(); x += step)
      items.Add(TQRLineItem{QPointF(x, 0), QPointF(x, page.height()), grid});
    for (double y = step; y < page.height(); y += step)
      items.Add(TQRLineItem{QPointF(0, y), QPointF(page.width(), y), grid});
  }
  // The margins as a dotted rectangle; the report's frame on them.
  const TQRPen margin{vcl::clSilver, TPenStyle::psDot, TPenMode::pmCopy, 1};
  items.Add(TQRLineItem{margins.topLeft(), margins.topRight(), margin});
  items.Add(TQRLineItem{margins.bottomLeft(), margins.bottomRight(), margin});
  items.Add(TQRLineItem{margins.topLeft(), margins.bottomLeft(), margin});
  items.Add(TQRLineItem{margins.topRight(), margins.bottomRight(), margin});
  AddFrameLines(items, margins, frame_);
  items.Replay(painter, scale);
}

void TQuickRep::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) {
    design::ForgetIf(data_set_, component);
    notify_clients_.erase(
        std::remove_if(notify_clients_.begin(), notify_clients_.end(),
                       [component](TQRPrintable* p) { return static_cast<vcl::TComponent*>(p) == component; }),
        notify_clients_.end());
  }
  // The base class is told of every operation, not only removals.
  vcl::TCustomControl::Notification(component, operation);
}

}  // namespace tabulon::report
