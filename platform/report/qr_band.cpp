// Bands: construction, properties, the links between bands (child band,
// group footer, sub-detail header and footer, masters) kept safe by
// removal notices, the band's elements and design painting.
#include "platform/report/qr_band.h"

#include <QPainter>

#include "platform/db/data_set.h"
#include "platform/report/qr_design.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_printable.h"
#include "platform/report/quick_rep.h"

namespace tabulon::report {
namespace {

// Holds the design-time side of report bands: setters store a band's look and request a repaint,
// and links to reports, bands and datasets are plain pointers set through design::Relink, which
// asks for a removal notice. Each Notification override clears the links its own class holds and
// then calls its base, so a newly added link needs clearing there too. Geometry runs from design
// bounds through the report's zoom to the widget, while Paint collects items in design units and
// scales them on replay.
QString BandTypeCaption(TQRBandType type) {
  switch (type) {
    case TQRBandType::rbTitle: return QStringLiteral("Title");
    case TQRBandType::rbPageHeader: return QStringLiteral("Page Header");
    case TQRBandType::rbDetail: return QStringLiteral("Detail");
    case TQRBandType::rbPageFooter: return QStringLiteral("Page Footer");
    case TQRBandType::rbSummary: return QStringLiteral("Summary");
    case TQRBandType::rbGroupHeader: return QStringLiteral("Group Header");
    case TQRBandType::rbGroupFooter: return QStringLiteral("Group Footer");
    case TQRBandType::rbSubDetail: return QStringLiteral("Sub Detail");
    case TQRBandType::rbColumnHeader: return QStringLiteral("Column Header");
    case TQRBandType::rbOverlay: return QStringLiteral("Overlay");
    case TQRBandType::rbWild: return QStringLiteral("Wild");
    case TQRBandType::rbChild: return QStringLiteral("Child");
  }
  // Reached only by a value outside the listed kinds, which then gets an empty caption.
  return QString();
}

}  // namespace

// ---- TQRCustomBand

TQRCustomBand::TQRCustomBand(vcl::TComponent* owner, const QString& class_name, TQRBandType type)
    : vcl::TCustomControl(owner, class_name), band_type_(type) {
  font_.font = design::DefaultFont();
  font_.color = vcl::clBlack;
  SetColor(vcl::clWhite);
  SetBounds(0, 0, 200, 40);
}

TQRCustomBand::~TQRCustomBand() = default;

TQuickRep* TQRCustomBand::ParentReport() const {
  if (report_ != nullptr) return report_;
  // Gives null when there is no parent or the parent is not a report; the zoom code then falls
  // back to 100.
  return qobject_cast<TQuickRep*>(parentWidget());
}

void TQRCustomBand::SetParentReport(TQuickRep* report) {
  design::Relink(this, report_, report);
  // Must follow the relink, since the zoom is read through ParentReport. With a null report the
  // parent widget decides again.
  ApplyZoom();
}

void TQRCustomBand::SetBandType(TQRBandType type) {
  band_type_ = type;
  update();
}

void TQRCustomBand::SetFont(const vcl::TFont& font) {
  font_ = font;
  update();
}

void TQRCustomBand::SetFrame(const TQRFrame& frame) {
  frame_ = frame;
  update();
}

void TQRCustomBand::SetBrushStyle(TBrushStyle style) {
  brush_style_ = style;
  update();
}

// Works in step with TQRChildBand::SetParentBand. The link here is stored before the child is
// told, so when the child checks ChildBand it finds itself and the mutual calls stop. A child of
// another band class is linked from this side only.
void TQRCustomBand::SetChildBand(TQRCustomBand* child) {
  if (child == this) return;
  design::Relink(this, child_band_, child);
  if (auto* c = qobject_cast<TQRChildBand*>(child)) {
    if (c->ParentBand() != this) c->SetParentBand(this);
  }
}

std::vector<TQRPrintable*> TQRCustomBand::Printables() const { return design::ChildrenOf<TQRPrintable>(this); }

void TQRCustomBand::ApplyZoom() {
  ApplyBounds();
  for (TQRPrintable* p : Printables()) p->ApplyZoom();
}

void TQRCustomBand::SetParent(QWidget* parent) {
  // The base call comes first so that ParentReport sees the new parent when the zoom is applied.
  vcl::TCustomControl::SetParent(parent);
  ApplyZoom();
}

void TQRCustomBand::ApplyBounds() {
  const TQuickRep* report = ParentReport();
  // At zoom 150 the initial bounds of 200 by 40 become a widget of 300 by 60.
  setGeometry(design::ZoomedRect(BoundsRect(), report != nullptr ? report->Zoom() : 100));
}

void TQRCustomBand::Paint(QPainter& painter) {
  const TQuickRep* report = ParentReport();
  const double scale = (report != nullptr ? report->Zoom() : 100) / 100.0;
  const QRectF rect(0, 0, Width(), Height());
  TQRPage page(rect.size());
  if (brush_style_ != TBrushStyle::bsClear) {
    // The clear pen leaves only the fill; the outline comes from the frame lines added next.
    page.Add(TQRShapeItem{TQRShapeKind::Rectangle, rect, TQRPen{Color(), TPenStyle::psClear, TPenMode::pmCopy, 1},
                          TQRBrush{Color(), brush_style_}, 0});
  }
  AddFrameLines(page, rect, frame_);
  // The band's kind in small grey letters at its bottom left corner and a
  // dotted edge below, so bands can be told apart while designing.
  QFont caption_font = design::DefaultFont();
  caption_font.setPointSize(7);
  TQRTextRun caption;
  // For a band 200 by 40 the caption box starts at 2, 28 and is 196 wide. Below a height of 12 its
  // top stays at 0 instead of going negative.
  caption.Rect = QRectF(2, std::max(0.0, rect.height() - 12), std::max(0.0, rect.width() - 4), 12);
  caption.Text = BandTypeCaption(band_type_);
  caption.Font = caption_font;
  caption.FontColor = vcl::clGray;
  page.Add(caption);
  // Half a unit above the edge keeps a line of width 1 inside the band: at height 40 it is centred
  // on 39.5.
  page.Add(TQRLineItem{QPointF(0, rect.height() - 0.5), QPointF(rect.width(), rect.height() - 0.5),
                       TQRPen{vcl::clSilver, TPenStyle::psDot, TPenMode::pmCopy, 1}});
  page.Replay(painter, scale);
}

void TQRCustomBand::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) {
    design::ForgetIf(report_, component);
    design::ForgetIf(child_band_, component);
  }
  vcl::TCustomControl::Notification(component, operation);
}

// ---- Plain, child, group and sub-detail bands

TQRBand::TQRBand(vcl::TComponent* owner) : TQRCustomBand(owner, QStringLiteral("TQRBand"), TQRBandType::rbTitle) {}

TQRChildBand::TQRChildBand(vcl::TComponent* owner)
    : TQRCustomBand(owner, QStringLiteral("TQRChildBand"), TQRBandType::rbChild) {}

// Moving a child from band A to band B stores B first, then clears A's link, then has B link back;
// B finds its parent already set and stops. A null band only detaches.
void TQRChildBand::SetParentBand(TQRCustomBand* band) {
  if (band == this) return;
  TQRCustomBand* old = parent_band_;
  design::Relink(this, parent_band_, band);
  // The old parent is touched only if it still points here, so a different child it has taken
  // since is kept.
  if (old != nullptr && old != band && old->ChildBand() == this) old->SetChildBand(nullptr);
  if (band != nullptr && band->ChildBand() != this) band->SetChildBand(this);
}

void TQRChildBand::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  // Clears the pointer directly; SetParentBand(nullptr) would call methods on the band being
  // removed.
  if (operation == vcl::TOperation::opRemove) design::ForgetIf(parent_band_, component);
  TQRCustomBand::Notification(component, operation);
}

TQRGroup::TQRGroup(vcl::TComponent* owner)
    : TQRCustomBand(owner, QStringLiteral("TQRGroup"), TQRBandType::rbGroupHeader) {}

void TQRGroup::SetFooterBand(TQRCustomBand* band) {
  if (band == this) return;
  design::Relink(this, footer_band_, band);
}

// Needs no self check, unlike the footer, because a group is not a TQRSubDetail.
void TQRGroup::SetMaster(TQRSubDetail* master) { design::Relink(this, master_, master); }

void TQRGroup::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) {
    // Each link is tested on its own, as one sub-detail may serve as both footer and master.
    design::ForgetIf(footer_band_, component);
    design::ForgetIf(master_, component);
  }
  TQRCustomBand::Notification(component, operation);
}

TQRSubDetail::TQRSubDetail(vcl::TComponent* owner)
    : TQRCustomBand(owner, QStringLiteral("TQRSubDetail"), TQRBandType::rbSubDetail) {}

TQRSubDetail::~TQRSubDetail() = default;

// Relink calls FreeNotification on the dataset, so this needs the full TDataSet type that the
// header only declares.
void TQRSubDetail::SetDataSet(db::TDataSet* data_set) { design::Relink<db::TDataSet>(this, data_set_, data_set); }

void TQRSubDetail::SetMaster(TQRSubDetail* master) {
  if (master == this) return;
  design::Relink(this, master_, master);
}

void TQRSubDetail::SetHeaderBand(TQRCustomBand* band) {
  if (band == this) return;
  design::Relink(this, header_band_, band);
}

void TQRSubDetail::SetFooterBand(TQRCustomBand* band) {
  if (band == this) return;
  design::Relink(this, footer_band_, band);
}

void TQRSubDetail::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::TOperation::opRemove) {
    design::ForgetIf(data_set_, component);
    design::ForgetIf(master_, component);
    design::ForgetIf(header_band_, component);
    design::ForgetIf(footer_band_, component);
  }
  // The base clears the report and child band links, so leaving this call out would let them
  // dangle.
  TQRCustomBand::Notification(component, operation);
}

}  // namespace tabulon::report
