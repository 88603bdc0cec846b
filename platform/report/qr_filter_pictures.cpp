// The page-picture export filters (BMP, PNG, JPEG, TIFF): each page drawn
// on white at a fixed resolution into one picture file; page 1 goes to the
// file named, page n to "<stem>_<n>.<extension>" beside it. Every page is
// written to a file of its own first, and all are renamed together.
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/report/qr_printers.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::report::filters {
namespace {

// Pictures are drawn at 150 dots per inch.
constexpr double kPictureDpi = 150;
constexpr double kMMPerMeter = 1000;
// A page larger than this many pixels is refused rather than drawn (a 1 m
// square page at 150 dpi is about 35 million).
constexpr double kMaxPixels = 200e6;

class PictureFilter : public TQRPagesFilter {
 public:
  PictureFilter(const QString& file_name, const char* format) : TQRPagesFilter(file_name), format_(format) {}

 protected:
  void WriteFile(const TQRPrinter& pages, const QString& temp_name) override {
    WritePage(pages, 1, temp_name, FileName());
    for (int n = 2; n <= pages.PageCount(); ++n) {
      const QString target = PageFileName(FileName(), n);
      const QString written = vcl::CreateFileBeside(target);
      AddCompanionFile(written, target);
      WritePage(pages, n, written, target);
    }
  }

 private:
  void WritePage(const TQRPrinter& pages, int number, const QString& written, const QString& target) const {
    const TQRPage page = pages.Page(number);
    const QSizeF mm = PagePaperMM(page, pages);
    const double scale = kPictureDpi / kDesignDpi;
    const double width = std::ceil(MMToPixels(mm.width()) * scale);
    const double height = std::ceil(MMToPixels(mm.height()) * scale);
    if (width * height > kMaxPixels) {
      throw vcl::Exception(
          QStringLiteral("Page %1 is too large for the picture \"%2\"").arg(QString::number(number), target));
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
      throw vcl::Exception(QStringLiteral("Not enough memory for the picture \"%1\"").arg(target));
    }
    const int dots_per_meter = static_cast<int>(std::lround(kPictureDpi / kMMPerInch * kMMPerMeter));
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
      page.Replay(painter, scale);
    }
    QImageWriter writer(written, format_);
    if (!writer.write(image)) {
      throw vcl::EFileError(QStringLiteral("Cannot write the picture \"%1\": %2").arg(target, writer.errorString()));
    }
  }

  QByteArray format_;
};

}  // namespace

std::unique_ptr<TQRPagesFilter> MakePictureFilter(const QString& file_name, const char* format) {
  return std::make_unique<PictureFilter>(file_name, format);
}

}  // namespace tabulon::report::filters
