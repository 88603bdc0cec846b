// TGetNameForm: asks the new name of the variant being edited ("Выбор
// имени:"): the name box EditName, "Принять" (1) and "Отменить" (2).
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "reports/designer/forms/name_dialog_form.h"

namespace tabulon::reports {

class TGetNameForm : public TNameDialogForm {
  Q_OBJECT

 public:
  explicit TGetNameForm(vcl::TComponent* owner);
};

}  // namespace tabulon::reports
