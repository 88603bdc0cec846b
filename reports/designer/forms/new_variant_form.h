// TNewVariantForm: asks the name of a new report variant ("Введите имя
// нового варианта:"): the name box EditName, "Принять" (1) and "Отмена"
// (2). The designer checks the name; the form only returns it.
// Ownership: a modal form; its widgets belong to it. GUI thread only.
#pragma once

#include "viewer/dialogs/modal_dialog_form.h"

class QLineEdit;
class QPushButton;

namespace tabulon::reports {

class TNewVariantForm : public viewer::TModalDialogForm {
  Q_OBJECT

 public:
  explicit TNewVariantForm(vcl::TComponent* owner);

  QLineEdit* EditName = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Принять": 1, default
  QPushButton* BitBtn2 = nullptr;  // "Отмена": 2, cancel
};

}  // namespace tabulon::reports
