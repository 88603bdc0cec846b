// The layout run's state and steps, shared by its two source files:
// qr_layout.cpp (bands, pages and columns) and qr_layout_data.cpp (records,
// groups, sub-details and the run itself). Internal to the report engine;
// GUI thread only.
#pragma once

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/report/qr_band.h"
#include "platform/report/qr_layout.h"
#include "platform/report/qr_print_context.h"
#include "platform/report/qr_printable.h"
#include "platform/report/qr_printer.h"
#include "platform/report/quick_rep.h"

namespace tabulon::db {
class TDataSet;
}

namespace tabulon::report::layout_run {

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

inline bool SameResult(const TQREvResult& a, const TQREvResult& b) {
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

inline double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

struct GroupState {
  QPointer<TQRGroup> band;
  std::unique_ptr<TQREvaluator> evaluator;
  TQREvResult last;
};

// Evaluates the expression of each of `groups` (outer first) once for the
// current record and keeps the value; returns the level of the first group
// whose value changed: 0 on the first record, groups.size() when none did.
inline size_t ChangedLevel(const std::vector<GroupState*>& groups, bool first) {
  size_t changed = groups.size();
  for (size_t i = 0; i < groups.size(); ++i) {
    TQREvResult value = groups[i]->evaluator->Value();
    if (changed == groups.size() && (first || !SameResult(value, groups[i]->last))) changed = i;
    groups[i]->last = std::move(value);
  }
  return changed;
}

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
  void PrintSubDetails(TQRSubDetail* master);
  void PrintSubDetail(TQRSubDetail& sub);
  // The footers of `groups` from the innermost to `from_level`.
  void PrintFootersOf(const std::vector<GroupState*>& groups, size_t from_level);

  TQuickRep& report_;
  TQRPrinter& printer_;
  TQRLayoutOptions options_;
  TQRPrintContext ctx_;

  using Bands = std::vector<QPointer<TQRCustomBand>>;
  Bands all_bands_;
  Bands titles_, page_headers_, page_footers_, summaries_, column_headers_, details_, overlays_;
  std::vector<GroupState> groups_;
  std::vector<GroupState*> report_groups_;  // groups_, as the group steps take them
  std::vector<GroupState> sub_groups_;      // groups of a sub-detail's records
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

}  // namespace tabulon::report::layout_run
