// The Word export: placeholder until the automation facade is written.
#include "viewer/export/word_export.h"

#include "platform/rtl/exceptions.h"

namespace tabulon::viewer {

QString WordTableText(db::TDataSet&, const std::vector<TChosenColumn>&, TWriteProgress*) { return {}; }

void WriteWordDocument(const QString&, db::TDataSet&, const std::vector<TChosenColumn>&, TWriteProgress*,
                       const TWordExportOptions&) {
  throw vcl::Exception(QStringLiteral("Documents are not available"));
}

}  // namespace tabulon::viewer
