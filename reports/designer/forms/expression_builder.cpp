// The report expression builder: runs its dialog on an expression text;
// the field names a dataset offers to it and to the designer's field list.
#include "reports/designer/forms/expression_builder.h"

#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include "platform/db/data_set.h"
#include "platform/db/field.h"
#include "reports/designer/forms/expression_builder_form.h"

namespace tabulon::reports {

QStringList DataSetFieldNames(const db::TDataSet& dataset) {
  QStringList names;
  const db::TFields& fields = dataset.Fields();
  if (fields.Count() > 0) {
    for (int i = 0; i < fields.Count(); ++i) names.append(fields[i]->FieldName());
    return names;
  }
  const db::TFieldDefs& defs = dataset.FieldDefs();
  for (int i = 0; i < defs.Count(); ++i) names.append(defs[i].Name);
  return names;
}

bool ExecuteExpressionBuilder(QString& expression, const TExpressionBuilderOptions& options) {
  TExpressionBuilderForm form(nullptr, options);
  form.EditExpression->setText(expression);
  if (options.Parent != nullptr && options.Parent->isVisible()) {
    // Centred over the window it was opened from.
    form.SetPosition(vcl::TPosition::poDesigned);
    QRect bounds = form.geometry();
    bounds.moveCenter(options.Parent->window()->frameGeometry().center());
    form.setGeometry(bounds);
  }
  if (form.ShowModal() != vcl::mrOk) return false;
  expression = form.EditExpression->text();
  return true;
}

}  // namespace tabulon::reports
