// The metafile filter. A metafile is one picture, so each page is a file of
// its own: page 1 is the target itself, page n (from 2) goes beside it as
// "<stem>_<n>.<suffix>". All files are written and prepared first and only
// then renamed into place, so a failed export leaves none of them.
#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_wmf_writer.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::report::filters {
namespace {

class TWmfFilter final : public TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    WriteFilterFile(temp_name, FileName(), WriteWmfPage(pages.Page(1)));
    // Later pages are renamed into place by Export together with page 1.
    for (int n = 2; n <= pages.PageCount(); ++n) {
      const QString target = PageFileName(FileName(), n);
      const QString written = vcl::CreateFileBeside(target);
      AddCompanionFile(written, target);
      WriteFilterFile(written, target, WriteWmfPage(pages.Page(n)));
    }
  }
};

}  // namespace

std::unique_ptr<TQRPagesFilter> MakeWmfFilter(const QString& file_name) {
  return std::make_unique<TWmfFilter>(file_name);
}

}  // namespace tabulon::report::filters
