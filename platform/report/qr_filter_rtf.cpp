// The RTF export filter: the text runs of every page in reading order (top
// to bottom, then left to right), one paragraph per line of the page; runs
// sharing a line are joined (pieces of one line of text) or separated by a
// blank or a tab, by the gap between them. Each run keeps its font, size,
// styles, colour and (alone on its line) its alignment. Pages are
// separated by page breaks.
#include <QFile>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_rtf_writer.h"

namespace tabulon::report {
namespace {

// Runs whose tops are closer than this (page units) share a line.
constexpr double kSameLine = 2.0;

// Where the text of `run` is drawn across: its width placed by alignment.
std::pair<double, double> InkSpan(const TQRTextRun& run) {
  const double width = std::min(TextRunWidth(run.Font, run.Text), run.Rect.width());
  switch (run.Flags.Alignment) {
    case TAlignment::taRightJustify: return {run.Rect.right() - width, run.Rect.right()};
    case TAlignment::taCenter: return {run.Rect.center().x() - width / 2, run.Rect.center().x() + width / 2};
    case TAlignment::taLeftJustify: break;
  }
  return {run.Rect.left(), run.Rect.left() + width};
}

// What goes between two runs of a line: nothing when one goes on where the
// other ends (the pieces of one line of text), a blank for a gap up to the
// font's size, else a tab.
QString Separator(const TQRTextRun& before, const TQRTextRun& after) {
  const double gap = InkSpan(after).first - InkSpan(before).second;
  const double em = std::max(4.0, TextRunHeight(after.Font, QStringLiteral("x"), 0, TQRTextFlags{}));
  if (gap < 0.5) return QString();
  if (gap < em) return QStringLiteral(" ");
  return QStringLiteral("\t");
}

TRtfPage PageParagraphs(const TQRPage& page) {
  std::vector<const TQRTextRun*> runs;
  for (const TQRPageItem& item : page.Items()) {
    if (const auto* run = std::get_if<TQRTextRun>(&item); run != nullptr && !run->Text.isEmpty()) runs.push_back(run);
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [](const TQRTextRun* a, const TQRTextRun* b) { return a->Rect.top() < b->Rect.top(); });
  TRtfPage out;
  size_t i = 0;
  while (i < runs.size()) {
    size_t end = i + 1;
    while (end < runs.size() && runs[end]->Rect.top() - runs[i]->Rect.top() < kSameLine) ++end;
    std::stable_sort(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const TQRTextRun* a, const TQRTextRun* b) { return a->Rect.left() < b->Rect.left(); });
    TRtfParagraph paragraph;
    if (end - i == 1) paragraph.Alignment = runs[i]->Flags.Alignment;
    for (size_t k = i; k < end; ++k) {
      const TQRTextRun& run = *runs[k];
      if (k > i) {
        const QString separator = Separator(*runs[k - 1], run);
        if (!separator.isEmpty()) paragraph.Runs.push_back(TRtfRun{separator, run.Font, QColor()});
      }
      paragraph.Runs.push_back(TRtfRun{run.Text, run.Font, vcl::ColorToQColor(run.FontColor)});
    }
    out.Paragraphs.push_back(std::move(paragraph));
    i = end;
  }
  return out;
}

class TRtfFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    std::vector<TRtfPage> rtf;
    for (int n = 1; n <= pages.PageCount(); ++n) rtf.push_back(PageParagraphs(pages.Page(n)));
    filters::WriteFilterFile(temp_name, FileName(), WriteRtf(rtf));
  }
};

}  // namespace

void AddRTFExportFilter() {
  TQRExportFilterLibrary& library = QRExportFilterLibrary();
  if (library.IndexOf(QStringLiteral("RTF")) >= 0) return;
  library.Add({QStringLiteral("Rich Text Format"), QStringLiteral("RTF"),
               [](const QString& file_name) -> std::unique_ptr<TQRPagesFilter> {
                 return std::make_unique<TRtfFilter>(file_name);
               }});
}

}  // namespace tabulon::report
