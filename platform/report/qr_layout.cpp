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
//   (each record of the sub-detail's dataset, with its header and footer).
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
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/db/data_set.h"
#include "platform/report/qr_band.h"
#include "platform/report/qr_print_context.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/date_time.h"

namespace tabulon::report {
namespace {

// Child bands chained deeper than this are not followed.
constexpr size_t kMaxChildDepth = 32;

// Calls `print` on `band`, then on its child band, the child's child and so
// on while `print` returns true; a chain that loops back ends before the
// band met again. A band freed by `print` ends the chain.
template <class Print>
void ForChain(TQRCustomBand* band, Print&& print) {
  std::array<TQRCustomBand*, kMaxChildDepth + 1> seen{};
  size_t count = 0;
  while (band != nullptr && count < seen.size() &&
         std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(count), band) ==
             seen.begin() + static_cast<std::ptrdiff_t>(count)) {
    seen[count++] = band;
    const QPointer<TQRCustomBand> alive(band);
    if (!print(*band) || alive == nullptr) return;
    band = alive->ChildBand();
  }
}

bool SameResult(const TQREvResult& a, const TQREvResult& b) {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case TQREvResultType::resInt: return a.intResult == b.intResult;
    case TQREvResultType::resDouble: return a.dblResult == b.dblResult;
    case TQREvResultType::resBool: return a.booResult == b.booResult;
    case TQREvResultType::resString:
    case TQREvResultType::resError: return a.strResult == b.strResult;
  }
  return false;
}

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

struct GroupState {
  QPointer<TQRGroup> band;
  std::unique_ptr<TQREvaluator> evaluator;
  TQREvResult last;
};

// A band measured for the current record: its final height and each
// element's height.
struct Measured {
  double height = 0;
  std::vector<TQRPrintable*> elements;
  std::vector<double> heights;
  std::vector<bool> to_bottom;  // TQRShapeAH: reaches the band's bottom
};

// A band's elements, looked up once per run.
struct BandElements {
  std::vector<QPointer<TQRPrintable>> elements;
  std::vector<bool> to_bottom;
};

class LayoutRun {
 public:
  LayoutRun(TQuickRep& report, TQRPrinter& printer, const TQRLayoutOptions& options)
      : report_(report), printer_(printer), options_(options) {}

  bool Run();

 private:
  void CollectBands();
  void PrepareElements();
  void UnprepareElements();
  void ComputePageGeometry();

  // Pages and columns.
  void StartPage();
  void FinishPage(bool last);
  void NewPage();
  void NextColumn();
  double ColumnLeft() const { return area_.left() + col_ * (col_width_ + col_space_); }
  // No data band in the column yet and the column starts at the page's
  // first free line: a band that does not fit there fits nowhere.
  bool FreshColumn() const { return !column_has_data_ && block_top_ <= page_top_; }

  // Bands.
  Measured Measure(TQRCustomBand& band);
  bool WantsPrint(TQRCustomBand& band);
  void Emit(TQRCustomBand& band, const Measured& m, double x, double y, double width, double cut_height);
  // A band and its child bands; each Print...Band returns whether the band
  // printed (its child bands follow only then).
  void PrintFlowing(TQRCustomBand* band, bool data_band);
  void PrintSpanning(TQRCustomBand* band, bool data_band);
  bool PrintFlowingBand(TQRCustomBand& band, bool data_band);
  bool PrintSpanningBand(TQRCustomBand& band, bool data_band);
  // Puts a page header or footer chain at `y`; returns the new bottom.
  double PrintPageBands(TQRCustomBand* band, double y);
  void EnsureColumnHeader();

  // Data.
  // False, and the run cancelled, once a dataset of the run was closed,
  // freed or taken away.
  bool DataStays();
  void ProcessRecord(bool first);
  void PrintGroupFooters(size_t from_level);
  void PrintSubDetails(TQRSubDetail* master);
  void PrintSubDetail(TQRSubDetail& sub);

  TQuickRep& report_;
  TQRPrinter& printer_;
  TQRLayoutOptions options_;
  TQRPrintContext ctx_;

  using Bands = std::vector<QPointer<TQRCustomBand>>;
  Bands all_bands_;
  Bands titles_, page_headers_, page_footers_, summaries_, column_headers_, details_, overlays_;
  std::vector<GroupState> groups_;
  std::vector<QPointer<TQRSubDetail>> sub_details_;
  std::vector<QPointer<TQRPrintable>> prepared_;
  // The elements that take each record (the report's notify clients at
  // the start), with their addresses to unlist them should they be freed.
  struct Aggregator {
    QPointer<TQRPrintable> element;
    TQRPrintable* address = nullptr;
  };
  std::vector<Aggregator> aggregators_;
  // The sub-details' datasets that were open at the start.
  struct SubData {
    QPointer<TQRSubDetail> band;
    db::TDataSet* data_set = nullptr;
  };
  std::vector<SubData> sub_data_;
  std::unordered_map<const TQRCustomBand*, BandElements> elements_;

  QSizeF paper_;
  QRectF area_;
  double col_width_ = 0;
  double col_space_ = 0;
  int columns_ = 1;

  TQRPage page_;
  bool page_open_ = false;
  int pages_in_run_ = 0;
  bool page_has_data_ = false;
  bool column_has_data_ = false;
  bool column_header_done_ = false;
  bool in_column_header_ = false;
  int col_ = 0;
  double y_ = 0;             // next free position in the current column
  double block_top_ = 0;     // where the columns of the current block start
  double block_bottom_ = 0;  // lowest point any column of the block reached
  double limit_ = 0;         // the page footers' top
  double page_top_ = 0;      // below the page headers

  db::TDataSet* data_set_ = nullptr;
  int64_t records_done_ = 0;
  bool cancelled_ = false;
};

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
      if (group->Master() == nullptr) groups_.push_back(GroupState{QPointer<TQRGroup>(group), nullptr, TQREvResult{}});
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
  std::vector<db::TDataSet*> sets;
  if (data_set_ != nullptr) sets.push_back(data_set_);
  for (TQRSubDetail* sub : sub_details_) {
    if (sub->DataSet() != nullptr) sets.push_back(sub->DataSet());
    if (sub->DataSet() != nullptr && sub->DataSet()->Active()) sub_data_.push_back(SubData{sub, sub->DataSet()});
  }
  for (GroupState& g : groups_) {
    g.evaluator = std::make_unique<TQREvaluator>();
    g.evaluator->SetDataSets(sets);
    g.evaluator->SetEnvironment(&report_.Functions());
    g.evaluator->Prepare(g.band->Expression());
  }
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
  for (GroupState& g : groups_) {
    if (g.evaluator) g.evaluator->Unprepare();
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

// ---- Data.

bool LayoutRun::DataStays() {
  if (cancelled_) return false;
  bool stays = data_set_ == nullptr || (report_.DataSet() == data_set_ && data_set_->Active());
  for (const SubData& s : sub_data_) {
    stays = stays && s.band != nullptr && s.band->DataSet() == s.data_set && s.data_set->Active();
  }
  if (!stays) cancelled_ = true;
  return stays;
}

void LayoutRun::PrintGroupFooters(size_t from_level) {
  for (size_t level = groups_.size(); level-- > from_level;) {
    if (groups_[level].band != nullptr) PrintFlowing(groups_[level].band->FooterBand(), true);
  }
}

void LayoutRun::ProcessRecord(bool first) {
  ctx_.DetailNumber = records_done_ + 1;
  report_.SetRunState(ctx_.PageNumber, ctx_.DetailCount, ctx_.DetailNumber);
  // Each group's expression once per record; the first changed group.
  size_t changed = groups_.size();
  std::vector<TQREvResult> values(groups_.size());
  for (size_t i = 0; i < groups_.size(); ++i) {
    values[i] = groups_[i].evaluator->Value();
    if (changed == groups_.size() && (first || !SameResult(values[i], groups_[i].last))) changed = i;
  }
  if (changed < groups_.size() && !first) {
    // Footers show the group's last record.
    const bool step_back = data_set_ != nullptr;
    if (step_back) data_set_->Prior();
    ctx_.DetailNumber = records_done_;
    PrintGroupFooters(changed);
    ctx_.DetailNumber = records_done_ + 1;
    if (step_back && DataStays()) data_set_->Next();
  }
  if (!DataStays()) return;
  for (size_t i = 0; i < groups_.size(); ++i) groups_[i].last = std::move(values[i]);
  for (size_t level = changed; level < groups_.size(); ++level) PrintFlowing(groups_[level].band, true);
  for (const Aggregator& a : aggregators_) {
    if (a.element != nullptr) a.element->DoAggregate();
  }
  for (TQRCustomBand* band : details_) PrintFlowing(band, true);
  PrintSubDetails(nullptr);
  ++records_done_;
}

void LayoutRun::PrintSubDetails(TQRSubDetail* master) {
  for (TQRSubDetail* sub : sub_details_) {
    if (sub->Master() == master && !cancelled_) PrintSubDetail(*sub);
  }
}

void LayoutRun::PrintSubDetail(TQRSubDetail& sub) {
  db::TDataSet* ds = sub.DataSet();
  if (ds == nullptr || !ds->Active() || ds == data_set_) return;
  ds->First();
  const bool empty = ds->Eof();
  if (empty && !sub.PrintIfEmpty()) return;
  PrintFlowing(sub.HeaderBand(), true);
  while (DataStays() && !ds->Eof()) {
    PrintFlowing(&sub, true);
    PrintSubDetails(&sub);
    if (DataStays()) ds->Next();
  }
  PrintFlowing(sub.FooterBand(), true);
}

bool LayoutRun::Run() {
  bool go = true;
  if (report_.BeforePrint) report_.BeforePrint(report_, go);
  if (!go) return false;

  data_set_ = report_.DataSet();
  if (data_set_ != nullptr && !data_set_->Active()) data_set_->Open();
  CollectBands();
  ComputePageGeometry();

  if (!options_.append) {
    printer_.BeginDoc();
    printer_.SetTitle(report_.ReportTitle());
    printer_.SetOrientation(report_.Page().Orientation());
    printer_.SetPaperSize(report_.Page().PaperSize());
    printer_.SetPaperMM(report_.Page().PaperMM());
    printer_.PrinterSettings() = report_.PrinterSettings();
  }
  ctx_.Report = &report_;
  ctx_.StartTime = vcl::Now();
  ctx_.ReportTitle = report_.ReportTitle();
  ctx_.ExportFilter = options_.export_filter != nullptr ? options_.export_filter : report_.ExportFilter();
  ctx_.Exporting = ctx_.ExportFilter != nullptr;
  ctx_.DetailCount = data_set_ != nullptr ? data_set_->RecordCount() : 0;
  ctx_.DetailNumber = 0;

  const bool empty = data_set_ != nullptr && data_set_->IsEmpty();
  if (empty && !report_.PrintIfEmpty()) {
    if (!options_.append) printer_.EndDoc();
    return true;
  }

  struct Unprepare {
    LayoutRun* run;
    ~Unprepare() { run->UnprepareElements(); }
  } unprepare{this};
  PrepareElements();

  StartPage();
  for (TQRCustomBand* band : titles_) PrintSpanning(band, false);
  bool any = false;
  if (data_set_ != nullptr) {
    data_set_->DisableControls();
    struct Enable {
      TQuickRep& report;
      db::TDataSet* ds;
      ~Enable() {
        if (report.DataSet() == ds) ds->EnableControls();  // unless it was freed
      }
    } enable{report_, data_set_};
    data_set_->First();
    while (DataStays() && !data_set_->Eof()) {
      ProcessRecord(!any);
      any = true;
      if (DataStays()) data_set_->Next();
    }
  } else if (report_.OnNeedData) {
    for (;;) {
      bool more = false;
      report_.OnNeedData(report_, more);
      if (!more || cancelled_) break;
      ProcessRecord(!any);
      any = true;
    }
  } else {
    ProcessRecord(true);
    any = true;
  }
  if (!cancelled_) {
    if (any) PrintGroupFooters(0);
    for (TQRCustomBand* band : summaries_) PrintSpanning(band, true);
  }
  if (!cancelled_) FinishPage(true);
  if (!options_.append) printer_.EndDoc();
  return !cancelled_;
}

}  // namespace

bool RunReportLayout(TQuickRep& report, TQRPrinter& printer, const TQRLayoutOptions& options) {
  LayoutRun run(report, printer, options);
  try {
    return run.Run();
  } catch (...) {
    // A handler's error leaves no document open for a preview to wait on.
    if (!options.append && printer.Status() == TQRPrinterStatus::mpBusy) printer.EndDoc();
    throw;
  }
}

}  // namespace tabulon::report
