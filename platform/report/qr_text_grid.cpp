// Placing the text runs of prepared pages into rows and columns by their
// positions (the rule is stated in the header).
#include "platform/report/qr_text_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/report/qr_printer.h"

namespace tabulon::report {
namespace {

// The rectangle is normalized, so top is never below bottom and left never right of right.
struct PlacedRun {
  QRectF Rect;
  QString Text;
};

// The order made here is what Build relies on: the first unplaced run is the topmost one, and the
// scan for a row can stop early.
std::vector<PlacedRun> PageRuns(const TQRPage& page) {
  std::vector<PlacedRun> runs;
  for (const TQRPageItem& item : page.Items()) {
    const auto* run = std::get_if<TQRTextRun>(&item);
    if (run == nullptr || run->Text.isEmpty()) continue;
    runs.push_back({run->Rect.normalized(), run->Text});
  }
  // Top to bottom, then left to right; equal places keep list order.
  std::stable_sort(runs.begin(), runs.end(), [](const PlacedRun& a, const PlacedRun& b) {
    if (a.Rect.top() != b.Rect.top()) return a.Rect.top() < b.Rect.top();
    return a.Rect.left() < b.Rect.left();
  });
  return runs;
}

// Column making and column lookup must round alike, so that a run's edge is always one the columns
// were built from.
double LeftEdge(const QRectF& rect) { return std::round(rect.left()); }

// The left edge that starts each column, ascending.
std::vector<double> ColumnEdges(const std::vector<std::vector<PlacedRun>>& pages) {
  std::vector<double> edges;
  for (const auto& runs : pages) {
    for (const PlacedRun& run : runs) edges.push_back(LeftEdge(run.Rect));
  }
  std::sort(edges.begin(), edges.end());
  std::vector<double> columns;
  for (const double edge : edges) {
    // The distance is measured from the edge that started the column, not from the last edge that
    // joined it: edges 10, 12, 13 and 15 give columns at 10 and 13.
    if (columns.empty() || edge - columns.back() >= TQRTextGrid::kColumnJoin) columns.push_back(edge);
  }
  return columns;
}

int ColumnOf(const std::vector<double>& columns, double edge) {
  // The last column starting at or left of the edge.
  const auto it = std::upper_bound(columns.begin(), columns.end(), edge);
  // With columns 10 and 13, edge 12 stops at index 1 and steps back to column 0.
  return std::max(0, static_cast<int>(it - columns.begin()) - 1);
}

}  // namespace

// All pages are read before the first row is made, because the columns come from the whole
// document. Printer pages are numbered from 1.
TQRTextGrid TQRTextGrid::Build(const TQRPrinter& printer) {
  std::vector<std::vector<PlacedRun>> runs;
  runs.reserve(static_cast<size_t>(printer.PageCount()));
  for (int n = 1; n <= printer.PageCount(); ++n) runs.push_back(PageRuns(printer.Page(n)));
  const std::vector<double> columns = ColumnEdges(runs);

  TQRTextGrid grid;
  grid.ColumnCount = static_cast<int>(columns.size());
  for (const auto& page_runs : runs) {
    TQRTextGridPage page;
    std::vector<bool> placed(page_runs.size(), false);
    for (size_t first = 0; first < page_runs.size(); ++first) {
      if (placed[first]) continue;
      const QRectF& band = page_runs[first].Rect;
      std::vector<size_t> members;
      for (size_t i = first; i < page_runs.size(); ++i) {
        if (placed[i]) continue;
        const double centre = page_runs[i].Rect.center().y();
        // The opening run always joins its own row, so each pass places at least one run. With a
        // band from 100 to 120, a run from 105 to 125 has its centre at 115 and joins; one from
        // 112 to 132 has it at 122 and waits for a later row.
        if (i == first || (centre >= band.top() && centre <= band.bottom())) members.push_back(i);
        // Runs are sorted by top, so once one starts below the band, no later centre can lie
        // inside it.
        if (page_runs[i].Rect.top() > band.bottom()) break;
      }
      // Members were found in top order; cells must be filled from left to right.
      std::stable_sort(members.begin(), members.end(),
                       [&](size_t a, size_t b) { return page_runs[a].Rect.left() < page_runs[b].Rect.left(); });
      TQRTextGridRow row;
      row.Cells.resize(columns.size());
      for (const size_t i : members) {
        placed[i] = true;
        QString& cell = row.Cells[static_cast<size_t>(ColumnOf(columns, LeftEdge(page_runs[i].Rect)))];
        if (!cell.isEmpty()) cell += QLatin1Char(' ');
        cell += page_runs[i].Text;
      }
      page.Rows.push_back(std::move(row));
    }
    grid.Pages.push_back(std::move(page));
  }
  return grid;
}

}  // namespace tabulon::report
