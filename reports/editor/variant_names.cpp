// Variant file names.
#include "reports/editor/variant_names.h"

namespace tabulon::reports {

QString CleanVariantName(const QString& variant) { return variant; }
QString ParseRepoFileName(const QString&) { return QString(); }
QString GetVariantFileName(const QString&, const QString&, const VariantFileOptions&) { return QString(); }

}  // namespace tabulon::reports
