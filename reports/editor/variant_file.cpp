// Variant files: SaveReport, RestoreReport and DeleteSavedReport over the
// INI writer and reader.
#include "reports/editor/variant_file.h"

#include "reports/editor/repo_edit.h"

namespace tabulon::reports {

void WriteVariantIni(TRepoEdit&, vcl::TMemIniFile&, const VariantProgress&) {}
void ApplyVariantIni(TRepoEdit&, const vcl::TMemIniFile&, const VariantProgress&) {}

QString TRepoEdit::FileName() const { return QString(); }
void TRepoEdit::RestoreReport() {}
void TRepoEdit::SaveReport() {}
bool TRepoEdit::DeleteSavedReport(bool) { return true; }

}  // namespace tabulon::reports
