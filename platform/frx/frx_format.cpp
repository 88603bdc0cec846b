// The ".FR3" reader and writer (see frx_format.h).
#include "platform/frx/frx_format.h"

namespace tabulon::frx {

EFr3FormatError::EFr3FormatError(const QString& message, qint64 line) : vcl::Exception(message), line_(line) {}

TfrxReportModel ReadFr3(QByteArrayView /*bytes*/, const TFr3Limits& /*limits*/) {
  throw EFr3FormatError(QStringLiteral("not written yet"), 0);
}

QByteArray WriteFr3(const TfrxReportModel& /*model*/, const TFr3WriteOptions& /*options*/) { return {}; }

}  // namespace tabulon::frx
