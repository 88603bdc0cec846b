// The export-filter base (temporary file, rename on success) and the
// library of the built-in filters.
#include "platform/report/qr_export_filters.h"

#include "platform/report/qr_filters_builtin.h"
#include "platform/rtl/exceptions.h"

namespace tabulon::report {

TQRPagesFilter::TQRPagesFilter(QString file_name) : file_name_(std::move(file_name)) {}
TQRPagesFilter::~TQRPagesFilter() = default;
void TQRPagesFilter::AcceptGraphic(const QRectF&, const QImage&) {}
void TQRPagesFilter::Export(const TQRPrinter& pages) { WriteFile(pages, file_name_); }

void TQRExportFilterLibrary::Add(TQRExportFilterEntry entry) { entries_.push_back(std::move(entry)); }
int TQRExportFilterLibrary::IndexOf(const QString& extension) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Extension.compare(extension, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}
std::unique_ptr<TQRPagesFilter> TQRExportFilterLibrary::Create(const QString& extension,
                                                               const QString& file_name) const {
  const int index = IndexOf(extension);
  return index < 0 ? nullptr : entries_[index].Factory(file_name);
}

TQRExportFilterLibrary& QRExportFilterLibrary() {
  static TQRExportFilterLibrary library;
  return library;
}

void ExportReport(TQuickRep&, TQRPagesFilter&) { throw vcl::Exception("Export is not written yet"); }
void ExportReport(TQRCompositeReport&, TQRPagesFilter&) { throw vcl::Exception("Export is not written yet"); }

}  // namespace tabulon::report
