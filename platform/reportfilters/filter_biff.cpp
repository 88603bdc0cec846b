// The BIFF writer: the banded engine's own ".xls" workbook filter (BIFF8),
// run into this filter's new file.
#include "platform/reportfilters/filter_support.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {
namespace {

class BiffFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    // The workbook filter writes beside temp_name and renames over it, so
    // a failure leaves temp_name to the caller's clean-up.
    std::unique_ptr<report::TQRPagesFilter> workbook = report::QRExportFilterLibrary().Create("XLS", temp_name);
    if (!workbook) throw vcl::Exception(QStringLiteral("No workbook writer for \"%1\"").arg(FileName()));
    try {
      workbook->Export(pages);
    } catch (const vcl::EFileError& e) {
      throw vcl::EFileError(QString(e.Message()).replace(temp_name, FileName()));
    } catch (const vcl::Exception& e) {
      throw vcl::Exception(QString(e.Message()).replace(temp_name, FileName()));
    }
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeBiffFilter(const QString& file_name) {
  return std::make_unique<BiffFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
