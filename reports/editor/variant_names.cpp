// Variant file names: cleaning a variant name for use in a file name,
// the variant file's name on disk or in the store, and the variant a file
// name carries.
#include "reports/editor/variant_names.h"

#include <algorithm>

#include "reports/editor/repo_edit_module.h"
#include "services/gui/db_files_interface.h"

namespace tabulon::reports {

namespace {

// The characters kept besides letters and digits.
const QString& KeptCharacters() {
  static const QString kept = QStringLiteral(" `~@#№;$%^&()-_+=,.");
  return kept;
}

}  // namespace

QString CleanVariantName(const QString& variant) {
  QString result = variant;
  for (QChar& c : result) {
    if (!c.isLetter() && !c.isDigit() && !KeptCharacters().contains(c)) c = u'_';
  }
  return result;
}

QString ParseRepoFileName(const QString& file_name) {
  const qsizetype slash = std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\'));
  QString name = file_name.mid(slash + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (!name.endsWith(u']')) return QString();
  const qsizetype open = name.indexOf(u'[');
  if (open < 0) return QString();
  const QString variant = name.mid(open + 1, name.size() - open - 2);
  return variant.isEmpty() ? QStringLiteral("-") : variant;
}

QString GetVariantFileName(const QString& report_name, const QString& variant, const VariantFileOptions& options) {
  const QString stem = report_name + u'[' + CleanVariantName(variant) + u']' + QLatin1StringView(kVariantExtension);
  if (options.in_store && services::FindDBFilesInterface() != nullptr) {
    return QLatin1StringView(kRepoEditStoreFolder) + stem;
  }
  return GetRepoEditFolder() + stem;
}

}  // namespace tabulon::reports
