// Page files: saving and loading the prepared pages of a printer object
// through the plain layout of qr_page_file_codec.h. A load reads and checks
// the whole file before it touches the printer object.
#include "platform/report/qr_page_file.h"

#include <QFile>
#include <QIODevice>

#include <string>
#include <string_view>

#include "platform/report/qr_page_file_codec.h"
#include "platform/report/qr_printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::report {
namespace {

namespace pf = page_file_codec;

// Turns a printer object into page-file bytes and back, with a QIODevice and a file-name overload
// on each side that meet in Save and Load. Save streams the header, the packed pages from 1 up and
// then the end record through Put, which throws on the first failure. Load hands the bytes to the
// codec's Read and then fills the printer object. Both cast paper size ordinals directly, so the
// assertion ties the codec's limit to the engine's count: codes 0 to 27 need 28 sizes.
static_assert(pf::kMaxPaperSize + 1 == kPaperSizeCount);

void Put(QIODevice& out, const std::string& bytes, const QString& name) {
  // A short write counts as a failure too, since a record missing its tail would make the file
  // unreadable.
  if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    throw vcl::EFileError(QStringLiteral("Cannot write the page file %1: %2").arg(name, out.errorString()));
  }
}

void Save(const TQRPrinter& pages, QIODevice& out, const QString& name) {
  pf::Header header;
  header.paper_size = static_cast<uint8_t>(pages.PaperSize());
  header.paper_width_mm = pages.PaperMM().width();
  header.paper_length_mm = pages.PaperMM().height();
  header.orientation = static_cast<uint8_t>(pages.Orientation());
  const QString& title = pages.Title();
  header.title.assign(reinterpret_cast<const char16_t*>(title.utf16()), static_cast<size_t>(title.size()));
  Put(out, pf::EncodeHeader(header), name);
  const int count = pages.PageCount();
  for (int n = 1; n <= count; ++n) {
    const QByteArray& packed = pages.PackedPage(n);
    // An empty page would be written with length 0, which the reader takes for the end record. By
    // now the header and earlier pages are already in the device.
    if (packed.isEmpty()) throw vcl::Exception(QStringLiteral("Page %1 has no packed form").arg(n));
    Put(out, pf::EncodePage(std::string_view(packed.constData(), static_cast<size_t>(packed.size()))), name);
  }
  Put(out, pf::EncodeEnd(static_cast<uint32_t>(count)), name);
}

void Load(TQRPrinter& pages, const QByteArray& bytes, const QString& name) {
  pf::File file;
  pf::Error error;
  if (!pf::Read(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &file, &error)) {
    // Page 0 means the header or the end record, so the message then gives the byte offset alone.
    const QString where = error.page > 0 ? QStringLiteral("page %1 at byte %2").arg(error.page).arg(error.offset)
                                         : QStringLiteral("byte %1").arg(error.offset);
    throw vcl::EFileError(
        QStringLiteral("Cannot read the page file %1: %2: %3").arg(name, where, QString::fromStdString(error.what)));
  }
  const pf::Header& header = file.header;
  // Read has already range-checked the codes cast below. Title, orientation and paper are set
  // before BeginDoc, and the millimetres after the size code, so the file's own measurements are
  // applied last.
  pages.SetTitle(
      QString(reinterpret_cast<const QChar*>(header.title.data()), static_cast<qsizetype>(header.title.size())));
  pages.SetOrientation(static_cast<TPrinterOrientation>(header.orientation));
  pages.SetPaperSize(static_cast<TQRPaperSize>(header.paper_size));
  pages.SetPaperMM(QSizeF(header.paper_width_mm, header.paper_length_mm));
  pages.BeginDoc();
  pages.SetLoadedFromFile(true);
  for (std::string_view packed : file.pages) {
    // The views point into `bytes`, which the caller holds until Load returns, so each page is
    // copied into an array of its own.
    pages.AddPackedPage(QByteArray(packed.data(), static_cast<qsizetype>(packed.size())));
  }
  pages.EndDoc();
}

QString Quoted(const QString& file_name) { return QLatin1Char('"') + file_name + QLatin1Char('"'); }

}  // namespace

void SavePageFile(const TQRPrinter& pages, QIODevice& out) { Save(pages, out, QStringLiteral("to the stream")); }

void SavePageFile(const TQRPrinter& pages, const QString& file_name) {
  const QString temporary = vcl::CreateFileBeside(file_name);
  // The QFile lives inside the try block, so unwinding closes it before the handler removes the
  // temporary file. A failed replacement is cleaned up the same way.
  try {
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw vcl::EFileError(
          QStringLiteral("Cannot write the page file %1: %2").arg(Quoted(file_name), file.errorString()));
    }
    Save(pages, file, Quoted(file_name));
    // QFile buffers its writes, so a full disk may first show up here, after every write has
    // succeeded.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
      throw vcl::EFileError(
          QStringLiteral("Cannot write the page file %1: %2").arg(Quoted(file_name), file.errorString()));
    }
    // Closed before the replacement, because Windows can refuse to rename a file that is still
    // open.
    file.close();
    vcl::CommitReplacement(vcl::PrepareReplacement(temporary, file_name), file_name);
  } catch (...) {
    QFile::remove(temporary);
    throw;
  }
}

void LoadPageFile(TQRPrinter& pages, QIODevice& in) { Load(pages, in.readAll(), QStringLiteral("from the stream")); }

void LoadPageFile(TQRPrinter& pages, const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    throw vcl::EFileError(
        QStringLiteral("Cannot open the page file %1: %2").arg(Quoted(file_name), file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got even after an error; without this check a disk fault would be
  // reported as a damaged file.
  if (file.error() != QFileDevice::NoError) {
    throw vcl::EFileError(
        QStringLiteral("Cannot read the page file %1: %2").arg(Quoted(file_name), file.errorString()));
  }
  Load(pages, bytes, Quoted(file_name));
}

}  // namespace tabulon::report
