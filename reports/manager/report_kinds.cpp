// Report kinds, their mappings and the checks on report file names.
#include "reports/manager/report_kinds.h"

namespace tabulon::reports {

TReportTypes ReportTypeByExt(const QString& /*ext*/) { return TReportTypes::rtNone; }
QString ReportExtByType(TReportTypes /*type*/) { return QString(); }
int ReportImageIndexByType(TReportTypes /*type*/) { return -1; }
TReportTypes ReportTypeByImageIndex(int /*image*/) { return TReportTypes::rtNone; }
QString ExtractVariantName(const QString& /*name*/) { return QString(); }
bool LeadsOutOfReportsFolder(const QString& /*name*/) { return false; }
QString FindReportFile(const QString& /*file_name*/) { return QString(); }

}  // namespace tabulon::reports
