// The layout of a banded report in one pass over its dataset.
//
// Rules:
// - The page area is the paper (orientation applied) less the margins. Page
//   headers stack at the top of the page area, page footers at its bottom;
//   the footers' room is kept free on every page.
// - Page 1 of a run: page headers only with Options.FirstPageHeader; the
//   title follows the page headers. The last page gets the page footers
//   only with Options.LastPageFooter.
// - Columns split the page area's width by Page().Columns(), ColumnSpace
//   between them. Detail, group header and footer, sub-detail and column
//   header bands flow in columns (a column header at the top of each column
//   that gets a flowing band); title, page header, page footer, summary and
//   overlay bands span the page area.
// - A band that does not fit in the rest of its column goes to the next
//   column, after the last column to a new page. A band taller than a fresh
//   column's free area is printed there, cut at the page's bottom, so no
//   band pushes pages forever.
// - ForceNewPage starts a new page before the band unless no band of the
//   data (detail, groups, sub-details, summary) is on the page yet;
//   ForceNewColumn likewise starts a new column. AlignToBottom puts the band
//   at the bottom of the free area (above the page footers); its column is
//   then full.
// - A band grows to what its stretching elements need; TQRShapeAH elements
//   reach from their top to the band's final bottom. Disabled bands and
//   elements print nothing; a band's BeforePrint may skip it. A child band
//   prints right after its parent band; a chain of child bands that loops
//   back stops before the band met again.
// - Groups (TQRGroup bands on the report's dataset, outer first in child
//   order) evaluate their expression once per record. On a change, the
//   footers of the changed group and of every group inside it print,
//   innermost first, while the dataset stands on the group's last record;
//   then the headers print from the changed group inwards. At the end of
//   the data every footer prints, innermost first.
// - Per detail record: group footers and headers, then the aggregating
//   elements take the record, then the detail bands, then the sub-details
//   (each record of the sub-detail's dataset, with its header and footer,
//   and the groups whose Master it is, as the report's groups).
// - Without a dataset the detail prints once per OnNeedData answer (once
//   without a handler). An empty dataset prints nothing unless the report's
//   PrintIfEmpty is set: then title, headers, footers and summary print.
// - Overlay bands are drawn over each finished page at their own Top (page
//   coordinates), kept within the page area.
// - Each finished page goes to the printer object (AddPage); progress is the
//   share of records done; events are pumped so a preview can show it; a
//   cancelled run stops after the page.
// - Code outside the run (band handlers, OnNeedData, whatever runs while
//   events are pumped) may free elements and bands or close or free a
//   dataset of the run: freed elements and bands are skipped, and a dataset
//   that was closed, freed or taken from the report stops the run like a
//   cancel, before anything reads its fields again. A handler's exception
//   ends the document (unless appending) and goes on to the caller.
#include "platform/report/qr_layout.h"

#include <QCoreApplication>

#include "platform/db/data_set.h"
#include "platform/report/qr_layout_run.h"

namespace tabulon::report {
namespace layout_run {

void LayoutRun::CollectBands() {
  const std::vector<TQRCustomBand*> bands = report_.Bands();
  all_bands_.assign(bands.begin(), bands.end());
  std::vector<TQRCustomBand*> linked;  // bands printed through another band
  for (TQRCustomBand* band : bands) {
    if (auto* group = dynamic_cast<TQRGroup*>(band)) {
      if (group->FooterBand() != nullptr) linked.push_back(group->FooterBand());
    }
    if (auto* sub = dynamic_cast<TQRSubDetail*>(band)) {
      if (sub->HeaderBand() != nullptr) linked.push_back(sub->HeaderBand());
      if (sub->FooterBand() != nullptr) linked.push_back(sub->FooterBand());
    }
    if (band->ChildBand() != nullptr) linked.push_back(band->ChildBand());
  }
  for (TQRCustomBand* band : bands) {
    if (std::find(linked.begin(), linked.end(), band) != linked.end()) continue;
    if (auto* group = dynamic_cast<TQRGroup*>(band)) {
      (group->Master() == nullptr ? groups_ : sub_groups_)
          .push_back(GroupState{QPointer<TQRGroup>(group), nullptr, TQREvResult{}});
      continue;
    }
    if (auto* sub = dynamic_cast<TQRSubDetail*>(band)) {
      sub_details_.push_back(sub);
      continue;
    }
    switch (band->BandType()) {
      case TQRBandType::rbTitle: titles_.push_back(band); break;
      case TQRBandType::rbPageHeader: page_headers_.push_back(band); break;
      case TQRBandType::rbDetail: details_.push_back(band); break;
      case TQRBandType::rbPageFooter: page_footers_.push_back(band); break;
      case TQRBandType::rbSummary: summaries_.push_back(band); break;
      case TQRBandType::rbColumnHeader: column_headers_.push_back(band); break;
      case TQRBandType::rbOverlay: overlays_.push_back(band); break;
      default: break;  // unlinked group bands, wild and loose child bands
    }
  }
}

void LayoutRun::PrepareElements() {
  for (TQRSubDetail* sub : sub_details_) {
    if (sub->DataSet() != nullptr && sub->DataSet()->Active()) sub_data_.push_back(SubData{sub, sub->DataSet()});
  }
  const std::vector<db::TDataSet*> sets = report_.ExpressionDataSets();
  for (std::vector<GroupState>* list : {&groups_, &sub_groups_}) {
    for (GroupState& g : *list) {
      g.evaluator = std::make_unique<TQREvaluator>();
      g.evaluator->SetDataSets(sets);
      g.evaluator->SetDataSetNames(report_.ExpressionDataSetNames);
      g.evaluator->SetEnvironment(&report_.Functions());
      g.evaluator->Prepare(g.band->Expression());
    }
  }
  for (GroupState& g : groups_) report_groups_.push_back(&g);
  for (TQRCustomBand* band : all_bands_) {
    BandElements& cached = elements_[band];
    for (TQRPrintable* element : band->Printables()) {
      cached.elements.emplace_back(element);
      cached.to_bottom.push_back(dynamic_cast<TQRShapeAH*>(element) != nullptr);
      prepared_.emplace_back(element);
      element->Prepare();
    }
  }
  for (TQRPrintable* client : report_.NotifyClients()) aggregators_.push_back(Aggregator{client, client});
}

void LayoutRun::UnprepareElements() {
  for (auto it = prepared_.rbegin(); it != prepared_.rend(); ++it) {
    if (*it != nullptr) (*it)->Unprepare();
  }
  prepared_.clear();
  // A freed element cannot unlist itself.
  for (const Aggregator& a : aggregators_) {
    if (a.element == nullptr) report_.RemoveNotifyClient(a.address);
  }
  aggregators_.clear();
  for (std::vector<GroupState>* list : {&groups_, &sub_groups_}) {
    for (GroupState& g : *list) {
      if (g.evaluator) g.evaluator->Unprepare();
    }
  }
}

void LayoutRun::ComputePageGeometry() {
  const TQRPageSetup& page = report_.Page();
  const QSizeF mm = page.OrientedPaperMM();
  paper_ = QSizeF(std::max(0.0, Finite(MMToPixels(mm.width()))), std::max(0.0, Finite(MMToPixels(mm.height()))));
  const double left = std::clamp(Finite(MMToPixels(page.LeftMM())), 0.0, paper_.width());
  const double right = std::clamp(paper_.width() - Finite(MMToPixels(page.RightMM())), left, paper_.width());
  const double top = std::clamp(Finite(MMToPixels(page.TopMM())), 0.0, paper_.height());
  const double bottom = std::clamp(paper_.height() - Finite(MMToPixels(page.BottomMM())), top, paper_.height());
  area_ = QRectF(QPointF(left, top), QPointF(right, bottom));
  columns_ = std::max(1, page.Columns());
  col_space_ = std::max(0.0, Finite(MMToPixels(page.ColumnSpaceMM())));
  if (columns_ > 1 && col_space_ * (columns_ - 1) >= area_.width()) col_space_ = 0;
  col_width_ = std::max(0.0, (area_.width() - col_space_ * (columns_ - 1)) / columns_);
}

// ---- Measuring and emitting bands.

Measured LayoutRun::Measure(TQRCustomBand& band) {
  Measured m;
  m.height = std::max(0, band.Height());
  const auto found = elements_.find(&band);
  if (found == elements_.end()) return m;
  const BandElements& cached = found->second;
  for (size_t i = 0; i < cached.elements.size(); ++i) {
    TQRPrintable* element = cached.elements[i];
    if (element == nullptr || !element->Enabled()) continue;
    const double own = element->Height();
    double needed = Finite(element->NeededHeight(ctx_));
    if (needed < own) needed = own;
    // Only an element that grew makes its band grow; one drawn past the
    // band's bottom at design keeps the band as it is.
    if (needed > own) m.height = std::max(m.height, element->Top() + needed);
    m.elements.push_back(element);
    m.heights.push_back(needed);
    m.to_bottom.push_back(cached.to_bottom[i]);
  }
  return m;
}

bool LayoutRun::WantsPrint(TQRCustomBand& band) {
  if (!band.Enabled()) return false;
  bool print = true;
  if (band.BeforePrint) band.BeforePrint(band, print);
  if (!DataStays()) return false;
  if (!print && band.AfterPrint) band.AfterPrint(band, false);
  return print;
}

void LayoutRun::Emit(TQRCustomBand& band, const Measured& m, double x, double y, double width, double cut_height) {
  ctx_.Page = &page_;
  const QRectF rect(x, y, width, cut_height);
  if (band.BrushStyle() != TBrushStyle::bsClear && band.Color() != vcl::clWhite && !rect.isEmpty()) {
    page_.Add(TQRShapeItem{TQRShapeKind::Rectangle, rect, TQRPen{band.Color(), TPenStyle::psClear, TPenMode::pmCopy, 0},
                           TQRBrush{band.Color(), band.BrushStyle()}, 0});
  }
  const QPointF origin(x, y);
  for (size_t i = 0; i < m.elements.size(); ++i) {
    TQRPrintable* element = m.elements[i];
    if (element->Top() > cut_height) continue;  // cut off at the page's bottom
    double height = m.heights[i];
    if (m.to_bottom[i]) height = std::max(0.0, cut_height - element->Top());
    element->Print(ctx_, origin, height);
  }
  if (band.Frame().AnyFrame()) AddFrameLines(page_, rect, band.Frame());
  for (TQRPrintable* element : m.elements) element->AfterPrint();
  if (band.AfterPrint) band.AfterPrint(band, true);
}

void LayoutRun::EnsureColumnHeader() {
  if (column_header_done_ || in_column_header_) return;
  column_header_done_ = true;
  in_column_header_ = true;
  for (TQRCustomBand* band : column_headers_) PrintFlowing(band, false);
  in_column_header_ = false;
  // A header moved to a new page started its column there.
  column_header_done_ = true;
}

void LayoutRun::PrintFlowing(TQRCustomBand* band, bool data_band) {
  ForChain(band, [this, data_band](TQRCustomBand& b) { return PrintFlowingBand(b, data_band); });
}

void LayoutRun::PrintSpanning(TQRCustomBand* band, bool data_band) {
  ForChain(band, [this, data_band](TQRCustomBand& b) { return PrintSpanningBand(b, data_band); });
}

bool LayoutRun::PrintFlowingBand(TQRCustomBand& band_ref, bool data_band) {
  if (cancelled_ || !WantsPrint(band_ref)) return false;
  // Pages finished on the way pump events: the band may go meanwhile.
  const QPointer<TQRCustomBand> band(&band_ref);
  if (data_band) {
    if (band->ForceNewPage() && page_has_data_) {
      NewPage();
    } else if (band->ForceNewColumn() && column_has_data_) {
      NextColumn();
    }
  }
  EnsureColumnHeader();
  if (cancelled_ || band == nullptr) return false;
  Measured m = Measure(*band);
  if (y_ + m.height > limit_ && !FreshColumn()) {
    // Another column of this block holds it when it fits a fresh one; else
    // a new page.
    if (col_ + 1 < columns_ && block_top_ + m.height <= limit_) {
      NextColumn();
    } else {
      NewPage();
    }
    EnsureColumnHeader();
    if (cancelled_ || band == nullptr) return false;
    m = Measure(*band);
  }
  const bool to_bottom = band->AlignToBottom();
  double y = y_;
  if (to_bottom && limit_ - m.height > y) y = limit_ - m.height;
  // A band taller than the free area of a fresh column is cut at the
  // page's bottom.
  const double cut = std::min(m.height, std::max(0.0, area_.bottom() - y));
  Emit(*band, m, ColumnLeft(), y, col_width_, cut);
  y_ = to_bottom ? std::max(limit_, y + cut) : y + cut;
  block_bottom_ = std::max(block_bottom_, y_);
  if (data_band) {
    page_has_data_ = true;
    column_has_data_ = true;
  }
  return true;
}

bool LayoutRun::PrintSpanningBand(TQRCustomBand& band_ref, bool data_band) {
  if (cancelled_ || !WantsPrint(band_ref)) return false;
  const QPointer<TQRCustomBand> band(&band_ref);
  if (data_band && band->ForceNewPage() && page_has_data_) NewPage();
  if (cancelled_ || band == nullptr) return false;
  double y = std::max(y_, block_bottom_);
  Measured m = Measure(*band);
  if (y + m.height > limit_ && (page_has_data_ || y > page_top_)) {
    NewPage();
    if (cancelled_ || band == nullptr) return false;
    y = std::max(y_, block_bottom_);
    m = Measure(*band);
  }
  const bool to_bottom = band->AlignToBottom();
  if (to_bottom && limit_ - m.height > y) y = limit_ - m.height;
  const double cut = std::min(m.height, std::max(0.0, area_.bottom() - y));
  Emit(*band, m, area_.left(), y, area_.width(), cut);
  y_ = to_bottom ? std::max(limit_, y + cut) : y + cut;
  block_top_ = block_bottom_ = y_;
  col_ = 0;
  column_has_data_ = false;
  column_header_done_ = false;
  if (data_band) page_has_data_ = true;
  return true;
}

double LayoutRun::PrintPageBands(TQRCustomBand* band, double y) {
  ForChain(band, [this, &y](TQRCustomBand& b) {
    if (!WantsPrint(b)) return false;
    const Measured m = Measure(b);
    const double cut = std::min(m.height, std::max(0.0, area_.bottom() - y));
    Emit(b, m, area_.left(), y, area_.width(), cut);
    y += cut;
    return true;
  });
  return y;
}

// ---- Pages and columns.

void LayoutRun::StartPage() {
  // One page object serves the whole run: cleared, it keeps its room.
  page_.Clear();
  page_.SetSize(paper_);
  page_open_ = true;
  ++pages_in_run_;
  ctx_.Page = &page_;
  ctx_.PageNumber = printer_.PageCount() + 1;
  report_.SetRunState(ctx_.PageNumber, ctx_.DetailCount, ctx_.DetailNumber);
  page_has_data_ = false;
  column_has_data_ = false;
  column_header_done_ = false;
  col_ = 0;
  // The footers' room: their height for the record at hand.
  double footers = 0;
  for (TQRCustomBand* band : page_footers_) {
    if (band != nullptr && band->Enabled()) footers += Measure(*band).height;
  }
  limit_ = std::max(area_.top(), area_.bottom() - footers);
  y_ = area_.top();
  if (pages_in_run_ > 1 || report_.Options().FirstPageHeader) {
    for (TQRCustomBand* band : page_headers_) y_ = PrintPageBands(band, y_);
  }
  block_top_ = block_bottom_ = page_top_ = y_;
}

void LayoutRun::FinishPage(bool last) {
  if (!page_open_) return;
  if (!last || report_.Options().LastPageFooter) {
    double y = limit_;
    for (TQRCustomBand* band : page_footers_) y = PrintPageBands(band, y);
  }
  for (TQRCustomBand* band : overlays_) {
    if (band == nullptr || !WantsPrint(*band)) continue;
    const Measured m = Measure(*band);
    const double y = std::clamp<double>(band->Top(), area_.top(), area_.bottom());
    Emit(*band, m, area_.left(), y, area_.width(), std::min(m.height, area_.bottom() - y));
  }
  printer_.AddPage(page_);
  page_open_ = false;
  const int64_t count = ctx_.DetailCount;
  if (count > 0) printer_.SetProgress(static_cast<int>(std::min<int64_t>(100, records_done_ * 100 / count)));
  QCoreApplication::processEvents();
  if (printer_.Cancelled()) cancelled_ = true;
  (void)DataStays();
}

void LayoutRun::NewPage() {
  FinishPage(false);
  if (cancelled_) return;
  StartPage();
}

void LayoutRun::NextColumn() {
  if (col_ + 1 < columns_) {
    ++col_;
    y_ = block_top_;
    column_has_data_ = false;
    column_header_done_ = false;
    return;
  }
  NewPage();
}

}  // namespace layout_run

bool RunReportLayout(TQuickRep& report, TQRPrinter& printer, const TQRLayoutOptions& options) {
  layout_run::LayoutRun run(report, printer, options);
  try {
    return run.Run();
  } catch (...) {
    // A handler's error leaves no document open for a preview to wait on.
    if (!options.append && printer.Status() == TQRPrinterStatus::mpBusy) printer.EndDoc();
    throw;
  }
}

}  // namespace tabulon::report
