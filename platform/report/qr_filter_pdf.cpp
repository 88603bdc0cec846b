// The PDF export filter: every page through the engine's PDF writer, each
// at its own paper size, the printer object's title as the PDF's title.
#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::report::filters {
namespace {

class PdfFilter : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override { WritePdf(pages, temp_name); }
};

}  // namespace

std::unique_ptr<TQRPagesFilter> MakePdfFilter(const QString& file_name) {
  return std::make_unique<PdfFilter>(file_name);
}

}  // namespace tabulon::report::filters
