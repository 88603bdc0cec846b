// The layout run's records: group footers and headers as their expressions
// change, the detail and sub-detail bands per record, and the run from the
// report's BeforePrint to the last page (the rules are in qr_layout.cpp).
#include "platform/db/data_set.h"
#include "platform/report/qr_layout_run.h"
#include "platform/rtl/date_time.h"

namespace tabulon::report::layout_run {

// ---- Data.

bool LayoutRun::DataStays() {
  if (cancelled_) return false;
  // The pointers are compared before Active is called: a dataset the report no longer names may be
  // freed, and the short circuit keeps it from being touched. The sub-detail checks below follow
  // the same order.
  bool stays = data_set_ == nullptr || (report_.DataSet() == data_set_ && data_set_->Active());
  for (const SubData& s : sub_data_) {
    stays = stays && s.band != nullptr && s.band->DataSet() == s.data_set && s.data_set->Active();
  }
  // The loss is remembered as a cancel, so later calls return false at once and the print methods
  // stop too.
  if (!stays) cancelled_ = true;
  return stays;
}

void LayoutRun::ProcessRecord(bool first) {
  ctx_.DetailNumber = records_done_ + 1;
  report_.SetRunState(ctx_.PageNumber, ctx_.DetailCount, ctx_.DetailNumber);
  // The level is the outermost changed group, or the group count when none changed. With three
  // groups and level 1, footers print for 2 then 1, headers for 1 then 2.
  const size_t changed = ChangedLevel(report_groups_, first);
  if (changed < report_groups_.size() && !first) {
    // Footers show the group's last record.
    const bool step_back = data_set_ != nullptr;
    // The change shows only once the next record is current, so the dataset steps back for the
    // footers and forward again afterwards, provided their handlers left it open.
    if (step_back) data_set_->Prior();
    ctx_.DetailNumber = records_done_;
    PrintFootersOf(report_groups_, changed);
    ctx_.DetailNumber = records_done_ + 1;
    if (step_back && DataStays()) data_set_->Next();
  }
  if (!DataStays()) return;
  for (size_t level = changed; level < report_groups_.size(); ++level) PrintFlowing(report_groups_[level]->band, true);
  // Aggregating here, after the old group's footers and before the details, keeps the new record
  // out of the old totals and in those the detail bands show.
  for (const Aggregator& a : aggregators_) {
    if (a.element != nullptr) a.element->DoAggregate();
  }
  for (TQRCustomBand* band : details_) PrintFlowing(band, true);
  PrintSubDetails(nullptr);
  // Counted only once its bands are out: a page that fills during record 5 of 10 reports 40
  // percent.
  ++records_done_;
}

void LayoutRun::PrintSubDetails(TQRSubDetail* master) {
  for (TQRSubDetail* sub : sub_details_) {
    if (sub->Master() == master && !cancelled_) PrintSubDetail(*sub);
  }
}

void LayoutRun::PrintSubDetail(TQRSubDetail& sub) {
  db::TDataSet* ds = sub.DataSet();
  // Walking the report's own dataset here would move the record the main loop stands on.
  if (ds == nullptr || !ds->Active() || ds == data_set_) return;
  // The rewind is needed because this runs anew for each master record.
  ds->First();
  const bool empty = ds->Eof();
  if (empty && !sub.PrintIfEmpty()) return;
  // The sub-detail's groups, outer first, as the report's own groups.
  std::vector<GroupState*> groups;
  for (GroupState& g : sub_groups_) {
    if (g.band != nullptr && g.band->Master() == &sub) groups.push_back(&g);
  }
  PrintFlowing(sub.HeaderBand(), true);
  bool first = true;
  while (DataStays() && !ds->Eof()) {
    const size_t changed = ChangedLevel(groups, first);
    if (changed < groups.size() && !first) {
      ds->Prior();  // footers show the group's last record
      PrintFootersOf(groups, changed);
      if (!DataStays()) return;
      ds->Next();
    }
    for (size_t level = changed; level < groups.size(); ++level) PrintFlowing(groups[level]->band, true);
    PrintFlowing(&sub, true);
    // Nested sub-details recurse here, while this dataset still stands on their master record.
    PrintSubDetails(&sub);
    first = false;
    if (DataStays()) ds->Next();
  }
  // Without a record no group header was printed, so no group footer is due.
  if (!first) PrintFootersOf(groups, 0);
  PrintFlowing(sub.FooterBand(), true);
}

void LayoutRun::PrintFootersOf(const std::vector<GroupState*>& groups, size_t from_level) {
  // The test compares before it decrements, so the unsigned level ends cleanly at 0, and a
  // from_level equal to the group count prints nothing.
  for (size_t level = groups.size(); level-- > from_level;) {
    if (groups[level]->band != nullptr) PrintFlowing(groups[level]->band->FooterBand(), true);
  }
}

bool LayoutRun::Run() {
  bool go = true;
  if (report_.BeforePrint) report_.BeforePrint(report_, go);
  if (!go) return false;

  // Read after BeforePrint, so a dataset the handler assigns is the one used.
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
  // An empty report counts as a completed run, with the document closed but no page added.
  if (empty && !report_.PrintIfEmpty()) {
    if (!options_.append) printer_.EndDoc();
    return true;
  }

  // Set up before PrepareElements, so elements prepared before an exception are released as well.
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
    // An empty dataset with PrintIfEmpty skips this loop; any stays false and no group footers
    // print.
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
    if (any) PrintFootersOf(report_groups_, 0);
    for (TQRCustomBand* band : summaries_) PrintSpanning(band, true);
  }
  if (!cancelled_) FinishPage(true);
  // A cancelled run also closes its document, keeping the pages already added.
  if (!options_.append) printer_.EndDoc();
  return !cancelled_;
}

}  // namespace tabulon::report::layout_run
