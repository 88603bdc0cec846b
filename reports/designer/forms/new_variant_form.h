// TNewVariantForm: asks the name of a new report variant ("Введите имя
// нового варианта:"): the name box EditName, "Принять" (1) and "Отмена"
// (2). The designer checks the name; the form only returns it.
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "reports/designer/forms/name_dialog_form.h"

namespace tabulon::reports {

class TNewVariantForm : public TNameDialogForm {
  Q_OBJECT

 public:
  explicit TNewVariantForm(vcl::TComponent* owner);
};

}  // namespace tabulon::reports
