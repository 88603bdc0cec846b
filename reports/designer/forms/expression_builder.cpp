// The report expression builder: runs its dialog on an expression text.
#include "reports/designer/forms/expression_builder.h"

#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include "reports/designer/forms/expression_builder_form.h"

namespace tabulon::reports {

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
