// The built-in export filters' factories, one per file type; the library
// lists them in its order. Internal to the report library.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "platform/report/qr_export_filters.h"

namespace tabulon::report::filters {

[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakeCsvFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakeTextFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakeXlsFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakeWmfFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakeHtmlFilter(const QString& file_name);
[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakePdfFilter(const QString& file_name);
// `format` names a Qt image writer format: "BMP", "PNG", "JPEG", "TIFF".
[[nodiscard]] std::unique_ptr<TQRPagesFilter> MakePictureFilter(const QString& file_name, const char* format);

}  // namespace tabulon::report::filters
