// Writers of prepared pages into further file types: workbooks (XLSX, ODS,
// the XML spreadsheet, BIFF), documents (ODT and ODF as OpenDocument text,
// DOCX), slides (PPTX), tables (DBF), drawings (SVG, EMF, GIF one file a
// page), PostScript (PS) and label printer text (ZPL). Tables take the
// pages' text placed as the CSV filter places it (TQRTextGrid).
// Each writer is a filter of the banded engine: it writes beside its target
// and renames over it only on success. GUI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "platform/report/qr_export_filters.h"

namespace tabulon::reportfilters {

// The extensions this library writes, upper case without dot.
[[nodiscard]] const QStringList& ReportFilterExtensions();

// A writer for `file_name` of the type `extension` (any letter case,
// without dot); null when this library has no writer of that type.
[[nodiscard]] std::unique_ptr<report::TQRPagesFilter> MakeReportFilter(const QString& extension,
                                                                       const QString& file_name);

}  // namespace tabulon::reportfilters
