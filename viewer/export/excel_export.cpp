// SaveDataSetToExcel: placeholder until the two ways are written.
#include "viewer/export/excel_export.h"

#include "platform/rtl/exceptions.h"

namespace tabulon::viewer {

void SaveDataSetToExcel(const QString&, db::TDataSet&, const vcl::TStringList*, TWriteProgress*,
                        const TExcelExportOptions&) {
  throw vcl::Exception(QStringLiteral("Workbooks are not available"));
}

}  // namespace tabulon::viewer
