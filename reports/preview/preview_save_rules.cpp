// The preview window's save dialog entries and extension rule.
#include "reports/preview/preview_save_rules.h"

#include <QFileInfo>

#include "platform/report/qr_export_filters.h"
#include "platform/report/qr_page_file.h"

namespace tabulon::reports {
namespace {

// Upper case, without its dot, at most three characters.
QString ShortExtension(QString ext) {
  // ".HTML" becomes "HTM" and ".PDF" becomes "PDF"; the dot goes first so that it does not use up
  // one of the three characters.
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return ext.toUpper().left(3);
}

}  // namespace

QString SaveTypeExtension(report::TQRSaveType type) {
  switch (type) {
    case report::TQRSaveType::QRP: return QStringLiteral(".QRP");
    case report::TQRSaveType::PDF: return QStringLiteral(".PDF");
    case report::TQRSaveType::XLS: return QStringLiteral(".XLS");
    case report::TQRSaveType::HTML: return QStringLiteral(".HTML");
    case report::TQRSaveType::RTF: return QStringLiteral(".RTF");
    case report::TQRSaveType::CSV: return QStringLiteral(".CSV");
  }
  // Reached only by a value outside the enumerators; it is then treated as a page file.
  return QStringLiteral(".QRP");
}

QString SaveDialogFilter(report::TQRSaveType default_type, const report::TQRExportFilterLibrary& library) {
  const QString ext = SaveTypeExtension(default_type);
  // For PDF the filter starts ".PDF|*.PDF": the extension serves as the entry's text too.
  QString filter = ext + QLatin1Char('|') + QLatin1Char('*') + ext;
  const QString qrp = QString::fromLatin1(report::kQRPExtension);
  filter += QLatin1Char('|') + QString::fromLatin1(report::kQRPFileText) + QStringLiteral(" (*.") + qrp +
            QStringLiteral(")|*.") + qrp;
  // The order is a contract with SaveTargetFor, which turns the dialog's index back into an entry:
  // 1 default type, 2 page file, 3 the first library filter. An entry added or moved here must be
  // matched there.
  for (int i = 0; i < library.Count(); ++i) {
    const report::TQRExportFilterEntry& entry = library.Entry(i);
    filter += QLatin1Char('|') + entry.Description + QLatin1Char('|') + QStringLiteral("*.") + entry.Extension;
  }
  return filter;
}

QString SaveDialogProposedName(report::TQRSaveType default_type) {
  return QLatin1Char('*') + SaveTypeExtension(default_type);
}

TSaveTarget SaveTargetFor(const QString& name, int filter_index, report::TQRSaveType default_type,
                          const report::TQRExportFilterLibrary& library) {
  // Only the part after the last dot counts: "sales.2nd.pdf" gives "PDF". A typed extension wins
  // over the chosen entry, and the name is returned as typed.
  const QString suffix = QFileInfo(name).suffix();
  if (!suffix.isEmpty()) return TSaveTarget{name, ShortExtension(suffix)};
  const QString default_ext = ShortExtension(SaveTypeExtension(default_type));
  QString ext = default_ext;
  if (filter_index == 2) {
    ext = QString::fromLatin1(report::kQRPExtension);
  } else if (filter_index >= 3 && filter_index - 3 < library.Count()) {
    ext = ShortExtension(library.Entry(filter_index - 3).Extension);
  }
  QString file_name = name;
  // A name ending in a dot has an empty suffix and arrives here too: "sales." becomes "sales.PDF",
  // not "sales..PDF".
  if (!file_name.endsWith(QLatin1Char('.'))) file_name += QLatin1Char('.');
  return TSaveTarget{file_name + ext, ext};
}

}  // namespace tabulon::reports
