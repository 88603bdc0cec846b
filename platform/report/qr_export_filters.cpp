// The export-filter base (pages written into a new file beside the target,
// renamed over it on success), the library of the built-in filters in their
// order, and exporting a report run.
#include "platform/report/qr_export_filters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/report/qr_composite.h"
#include "platform/report/qr_filters_builtin.h"
#include "platform/report/qr_printer.h"
#include "platform/report/quick_rep.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/replace_file.h"

namespace tabulon::report {
namespace {

// Turns finished report pages into files and keeps the list of formats that can do it.
// ExportReport has the report prepare its pages, then gives its printer object to the filter's
// Export, which lets the subclass's WriteFile fill a temporary file, prepares every replacement
// and commits them last. Filters are made by looking up an extension in the library and calling
// that entry's factory with the target name. The companion list carries further files from
// WriteFile to Export and is emptied around each run.
TQRExportFilterEntry PictureEntry(const char* description, const char* extension, const char* format) {
  return {QString::fromLatin1(description), QString::fromLatin1(extension),
          [format](const QString& file_name) { return filters::MakePictureFilter(file_name, format); }};
}

void AddBuiltInFilters(TQRExportFilterLibrary& library) {
  library.Add({QStringLiteral("Comma separated values"), QStringLiteral("CSV"), filters::MakeCsvFilter});
  library.Add({QStringLiteral("Text file"), QStringLiteral("TXT"), filters::MakeTextFilter});
  library.Add({QStringLiteral("Excel workbook"), QStringLiteral("XLS"), filters::MakeXlsFilter});
  library.Add({QStringLiteral("Windows metafile"), QStringLiteral("WMF"), filters::MakeWmfFilter});
  library.Add({QStringLiteral("HTML document"), QStringLiteral("HTM"), filters::MakeHtmlFilter});
  library.Add({QStringLiteral("PDF document"), QStringLiteral("PDF"), filters::MakePdfFilter});
  library.Add(PictureEntry("BMP picture", "BMP", "BMP"));
  library.Add(PictureEntry("PNG picture", "PNG", "PNG"));
  // The file extension and the picture format name differ here and for TIFF: extension JPG goes
  // with format JPEG.
  library.Add(PictureEntry("JPEG picture", "JPG", "JPEG"));
  library.Add(PictureEntry("TIFF picture", "TIF", "TIFF"));
}

}  // namespace

namespace filters {

void WriteFilterFile(const QString& name, const QString& target, const QByteArray& bytes) {
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw vcl::EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, file.errorString()));
  // A short write counts as a failure. The flush brings errors such as a full disk to light here;
  // left to the destructor, they would go unreported.
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw vcl::EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, file.errorString()));
}

QString PageFileName(const QString& file_name, int number) {
  if (number == 1) return file_name;
  const QFileInfo info(file_name);
  // Only the last suffix is split off, so page 2 of "out.v1.png" becomes "out.v1_2.png".
  QString name = info.completeBaseName() + QLatin1Char('_') + QString::number(number);
  if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
  return info.dir().filePath(name);
}

}  // namespace filters

TQRPagesFilter::TQRPagesFilter(QString file_name) : file_name_(std::move(file_name)) {}
TQRPagesFilter::~TQRPagesFilter() = default;

void TQRPagesFilter::AcceptGraphic(const QRectF&, const QImage&) {}

void TQRPagesFilter::AddCompanionFile(const QString& written, const QString& target) {
  companions_.push_back({written, target});
}

void TQRPagesFilter::Export(const TQRPrinter& pages) {
  companions_.clear();
  // Checked before the temporary file is created, so there is nothing to clean up.
  if (pages.PageCount() == 0) {
    throw vcl::Exception(QStringLiteral("There are no pages to write to \"%1\"").arg(file_name_));
  }
  const QString temporary = vcl::CreateFileBeside(file_name_);
  try {
    WriteFile(pages, temporary);
    // Every replacement is prepared before the first commit, so a failure while writing or
    // preparing leaves all targets as they were.
    std::vector<vcl::TPreparedReplacement> prepared{vcl::PrepareReplacement(temporary, file_name_)};
    for (const Companion& c : companions_) prepared.push_back(vcl::PrepareReplacement(c.written, c.target));
    vcl::CommitReplacement(prepared[0], file_name_);
    // Element 0 is the main file, so companion i sits at i + 1.
    for (size_t i = 0; i < companions_.size(); ++i) vcl::CommitReplacement(prepared[i + 1], companions_[i].target);
  } catch (...) {
    QFile::remove(temporary);
    // Only companions already registered are removed, so WriteFile has to call AddCompanionFile
    // before anything that can throw.
    for (const Companion& c : companions_) QFile::remove(c.written);
    companions_.clear();
    throw;
  }
  companions_.clear();
}

void TQRExportFilterLibrary::Add(TQRExportFilterEntry entry) { entries_.push_back(std::move(entry)); }

int TQRExportFilterLibrary::IndexOf(const QString& extension) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].Extension.compare(extension, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<TQRPagesFilter> TQRExportFilterLibrary::Create(const QString& extension,
                                                               const QString& file_name) const {
  const int index = IndexOf(extension);
  // An entry with an empty factory also gives null, because calling an empty std::function would
  // throw.
  if (index < 0 || !entries_[static_cast<size_t>(index)].Factory) return nullptr;
  return entries_[static_cast<size_t>(index)].Factory(file_name);
}

TQRExportFilterLibrary& QRExportFilterLibrary() {
  // Built once, on the first call, so entries added later come after the built-in ones.
  static TQRExportFilterLibrary library = [] {
    TQRExportFilterLibrary built_in;
    AddBuiltInFilters(built_in);
    return built_in;
  }();
  return library;
}

void ExportReport(TQuickRep& report, TQRPagesFilter& filter) {
  // The filter serves as the hook during the run; its Export reads the printer's pages only
  // afterwards.
  report.ExportToFilter(&filter);
  filter.Export(*report.QRPrinter());
}

void ExportReport(TQRCompositeReport& report, TQRPagesFilter& filter) {
  report.Prepare();
  filter.Export(*report.QRPrinter());
}

TQRExportFilterComponent::TQRExportFilterComponent(vcl::TComponent* owner, const QString& class_name,
                                                   const QString& extension)
    : vcl::TComponent(owner), class_name_(class_name), extension_(extension) {
  if (extension_.compare(QStringLiteral("RTF"), Qt::CaseInsensitive) == 0) AddRTFExportFilter();
}

}  // namespace tabulon::report
