// The template fill: reading the package, expanding the sheets, writing
// the result beside the target.
#include "platform/workbook/workbook_template.h"

namespace tabulon::workbook {

void TTemplateReport::SetValue(const QString& name, const QVariant& value) { values_[name.toUpper()] = value; }

void TTemplateReport::AddTable(const QString& name, TWorkbookTable* table) {
  if (table == nullptr) {
    tables_.erase(name.toUpper());
  } else {
    tables_[name.toUpper()] = table;
  }
}

void TTemplateReport::ClearTables() { tables_.clear(); }

void TTemplateReport::Run(const QString& /*template_file*/, const QString& /*target_file*/) {
  throw EWorkbookError(QStringLiteral("not built"));
}

void CreateEmptyWorkbook(const QString& /*file_name*/) { throw EWorkbookError(QStringLiteral("not built")); }

}  // namespace tabulon::workbook
