// Report kinds, their mappings and the checks on report file names.
#include "reports/manager/report_kinds.h"

#include <QDir>
#include <QFileInfo>

#include "services/core/file_names.h"

namespace tabulon::reports {

namespace {

// Maps report kinds to file extensions and tree images and back, and examines names that become
// file names. The mappings read one constant table through RowOf, so a kind's extension and image
// are changed in one place. The reverse lookups walk their own short list of kinds, which a new
// kind must join to be recognised.
struct KindRow {
  TReportTypes type;
  const char* ext;
  int image;
};

// The kinds' table: extension and tree image of each.
constexpr KindRow kKinds[] = {
    {TReportTypes::rtNone, "", -1},   {TReportTypes::rtQR, ".qrsa", 0},     {TReportTypes::rtFR, ".FR3", 6},
    {TReportTypes::rtXLS, ".XLS", 7}, {TReportTypes::rtQRTMPL, ".dfm", -1},
};

// An unknown type gets the first row, so rtNone has to stay first in the table.
const KindRow& RowOf(TReportTypes type) {
  for (const KindRow& row : kKinds) {
    if (row.type == type) return row;
  }
  return kKinds[0];
}

}  // namespace

TReportTypes ReportTypeByExt(const QString& ext) {
  for (const TReportTypes type : {TReportTypes::rtQR, TReportTypes::rtFR, TReportTypes::rtXLS}) {
    if (ext.compare(QLatin1String(RowOf(type).ext), Qt::CaseInsensitive) == 0) return type;
  }
  return TReportTypes::rtNone;
}

QString ReportExtByType(TReportTypes type) { return QString::fromLatin1(RowOf(type).ext); }

int ReportImageIndexByType(TReportTypes type) { return RowOf(type).image; }

// rtNone and rtQRTMPL share image -1, so the search leaves both out and -1 ends as rtNone.
TReportTypes ReportTypeByImageIndex(int image) {
  for (const TReportTypes type : {TReportTypes::rtQR, TReportTypes::rtFR, TReportTypes::rtXLS}) {
    if (RowOf(type).image == image) return type;
  }
  return TReportTypes::rtNone;
}

QString ExtractVariantName(const QString& name) {
  const qsizetype open = name.indexOf(u'[');
  const qsizetype close = name.indexOf(u']');
  // In "Sales[Draft]" the brackets are at 5 and 11, so five characters from 6 are taken. "[]" and
  // a "]" before the first "[" give an empty name.
  if (open < 0 || close < 0 || close <= open + 1) return QString();
  return name.mid(open + 1, close - open - 1);
}

bool LeadsOutOfReportsFolder(const QString& name) {
  if (name.isEmpty()) return false;
  if (services::IsPathSeparator(name.front())) return true;
  if (name.size() >= 2 && name[1] == u':' && name[0].isLetter()) return true;
  qsizetype start = 0;
  while (start <= name.size()) {
    qsizetype end = start;
    while (end < name.size() && !services::IsPathSeparator(name[end])) ++end;
    // Only a whole part counts: "a/../b" is caught at its second part, while "a..b" passes.
    if (end - start == 2 && name[start] == u'.' && name[start + 1] == u'.') return true;
    start = end + 1;
  }
  return false;
}

QString FindReportFile(const QString& file_name) {
  if (file_name.isEmpty()) return QString();
  const QFileInfo info(file_name);
  if (info.isFile()) return file_name;
  const QString ext = services::FileNameExt(file_name);
  if (ext.isEmpty()) return QString();
  const QString wanted = info.fileName();
  const QString stem = wanted.left(wanted.size() - ext.size());
  // Only the extension may differ: compare the stem exactly and the rest
  // without regard to letter case.
  const QDir dir = info.dir();
  // Sorting by name makes the pick repeatable when several files differ only in the extension's
  // case.
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    if (name.size() == wanted.size() && name.startsWith(stem) &&
        QStringView(name).mid(stem.size()).compare(ext, Qt::CaseInsensitive) == 0) {
      return dir.filePath(name);
    }
  }
  return QString();
}

}  // namespace tabulon::reports
