// The writers of one drawing a page: SVG (the page replayed by Qt's SVG
// generator) and GIF (the page drawn on white at 96 dpi, one picture pixel
// a design pixel, reduced to 256 colours and written by giflib). Pages are
// drawn on worker threads. Page 1 goes to the file named, page n beside it
// as "<stem>_<n>.<suffix>"; all are renamed together once every page is
// written.
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <gif_lib.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/report/qr_page.h"
#include "platform/report/qr_printer.h"
#include "platform/reportfilters/fast_png.h"
#include "platform/reportfilters/filter_support.h"
#include "platform/reportfilters/page_workers.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::reportfilters::internal {
namespace {

// A page larger than this many pixels is refused rather than drawn.
constexpr double kMaxPixels = 100e6;

// Writes every page into its file, page n ≥ 2 as a companion file. Pages
// are drawn and encoded on worker threads (PagePicture) and written here in
// page order.
class PerPageFilter : public report::TQRPagesFilter {
 public:
  using TQRPagesFilter::TQRPagesFilter;

 protected:
  void WriteFile(const report::TQRPrinter& pages, const QString& temp_name) override {
    const QString file_name = FileName();
    const PageWork<QByteArray> work{[this, &file_name](const report::TQRPage& page, int number) {
                                      return PagePicture(page, number,
                                                         report::filters::PageFileName(file_name, number));
                                    },
                                    [this, &file_name, &temp_name](int number, QByteArray bytes) {
                                      const QString target = report::filters::PageFileName(file_name, number);
                                      QString written = temp_name;
                                      if (number > 1) {
                                        written = vcl::CreateFileBeside(target);
                                        AddCompanionFile(written, target);
                                      }
                                      report::filters::WriteFilterFile(written, target, bytes);
                                    }};
    RunPagesInOrder(pages, work);
  }

  // The file's bytes for `page`; thread-safe (runs on worker threads).
  [[nodiscard]] virtual QByteArray PagePicture(const report::TQRPage& page, int number,
                                               const QString& target) const = 0;
};

class SvgFilter final : public PerPageFilter {
 public:
  using PerPageFilter::PerPageFilter;

 protected:
  QByteArray PagePicture(const report::TQRPage& page, int /*number*/, const QString& target) const override {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QSizeF size = page.Size();
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(static_cast<int>(report::kDesignDpi));
    generator.setSize(QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setTitle(QFileInfo(target).fileName());
    {
      QPainter painter;
      if (!painter.begin(&generator)) Fail(target, QStringLiteral("cannot draw"));
      painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
      page.Replay(painter, 1.0);
      painter.end();
    }
    return buffer.data();
  }

 private:
  [[noreturn]] static void Fail(const QString& target, const QString& reason) {
    throw vcl::EFileError(QStringLiteral("Cannot write the drawing \"%1\": %2").arg(target, reason));
  }
};

// giflib's output function: appends to the QByteArray in UserData.
int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
  return length;
}

class GifFilter final : public PerPageFilter {
 public:
  using PerPageFilter::PerPageFilter;

 protected:
  QByteArray PagePicture(const report::TQRPage& page, int number, const QString& target) const override {
    const double width = std::ceil(page.Size().width());
    const double height = std::ceil(page.Size().height());
    if (width < 1 || height < 1 || width * height > kMaxPixels || width > 65535 || height > 65535) {
      throw vcl::Exception(
          QStringLiteral("Page %1 cannot be drawn into the picture \"%2\"").arg(QString::number(number), target));
    }
    const QImage indexed = DrawPage256(page, static_cast<int>(width), static_cast<int>(height));
    if (indexed.isNull()) {
      throw vcl::Exception(QStringLiteral("Not enough memory for the picture \"%1\"").arg(target));
    }
    const QList<QRgb> table = indexed.colorTable();

    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
    if (gif == nullptr) Fail(target, error);
    // giflib wants a map of a power of two entries; unused ones stay black.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) {
      EGifCloseFile(gif, &error);
      Fail(target, E_GIF_ERR_NOT_ENOUGH_MEM);
    }
    for (int i = 0; i < 256; ++i) {
      const QRgb rgb = i < table.size() ? table[i] : qRgb(0, 0, 0);
      map->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                                    static_cast<GifByteType>(qBlue(rgb))};
    }
    const int w = indexed.width();
    const int h = indexed.height();
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) {
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), w) == GIF_OK;
    }
    const int last = gif->Error;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) Fail(target, last != 0 ? last : error);
    return bytes;
  }

 private:
  [[noreturn]] static void Fail(const QString& target, int error) {
    const char* reason = GifErrorString(error);
    throw vcl::EFileError(QStringLiteral("Cannot write the picture \"%1\": %2")
                              .arg(target, reason != nullptr ? QString::fromUtf8(reason) : QString::number(error)));
  }
};

}  // namespace

std::unique_ptr<report::TQRPagesFilter> MakeSvgFilter(const QString& file_name) {
  return std::make_unique<SvgFilter>(file_name);
}

std::unique_ptr<report::TQRPagesFilter> MakeGifFilter(const QString& file_name) {
  return std::make_unique<GifFilter>(file_name);
}

}  // namespace tabulon::reportfilters::internal
