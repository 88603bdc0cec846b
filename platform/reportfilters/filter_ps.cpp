// The PS writer: the pages written as PDF into a temporary folder, then
// converted to PostScript by poppler, paper size from the first page.
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <cmath>

#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::reportfilters::internal {
namespace {

constexpr double kPointsPerPixel = 72.0 / 96.0;

class PsFilter final : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    QTemporaryDir folder;
    if (!folder.isValid()) Fail(QStringLiteral("no temporary folder: %1").arg(folder.errorString()));
    const QString pdf = folder.filePath(QStringLiteral("pages.pdf"));
    report::WritePdf(pages, pdf);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
    if (!document || document->isLocked()) Fail(QStringLiteral("the pages cannot be converted"));
    std::unique_ptr<Poppler::PSConverter> converter = document->psConverter();
    QList<int> numbers;
    for (int n = 1; n <= document->numPages(); ++n) numbers << n;
    const QSizeF first = pages.Page(1).Size();
    converter->setOutputFileName(temp_name);
    converter->setPageList(numbers);
    converter->setTitle(pages.Title());
    converter->setPaperWidth(static_cast<int>(std::lround(first.width() * kPointsPerPixel)));
    converter->setPaperHeight(static_cast<int>(std::lround(first.height() * kPointsPerPixel)));
    converter->setPSOptions(Poppler::PSConverter::Printing);
    if (!converter->convert()) Fail(QStringLiteral("the conversion failed"));
  }

 private:
  [[noreturn]] void Fail(const QString& reason) const {
    throw vcl::EFileError(QStringLiteral("Cannot write the file \"%1\": %2").arg(FileName(), reason));
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakePsFilter(const QString& file_name) {
  return std::make_unique<PsFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
