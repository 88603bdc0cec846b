// The preview window's save dialog without widgets: the filter entries it
// offers (the report's default type first, then the export-filter
// library), the name it proposes and the extension that decides what a
// chosen name is saved as. Pure functions over the library; GUI thread
// (the library is the process's).
#pragma once

#include <QString>

#include "platform/report/quick_rep.h"

namespace tabulon::report {
class TQRExportFilterLibrary;
}

namespace tabulon::reports {

// ".QRP", ".PDF", ".XLS", ".HTML", ".RTF" or ".CSV".
[[nodiscard]] QString SaveTypeExtension(report::TQRSaveType type);

// The dialog's filter in the framework's form ("text|pattern|..."): the
// default type's entry, the page-file entry, one entry per export filter.
[[nodiscard]] QString SaveDialogFilter(report::TQRSaveType default_type, const report::TQRExportFilterLibrary& library);

// The name the dialog starts with: "*" and the default type's extension.
[[nodiscard]] QString SaveDialogProposedName(report::TQRSaveType default_type);

// What a chosen name is saved as: its extension (upper case, no dot, at
// most three characters); without one, the chosen entry's (from 1: the
// default type, the page file, then export filter k - 3, the default type
// past the end). `name` gets that extension appended when it had none.
struct TSaveTarget {
  QString FileName;
  QString Extension;
};
[[nodiscard]] TSaveTarget SaveTargetFor(const QString& name, int filter_index, report::TQRSaveType default_type,
                                        const report::TQRExportFilterLibrary& library);

}  // namespace tabulon::reports
